#pragma once

#include "platform/com/ComTypes.h"

#include <QString>

// The add-in library's entry points. regsvr32 calls DllRegisterServer and
// DllUnregisterServer; the host calls DllGetClassObject and asks DllCanUnloadNow. A library
// that links this unit exports the four (its linker version script keeps everything else
// local) and serves the class factories registered in it.

extern "C" {
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllGetClassObject(const TGuid &iClsid, const TGuid &iIid, void **oObject);
HRESULT DllCanUnloadNow();
}

// The library's INI file: its own path with the extension replaced by ".ini".
QString AddinIniPath();
// Whether an INI file asks for registration for the current user alone: it exists, has a
// section "CONFIG" and there "PRIVILEGES", upper-cased, is "USER". Section and key names
// compare without regard to case; the value is trimmed.
bool IniSelectsPerUser(const QString &iIniFile);

// E_FAIL without touching the registry when the INI file does not ask for it; otherwise
// every factory writes (removes) its entries for the current user: S_OK, or SELFREG_E_CLASS
// when a factory failed (what the factories wrote is removed again).
HRESULT RegisterServerForUser();
HRESULT UnregisterServerForUser();
