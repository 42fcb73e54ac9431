/*
 * Gives access by name to the properties that objects publish through their tables. A lookup
 * starts from the object's table, optionally walks through sub-objects, and yields an entry;
 * reading and writing then work on that entry together with the object holding it. Reading turns
 * ordinals into identifiers, and writing turns identifiers or numbers back and checks them before
 * any setter runs. Entries are passed on as pointers, not copies, and no state is kept apart from
 * constant name tables.
 */
#include "workspace/UtilReflection.h"

#include "core/logic/TypeCommand.h"
#include "core/logic/TypeDeclarations.h"
#include "core/logic/UtilVariant.h"
#include "workspace/TypeFilter.h"
#include "workspace/TypeInput.h"
#include "workspace/TypeNotice.h"

#include <QHash>

#include <algorithm>

namespace {

// The position is the ordinal: writing a Boolean takes index 1 as true.
constexpr const char *BooleanIdentifiers[] = { "False", "True" };

// The enumeration name tables by type name.
const QHash<QString, std::span<const char *const>> &EnumerationTables()
{
    // Built on the first call and constant afterwards. The values are spans, so they refer to the
    // name arrays without copying them.
    static const QHash<QString, std::span<const char *const>> tables = {
        { QStringLiteral("Boolean"), BooleanIdentifiers },
        { QStringLiteral("TChartPlotBy"), ChartPlotByNames },
        { QStringLiteral("TConsolidateColor"), ConsolidateColorNames },
        { QStringLiteral("THorizontalAlignment"), HorizontalAlignmentNames },
        { QStringLiteral("TSumPosition"), SumPositionNames },
        { QStringLiteral("TVerticalAlignment"), VerticalAlignmentNames },
        { QStringLiteral("TMainColor"), MainColorNames },
        { QStringLiteral("TTextStyle"), TextStyleNames },
        { QStringLiteral("TInspectorOption"), InspectorOptionNames },
        { QStringLiteral("TFieldCalc"), FieldCalcNames },
        { QStringLiteral("TFieldDateCalc"), FieldDateCalcNames },
        { QStringLiteral("TFieldDivision"), FieldDivisionNames },
        { QStringLiteral("TFieldKind"), FieldKindNames },
        { QStringLiteral("TFieldSort"), FieldSortNames },
        { QStringLiteral("TFilterCaption"), FilterCaptionNames },
        { QStringLiteral("TFilterFormat"), FilterFormatNames },
        { QStringLiteral("TFilterItemKind"), FilterItemKindNames },
        { QStringLiteral("TInputKind"), InputKindNames },
        { QStringLiteral("TInputPart"), InputPartNames },
        { QStringLiteral("TNoticeKind"), NoticeKindNames },
    };
    return tables;
}

QStringList IdentifierList(std::span<const char *const> iIdentifiers)
{
    QStringList list;
    list.reserve(qsizetype(iIdentifiers.size()));
    for (const char *identifier : iIdentifiers)
        list.append(QString::fromLatin1(identifier));
    return list;
}

// The ordinal a value names for an enumeration of iCount identifiers: an identifier (case
// ignored) or a number; -1 when it names none.
int EnumerationOrdinal(std::span<const char *const> iIdentifiers, const QVariant &iValue)
{
    // A string goes only through the identifier lookup and never reaches the numeric conversion
    // below.
    if (iValue.metaType().id() == QMetaType::QString)
        return IdentifierIndex(iIdentifiers, iValue.toString());
    if (iValue.metaType().id() == QMetaType::Bool)
        return iValue.toBool() ? 1 : 0;
    bool ok = false;
    const qlonglong ordinal = iValue.toLongLong(&ok);
    // Out-of-range numbers give -1: with two identifiers, 1 is accepted and 2 is not.
    return ok && ordinal >= 0 && ordinal < qlonglong(iIdentifiers.size()) ? int(ordinal) : -1;
}

// SetChecked takes precedence over Set because it can refuse a value. Its error text is dropped
// here, so callers learn only that the write failed. Set reports nothing and counts as success.
// One of the two must be present, which IsPropertyWritable has established before.
bool CallSetter(TPersistent *iObject, const TPropertyInfo &iInfo, const QVariant &iValue)
{
    if (iInfo.SetChecked) {
        QString error;
        return iInfo.SetChecked(iObject, iValue, error);
    }
    iInfo.Set(iObject, iValue);
    return true;
}

} // namespace

