/*
 * Turns the lines of Items into references, display texts and restriction entries. QueryLine and
 * the three query methods share References, so a line's name part is put together with the
 * dimension in one place, and they differ just in the key before each reference or in the joining
 * comma. The texts and LoadInputFilter walk Items on their own. Nothing is cached, so each call
 * reflects the current Items and Dimension.
 */
#include "workspace/ItemsFilter.h"

#include "workspace/InputFilter.h"
#include "workspace/UtilFilter.h"

TItemsFilter::TItemsFilter(TComponent *iOwner)
    : TFilter(iOwner)
{
}

TItemsFilter::~TItemsFilter() = default;

const TPropertyTable *TItemsFilter::PropertyTable()
{
    static const TPropertyTable table = {
        "TItemsFilter",
        TFilter::PropertyTable(),
        {
            TFilter::DimensionProperty(),
            TFilter::ItemsProperty(),
            { .Name = "Day",
              .Kind = pkBoolean,
              .TypeName = "Boolean",
              .Default = false,
              .Get = PropertyGetter<&TItemsFilter::Day>,
              .Set = PropertySetter<&TItemsFilter::SetDay> },
            TFilter::FixedProperty(),
            TFilter::FormatProperty(),
            TFilter::FormatCaptionProperty(),
            TFilter::MultiSelectProperty(),
            TFilter::NotEmptyProperty(),
        },
    };
    return &table;
}

void TItemsFilter::SetDay(bool iDay)
{
    ChangeValue(FDay, iDay, "SetDay");
}

QString TItemsFilter::Kind() const
{
    return QStringLiteral("Items");
}

QString TItemsFilter::Reference() const
{
    return Dimension();
}

// For dimension "D" the line "X=Shop" gives "[D].[X]"; the caption after the "=" plays no part.
// The order of Items is kept.
QStringList TItemsFilter::References() const
{
    QStringList references;
    references.reserve(Items().size());
    for (const QString &line : Items())
        references.append(ItemReference(Dimension(), FilterLineName(line)));
    return references;
}

void TItemsFilter::AppendLines(QStringList &iList, const QString &iKey) const
{
    // Appends without clearing, so several filters can add their lines to one command list.
    for (const QString &reference : References())
        iList.append(iKey + reference);
}

QString TItemsFilter::QueryLine() const
{
    return References().join(u',');
}

void TItemsFilter::Query(QStringList &iList) const
{
    AppendLines(iList, QStringLiteral("FILTER="));
}

void TItemsFilter::QueryInputSet(QStringList &iList) const
{
    // Setting values names the target items with "ITEM=", where a query and spreading use
    // "FILTER=".
    AppendLines(iList, QStringLiteral("ITEM="));
}

void TItemsFilter::QueryInputSpread(QStringList &iList) const
{
    AppendLines(iList, QStringLiteral("FILTER="));
}

QString TItemsFilter::ItemsText() const
{
    QStringList names;
    names.reserve(Items().size());
    for (const QString &line : Items())
        names.append(FilterLineName(line));
    return names.join(u',');
}

QString TItemsFilter::Text() const
{
    return FilterText([this](const QString &iLine) { return FormatFilterItem(Format(), iLine); });
}

void TItemsFilter::LoadInputFilter(TInputFilter *iInputFilter) const
{
    if (!iInputFilter)
        return;
    // The empty tree makes TInputFilterItem::LoadFilter write a "FILTER=" line instead of
    // "FILTERTREE=" when it is not setting. A name listed twice is added once, as AddFilter
    // refuses the second pair; its result is not needed here.
    for (const QString &line : Items())
        iInputFilter->AddFilter(Dimension(), QString(), FilterLineName(line));
}

void TItemsFilter::LoadItems(TFilterItemArray &oItems) const
{
    // Replaces the caller's list, unlike the query methods, which append. Every entry is of kind
    // fkItem, since this filter has no sums.
    oItems.clear();
    oItems.reserve(Items().size());
    for (const QString &line : Items())
        oItems.append({ FormatFilterItem(Format(), line), fkItem });
}
