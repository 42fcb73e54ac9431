#pragma once

#include "workspace/InputFilterItem.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The write-back restrictions of a consolidation or a field, per dimension: at most one item
// per dimension, kept in the order of CompareTextNoCase, so that the command lines come
// grouped by dimension in that order.
class TInputFilter
{
public:
    TInputFilter();
    ~TInputFilter();
    TInputFilter(const TInputFilter &) = delete;
    TInputFilter &operator=(const TInputFilter &) = delete;

    void Clear();
    int FilterCount() const { return int(FFilters.size()); }
    // Null outside 0 .. FilterCount() - 1.
    TInputFilterItem *Filters(int iIndex) const;

    // Bisection: the index of iDimension and true, or where it would be inserted and false.
    bool FindFilter(const QString &iDimension, int &oIndex) const;
    bool FindFilter(const QString &iDimension) const;
    // Finds or makes the item of iDimension and adds the pair to it; false when the pair was
    // there already.
    bool AddFilter(const QString &iDimension, const QString &iTree, const QString &iItem);

    // TInputFilterItem::LoadFilter of every dimension, in order.
    void LoadFilter(bool iSet,
                    QStringList &iList,
                    const QStringList &iLoaded,
                    bool &ioDateLoaded,
                    bool &ioTimeLoaded) const;

private:
    struct TEntry
    {
        QString Key; // NoCaseKey of the dimension
        std::unique_ptr<TInputFilterItem> Item;
    };
    std::vector<TEntry> FFilters; // Owned.
};
