/*
 * Converts filter settings and entry lines to and from text, builds the captions that filters
 * show, and lists the filters of a workspace. The text routines are pure: they work on their
 * arguments alone and fall back to a default for unknown values. LoadTableFilters builds on
 * LoadWorkspaceFilters: it takes the complete sorted list and removes the filters that do not fit
 * the table, so the order by name carries over.
 */
#include "workspace/UtilFilter.h"

#include "core/logic/UtilCatalog.h"
#include "core/logic/UtilString.h"
#include "workspace/Filter.h"
#include "workspace/Workspace.h"

#include <algorithm>

namespace {

// True as soon as one name occurs in the list, ignoring letter case; false when either list is
// empty.
bool AnyInList(const QStringList &iNames, const QStringList &iList)
{
    return std::any_of(iNames.cbegin(), iNames.cend(), [&iList](const QString &iName) {
        return ContainsTextNoCase(iList, iName);
    });
}

} // namespace

QString FilterFormatToText(TFilterFormat iFormat)
{
    switch (iFormat) {
    case ffCaption:
        return QStringLiteral("Caption");
    case ffNameCaption:
        return QStringLiteral("NameCaption");
    case ffCaptionName:
        return QStringLiteral("CaptionName");
    default:
        return QStringLiteral("Name");
    }
}

QString FilterCaptionToText(TFilterCaption iCaption)
{
    // The enumeration counts from 0 and the text from 1: ordinal 0 gives "Caption1", ordinal 9
    // "Caption10".
    return QStringLiteral("Caption%1").arg(int(iCaption) + 1);
}

// Neither trims nor ignores letter case, unlike the type word in ParseFilterItemText: "SUM" gives
// fkItem here but fkSum there.
TFilterItemKind TextToFilterItemKind(const QString &iText)
{
    if (iText == QLatin1StringView("Sum/Kpi"))
        return fkSumKpi;
    if (iText == QLatin1StringView("Sum"))
        return fkSum;
    return fkItem;
}

int FilterItemKindToImageIndex(TFilterItemKind iKind)
{
    switch (iKind) {
    case fkSum:
        return FilterImageSum;
    case fkSumKpi:
        return FilterImageSumKpi;
    default:
        return FilterImageItem;
    }
}

int TreeItemTypeToImageIndex(const QString &iType)
{
    return FilterItemKindToImageIndex(TextToFilterItemKind(iType));
}

void ParseFilterItemText(const QString &iText,
                         TFilterItemKind &oKind,
                         QString &oName,
                         QString &oCaption)
{
    QString left;
    // The caption is split off first, so a colon inside it is not taken for the end of the type
    // word. "sum:Total=All: net" gives the caption "All: net", then the word "sum" and the name
    // "Total", and the kind fkSum.
    SplitNameValue(iText, left, oCaption);
    QString word;
    SplitText(left, u':', word, oName);
    oKind = TrimText(word).toUpper() == QLatin1StringView("SUM") ? fkSum : fkItem;
}

void ParseFilterItemKind(const QString &iText, TFilterItemKind &oKind, QString &oName)
{
    QString caption;
    ParseFilterItemText(iText, oKind, oName, caption);
}

QString FormatNameCaption(TFilterFormat iFormat, const QString &iName, const QString &iCaption)
{
    const QString name = TrimText(iName);
    const QString caption = TrimText(iCaption);
    // An empty caption forces the name before the prefix test below. Every text begins with an
    // empty one, so the test would otherwise choose the empty caption.
    TFilterFormat format = caption.isEmpty() ? ffName : iFormat;
    if ((format == ffNameCaption || format == ffCaptionName) && !name.isEmpty()) {
        const QString upperName = name.toUpper();
        const QString upperCaption = caption.toUpper();
        // Either text may be the longer one. Name "100" with caption "100 Sales" shows "100
        // Sales"; name "Sales total" with caption "Sales" shows "Sales". Unrelated texts such as
        // "100" and "Rent" keep both parts: "100 (Rent)" for ffNameCaption.
        if (upperCaption.startsWith(upperName) || upperName.startsWith(upperCaption))
            format = ffCaption;
    }
    switch (format) {
    case ffCaption:
        return caption;
    case ffNameCaption:
        return name + QStringLiteral(" (") + caption + u')';
    case ffCaptionName:
        return caption + QStringLiteral(" (") + name + u')';
    default:
        return name;
    }
}

QString FormatFilterItem(TFilterFormat iFormat, const QString &iItem)
{
    QString name;
    QString caption;
    SplitNameValue(iItem, name, caption);
    return FormatNameCaption(iFormat, name, caption);
}

