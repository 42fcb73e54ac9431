/*
 * Holds the tree and item pairs of one dimension and writes them as command lines. Pairs are
 * compared by a normalised key but stored as passed, so the lines carry the caller's spelling.
 * Whether the dimension is a date or time dimension is settled once in the constructor and later
 * decides which shared flags LoadFilter checks and sets.
 */
#include "workspace/InputFilterItem.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilString.h"

namespace {

bool IsListed(const QStringList *iList, const QString &iText)
{
    // A null list names no dimension, so both kinds stay false then.
    return iList && ContainsTextNoCase(*iList, iText);
}

QString PairKey(const QString &iText)
{
    return TrimText(iText).toUpper();
}

} // namespace

TInputFilterItem::TInputFilterItem(const QString &iDimension)
    : Dimension(iDimension)
    , FIsDate(IsListed(DateDimensions, iDimension))
    , FIsTime(IsListed(TimeDimensions, iDimension))
{
}

bool TInputFilterItem::FindTreeItem(const QString &iTree, const QString &iItem) const
{
    const QString tree = PairKey(iTree);
    const QString item = PairKey(iItem);
    for (const TInputFilterTreeItem &pair : FTreeItems) {
        if (PairKey(pair.Tree) == tree && PairKey(pair.Item) == item)
            return true;
    }
    return false;
}

bool TInputFilterItem::AddTreeItem(const QString &iTree, const QString &iItem)
{
    if (FindTreeItem(iTree, iItem))
        return false;
    // After the pair "T", "ab" a call with "t ", "AB" is refused, and the first spelling stays.
    FTreeItems.append({ iTree, iItem });
    return true;
}

void TInputFilterItem::LoadFilter(bool iSet,
                                  QStringList &iList,
                                  const QStringList &iLoaded,
                                  bool &ioDateLoaded,
                                  bool &ioTimeLoaded) const
{
    // Leaves both flags untouched, so skipping this dimension does not by itself block another
    // date or time dimension.
    if (ContainsTextNoCase(iLoaded, Dimension))
        return;
    // One date and one time dimension at most are restricted per command.
    if ((FIsDate && ioDateLoaded) || (FIsTime && ioTimeLoaded))
        return;
    // Passing all names to one arg call fills the places in a single pass, so a name that itself
    // contains "%2" is not substituted again.
    for (const TInputFilterTreeItem &pair : FTreeItems) {
        if (iSet)
            iList.append(QStringLiteral("ITEM=[%1].[%2]").arg(Dimension, pair.Item));
        else if (!pair.Tree.isEmpty())
            iList.append(
                QStringLiteral("FILTERTREE=[%1].[%2].[%3]").arg(Dimension, pair.Tree, pair.Item));
        else
            iList.append(QStringLiteral("FILTER=[%1].[%2]").arg(Dimension, pair.Item));
    }
    if (FIsDate)
        ioDateLoaded = true;
    if (FIsTime)
        ioTimeLoaded = true;
}
