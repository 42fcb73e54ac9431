/*
 * Keeps a consolidation's references to workspace filters as names and turns them into filter
 * lines on request. A name is resolved only when Query runs, so an item may name a filter that
 * does not exist yet. A changed name passes from the item to the collection and on to the
 * consolidation, which is then disconnected.
 */
#include "workspace/FilterCollection.h"

#include "core/logic/UtilString.h"
#include "workspace/Consolidate.h"
#include "workspace/Filter.h"
#include "workspace/Workspace.h"

TFilterItem::TFilterItem(TFilterCollection *iCollection)
    : TConsolidateSubpart(iCollection)
{
}

TFilterItem::~TFilterItem() = default;

TPersistent *TFilterItem::GetOwner() const
{
    return FUpper;
}

const TPropertyTable *TFilterItem::PropertyTable()
{
    static const TPropertyTable table = {
        "TFilterItem",
        nullptr,
        {
            { .Name = "Name",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TFilterItem::Name>,
              .Set = PropertySetter<&TFilterItem::SetName> },
        },
    };
    return &table;
}

void TFilterItem::SetName(const QString &iName)
{
    // Trimming applies during loading too, so a stored name has no outer blanks either way.
    const QString name = TrimText(iName);
    if (IsLoading()) {
        FName = name;
        return;
    }
    if (FName == name)
        return;
    // Stored before disconnecting, so code that runs in response sees the new name. A change of
    // case alone gets here as well, although FindName ignores case.
    FName = name;
    Disconnect();
}

void TFilterItem::Disconnect()
{
    if (FUpper)
        FUpper->Disconnect();
}

TFilterCollection::TFilterCollection(TPersistent *iOwner)
    : TConsolidatePart(iOwner)
{
}

TFilterCollection::~TFilterCollection() = default;

int TFilterCollection::FindName(const QString &iName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->Name().compare(iName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TFilterItem *TFilterCollection::AddName(const QString &iName)
{
    const int index = FindName(iName);
    if (index >= 0)
        return Items(index);
    // The item joins the collection before it is named, which gives the setter's disconnect a path
    // to the consolidation.
    TFilterItem *item = Add();
    item->SetName(iName);
    return item;
}

bool TFilterCollection::DeleteName(const QString &iName)
{
    const int index = FindName(iName);
    if (index < 0)
        return false;
    Delete(index);
    return true;
}

bool TFilterCollection::Query(QStringList &iList, QString &oError) const
{
    // Cleared first, so that false with an empty text can only mean a missing workspace or a
    // lookup that gave no text.
    oError.clear();
    const TConsolidate *consolidate = Consolidate();
    const TWorkspace *workspace = consolidate ? consolidate->Workspace() : nullptr;
    if (!workspace)
        return false;
    for (int i = 0; i < Count(); ++i) {
        TFilter *filter = nullptr;
        if (!workspace->FindFilter(Items(i)->Name(), filter, oError))
            return false;
        filter->Query(iList);
    }
    return true;
}

void TFilterCollection::Disconnect()
{
    // Checked here as well as in the item's setter, because this also covers destruction, when the
    // consolidation must not be called.
    if (IsLoadingDestroying())
        return;
    if (TConsolidate *consolidate = Consolidate())
        consolidate->Disconnect();
}
