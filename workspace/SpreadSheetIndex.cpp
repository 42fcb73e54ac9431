// The hash index of a consolidation's result for the worksheet value functions.

#include "workspace/SpreadSheetIndex.h"

#include "core/logic/UtilCommandTable.h"

#include <algorithm>
#include <iterator>
#include <map>

// Filter items and record values both pass through this, so that " ab" in a filter meets "AB" in
// the result. A change here has to apply to both sides.
QString SpreadSheetItemKey(QStringView iItem)
{
    return iItem.trimmed().toString().toUpper();
}

QString SpreadSheetValueKey(const QString &iValue)
{
    // "ab = Shop" gives "AB", and a value without "=" is used whole. A value that starts with "="
    // gives the empty key.
    const qsizetype mark = iValue.indexOf(u'=');
    return SpreadSheetItemKey(mark < 0 ? QStringView(iValue) : QStringView(iValue).first(mark));
}

namespace {

quint64 StepKey(int iCombination, int iId)
{
    // Combination in the upper half, id in the lower: 2 and 5 give 2 * 4294967296 + 5 =
    // 8589934597. Distinct pairs of ints get distinct keys; the cast to quint32 keeps a sign from
    // spreading into the other half.
    return (quint64(quint32(iCombination)) << 32) | quint32(iId);
}

} // namespace

// Reduces the filters to one set of accepted keys per column, gets the index for those columns,
// then walks it column by column from key ids to combinations and copies the record numbers of the
// combinations left. The table itself is read only when the index has to be built.
void TSpreadSheetIndex::Records(const TCommandTable &iTable,
                                int iKindColumn,
                                const TSpreadSheetFilterArray &iFilters,
                                QList<int> &oRecords)
{
    oRecords.clear();
    // The accepted keys per column; two filters on one column both have to pass.
    std::map<int, QStringList> accepted;
    for (const TSpreadSheetFilter &filter : iFilters) {
        // The list is already empty here, so the early return means that no record passes.
        if (filter.CommandIndex < 0)
            return;
        QStringList keys;
        keys.reserve(filter.Items.size());
        for (const QString &item : filter.Items)
            keys.append(SpreadSheetItemKey(item));
        // For a column met before, the two key lists are intersected: A, B and then B, C leave B.
        // An empty intersection, like a filter without items, yields no ids below and so no
        // records. Passing keys as an lvalue copies it, which leaves it usable for the
        // intersection.
        const auto [found, added] = accepted.try_emplace(filter.CommandIndex, keys);
        if (!added)
            found->second.removeIf([&](const QString &iKey) { return !keys.contains(iKey); });
    }
    // The map gives the columns in ascending order whatever the order of the filters, so filters
    // on columns 5 and 2 use the same index as filters on 2 and 5. The loop below walks the map in
    // the same order, which keeps column in step with set.Keys.
    QList<int> columns;
    columns.reserve(qsizetype(accepted.size()));
    for (const auto &entry : accepted)
        columns.append(entry.first);
    const TColumnSet &set = FindOrBuild(iTable, iKindColumn, columns);

    // Every combination of the accepted keys that some record holds.
    // Without filters every counted record is in the one combination 0.
    std::vector<int> combinations(accepted.empty() ? 1 : 0, 0);
    std::vector<int> ids;
    qsizetype column = 0;
    for (const auto &entry : accepted) {
        ids.clear();
        const QHash<QString, int> &keys = set.Keys.at(column);
        for (const QString &key : entry.second) {
            // A key that no counted record holds has no id and simply drops out.
            const auto found = keys.constFind(key);
            if (found != keys.cend())
                ids.push_back(found.value());
        }
        // Items such as "a" and "A " give the same key twice. Without removing the repeated id,
        // its records would be returned twice.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        if (column == 0) {
            // In the first column the id itself is the combination number, just as Build assigns
            // it.
            combinations = ids;
        } else {
            const QHash<quint64, int> &steps = set.Steps.at(column - 1);
            std::vector<int> next;
            for (const int combination : combinations)
                for (const int id : ids) {
                    // Pairs that occur in no record have no step and are dropped at once, so the
                    // list never outgrows the combinations that exist. Since ids are unique here,
                    // no combination comes up twice.
                    const auto found = steps.constFind(StepKey(combination, id));
                    if (found != steps.cend())
                        next.push_back(found.value());
                }
            combinations.swap(next);
        }
        if (combinations.empty())
            return;
        ++column;
    }
    for (const int combination : combinations) {
        const auto first = set.Records.cbegin() + set.First[size_t(combination)];
        const auto last = set.Records.cbegin() + set.First[size_t(combination) + 1];
        oRecords.reserve(oRecords.size() + (last - first));
        std::copy(first, last, std::back_inserter(oRecords));
    }
    // The combinations' records are disjoint; the scan's order is ascending.
    if (combinations.size() > 1)
        std::sort(oRecords.begin(), oRecords.end());
}

