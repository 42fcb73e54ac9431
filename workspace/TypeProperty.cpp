/*
 * Works on property tables, which are chained from a class to its ancestors through Base. It finds
 * a property by name, puts objects back to their defaults, and turns enumeration and set values
 * into text or back to an index.
 */
#include "workspace/TypeProperty.h"

#include "workspace/UtilReflection.h"

const TPropertyInfo *FindProperty(const TPropertyTable *iTable, QStringView iName)
{
    // Starts at the class's own table, so its entry hides an ancestor's of the same name.
    for (const TPropertyTable *table = iTable; table; table = table->Base) {
        for (const TPropertyInfo &info : table->Properties) {
            if (iName.compare(QLatin1StringView(info.Name), Qt::CaseInsensitive) == 0)
                return &info;
        }
    }
    return nullptr;
}

void ResetToDefaults(TPersistent *iObject, const TPropertyTable *iTable)
{
    if (!iObject)
        return;
    ForEachProperty(iTable, [iObject](const TPropertyInfo &iInfo) {
        if (!iInfo.Stored || iInfo.ReadOnly)
            return;
        if (iInfo.Kind == pkObject) {
            // An object property is not replaced; its own properties are reset in turn, and a null
            // object ends the recursion.
            if (iInfo.Object)
                ResetToDefaults(iInfo.Object(iObject), iInfo.Table);
            return;
        }
        if (iInfo.ResetOnRead && iInfo.Default.isValid() && iInfo.Set)
            iInfo.Set(iObject, iInfo.Default);
    });
}

int IdentifierIndex(std::span<const char *const> iIdentifiers, QStringView iText)
{
    for (size_t i = 0; i < iIdentifiers.size(); ++i) {
        if (iText.compare(QLatin1StringView(iIdentifiers[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // No identifier matches; callers must test for -1 before using the result as an index.
    return -1;
}

QString SetToText(quint32 iValue, std::span<const char *const> iIdentifiers)
{
    QString text = QStringLiteral("[");
    bool first = true;
    // Bit i stands for identifier i: 5 with the names a, b, c gives "[a, c]", and 0 gives "[]".
    // The limit of 32 keeps the shift within the width of quint32.
    for (size_t i = 0; i < iIdentifiers.size() && i < 32; ++i) {
        if (!(iValue & (quint32(1) << i)))
            continue;
        if (!first)
            text += QStringLiteral(", ");
        text += QLatin1StringView(iIdentifiers[i]);
        first = false;
    }
    return text + u']';
}

QVariant PropertyDisplayValue(const TPersistent *iObject, const TPropertyInfo &iInfo)
{
    switch (iInfo.Kind) {
    case pkSet:
        return iObject && iInfo.Get ? SetToText(iInfo.Get(iObject).toUInt(), iInfo.Identifiers)
                                    : QVariant();
    case pkCollection:
    case pkObject:
        return QVariant();
    default:
        return ReadPropertyValue(iObject, iInfo);
    }
}
