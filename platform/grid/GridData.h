#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

// Flat record store for unbound grids: the caller sets the record count, then the values.
// Cells are kept column by column in contiguous lists; nothing is allocated per record beyond
// the values themselves. Between BeginUpdate and EndUpdate no signal is sent; EndUpdate resets
// attached views once.
class TGridDataModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TGridDataModel(QObject *iParent = nullptr);

    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }

    int FieldCount() const { return int(FCells.size()); }
    void SetFieldCount(int iCount);
    int RecordCount() const { return FRecordCount; }
    void SetRecordCount(int iCount);
    int AppendRecord();
    void DeleteRecord(int iRecord);
    void Clear();

    QVariant Value(int iRecord, int iField) const
    {
        if (iField < 0 || iField >= FCells.size() || iRecord < 0 || iRecord >= FRecordCount)
            return QVariant();
        const TFieldStore &field = FCells.at(iField);
        if (!field.IsText)
            return field.Values.at(iRecord);
        const QString &text = field.Texts.at(iRecord);
        return text.isNull() ? QVariant() : QVariant(text);
    }
    // The cell's text when its field holds only texts (nullptr otherwise); a null text is Empty.
    const QString *TextAt(int iRecord, int iField) const
    {
        if (iField < 0 || iField >= FCells.size() || iRecord < 0 || iRecord >= FRecordCount
            || !FCells.at(iField).IsText)
            return nullptr;
        return &FCells.at(iField).Texts.at(iRecord);
    }
    void SetValue(int iRecord, int iField, const QVariant &iValue);
    void SetValue(int iRecord, int iField, const QString &iText);

    int rowCount(const QModelIndex &iParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &iParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &iIndex, int iRole = Qt::DisplayRole) const override;
    bool
    setData(const QModelIndex &iIndex, const QVariant &iValue, int iRole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &iIndex) const override;

private:
    void Changed();

    // A field keeps plain texts until it receives a value of another type. Its list holds at
    // least the records; the slots past the record count are always empty, so that a reload
    // (record count 0, then n) writes no slot twice.
    struct TFieldStore
    {
        bool IsText = true;
        QList<QString> Texts;
        QList<QVariant> Values;
        void Reserve(int iCount)
        {
            if (IsText && Texts.size() < iCount)
                Texts.resize(iCount);
            else if (!IsText && Values.size() < iCount)
                Values.resize(iCount);
        }
    };
    bool Writable(int iRecord, int iField) const
    {
        return iField >= 0 && iField < FCells.size() && iRecord >= 0 && iRecord < FRecordCount;
    }
    // Inside an update a change only marks the pending reset.
    void CellChanged(int iRecord, int iField)
    {
        if (FUpdateCount > 0)
            FPendingReset = true;
        else
            EmitCellChanged(iRecord, iField);
    }
    void EmitCellChanged(int iRecord, int iField);

    QList<TFieldStore> FCells; // [field], records contiguous
    int FRecordCount = 0;
    int FUpdateCount = 0;
    bool FPendingReset = false;
};
