#pragma once

#include "workspace/TypeInputFilterItem.h"

#include <QString>
#include <QStringList>

// The write-back restrictions on one dimension: pairs of tree and item, in insertion order,
// no two equal (trimmed, upper-cased).
class TInputFilterItem
{
public:
    // IsDate and IsTime come from DateDimensions and TimeDimensions as they are now.
    explicit TInputFilterItem(const QString &iDimension);

    QString Dimension;

    bool IsDate() const { return FIsDate; }
    bool IsTime() const { return FIsTime; }
    int TreeItemCount() const { return int(FTreeItems.size()); }
    // A copy of the pair; an empty pair outside 0 .. TreeItemCount() - 1.
    TInputFilterTreeItem TreeItems(int iIndex) const { return FTreeItems.value(iIndex); }

    void ClearTreeItems() { FTreeItems.clear(); }
    // Tree and item compared trimmed and upper-cased.
    bool FindTreeItem(const QString &iTree, const QString &iItem) const;
    // Appends the pair as passed; false when FindTreeItem finds it.
    bool AddTreeItem(const QString &iTree, const QString &iItem);

    // Appends one command line per pair ("ITEM=" when iSet, else "FILTERTREE=" or "FILTER="),
    // unless iLoaded names the dimension or a date (time) dimension was written already; then
    // marks the date (time) flag. iLoaded is not changed.
    void LoadFilter(bool iSet,
                    QStringList &iList,
                    const QStringList &iLoaded,
                    bool &ioDateLoaded,
                    bool &ioTimeLoaded) const;

private:
    bool FIsDate;
    bool FIsTime;
    TInputFilterTreeItemArray FTreeItems;
};
