#pragma once

#include "workspace/TypeSpreadSheet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

class TCommandTable;

// What a worksheet filter compares: an item trimmed and upper-cased, and of a result value the
// name part (the text before the first "=") the same way.
QString SpreadSheetItemKey(QStringView iItem);
QString SpreadSheetValueKey(const QString &iValue);

// The records of a consolidation's result that a set of worksheet filters accepts, found by
// hash instead of a scan. For each set of filter columns it meets, it keeps a hash from the
// columns' keys to the ascending numbers of the counted records, built on first use; it keeps
// the most recently used MaxColumnSets sets. The owner drops it whenever its result changes.
class TSpreadSheetIndex
{
public:
    static constexpr int MaxColumnSets = 4;

    // The numbers, ascending, of the records of iTable that pass every filter of iFilters,
    // exactly as a scan with CheckSpreadSheetFilters would find them. With iKindColumn >= 0
    // only the records whose value there is "Record" count. A filter on no column (-1)
    // accepts no record; a column outside the table reads as an empty value.
    void Records(const TCommandTable &iTable,
                 int iKindColumn,
                 const TSpreadSheetFilterArray &iFilters,
                 QList<int> &oRecords);

private:
    // One set of columns, ascending. The records' combination of keys is interned column by
    // column: a key's id in the first column, then (combination so far, id in the next column)
    // to the next combination; the last combination's records stand at First[c] .. First[c+1]
    // of Records, ascending.
    struct TColumnSet
    {
        QList<int> Columns;
        int KindColumn = -1;
        QList<QHash<QString, int>> Keys; // one per column: key -> id
        QList<QHash<quint64, int>> Steps; // one per column after the first
        std::vector<int> First;
        std::vector<int> Records;
        quint64 LastUse = 0;
    };

    TColumnSet &
    FindOrBuild(const TCommandTable &iTable, int iKindColumn, const QList<int> &iColumns);
    static void Build(const TCommandTable &iTable, TColumnSet &ioSet);

    std::vector<TColumnSet> FSets;
    quint64 FUse = 0;
};
