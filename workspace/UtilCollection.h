#pragma once

#include "core/logic/UtilNames.h"
#include "workspace/TypeProperty.h"

#include <memory>
#include <vector>

// An ordered collection that owns its items, for the collections of the consolidation model
// (fields, groups, filter references). TSelf is the concrete collection, the item's owner: an
// item is made with TItem(TSelf *). The storage reaches the items through Access().
template<typename TItem, typename TSelf> class TOwnedCollection : public TPersistent
{
public:
    int Count() const { return int(FItems.size()); }
    // Null outside 0 .. Count() - 1.
    TItem *Items(int iIndex) const
    {
        return iIndex >= 0 && iIndex < Count() ? FItems[size_t(iIndex)].get() : nullptr;
    }
    // A new item at the end.
    TItem *Add()
    {
        FItems.push_back(std::make_unique<TItem>(static_cast<TSelf *>(this)));
        return FItems.back().get();
    }
    // Frees the item at iIndex, which leaves the collection.
    void Delete(int iIndex)
    {
        if (iIndex >= 0 && iIndex < Count())
            FItems.erase(FItems.begin() + iIndex);
    }
    void Clear() { FItems.clear(); }
    int IndexOf(const TItem *iItem) const
    {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i].get() == iItem)
                return int(i);
        }
        return -1;
    }

    static const TCollectionAccess *Access()
    {
        static const TCollectionAccess access = {
            [](const TPersistent *iCollection) {
                return static_cast<const TSelf *>(iCollection)->Count();
            },
            [](const TPersistent *iCollection, int iIndex) -> TPersistent * {
                return static_cast<const TSelf *>(iCollection)->Items(iIndex);
            },
            [](TPersistent *iCollection) { static_cast<TSelf *>(iCollection)->Clear(); },
            [](TPersistent *iCollection) -> TPersistent * {
                return static_cast<TSelf *>(iCollection)->Add();
            },
        };
        return &access;
    }

protected:
    TOwnedCollection() = default;
    ~TOwnedCollection() override = default;

private:
    std::vector<std::unique_ptr<TItem>> FItems; // Owned.
};
