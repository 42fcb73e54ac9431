// The worksheet functions' share of a consolidation: fields and filters found by caption,
// values aggregated over the kept result, and the write-back of a worksheet function.

#include "workspace/Consolidate.h"

#include "core/logic/TypeCommand.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "core/logic/UtilVariant.h"
#include "workspace/InputFilter.h"
#include "workspace/SpreadSheetIndex.h"
#include "workspace/UtilWorkspaceCommand.h"

#include <QStringView>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A filter with its items upper-cased once, for a scan over many records.
struct TFilterKeys
{
    // This is a result table column; a negative value makes Passes reject every record.
    int Column;
    QStringList Items;
};

// Builds one entry per filter, in the given order, so that a scan over thousands of records
// converts each filter item once instead of once per record.
QList<TFilterKeys> MakeKeys(const TSpreadSheetFilterArray &iFilters)
{
    QList<TFilterKeys> keys;
    keys.reserve(iFilters.size());
    for (const TSpreadSheetFilter &filter : iFilters) {
        TFilterKeys key { filter.CommandIndex, {} };
        key.Items.reserve(filter.Items.size());
        for (const QString &item : filter.Items)
            key.Items.append(SpreadSheetItemKey(item));
        keys.append(key);
    }
    return keys;
}

// Filters are joined by "and", the items inside one filter by "or": with Region {North, South} and
// Year {2020} a record needs either region and the year 2020. An empty filter list passes every
// record, while a filter without items passes none.
bool Passes(const TCommandTable &iTable, int iRecord, const QList<TFilterKeys> &iKeys)
{
    for (const TFilterKeys &key : iKeys) {
        // A filter whose field has no result column cannot be tested, so it matches nothing rather
        // than being ignored, which would widen the aggregate.
        if (key.Column < 0)
            return false;
        const QString value = iTable.GetValue(iRecord, key.Column).toString();
        // Cells go through SpreadSheetValueKey and items through SpreadSheetItemKey, so the two
        // must yield equal text for equal values or the filter never matches.
        if (!key.Items.contains(SpreadSheetValueKey(value)))
            return false;
    }
    return true;
}

// One value of the worksheet functions, aggregated over the counted records in their order.
class TValueAggregator
{
public:
    TValueAggregator(bool iNumeric, TSpreadSheetAggregation iAggregation)
        : FNumeric(iNumeric)
        , FAggregation(iAggregation)
    {
    }

    // Call it once per counted record, in table order: saRecord keeps the last cell, and the saSum
    // of texts depends on which one comes first.
    void Add(const QVariant &iCell)
    {
        // A cell that does not convert to a number enters as 0: it still raises the count behind
        // saAvg and can become the minimum.
        if (FNumeric)
            AddNumber(iCell.toDouble());
        else
            AddText(TrimText(iCell.toString()));
        // This is cleared only after the cell was taken, because saMax and saMin read it to know
        // that FValue still holds its initial 0.
        FFirst = false;
    }

    // With nothing added the result is 0 or an empty text, not null; null is left to the callers
    // for a field without a column.
    QVariant Result() const { return FNumeric ? QVariant(FValue) : QVariant(FText); }

private:
    void AddNumber(double iX)
    {
        switch (FAggregation) {
        case saAvg:
            ++FCount;
            FTotal += iX;
            // The running average is refreshed with each cell, so Result needs no closing step: 2,
            // 4, 9 gives 2, then 3, then 5.
            FValue = FTotal / double(FCount);
            break;
        case saCount:
            FValue = double(++FCount);
            break;
        case saMax:
            // Without the first-cell test, -5 and -3 would give the initial 0 as their maximum
            // instead of -3.
            if (FFirst || iX > FValue)
                FValue = iX;
            break;
        case saMin:
            if (FFirst || iX < FValue)
                FValue = iX;
            break;
        case saRecord:
            FValue = iX;
            break;
        case saSum:
            FValue += iX;
            break;
        }
    }

    void AddText(const QString &iS)
    {
        switch (FAggregation) {
        case saAvg:
            break;
        case saCount:
            // Empty texts are counted too, although saMax, saMin and saSum skip them.
            FText = QString::number(++FCount);
            break;
        case saMax:
            // An empty FText means that no text was taken yet, so FFirst is not needed here. Texts
            // that compare as equal keep the spelling met first.
            if (!iS.isEmpty() && (FText.isEmpty() || CompareTextNoCase(iS, FText) > 0))
                FText = iS;
            break;
        case saMin:
            if (!iS.isEmpty() && (FText.isEmpty() || CompareTextNoCase(iS, FText) < 0))
                FText = iS;
            break;
        case saRecord:
            FText = iS;
            break;
        case saSum:
            if (iS.isEmpty())
                break;
            // Texts cannot be added up, so the first one stands for all and "..." marks that more
            // followed: "A", "B", "C" gives "A", then "A...", which stays. The qMin keeps last()
            // within the length of texts shorter than four characters.
            if (FText.isEmpty())
                FText = iS;
            else if (!QStringView(FText).last(qMin<qsizetype>(4, FText.size())).contains(u"..."))
                FText += QStringLiteral("...");
            break;
        }
    }