QString TypeKindToText(TTypeKind iKind)
{
    // In the order of TTypeKind, since the kind is the index. tkMRecord follows the last text, so
    // the range check gives it an empty result.
    static const char *const texts[] = {
        "Unknown", "Integer",  "Char",    "Enumeration", "Float",   "String",
        "Set",     "Class",    "Method",  "WChar",       "LString", "WString",
        "Variant", "Array",    "Record",  "Interface",   "Int64",   "DynArray",
        "UString", "ClassRef", "Pointer", "Procedure",
    };
    return size_t(iKind) < std::size(texts) ? QString::fromLatin1(texts[iKind]) : QString();
}

TTypeKind TypeKindOf(TPropertyKind iKind)
{
    switch (iKind) {
    case pkInteger:
    case pkColor:
        return tkInteger;
    case pkBoolean:
    case pkEnumeration:
        return tkEnumeration;
    case pkFloat:
        return tkFloat;
    case pkString:
        return tkUString;
    case pkSet:
        return tkSet;
    case pkStringList:
    case pkCollection:
    case pkObject:
        return tkClass;
    }
    return tkUnknown;
}

const TPropertyTable *PublishedProperties(const TPersistent *iObject)
{
    // The cast gives null both for a null object and for one without the IPublished interface, so
    // neither needs its own test.
    const auto *published = dynamic_cast<const IPublished *>(iObject);
    return published ? published->Properties() : nullptr;
}

QList<const TPropertyInfo *> ListPublishedProperties(const TPersistent *iObject)
{
    QList<const TPropertyInfo *> list;
    ForEachProperty(PublishedProperties(iObject),
                    [&list](const TPropertyInfo &iInfo) { list.append(&iInfo); });
    // The sort is stable, so names that differ only in letter case keep the order in which the
    // tables were visited.
    std::stable_sort(
        list.begin(), list.end(), [](const TPropertyInfo *iLeft, const TPropertyInfo *iRight) {
            return QLatin1StringView(iLeft->Name)
                       .compare(QLatin1StringView(iRight->Name), Qt::CaseInsensitive)
                < 0;
        });
    return list;
}

const TPropertyInfo *FindPublishedProperty(const TPersistent *iObject, QStringView iName)
{
    return FindProperty(PublishedProperties(iObject), iName);
}

TPersistent *PropertyObjectValue(const TPersistent *iObject, const TPropertyInfo &iInfo)
{
    // The kind is tested as well as the accessor, so an entry of another kind never yields an
    // object.
    if (!iObject || !iInfo.Object || (iInfo.Kind != pkObject && iInfo.Kind != pkCollection))
        return nullptr;
    return iInfo.Object(iObject);
}

bool ResolvePropertyPath(TPersistent *iObject,
                         const QStringList &iPieces,
                         TPersistent *&oHolder,
                         const TPropertyInfo *&oInfo)
{
    // On failure oInfo stays null, while oHolder is the last object reached, or null when the walk
    // met a property without an object. Only the return value tells success.
    oHolder = iObject;
    oInfo = nullptr;
    if (iPieces.isEmpty())
        return false;
    for (qsizetype i = 0; i < iPieces.size(); ++i) {
        const TPropertyInfo *info = FindPublishedProperty(oHolder, iPieces.at(i));
        if (!info)
            return false;
        if (i + 1 == iPieces.size()) {
            oInfo = info;
            return true;
        }
        // With pieces A and B, A is looked up on iObject and its object becomes the holder; B is
        // then looked up on that holder and ends the walk.
        oHolder = PropertyObjectValue(oHolder, *info);
        if (!oHolder)
            return false;
    }
    return false;
}

bool IsPropertyWritable(const TPropertyInfo &iInfo)
{
    return !iInfo.ReadOnly && (iInfo.Set || iInfo.SetChecked);
}

QVariant ReadPropertyValue(const TPersistent *iObject, const TPropertyInfo &iInfo)
{
    if (!iObject)
        return QVariant();
    // Handled before the getter test, because these kinds deliver their object through a separate
    // accessor.
    if (iInfo.Kind == pkObject || iInfo.Kind == pkCollection) {
        TPersistent *object = PropertyObjectValue(iObject, iInfo);
        return object ? QVariant::fromValue(object) : QVariant();
    }
    if (!iInfo.Get)
        return QVariant();
    const QVariant value = iInfo.Get(iObject);
    switch (iInfo.Kind) {
    case pkBoolean:
        return QString::fromLatin1(value.toBool() ? "True" : "False");
    case pkEnumeration: {
        const int index = value.toInt();
        if (index >= 0 && size_t(index) < iInfo.Identifiers.size())
            return QString::fromLatin1(iInfo.Identifiers[index]);
        // An ordinal without an identifier is shown as its number, so 7 among three identifiers
        // reads as "7".
        return QString::number(index);
    }
    case pkSet:
        // The unsigned step keeps a mask using bit 31 positive: 0x80000000 reads as 2147483648.
        return qint64(value.toUInt());
    default:
        return value;
    }
}

