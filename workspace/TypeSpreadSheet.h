#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// What the worksheet functions hand to a consolidation: dimension/item pairs, resolved into
// filters on the columns of its result, and the aggregation of the value they ask for.

// One dimension argument of a worksheet function, resolved to a column of the result.
struct TSpreadSheetFilter
{
    // As the caller gave it, trimmed: a field caption or the consolidation's dimension.
    QString Dimension;
    // The server dimension it stands for: the matched field's Field, or the consolidation's
    // Dimension for the Item column. Write-back names this one.
    QString Field;
    // The result column to test; -1 when the field has no column in the current result.
    int CommandIndex = -1;
    // The accepted items, trimmed, no two equal without regard to case.
    QStringList Items;
};
using TSpreadSheetFilterArray = QList<TSpreadSheetFilter>;

// In this order; the worksheet function maps its aggregation argument to it.
enum TSpreadSheetAggregation : quint8 { saAvg, saCount, saMax, saMin, saRecord, saSum };

struct TSpreadSheetPair
{
    QString Dimension;
    QString Item;
};
// The twenty dimension/item pairs of a worksheet function, in argument order.
using TSpreadSheetPairs = std::array<TSpreadSheetPair, 20>;
