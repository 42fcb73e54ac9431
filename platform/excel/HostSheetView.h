#pragma once

// The host window's grid: a table model that reads one worksheet's cell storage as it is drawn
// (no object per cell) and a delegate that draws the cells' borders and comment markers.

#include "platform/excel/HostModel.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

class QTableView;

// The words of a Boolean in the host's language: "TRUE" and "FALSE", in German "WAHR" and
// "FALSCH".
QString HostBooleanText(bool iValue, int iLanguageId);
// The text a cell shows for its value in its number format ("General", "@", the "#,##0.00"
// family; other formats show as General), in the host's separators and language.
QString HostCellText(const QVariant &iValue,
                     const QString &iFormat,
                     QChar iDecimal,
                     QChar iThousands,
                     int iLanguageId = 1033);
// A typed entry as the cell stores it: a formula text, a number read with the host's decimal
// separator, a Boolean typed as TRUE or FALSE or as the host language's words for them in any
// letter case (none of these into a cell formatted "@"), else the text; Empty for "".
QVariant
HostTypedEntry(const QString &iText, bool iTextCell, QChar iDecimal, int iLanguageId = 1033);

class THostSheetModel final : public QAbstractTableModel
{
public:
    // Beyond these roles: the cell's format index and its comment flag, for the delegate.
    static constexpr int FormatRole = Qt::UserRole + 1;
    static constexpr int CommentRole = Qt::UserRole + 2;
    // True for a cell that holds a number (numbers never spill into their neighbours).
    static constexpr int NumberRole = Qt::UserRole + 3;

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

// Draws a cell as a spreadsheet does: a text too long for its cell spills over the empty cells
// on its right (each cell draws the part that falls on it, without the grid line between); a
// number too wide shows "#" across the cell; then the cell's borders and its comment marker.
// The grid lines are drawn here, so the view's own grid is off.
class THostCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *iPainter,
               const QStyleOptionViewItem &iOption,
               const QModelIndex &iIndex) const override;

    // The cell whose text is drawn in iIndex's cell of iView: itself when it holds a value, else
    // the nearest filled cell on its left whose text spills this far; invalid for none.
    static QModelIndex TextSource(const QTableView *iView, const QModelIndex &iIndex);
};

// What a cell iWidth pixels wide shows of its text: a number too wide shows "#" across the
// width; anything else shows as it stands.
QString
HostFittedText(const QString &iText, bool iNumber, int iWidth, const QFontMetrics &iMetrics);

// A colour of the object model (0x00BBGGRR) as Qt's.
QColor HostColor(int iColor);