    const bool FNumeric;
    const TSpreadSheetAggregation FAggregation;
    double FValue = 0;
    double FTotal = 0;
    qint64 FCount = 0;
    QString FText;
    bool FFirst = true;
};

} // namespace

bool TConsolidate::FindSpreadSheetField(const QString &iFieldName,
                                        TFieldItem *&oFieldItem,
                                        QString &oError) const
{
    oError.clear();
    if (FindFieldItemByCaption(iFieldName, oFieldItem))
        return true;
    oError = TranslateFormat(QStringLiteral("Field '%s' not found."), iFieldName);
    return false;
}

// When the field exists but has the wrong kind, oFieldItem still points to it, so callers must go
// by the return value and not by the pointer.
bool TConsolidate::FindSpreadSheetDoubleField(const QString &iFieldName,
                                              TFieldItem *&oFieldItem,
                                              QString &oError) const
{
    if (!FindSpreadSheetField(iFieldName, oFieldItem, oError))
        return false;
    if (oFieldItem->IsDouble())
        return true;
    oError = TranslateFormat(QStringLiteral("Field '%s' is not a number field."), iFieldName);
    return false;
}

bool TConsolidate::FindSpreadSheetDoubleOrStringField(const QString &iFieldName,
                                                      TFieldItem *&oFieldItem,
                                                      QString &oError) const
{
    if (!FindSpreadSheetField(iFieldName, oFieldItem, oError))
        return false;
    if (oFieldItem->IsDoubleOrString())
        return true;
    oError
        = TranslateFormat(QStringLiteral("Field '%s' is not a number or text field."), iFieldName);
    return false;
}

// Merges pairs on the same column into one filter: (Region, North), (Year, 2020), (Region, South)
// gives Region {North, South} and Year {2020}. After a failure oFilters keeps the filters built
// before the bad pair, so it is usable only when the result is true.
bool TConsolidate::LoadSpreadSheetFilters(const TSpreadSheetPairs &iPairs,
                                          TSpreadSheetFilterArray &oFilters,
                                          QString &oError) const
{
    oFilters.clear();
    oError.clear();
    const QString itemDimension = ItemDimension();
    for (const TSpreadSheetPair &pair : iPairs) {
        const QString dimension = TrimText(pair.Dimension);
        const QString item = TrimText(pair.Item);
        // A pair without a dimension is skipped silently, but an empty item under a named
        // dimension is kept as an item to match.
        if (dimension.isEmpty())
            continue;
        QString field;
        int column = -1;
        // The item dimension is tested before the captions, so it wins over a field of the same
        // name; its column comes from FAutoFieldItem, as there is no field item to ask.
        if (!itemDimension.isEmpty()
            && SpreadSheetItemKey(itemDimension) == SpreadSheetItemKey(dimension)) {
            field = itemDimension;
            column = FAutoFieldItem;
        } else {
            const TFieldItem *fieldItem = FindFieldItemByCaption(dimension);
            if (!fieldItem) {
                oError = TranslateFormat(QStringLiteral("Filter field '%s' not found."), dimension);
                return false;
            }
            if (!fieldItem->IsDimension()) {
                oError = TranslateFormat(QStringLiteral("Filter field '%s' is not dimension."),
                                         dimension);
                return false;
            }
            field = fieldItem->Field();
            // A missing result column is no error here; the filter is kept with its negative
            // column.
            column = ResultColumn(fieldItem);
        }
        // Fields without a column in the result stay apart by their dimension.
        const auto found = std::find_if(
            oFilters.begin(), oFilters.end(), [&](const TSpreadSheetFilter &iFilter) {
                return iFilter.CommandIndex == column
                    && (column >= 0
                        || SpreadSheetItemKey(iFilter.Field) == SpreadSheetItemKey(field));
            });
        if (found == oFilters.end()) {
            oFilters.append({ dimension, field, column, { item } });
            continue;
        }
        // Repeated items would not change which records pass, but InputSpreadSheet writes one
        // command line for each item of the filters it gets.
        const QString key = SpreadSheetItemKey(item);
        if (std::none_of(found->Items.cbegin(), found->Items.cend(), [&](const QString &iItem) {
                return SpreadSheetItemKey(iItem) == key;
            }))
            found->Items.append(item);
    }
    return true;
}