bool WritePropertyValue(TPersistent *iObject, const TPropertyInfo &iInfo, const QVariant &iValue)
{
    // An invalid variant is refused for every kind, before a conversion could turn it into a zero
    // or an empty text.
    if (!iObject || !IsPropertyWritable(iInfo) || !iValue.isValid())
        return false;
    bool ok = false;
    switch (iInfo.Kind) {
    case pkBoolean: {
        const int ordinal = EnumerationOrdinal(BooleanIdentifiers, iValue);
        // The setter is called only after the ordinal has proved valid, so a failed conversion
        // leaves the object untouched.
        return ordinal >= 0 && CallSetter(iObject, iInfo, ordinal == 1);
    }
    case pkEnumeration: {
        const int ordinal = EnumerationOrdinal(iInfo.Identifiers, iValue);
        return ordinal >= 0 && CallSetter(iObject, iInfo, ordinal);
    }
    case pkSet: {
        const qint64 mask = iValue.toLongLong(&ok);
        // The setter receives 32 bits, which caps the count. Bits beyond the identifiers are
        // refused: with five of them, 31 passes, while 32 shifted right by 5 leaves 1 and fails.
        const size_t count = std::min<size_t>(iInfo.Identifiers.size(), 32);
        if (!ok || mask < 0 || (count < 64 && (quint64(mask) >> count) != 0))
            return false;
        return CallSetter(iObject, iInfo, quint32(mask));
    }
    case pkInteger:
    case pkColor: {
        const int value = iValue.toInt(&ok);
        return ok && CallSetter(iObject, iInfo, value);
    }
    case pkFloat: {
        const double value = iValue.toDouble(&ok);
        return ok && CallSetter(iObject, iInfo, value);
    }
    case pkString:
        // A null is refused, as its string form would otherwise be written as an empty text.
        if (!iValue.canConvert<QString>() || VarIsNull(iValue))
            return false;
        return CallSetter(iObject, iInfo, iValue.toString());
    case pkStringList:
        if (iValue.metaType().id() == QMetaType::QStringList)
            return CallSetter(iObject, iInfo, iValue);
        // A single string is taken as lines separated by line feeds, so "a\nb" is set as two
        // lines.
        if (iValue.metaType().id() == QMetaType::QString)
            return CallSetter(iObject, iInfo, iValue.toString().split(u'\n'));
        return false;
    case pkCollection:
    case pkObject:
        return false;
    }
    return false;
}

QStringList EnumerationIdentifiers(const TPropertyInfo &iInfo)
{
    switch (iInfo.Kind) {
    case pkBoolean:
        return IdentifierList(BooleanIdentifiers);
    case pkEnumeration:
    case pkSet:
        return IdentifierList(iInfo.Identifiers);
    default:
        return QStringList();
    }
}

QStringList EnumerationIdentifiers(QStringView iTypeName)
{
    const auto &tables = EnumerationTables();
    // Type names must match exactly, including letter case, unlike property and identifier names.
    const auto found = tables.constFind(iTypeName.toString());
    return found == tables.cend() ? QStringList() : IdentifierList(found.value());
}

bool PropertyObjectCount(const TPersistent *iObject, const TPropertyInfo &iInfo, int &oCount)
{
    // Set first, so each failing path leaves a count of 0. The return value separates an empty
    // list from a property that cannot be counted.
    oCount = 0;
    if (!iObject)
        return false;
    if (iInfo.Kind == pkCollection) {
        const TPersistent *collection = PropertyObjectValue(iObject, iInfo);
        // A collection needs both its object and the table's collection functions, as the object
        // is counted through them.
        if (!collection || !iInfo.Collection)
            return false;
        oCount = iInfo.Collection->Count(collection);
        return true;
    }
    // A string list has no object of its own here, so its lines are fetched through the getter
    // just to be counted.
    if (iInfo.Kind == pkStringList && iInfo.Get) {
        oCount = int(iInfo.Get(iObject).toStringList().size());
        return true;
    }
    return false;
}

void GetPropInfoDetails(const TPropertyInfo &iInfo,
                        QString &oName,
                        TTypeKind &oKind,
                        QString &oTypeName,
                        const TPropertyInfo *&oEntry)
{
    oName = QString::fromLatin1(iInfo.Name);
    oKind = TypeKindOf(iInfo.Kind);
    oTypeName = QString::fromLatin1(iInfo.TypeName);
    // The address of the caller's entry, not a copy, so it stays valid only as long as that entry.
    oEntry = &iInfo;
}
