/*
 * Holds the exported COM entry points of the library; class object and unload requests go straight
 * on to the COM server code. Registering and unregistering share one path: the INI file beside the
 * library chooses the current user, and without that choice the entries of all users are updated.
 * E_FAIL from the per-user step is the signal to switch.
 */
#include "excel/MorvexAddin.h"

#include "platform/com/ComServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#define MORVEX_EXPORT __attribute__((visibility("default")))

namespace {

// Only the per-user road falls back to all users, and only when it is switched off: after a
// per-user attempt that failed, a registration for all users would hide the failure.
HRESULT UpdateServer(bool iRegister)
{
    try {
        const HRESULT result = iRegister ? RegisterServerForUser() : UnregisterServerForUser();
        if (result != E_FAIL)
            return result;
        return ComUpdateRegistry(iRegister, TComRegScope::AllUsers);
    } catch (...) {
        // The callers come in through a C interface, so no exception may pass it.
        return E_FAIL;
    }
}

HRESULT UpdateServerForUser(bool iRegister)
{
    if (!IniSelectsPerUser(AddinIniPath()))
        return E_FAIL;
    return ComUpdateRegistry(iRegister, TComRegScope::CurrentUser);
}

} // namespace

QString AddinIniPath()
{
    const QFileInfo library(ComModulePath());
    // Only the last extension is replaced: "addin.x.so" leads to "addin.x.ini".
    return library.dir().filePath(library.completeBaseName() + QStringLiteral(".ini"));
}

bool IniSelectsPerUser(const QString &iIniFile)
{
    QFile file(iIniFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inConfig = false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        // A byte-order mark left before "[CONFIG]" would hide the bracket that marks a section.
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Each header sets the flag anew, so keys after a following section no longer count.
            inConfig = line.mid(1, line.size() - 2)
                           .trimmed()
                           .compare(QLatin1String("CONFIG"), Qt::CaseInsensitive)
                == 0;
            continue;
        }
        // "Privileges = user" yields true; "PRIVILEGES=ADMIN" ends the search with false, even if
        // a later line says USER.
        const qsizetype equals = line.indexOf(u'=');
        if (!inConfig || equals < 0)
            continue;
        // The first PRIVILEGES of the section decides, as the platform's INI reader does.
        if (line.left(equals).trimmed().compare(QLatin1String("PRIVILEGES"), Qt::CaseInsensitive)
            == 0)
            return line.mid(equals + 1).trimmed().toUpper() == QLatin1String("USER");
    }
    return false;
}

HRESULT RegisterServerForUser()
{
    return UpdateServerForUser(true);
}

HRESULT UnregisterServerForUser()
{
    return UpdateServerForUser(false);
}

extern "C" {

MORVEX_EXPORT HRESULT DllRegisterServer()
{
    return UpdateServer(true);
}

MORVEX_EXPORT HRESULT DllUnregisterServer()
{
    return UpdateServer(false);
}

MORVEX_EXPORT HRESULT DllGetClassObject(const TGuid &iClsid, const TGuid &iIid, void **oObject)
{
    return ComGetClassObject(iClsid, iIid, oObject);
}

MORVEX_EXPORT HRESULT DllCanUnloadNow()
{
    return ComCanUnloadNow();
}
}