// The keys are rebuilt on every call, so a loop over records should make them once, as
// ScanSpreadSheetValue does. The record's kind is not looked at here.
bool TConsolidate::CheckSpreadSheetFilters(int iRecord,
                                           const TSpreadSheetFilterArray &iFilters) const
{
    return Passes(FCommand->Table(), iRecord, MakeKeys(iFilters));
}

QVariant TConsolidate::LoadSpreadSheetValue(const TFieldItem *iFieldItem,
                                            const TSpreadSheetFilterArray &iFilters,
                                            TSpreadSheetAggregation iAggregation) const
{
    // Without filters there is nothing to look up, so the plain scan takes every counted record.
    if (iFilters.isEmpty())
        return ScanSpreadSheetValue(iFieldItem, iFilters, iAggregation);
    const int column = ResultColumn(iFieldItem);
    if (column < 0)
        return VarNull();
    // The index is created on the first filtered request and kept in a member for later ones, even
    // though this method is const.
    if (!FSpreadSheetIndex)
        FSpreadSheetIndex = std::make_unique<TSpreadSheetIndex>();
    const TCommandTable &table = FCommand->Table();
    QList<int> records;
    FSpreadSheetIndex->Records(table, KindColumn(), iFilters, records);
    TValueAggregator aggregator(iFieldItem->IsDouble(), iAggregation);
    // The records must come in table order for saRecord and the text saSum to agree with
    // ScanSpreadSheetValue.
    for (const int record : std::as_const(records))
        aggregator.Add(table.GetValue(record, column));
    return aggregator.Result();
}

// Computes the value without the index by testing each record in turn. A field without a column
// gives null, whereas a column with no matching record gives the empty aggregate, such as 0.
QVariant TConsolidate::ScanSpreadSheetValue(const TFieldItem *iFieldItem,
                                            const TSpreadSheetFilterArray &iFilters,
                                            TSpreadSheetAggregation iAggregation) const
{
    const int column = ResultColumn(iFieldItem);
    if (column < 0)
        return VarNull();
    const TCommandTable &table = FCommand->Table();
    const QList<TFilterKeys> keys = MakeKeys(iFilters);
    const int kindColumn = KindColumn();
    TValueAggregator aggregator(iFieldItem->IsDouble(), iAggregation);
    const int records = table.RecordCount();
    for (int record = 0; record < records; ++record) {
        // When the result has a kind column, only rows marked exactly "Record" count, which keeps
        // the other rows out of sums and counts.
        if (kindColumn >= 0 && table.GetValue(record, kindColumn).toString() != u"Record")
            continue;
        if (Passes(table, record, keys))
            aggregator.Add(table.GetValue(record, column));
    }
    return aggregator.Result();
}

// The value -1 tells the callers that there is no kind to check and every row counts.
int TConsolidate::KindColumn() const
{
    return FieldLineStyle() == flTotals ? FAutoFieldKind : -1;
}

// Writes the header, one line per filter item, and then whatever the stored input filters
// contribute, and runs these lines as a command. An unknown field is reported to the user and
// nothing is sent.
void TConsolidate::InputSpreadSheet(const QString &iFieldName,
                                    TInputKind iInputKind,
                                    const TSpreadSheetFilterArray &iFilters,
                                    const QString &iValue)
{
    const TFieldItem *fieldItem = FindFieldItemByCaption(iFieldName);
    if (!fieldItem) {
        ReportMessage(TranslateText(QStringLiteral("Field not found.")));
        return;
    }
    TCommand command(true);
    const bool set = iInputKind == ikRecord;
    QStringList lines;
    AddInputHeader(lines, iInputKind, fieldItem, iValue);
    TInputGiven given;
    const QString key = set ? QStringLiteral("ITEM=") : QStringLiteral("FILTER=");
    for (const TSpreadSheetFilter &filter : iFilters) {
        const QString dimension = BracketName(filter.Field) + u'.';
        for (const QString &item : filter.Items)
            lines.append(key + dimension + BracketName(item));
        // This is noted even for a filter without items, which adds no line of its own.
        given.Add(filter.Field);
    }
    // Both calls need the complete set of given dimensions, so they must follow the loop; the
    // field's own filter comes before the consolidation's.
    fieldItem->InputFilter()->LoadFilter(set, lines, given.Dimensions, given.Date, given.Time);
    FInputFilter->LoadFilter(set, lines, given.Dimensions, given.Date, given.Time);
    QString error;
    // Only a successful write disconnects, since the kept result was read before it; after a
    // failure that result stays in use.
    if (RunWorkspaceCommand(command, lines, true, error))
        Disconnect();
}
