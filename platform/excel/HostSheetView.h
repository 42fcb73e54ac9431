#pragma once

// The host window's grid: a table model that reads one worksheet's cell storage as it is drawn
// (no object per cell) and a delegate that draws the cells' borders and comment markers.

#include "platform/excel/HostModel.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

// The text a cell shows for its value in its number format ("General", "@", the "#,##0.00"
// family; other formats show as General), in the host's separators.
QString
HostCellText(const QVariant &iValue, const QString &iFormat, QChar iDecimal, QChar iThousands);
// A typed entry as the cell stores it: a formula text, a number read with the host's decimal
// separator (not into a cell formatted "@"), else the text; Empty for "".
QVariant HostTypedEntry(const QString &iText, bool iTextCell, QChar iDecimal);

class THostSheetModel final : public QAbstractTableModel
{
public:
    // Beyond these roles: the cell's format index and its comment flag, for the delegate.
    static constexpr int FormatRole = Qt::UserRole + 1;
    static constexpr int CommentRole = Qt::UserRole + 2;

    explicit THostSheetModel(QObject *iParent = nullptr);

    // Null shows an empty grid.
    void SetSheet(THostWorksheet *iSheet);
    THostWorksheet *Sheet() const { return FSheet.Get(); }
    // The cells may have changed: grows the grid to the cells in use and redraws.
    void Refresh();

    int rowCount(const QModelIndex &iParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &iParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &iIndex, int iRole = Qt::DisplayRole) const override;
    QVariant headerData(int iSection, Qt::Orientation iOrientation, int iRole) const override;

private:
    void Extent(int &oRows, int &oColumns) const;

    TComPtr<THostWorksheet> FSheet;
    int FRows = 0;
    int FColumns = 0;
};

class THostCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *iPainter,
               const QStyleOptionViewItem &iOption,
               const QModelIndex &iIndex) const override;
};

// A colour of the object model (0x00BBGGRR) as Qt's.
QColor HostColor(int iColor);
