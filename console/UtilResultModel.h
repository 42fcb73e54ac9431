#pragma once

#include "core/logic/TypeCommand.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

class QFontMetrics;
class TCommandTable;

// "True" or "False".
QString BoolText(bool iValue);
// A Double as the records grid shows it: the format ",##0.00;-,##0.00" for two decimals, with
// the locale's group and decimal separators. No decimals: no decimal separator. A value that
// rounds to zero shows without a sign.
QString FormatRecordsDouble(double iValue, int iDecimals, const QLocale &iLocale);
// The type word of the columns grid: "None", "Boolean", "Double", "Int64", "Integer", "String",
// any other value "Unknown".
QString FieldTypeText(int iFieldType);

// The content of a string grid: ColCount columns and RowCount rows, row 0 being the header row.
// While FixedRows is 1 the header row stays on top (the view shows it as its header); while it
// is 0 the header row is an ordinary first row. Qt's rows are the grid rows below the fixed one.
class TStringGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    // The text of a cell; empty outside the grid.
    virtual QString Cells(int iCol, int iRow) const = 0;
    int FixedRows() const { return FFixedRows; }

    // The widest cell text of a column (header row included) in the font, in pixels.
    virtual int MaxTextWidth(int iCol, const QFontMetrics &iMetrics) const;

    int rowCount(const QModelIndex &iParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &iParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &iIndex, int iRole = Qt::DisplayRole) const override;
    QVariant headerData(int iSection, Qt::Orientation iOrientation, int iRole) const override;
    Qt::ItemFlags flags(const QModelIndex &iIndex) const override;

protected:
    // Only between beginResetModel and endResetModel.
    void SetFixedRows(int iFixedRows) { FFixedRows = iFixedRows; }
    // Measures every cell of the column.
    int ExactTextWidth(int iCol, const QFontMetrics &iMetrics) const;

private:
    int FFixedRows = 0;
};

// The records grid: a view over a result table. Nothing is copied or formatted in advance;
// a cell's text is made when the cell is shown, so a table of a million records shows at once.
class TRecordsGridModel : public TStringGridModel
{
    Q_OBJECT

public:
    // Tables up to this many records are measured cell by cell for best fit.
    static constexpr int ExactFitRecords = 2000;

    explicit TRecordsGridModel(QObject *iParent = nullptr);

    // Shows the table with the decimals and the current default locale. The header row is fixed
    // when the table has at least one record.
    void Load(std::shared_ptr<const TCommandTable> iTable, int iDecimals);
    // Back to one empty cell.
    void Clear();
    const TCommandTable *Table() const { return FTable.get(); }
    int Decimals() const { return FDecimals; }

    int ColCount() const override;
    int RowCount() const override;
    QString Cells(int iCol, int iRow) const override;
    int MaxTextWidth(int iCol, const QFontMetrics &iMetrics) const override;
    // Numbers are right-aligned.
    QVariant data(const QModelIndex &iIndex, int iRole = Qt::DisplayRole) const override;

    QString ValueText(int iRecord, int iField) const;

private:
    int NumberTextWidth(int iField, const QFontMetrics &iMetrics) const;
    int BooleanTextWidth(int iField, const QFontMetrics &iMetrics) const;
    int EstimatedTextWidth(int iField, const QFontMetrics &iMetrics) const;

    std::shared_ptr<const TCommandTable> FTable; // Shared with the page that ran it.
    int FDecimals = 2;
    QLocale FLocale;
};

// The columns grid: one row per field of a result table, with its name and type word.
class TColumnsGridModel : public TStringGridModel
{
    Q_OBJECT

public:
    explicit TColumnsGridModel(QObject *iParent = nullptr);

    void Load(const TCommandTable &iTable);
    void Clear();

    int ColCount() const override;
    int RowCount() const override;
    QString Cells(int iCol, int iRow) const override;

private:
    bool FLoaded = false;
    QStringList FNames;
    QStringList FTypes;
};
