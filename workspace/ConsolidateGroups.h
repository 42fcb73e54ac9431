#pragma once

#include <QList>
#include <QString>

// One row of an answer as an outline group: the number of deeper rows below it up to the next
// row of its own or a higher level, and whether it heads no deeper row.
struct TGroup
{
    int Count = 0;
    bool Last = true;

    friend bool operator==(const TGroup &, const TGroup &) = default;
};
using TGroupArray = QList<TGroup>;

// Turns the row levels of a tree or records-with-totals answer (from 1 upwards, in answer
// order) into outline groups for the workbook writer.
class TConsolidateGroups
{
public:
    void Clear();
    // Adds the next row at iLevel: every ancestor level's latest row counts it. A level below
    // 1 adds a row that counts in no other and is counted by none.
    void Add(int iLevel);

    int GroupCount() const { return int(FGroups.size()); }
    int ParentCount() const { return int(FParents.size()); }
    TGroup GetGroup(int iIndex) const { return FGroups.at(iIndex); }
    void SetGroup(int iIndex, const TGroup &iGroup) { FGroups[iIndex] = iGroup; }

private:
    TGroupArray FGroups;
    QList<int> FParents; // per level from 1: the entry of the latest row at that level
};

// The display text of a dimension value "item=display": the item alone when the display text
// is empty; else the display text alone when iFormat holds "NAME" (letter case ignored), or
// "display (item)".
QString FormatNameCaptionText(const QString &iValue, const QString &iFormat);
