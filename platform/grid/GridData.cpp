/*
 * Holds a table of values field by field and serves it to Qt views as an editable model. A change
 * in the number of fields or records resets the views, while a write to one cell signals just that
 * cell. Inside an update block both only leave a mark, which the outermost EndUpdate turns into a
 * single reset. SetRecordCount keeps the lists at their length when the count falls, which is why
 * it empties the freed slots itself.
 */
#include "platform/grid/GridData.h"

#include <QVarLengthArray>

TGridDataModel::TGridDataModel(QObject *iParent)
    : QAbstractTableModel(iParent)
{
}

void TGridDataModel::BeginUpdate()
{
    ++FUpdateCount;
}

void TGridDataModel::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the count cannot go below zero.
    if (FUpdateCount <= 0)
        return;
    // Only the outermost call resets, and only if something changed. The mark is cleared first, so
    // that a change made by a slot during the reset can set it anew.
    if (--FUpdateCount == 0 && FPendingReset) {
        FPendingReset = false;
        beginResetModel();
        endResetModel();
    }
}

void TGridDataModel::Changed()
{
    if (FUpdateCount > 0) {
        FPendingReset = true;
        return;
    }
    beginResetModel();
    endResetModel();
}

void TGridDataModel::SetFieldCount(int iCount)
{
    iCount = qMax(0, iCount);
    if (iCount == FCells.size())
        return;
    FCells.resize(iCount);
    for (TFieldStore &field : FCells)
        field.Reserve(FRecordCount);
    Changed();
}

void TGridDataModel::SetRecordCount(int iCount)
{
    iCount = qMax(0, iCount);
    if (iCount == FRecordCount)
        return;
    if (iCount < FRecordCount) {
        // Emptied record by record, the order in which callers mostly made the values: the
        // texts' shared data is then visited in memory order.
        QVarLengthArray<QString *, 16> texts;
        QVarLengthArray<QVariant *, 16> values;
        for (TFieldStore &field : FCells) {
            // For each field just one of the two pointers is set; a null text pointer sends the
            // loop below to the variants.
            texts.append(field.IsText ? field.Texts.data() : nullptr);
            values.append(field.IsText ? nullptr : field.Values.data());
        }
        // Releasing a text touches its shared data, mostly not in the cache: ask for the
        // data of the texts a few records ahead while releasing these.
        constexpr int ahead = 8;
        // Going from 5 records to 2 empties slots 2, 3 and 4; Reserve below never shortens a list.
        for (int record = iCount; record < FRecordCount; ++record) {
            for (qsizetype field = 0; field < texts.size(); ++field) {
                if (!texts[field]) {
                    values[field][record] = QVariant();
                    continue;
                }
                if (record + ahead < FRecordCount)
                    __builtin_prefetch(texts[field][record + ahead].data_ptr().d_ptr(), 1);
                texts[field][record] = QString();
            }
        }
    }
    FRecordCount = iCount;
    for (TFieldStore &field : FCells)
        field.Reserve(iCount);
    Changed();
}

int TGridDataModel::AppendRecord()
{
    SetRecordCount(FRecordCount + 1);
    return FRecordCount - 1;
}

void TGridDataModel::DeleteRecord(int iRecord)
{
    if (iRecord < 0 || iRecord >= FRecordCount)
        return;
    // Each list loses one slot along with the record count, so it still covers all the records,
    // and the empty slots at its end stay empty.
    for (TFieldStore &field : FCells)
        field.IsText ? field.Texts.removeAt(iRecord) : field.Values.removeAt(iRecord);
    --FRecordCount;
    Changed();
}

void TGridDataModel::Clear()
{
    SetRecordCount(0);
}

void TGridDataModel::SetValue(int iRecord, int iField, const QVariant &iValue)
{
    if (!Writable(iRecord, iField))
        return;
    TFieldStore &field = FCells[iField];
    if (field.IsText && iValue.metaType().id() == QMetaType::QString) {
        field.Texts[iRecord] = iValue.toString();
    } else if (field.IsText && !iValue.isValid()) {
        field.Texts[iRecord] = QString();
    } else {
        if (field.IsText) {
            // The first value of another type converts the whole field. Null texts stay invalid
            // variants, and the field does not turn back to texts later, even after Clear.
            field.Values.resize(FRecordCount);
            for (int r = 0; r < FRecordCount; ++r)
                if (!field.Texts.at(r).isNull())
                    field.Values[r] = field.Texts.at(r);
            field.Texts = QList<QString>();
            field.IsText = false;
        }
        field.Values[iRecord] = iValue;
    }
    CellChanged(iRecord, iField);
}

void TGridDataModel::SetValue(int iRecord, int iField, const QString &iText)
{
    if (!Writable(iRecord, iField))
        return;
    TFieldStore &field = FCells[iField];
    if (field.IsText)
        field.Texts[iRecord] = iText;
    else
        field.Values[iRecord] = iText;
    CellChanged(iRecord, iField);
}

void TGridDataModel::EmitCellChanged(int iRecord, int iField)
{
    const QModelIndex cell = index(iRecord, iField);
    emit dataChanged(cell, cell);
}

int TGridDataModel::rowCount(const QModelIndex &iParent) const
{
    // The table is flat: a cell has no children, so a valid parent counts zero rows.
    return iParent.isValid() ? 0 : FRecordCount;
}

int TGridDataModel::columnCount(const QModelIndex &iParent) const
{
    return iParent.isValid() ? 0 : int(FCells.size());
}

QVariant TGridDataModel::data(const QModelIndex &iIndex, int iRole) const
{
    if (!iIndex.isValid() || (iRole != Qt::DisplayRole && iRole != Qt::EditRole))
        return QVariant();
    return Value(iIndex.row(), iIndex.column());
}

bool TGridDataModel::setData(const QModelIndex &iIndex, const QVariant &iValue, int iRole)
{
    if (!iIndex.isValid() || iRole != Qt::EditRole)
        return false;
    SetValue(iIndex.row(), iIndex.column(), iValue);
    return true;
}

Qt::ItemFlags TGridDataModel::flags(const QModelIndex &iIndex) const
{
    return iIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                            : Qt::NoItemFlags;
}
