/*
 * Describes the groups of a value field and gives each in two forms: a bracketed command text and
 * a restriction added to an input filter. Both forms choose between tree, item and named filter in
 * the same order, so a change to one must be made in the other. A named filter is looked up in the
 * workspace at each call and does the work itself. The collection runs through its groups in order
 * and can copy those of another field.
 */
#include "workspace/GroupCollection.h"

#include "workspace/Consolidate.h"
#include "workspace/FieldCollection.h"
#include "workspace/Filter.h"
#include "workspace/InputFilter.h"
#include "workspace/Workspace.h"

namespace {

// The workspace filter of that name (component names ignore case); null when the group has no
// consolidation in a workspace or the name is no filter.
TFilter *GroupFilter(const TGroupItem *iItem)
{
    const TConsolidate *consolidate = iItem->Consolidate();
    TWorkspace *workspace = consolidate ? consolidate->Workspace() : nullptr;
    TFilter *filter = nullptr;
    // The lookup passes no error variable, so callers learn of a failure only through the null
    // result.
    if (workspace)
        workspace->FindFilter(iItem->Filter(), filter);
    return filter;
}

} // namespace

TGroupItem::TGroupItem(TGroupCollection *iCollection)
    : TConsolidateSubpart(iCollection)
{
}

TGroupItem::~TGroupItem() = default;

TPersistent *TGroupItem::GetOwner() const
{
    return FUpper;
}

const TPropertyTable *TGroupItem::PropertyTable()
{
    static const TPropertyTable table = {
        "TGroupItem",
        nullptr,
        {
            { .Name = "Dimension",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TGroupItem::Dimension>,
              .Set = PropertySetter<&TGroupItem::SetDimension> },
            { .Name = "Tree",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TGroupItem::Tree>,
              .Set = PropertySetter<&TGroupItem::SetTree> },
            { .Name = "Item",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TGroupItem::Item>,
              .Set = PropertySetter<&TGroupItem::SetItem> },
            { .Name = "Filter",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TGroupItem::Filter>,
              .Set = PropertySetter<&TGroupItem::SetFilter> },
        },
    };
    return &table;
}

QString TGroupItem::CommandText() const
{
    const TConsolidate *consolidate = Consolidate();
    // Tested ahead of all three cases, although only the filter case needs a lookup; a group
    // outside a workspace gives no text at all.
    if (!consolidate || !consolidate->Workspace())
        return QString();
    // Dimension "Region", tree "Sales" and item "North" give "[Region].[Sales].[North]". Without
    // the tree the next case gives "[Region].[North]". A filter name that is also set is ignored
    // in both.
    if (!FTree.isEmpty())
        return u'[' + FDimension + QStringLiteral("].[") + FTree + QStringLiteral("].[") + FItem
            + u']';
    if (!FItem.isEmpty())
        return u'[' + FDimension + QStringLiteral("].[") + FItem + u']';
    if (!FFilter.isEmpty()) {
        // The group's own Dimension plays no part here; the filter supplies its references
        // complete.
        const TFilter *filter = GroupFilter(this);
        return filter ? filter->QueryLine() : QString();
    }
    return QString();
}

void TGroupItem::LoadInputFilter(TInputFilter *iInputFilter) const
{
    const TConsolidate *consolidate = Consolidate();
    // The target is tested too, so a null input filter is accepted and nothing happens.
    if (!iInputFilter || !consolidate || !consolidate->Workspace())
        return;
    if (!FTree.isEmpty())
        iInputFilter->AddFilter(FDimension, FTree, FItem);
    else if (!FItem.isEmpty())
        iInputFilter->AddFilter(FDimension, QString(), FItem);
    else if (!FFilter.isEmpty()) {
        // A name that finds no filter adds no restriction and reports nothing.
        if (const TFilter *filter = GroupFilter(this))
            filter->LoadInputFilter(iInputFilter);
    }
}

void TGroupItem::AssignItem(const TGroupItem *iItem)
{
    if (!iItem)
        return;
    // Only the four texts are copied. The item stays in its own collection, and nothing is
    // announced.
    FDimension = iItem->FDimension;
    FTree = iItem->FTree;
    FItem = iItem->FItem;
    FFilter = iItem->FFilter;
}

TGroupCollection::TGroupCollection(TFieldItem *iField)
    : TConsolidateSubpart(iField)
{
}

TGroupCollection::~TGroupCollection() = default;

TPersistent *TGroupCollection::GetOwner() const
{
    return FUpper;
}

void TGroupCollection::LoadInputFilter(TInputFilter *iInputFilter) const
{
    if (!iInputFilter)
        return;
    // Restrictions from an earlier use are dropped, so a field without groups leaves the input
    // filter empty. The items themselves only add, which lets them build up one after another.
    iInputFilter->Clear();
    for (int i = 0; i < Count(); ++i)
        Items(i)->LoadInputFilter(iInputFilter);
}

void TGroupCollection::AssignGroups(const TGroupCollection *iCollection)
{
    // Has to come before Clear, which would otherwise destroy the groups about to be copied.
    if (iCollection == this)
        return;
    // Happens before the null test, so assigning null empties the collection.
    Clear();
    if (!iCollection)
        return;
    // Each copy is a new item of this collection; later changes to the source do not reach it.
    for (int i = 0; i < iCollection->Count(); ++i)
        Add()->AssignItem(iCollection->Items(i));
}