QString SelectCaption(TFilterCaption iFormatCaption,
                      const QString &iCaption1,
                      const QString &iCaption2,
                      const QString &iCaption3,
                      const QString &iCaption4,
                      const QString &iCaption5,
                      const QString &iCaption6,
                      const QString &iCaption7,
                      const QString &iCaption8,
                      const QString &iCaption9,
                      const QString &iCaption10)
{
    // Pointers, so that only the selected text is copied.
    const QString *captions[] = { &iCaption1, &iCaption2, &iCaption3, &iCaption4, &iCaption5,
                                  &iCaption6, &iCaption7, &iCaption8, &iCaption9, &iCaption10 };
    // The unsigned type lets one comparison cover both ends: a negative value becomes very large
    // and, like 10 or more, selects the first caption.
    const size_t index = size_t(iFormatCaption);
    return *captions[index < std::size(captions) ? index : 0];
}

QString FilterLineName(const QString &iLine)
{
    const qsizetype equals = iLine.indexOf(u'=');
    // Cut at the first "=" and not trimmed: "a=b=c" gives "a". A line that begins with "=" gives
    // an empty text, just as a line without "=" does.
    return equals < 0 ? QString() : iLine.left(equals);
}

QString ItemReference(const QString &iDimension, const QString &iName)
{
    return u'[' + iDimension + QStringLiteral("].[") + iName + u']';
}

QString TreeReference(const QString &iDimension, const QString &iTree, const QString &iName)
{
    return u'[' + iDimension + QStringLiteral("].[") + iTree + QStringLiteral("].[") + iName + u']';
}

void LoadWorkspaceFilters(const TWorkspace *iWorkspace, TFilterNameList &ioList)
{
    // Emptied before the null test, so a null workspace gives an empty list and not the old
    // entries.
    ioList.clear();
    if (!iWorkspace)
        return;
    struct TEntry
    {
        // The comparison key is made once per filter, since the sort compares each entry several
        // times.
        QString Key;
        TFilterName Filter;
    };
    QList<TEntry> entries;
    for (int i = 0; i < iWorkspace->ComponentCount(); ++i) {
        TComponent *component = iWorkspace->Components(i);
        // The class test comes before the static_cast, which checks nothing itself.
        if (component->InheritsFrom(&TFilter::staticMetaObject))
            entries.append({ NoCaseKey(component->Name()),
                             { component->Name(), static_cast<TFilter *>(component) } });
    }
    // Stable, so filters whose keys compare equal stay in the workspace's component order.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry &iLeft, const TEntry &iRight) {
        return CompareNoCaseKeys(iLeft.Key, iRight.Key) < 0;
    });
    ioList.reserve(entries.size());
    for (const TEntry &entry : std::as_const(entries))
        ioList.append(entry.Filter);
}

void LoadTableFilters(const TWorkspace *iWorkspace, const QString &iTable, TFilterNameList &ioList)
{
    if (iTable.isEmpty())
        return;
    ioList.clear();
    QStringList dimensions;
    QStringList doubles;
    QStringList strings;
    QStringList dates;
    QStringList times;
    LoadTableFields(iTable, &dimensions, &doubles, &strings, nullptr, nullptr, true);
    LoadDateTimeDimensions(&dates, &times);
    LoadWorkspaceFilters(iWorkspace, ioList);
    // One answer for the whole table, worked out before the loop. If the date dimensions are "Day"
    // and "Month" and the table has only "Day", a filter on "Month" fits as well.
    const bool tableHasDate = AnyInList(dimensions, dates);
    const bool tableHasTime = AnyInList(dimensions, times);
    // Runs backwards because removeAt moves up only the entries behind i, which are already
    // checked. For an empty list i starts at -1 and the loop is skipped.
    for (qsizetype i = ioList.size() - 1; i >= 0; --i) {
        const TFilter *filter = ioList.at(i).Filter;
        QString name;
        bool fits = false;
        if (filter->LoadDimension(name))
            fits = ContainsTextNoCase(dimensions, name)
                || (tableHasDate && ContainsTextNoCase(dates, name))
                || (tableHasTime && ContainsTextNoCase(times, name));
        // The field is tried only when the dimension did not fit, and it is compared with the
        // number and text fields alone. A filter that yields neither name is removed, and so is
        // every filter when the field lists are empty.
        if (!fits && filter->LoadField(name))
            fits = ContainsTextNoCase(doubles, name) || ContainsTextNoCase(strings, name);
        if (!fits)
            ioList.removeAt(i);
    }
}
