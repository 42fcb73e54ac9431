#pragma once

#include <QHeaderView>
#include <QPoint>
#include <QString>
#include <QTableView>

class TStringGridModel;

// A string grid over a TStringGridModel: columns with widths (-1 hides a column), a header row
// that is fixed or not, and a current cell. Row and column numbers are the grid's: row 0 is
// the header row whether or not it is fixed.
class TStringGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TStringGrid(QWidget *iParent = nullptr);

    // The grid does not own the model.
    void SetGridModel(TStringGridModel *iModel);
    TStringGridModel *GridModel() const { return FModel; }

    int ColCount() const;
    int RowCount() const;
    int FixedRows() const;
    QString Cells(int iCol, int iRow) const;

    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int iWidth);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int iHeight);
    // -1 for a hidden column.
    int ColWidths(int iCol) const;
    void SetColWidths(int iCol, int iWidth);

    // The current cell; -1 when there is none.
    int Col() const;
    int Row() const;
    void SetCurrentCell(int iCol, int iRow);
    // The cell at a point of the viewport; false outside every cell.
    bool MouseToCell(const QPoint &iPoint, int &oCol, int &oRow) const;

    // Between the two the grid is not repainted.
    void BeginUpdate();
    void EndUpdate();

    // The first mouse movement that starts a drag, in pixels.
    static constexpr int DragThreshold = 4;

signals:
    // A double-click on a cell below the header row.
    void CellDblClick(int iCol, int iRow);

protected:
    void mousePressEvent(QMouseEvent *iEvent) override;
    void mouseMoveEvent(QMouseEvent *iEvent) override;
    void mouseReleaseEvent(QMouseEvent *iEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *iEvent) override;

private:
    void ModelReset();
    void StartDrag();

    TStringGridModel *FModel = nullptr; // Not owned.
    int FDefaultColWidth = 120;
    int FDefaultRowHeight = 20;
    int FUpdateCount = 0;
    bool FDragPending = false;
    QPoint FDragStart;
};

// The header of a string grid's fixed row: each cell with a 2-pixel line along its bottom.
class TStringGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TStringGridHeader(QWidget *iParent = nullptr);

protected:
    void paintSection(QPainter *iPainter, const QRect &iRect, int iLogicalIndex) const override;
};

// Every column as wide as its widest cell text in the grid's font plus 14 pixels, header row
// included; without best fit every column gets the default width. Hidden columns show again.
void BestFitColumns(TStringGrid *iGrid, bool iBestFit);

// Writes the grid as UTF-8 text with a byte-order mark and CR LF line ends: each row's cells of
// the visible columns joined by tabs, and after row 0 a line of dashes as long as each header
// text. A cell holding a tab, CR, LF or double quote is written in double quotes with its
// quotes doubled, so that no cell splits its record or moves the next ones. The target is
// replaced only when the whole file was written. False with the reason.
bool WriteGridText(const TStringGrid *iGrid, const QString &iFileName, QString &oError);
