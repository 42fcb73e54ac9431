#pragma once

#include "platform/com/ComServer.h"

// The factory of a spreadsheet add-in class: besides the class and its type library it writes
// the key under which the host lists its add-ins.

// The host's list of add-ins; one subkey per add-in, named by its ProgID.
inline const QString ComAddinsKey = QStringLiteral("Software\\Microsoft\\Office\\Excel\\Addins");

struct TComAddinSettings
{
    QString AddinKey; // the subkey of ComAddinsKey
    QString FriendlyName;
    QString Description;
    quint32 LoadBehavior = 3;
    // With false, also a registration for all users writes the add-in key for the current
    // user alone.
    bool RegisterForAllUsers = false;
};

class TComAddinFactory : public TComTypedFactory
{
public:
    TComAddinFactory(const TComTypeLibInfo &iLibrary,
                     const TGuid &iClsid,
                     TCreator iCreator,
                     TComAddinSettings iSettings);

    const TComAddinSettings &Settings() const { return FSettings; }
    bool UpdateRegistry(bool iRegister, TComRegScope iScope, QString &oError) override;

private:
    TComAddinSettings FSettings;
};
