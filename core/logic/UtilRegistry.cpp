/*
 * Places a section's key below the add-in root and reads list positions from it.
 */
#include "core/logic/UtilRegistry.h"

TRegistry::TRegistry(const QString &iSection)
    : TRegistryIniFile(AddinRegistryRoot + u'\\' + iSection)
{
}

TRegistry::~TRegistry() = default;

int TRegistry::ReadItemIndex(const QString &iSection,
                             const QString &iIdent,
                             int iDefault,
                             const QStringList &iList)
{
    if (iList.isEmpty())
        return 0;
    const int index = ReadInteger(iSection, iIdent, iDefault);
    // The default passes the same check, so -1 comes back as 0.
    return index >= 0 && index < iList.size() ? index : 0;
}