// A set is recognised by its columns and kind column, not by the table, so an index that outlived
// a change of the table would return old record numbers. The reference returned holds only until
// the next call, which may erase or move the sets.
TSpreadSheetIndex::TColumnSet &TSpreadSheetIndex::FindOrBuild(const TCommandTable &iTable,
                                                              int iKindColumn,
                                                              const QList<int> &iColumns)
{
    ++FUse;
    for (TColumnSet &set : FSets)
        if (set.Columns == iColumns && set.KindColumn == iKindColumn) {
            set.LastUse = FUse;
            return set;
        }
    // Makes room before the new set is added, so the newest cannot be the one removed. With last
    // uses 5, 8, 6 and 7 the set with 5 goes.
    if (FSets.size() >= size_t(MaxColumnSets))
        FSets.erase(std::min_element(
            FSets.begin(), FSets.end(), [](const TColumnSet &iLeft, const TColumnSet &iRight) {
                return iLeft.LastUse < iRight.LastUse;
            }));
    TColumnSet &set = FSets.emplace_back();
    set.Columns = iColumns;
    set.KindColumn = iKindColumn;
    set.LastUse = FUse;
    Build(iTable, set);
    return set;
}

// With two columns and the records (A,X), (B,X), (A,Y), (A,X), the keys get A=0, B=1 and X=0, Y=1,
// and the pairs (0,0), (1,0), (0,1) become combinations 0, 1, 2. The records thus belong to 0, 1,
// 2, 0. First becomes 0, 2, 3, 4 and Records 0, 3, 1, 2, so combination 0 owns the records 0 and
// 3.
void TSpreadSheetIndex::Build(const TCommandTable &iTable, TColumnSet &ioSet)
{
    const qsizetype columns = ioSet.Columns.size();
    ioSet.Keys.resize(columns);
    // The first column needs no steps; qMax covers the case of no columns, where the size would be
    // -1.
    ioSet.Steps.resize(qMax<qsizetype>(0, columns - 1));
    const int records = iTable.RecordCount();
    std::vector<int> counted;
    std::vector<int> combinationOf;
    counted.reserve(size_t(records));
    combinationOf.reserve(size_t(records));
    for (int record = 0; record < records; ++record) {
        if (ioSet.KindColumn >= 0
            && iTable.GetValue(record, ioSet.KindColumn).toString() != u"Record")
            continue;
        int combination = 0;
        for (qsizetype i = 0; i < columns; ++i) {
            QHash<QString, int> &keys = ioSet.Keys[i];
            const QString key
                = SpreadSheetValueKey(iTable.GetValue(record, ioSet.Columns.at(i)).toString());
            auto id = keys.constFind(key);
            // The size before the insertion is the next free id, so ids run from 0 without gaps
            // and can index First.
            if (id == keys.cend())
                id = keys.insert(key, int(keys.size()));
            if (i == 0) {
                combination = id.value();
                continue;
            }
            QHash<quint64, int> &steps = ioSet.Steps[i - 1];
            const quint64 step = StepKey(combination, id.value());
            auto next = steps.constFind(step);
            if (next == steps.cend())
                next = steps.insert(step, int(steps.size()));
            combination = next.value();
        }
        counted.push_back(record);
        combinationOf.push_back(combination);
    }
    // The last table filled numbers the combinations, so its size is their count. Without columns
    // there is the one combination 0, even when no record counts.
    const qsizetype combinations = columns == 0 ? 1
        : columns == 1                          ? ioSet.Keys.at(0).size()
                                                : ioSet.Steps.at(columns - 2).size();
    // A counting sort keeps each combination's records ascending.
    ioSet.First.assign(size_t(combinations + 1), 0);
    // Counted one place higher, so that the running sum below turns First[c] into the start of
    // combination c and First[c + 1] into its end.
    for (const int combination : combinationOf)
        ++ioSet.First[size_t(combination) + 1];
    for (qsizetype c = 0; c < combinations; ++c)
        ioSet.First[size_t(c) + 1] += ioSet.First[size_t(c)];
    // A separate copy of the starts is advanced while placing, because First has to keep them for
    // Records. With no combinations First holds a single 0 and next is empty.
    std::vector<int> next(ioSet.First.begin(), ioSet.First.end() - 1);
    ioSet.Records.resize(counted.size());
    for (size_t i = 0; i < counted.size(); ++i)
        ioSet.Records[size_t(next[size_t(combinationOf[i])]++)] = counted[i];
}
