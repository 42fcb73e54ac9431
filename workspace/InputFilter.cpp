/*
 * Keeps one restriction item per dimension in a vector sorted by no-case key and looks dimensions
 * up by bisection. AddFilter inserts at the position a failed search hands back, which keeps the
 * order the next search depends on. LoadFilter passes the caller's two flags from item to item, so
 * what an earlier dimension wrote can silence a later one.
 */
#include "workspace/InputFilter.h"

#include "core/logic/UtilString.h"

TInputFilter::TInputFilter() = default;

TInputFilter::~TInputFilter()
{
    Clear();
}

void TInputFilter::Clear()
{
    // Destroys the items as well, so pointers got from Filters dangle afterwards; AddFilter moves
    // only the owning pointers and leaves them valid.
    FFilters.clear();
}

TInputFilterItem *TInputFilter::Filters(int iIndex) const
{
    return iIndex >= 0 && size_t(iIndex) < FFilters.size() ? FFilters[size_t(iIndex)].Item.get()
                                                           : nullptr;
}

bool TInputFilter::FindFilter(const QString &iDimension, int &oIndex) const
{
    const QString key = NoCaseKey(iDimension);
    int low = 0;
    int high = int(FFilters.size()) - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = CompareNoCaseKeys(FFilters[size_t(middle)].Key, key);
        if (order == 0) {
            oIndex = middle;
            return true;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // Here low is the first entry with a greater key. With keys A, C, E and D sought, C moves low
    // to 2, E moves high to 1, and 2 is returned.
    oIndex = low;
    return false;
}

bool TInputFilter::FindFilter(const QString &iDimension) const
{
    int index;
    return FindFilter(iDimension, index);
}

bool TInputFilter::AddFilter(const QString &iDimension, const QString &iTree, const QString &iItem)
{
    int index;
    if (!FindFilter(iDimension, index))
        FFilters.insert(FFilters.begin() + index,
                        { NoCaseKey(iDimension), std::make_unique<TInputFilterItem>(iDimension) });
    return FFilters[size_t(index)].Item->AddTreeItem(iTree, iItem);
}

void TInputFilter::LoadFilter(bool iSet,
                              QStringList &iList,
                              const QStringList &iLoaded,
                              bool &ioDateLoaded,
                              bool &ioTimeLoaded) const
{
    for (const TEntry &entry : FFilters)
        entry.Item->LoadFilter(iSet, iList, iLoaded, ioDateLoaded, ioTimeLoaded);
}
