/*
 * Registers a COM add-in by writing its load behaviour, name and description under its own key, on
 * top of the class registration done by the base factory, and removes both again.
 */
#include "platform/com/ComAddin.h"

TComAddinFactory::TComAddinFactory(const TComTypeLibInfo &iLibrary,
                                   const TGuid &iClsid,
                                   TCreator iCreator,
                                   TComAddinSettings iSettings)
    : TComTypedFactory(iLibrary, iClsid, std::move(iCreator))
    , FSettings(std::move(iSettings))
{
}

bool TComAddinFactory::UpdateRegistry(bool iRegister, TComRegScope iScope, QString &oError)
{
    // The machine-wide root needs both the scope and the add-in's own setting; otherwise the key
    // goes under the current user.
    const bool machine = iScope == TComRegScope::AllUsers && FSettings.RegisterForAllUsers;
    TComRegWriter writer(machine ? TRegRoot::LocalMachine : TRegRoot::CurrentUser);
    const QString key = ComAddinsKey + u'\\' + FSettings.AddinKey;
    if (iRegister) {
        if (!TComTypedFactory::UpdateRegistry(true, iScope, oError))
            return false;
        // The chain stops at the first failed write.
        writer.Dword(key, QStringLiteral("LoadBehavior"), FSettings.LoadBehavior)
            && writer.Text(key, QStringLiteral("FriendlyName"), FSettings.FriendlyName)
            && writer.Text(key, QStringLiteral("Description"), FSettings.Description);
        oError = writer.Error();
        return writer.Ok();
    }
    writer.Delete(key);
    // Runs even if deleting the key failed, so one failure does not keep the class registered.
    const bool classes = TComTypedFactory::UpdateRegistry(false, iScope, oError);
    if (!writer.Ok())
        oError = writer.Error();
    return classes && writer.Ok();
}
