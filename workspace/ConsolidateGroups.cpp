/*
 * Builds outline groups from row levels added in answer order, and formats "item=display"
 * dimension values. The order of the rows matters, because a deeper row updates the groups of
 * earlier ones through FParents.
 */
#include "workspace/ConsolidateGroups.h"

void TConsolidateGroups::Clear()
{
    FGroups.clear();
    FParents.clear();
}

void TConsolidateGroups::Add(int iLevel)
{
    const int entry = int(FGroups.size());
    FGroups.append(TGroup());
    if (iLevel < 1)
        return;
    if (FParents.size() < iLevel)
        FParents.resize(iLevel, 0);
    FParents[iLevel - 1] = entry;
    // Levels 1, 2, 2 leave the first row with Count 2 and Last false, the other two with Count 0
    // and Last true.
    for (int level = 0; level < iLevel - 1; ++level) {
        TGroup &parent = FGroups[FParents.at(level)];
        ++parent.Count;
        parent.Last = false;
    }
}

QString FormatNameCaptionText(const QString &iValue, const QString &iFormat)
{
    const qsizetype mark = iValue.indexOf(u'=');
    if (mark < 0 || mark == iValue.size() - 1)
        return mark < 0 ? iValue : iValue.first(mark);
    const QString item = iValue.first(mark);
    const QString display = iValue.sliced(mark + 1);
    if (iFormat.contains(QStringLiteral("NAME"), Qt::CaseInsensitive))
        return display;
    // "10=Sales" becomes "Sales (10)".
    return display + QStringLiteral(" (") + item + u')';
}
