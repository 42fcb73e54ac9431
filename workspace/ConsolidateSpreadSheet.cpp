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
#include "workspace/UtilWorkspaceCommand.h"

#include <QStringView>

#include <algorithm>

namespace {

// The item of a result value: the text before the first "=".
QStringView ItemPart(const QString &iValue)
{
    const qsizetype mark = iValue.indexOf(u'=');
    return mark < 0 ? QStringView(iValue) : QStringView(iValue).first(mark);
}

QString UpperKey(QStringView iText)
{
    return iText.trimmed().toString().toUpper();
}

// A filter with its items upper-cased once, for a scan over many records.
struct TFilterKeys
{
    int Column;
    QStringList Items;
};

QList<TFilterKeys> MakeKeys(const TSpreadSheetFilterArray &iFilters)
{
    QList<TFilterKeys> keys;
    keys.reserve(iFilters.size());
    for (const TSpreadSheetFilter &filter : iFilters) {
        TFilterKeys key { filter.CommandIndex, {} };
        key.Items.reserve(filter.Items.size());
        for (const QString &item : filter.Items)
            key.Items.append(UpperKey(item));
        keys.append(key);
    }
    return keys;
}

bool Passes(const TCommandTable &iTable, int iRecord, const QList<TFilterKeys> &iKeys)
{
    for (const TFilterKeys &key : iKeys) {
        if (key.Column < 0)
            return false;
        const QString value = iTable.GetValue(iRecord, key.Column).toString();
        if (!key.Items.contains(UpperKey(ItemPart(value))))
            return false;
    }
    return true;
}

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
        if (dimension.isEmpty())
            continue;
        QString field;
        int column = -1;
        if (!itemDimension.isEmpty() && UpperKey(itemDimension) == UpperKey(dimension)) {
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
            column = ResultColumn(fieldItem);
        }
        // Fields without a column in the result stay apart by their dimension.
        const auto found = std::find_if(
            oFilters.begin(), oFilters.end(), [&](const TSpreadSheetFilter &iFilter) {
                return iFilter.CommandIndex == column
                    && (column >= 0 || UpperKey(iFilter.Field) == UpperKey(field));
            });
        if (found == oFilters.end()) {
            oFilters.append({ dimension, field, column, { item } });
            continue;
        }
        const QString key = UpperKey(item);
        if (std::none_of(found->Items.cbegin(), found->Items.cend(), [&](const QString &iItem) {
                return UpperKey(iItem) == key;
            }))
            found->Items.append(item);
    }
    return true;
}

bool TConsolidate::CheckSpreadSheetFilters(int iRecord,
                                           const TSpreadSheetFilterArray &iFilters) const
{
    return Passes(FCommand->Table(), iRecord, MakeKeys(iFilters));
}

QVariant TConsolidate::LoadSpreadSheetValue(const TFieldItem *iFieldItem,
                                            const TSpreadSheetFilterArray &iFilters,
                                            TSpreadSheetAggregation iAggregation) const
{
    const int column = ResultColumn(iFieldItem);
    if (column < 0)
        return VarNull();
    const TCommandTable &table = FCommand->Table();
    const QList<TFilterKeys> keys = MakeKeys(iFilters);
    const int kindColumn = FieldLineStyle() == flTotals ? FAutoFieldKind : -1;
    const bool numeric = iFieldItem->IsDouble();
    double value = 0;
    double total = 0;
    qint64 count = 0;
    QString text;
    bool first = true;
    const int records = table.RecordCount();
    for (int record = 0; record < records; ++record) {
        if (kindColumn >= 0 && table.GetValue(record, kindColumn).toString() != u"Record")
            continue;
        if (!Passes(table, record, keys))
            continue;
        const QVariant cell = table.GetValue(record, column);
        if (numeric) {
            const double x = cell.toDouble();
            switch (iAggregation) {
            case saAvg:
                ++count;
                total += x;
                value = total / double(count);
                break;
            case saCount:
                value = double(++count);
                break;
            case saMax:
                if (first || x > value)
                    value = x;
                break;
            case saMin:
                if (first || x < value)
                    value = x;
                break;
            case saRecord:
                value = x;
                break;
            case saSum:
                value += x;
                break;
            }
        } else {
            const QString s = TrimText(cell.toString());
            switch (iAggregation) {
            case saAvg:
                break;
            case saCount:
                text = QString::number(++count);
                break;
            case saMax:
                if (!s.isEmpty() && (text.isEmpty() || CompareTextNoCase(s, text) > 0))
                    text = s;
                break;
            case saMin:
                if (!s.isEmpty() && (text.isEmpty() || CompareTextNoCase(s, text) < 0))
                    text = s;
                break;
            case saRecord:
                text = s;
                break;
            case saSum:
                if (s.isEmpty())
                    break;
                if (text.isEmpty())
                    text = s;
                else if (!QStringView(text).last(qMin<qsizetype>(4, text.size())).contains(u"..."))
                    text += QStringLiteral("...");
                break;
            }
        }
        first = false;
    }
    return numeric ? QVariant(value) : QVariant(text);
}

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
        given.Add(filter.Field);
    }
    fieldItem->InputFilter()->LoadFilter(set, lines, given.Dimensions, given.Date, given.Time);
    FInputFilter->LoadFilter(set, lines, given.Dimensions, given.Date, given.Time);
    QString error;
    if (RunWorkspaceCommand(command, lines, true, error))
        Disconnect();
}
