#pragma once

#include "platform/registry/RegistryIniFile.h"

#include <QString>
#include <QStringList>

// The add-in's settings root below HKEY_CURRENT_USER.
inline const QString AddinRegistryRoot = QStringLiteral("Software\\MorvexAddin");

// The add-in's settings store: one key "Software\MorvexAddin\" + section of the current user,
// read and written like an INI file (TFormRegistry adds the placement of forms and the layouts
// of views). Created, used and freed within one operation of its caller.
class TRegistry : public TRegistryIniFile
{
public:
    // Opens (creating when missing) the key of iSection; backslashes in it nest keys.
    explicit TRegistry(const QString &iSection);
    ~TRegistry() override;

    // A stored index into iList: iDefault when absent, 0 when out of range or iList is empty.
    int ReadItemIndex(const QString &iSection,
                      const QString &iIdent,
                      int iDefault,
                      const QStringList &iList);
};
