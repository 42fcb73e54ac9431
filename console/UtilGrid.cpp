/*
 * Shows a TStringGridModel in a table view whose public row numbers include the header row. With
 * FixedRows at 1, grid row 0 is drawn by the header view and model row 0 is grid row 1; with 0,
 * the header row scrolls as an ordinary row. A press on a data cell arms a drag, which mouse
 * movement starts and a release calls off. The routines at the end size the columns and write the
 * visible ones to a file, working through the grid's public methods.
 */
#include "console/UtilGrid.h"

#include "console/UtilResultModel.h"
#include "core/forms/UtilExportText.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QStyledItemDelegate>

namespace {

const int HeaderLineWidth = 2;

void PaintHeaderLine(QPainter *iPainter, const QRect &iRect, const QPalette &iPalette)
{
    // bottom() is the last row inside the rectangle: for top 0 and height 20 it is 19, so the line
    // fills rows 18 and 19.
    iPainter->fillRect(
        QRect(iRect.left(), iRect.bottom() - HeaderLineWidth + 1, iRect.width(), HeaderLineWidth),
        iPalette.color(QPalette::Button));
}

// Draws the header row's line while the row is not fixed and scrolls with the others.
class TStringGridDelegate : public QStyledItemDelegate
{
public:
    explicit TStringGridDelegate(TStringGrid *iGrid)
        : QStyledItemDelegate(iGrid)
        , FGrid(iGrid)
    {
    }

    void paint(QPainter *iPainter,
               const QStyleOptionViewItem &iOption,
               const QModelIndex &iIndex) const override
    {
        QStyledItemDelegate::paint(iPainter, iOption, iIndex);
        if (FGrid->FixedRows() == 0 && iIndex.row() == 0)
            PaintHeaderLine(iPainter, iOption.rect, FGrid->palette());
    }

private:
    TStringGrid *FGrid; // Not owned.
};

const int ExportChunkSize = 1 << 20;

} // namespace

// TStringGridHeader

TStringGridHeader::TStringGridHeader(QWidget *iParent)
    : QHeaderView(Qt::Horizontal, iParent)
{
}

void TStringGridHeader::paintSection(QPainter *iPainter,
                                     const QRect &iRect,
                                     int iLogicalIndex) const
{
    iPainter->save();
    QHeaderView::paintSection(iPainter, iRect, iLogicalIndex);
    iPainter->restore();
    // Drawn after the section, whose background would otherwise cover it.
    PaintHeaderLine(iPainter, iRect, palette());
}

// TStringGrid

TStringGrid::TStringGrid(QWidget *iParent)
    : QTableView(iParent)
{
    auto *header = new TStringGridHeader(this);
    header->setObjectName(QStringLiteral("Header"));
    setHorizontalHeader(header);
    header->setMinimumSectionSize(0);
    header->setDefaultSectionSize(FDefaultColWidth);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);

    // Even hidden, the vertical header decides the row heights, so its sizes still matter.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The view does not own its delegate; the grid passed as parent deletes it.
    setItemDelegate(new TStringGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    // Tab leaves the grid instead of moving to the next cell.
    setTabKeyNavigation(false);
}

void TStringGrid::SetGridModel(TStringGridModel *iModel)
{
    // Otherwise a reset of the former model would still call ModelReset. A null iModel is allowed
    // and makes the counts 0.
    if (FModel)
        disconnect(FModel, nullptr, this, nullptr);
    FModel = iModel;
    setModel(iModel);
    if (FModel)
        connect(FModel, &QAbstractItemModel::modelReset, this, &TStringGrid::ModelReset);
    ModelReset();
}

// Hiding goes by column number, so a column hidden for the former data would hide an unrelated one
// of the new.
void TStringGrid::ModelReset()
{
    horizontalHeader()->setVisible(FixedRows() > 0);
    for (int col = 0; col < ColCount(); ++col)
        setColumnHidden(col, false);
}

int TStringGrid::ColCount() const
{
    return FModel ? FModel->ColCount() : 0;
}

int TStringGrid::RowCount() const
{
    return FModel ? FModel->RowCount() : 0;
}

int TStringGrid::FixedRows() const
{
    return FModel ? FModel->FixedRows() : 0;
}

QString TStringGrid::Cells(int iCol, int iRow) const
{
    return FModel ? FModel->Cells(iCol, iRow) : QString();
}

void TStringGrid::SetDefaultColWidth(int iWidth)
{
    FDefaultColWidth = iWidth;
    horizontalHeader()->setDefaultSectionSize(iWidth);
}

void TStringGrid::SetDefaultRowHeight(int iHeight)
{
    FDefaultRowHeight = iHeight;
    verticalHeader()->setDefaultSectionSize(iHeight);
}

// Gives -1 for a hidden column, which WriteGridText tests for, and 0 for a column that does not
// exist.
int TStringGrid::ColWidths(int iCol) const
{
    if (iCol < 0 || iCol >= ColCount())
        return 0;
    return isColumnHidden(iCol) ? -1 : columnWidth(iCol);
}

void TStringGrid::SetColWidths(int iCol, int iWidth)
{
    if (iCol < 0 || iCol >= ColCount())
        return;
    // Any negative width hides the column; 0 leaves it shown, so it is still exported.
    if (iWidth < 0) {
        setColumnHidden(iCol, true);
        return;
    }
    setColumnHidden(iCol, false);
    setColumnWidth(iCol, iWidth);
}

int TStringGrid::Col() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.column() : -1;
}

int TStringGrid::Row() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + FixedRows() : -1;
}

void TStringGrid::SetCurrentCell(int iCol, int iRow)
{
    if (!FModel)
        return;
    // With one fixed row, iRow 1 is model row 0, and iRow 0 gives an invalid index that leaves the
    // current cell alone.
    const QModelIndex index = FModel->index(iRow - FixedRows(), iCol);
    if (index.isValid())
        setCurrentIndex(index);
}

// Takes a viewport point. Row 0 comes out only when the header row scrolls, hence the callers'
// test for row > 0.
bool TStringGrid::MouseToCell(const QPoint &iPoint, int &oCol, int &oRow) const
{
    const QModelIndex index = indexAt(iPoint);
    if (!index.isValid()) {
        oCol = -1;
        oRow = -1;
        return false;
    }
    oCol = index.column();
    oRow = index.row() + FixedRows();
    return true;
}

// Calls nest: painting resumes when the outermost EndUpdate brings the count back to 0.
void TStringGrid::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TStringGrid::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the count cannot go negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        setUpdatesEnabled(true);
}

void TStringGrid::mousePressEvent(QMouseEvent *iEvent)
{
    // The base class goes first: it makes the pressed cell current, and StartDrag reads its text
    // through Col and Row.
    QTableView::mousePressEvent(iEvent);
    FDragPending = false;
    int col = -1;
    int row = -1;
    if (iEvent->button() != Qt::RightButton && MouseToCell(iEvent->position().toPoint(), col, row)
        && row > 0) {
        FDragPending = true;
        FDragStart = iEvent->position().toPoint();
    }
}

void TStringGrid::mouseMoveEvent(QMouseEvent *iEvent)
{
    if (FDragPending) {
        // Distance is the sum of both directions: 3 across and 2 down count as 5. Until it
        // suffices, moves are kept from the base class, which would act on them itself.
        if ((iEvent->position().toPoint() - FDragStart).manhattanLength() >= DragThreshold)
            StartDrag();
        return;
    }
    QTableView::mouseMoveEvent(iEvent);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent *iEvent)
{
    FDragPending = false;
    QTableView::mouseReleaseEvent(iEvent);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent *iEvent)
{
    QTableView::mouseDoubleClickEvent(iEvent);
    int col = -1;
    int row = -1;
    if (MouseToCell(iEvent->position().toPoint(), col, row) && col >= 0 && row > 0)
        emit CellDblClick(col, row);
}

void TStringGrid::StartDrag()
{
    // Cleared before exec, which runs until the drop and may swallow the button's release.
    FDragPending = false;
    auto *mime = new QMimeData();
    mime->setText(Cells(Col(), Row()));
    // The grid is the drag's source, by which a drop target can recognise it. The drag owns the
    // data, and Qt deletes the drag afterwards.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

// Routines

void BestFitColumns(TStringGrid *iGrid, bool iBestFit)
{
    if (!iGrid || !iGrid->GridModel())
        return;
    const QFontMetrics metrics(iGrid->font());
    const int cols = iGrid->ColCount();
    for (int col = 0; col < cols; ++col) {
        // A result of 86 gives a width of 100. Setting a width also shows a hidden column again.
        iGrid->SetColWidths(col,
                            iBestFit ? iGrid->GridModel()->MaxTextWidth(col, metrics) + 14
                                     : iGrid->DefaultColWidth());
    }
}

bool WriteGridText(const TStringGrid *iGrid, const QString &iFileName, QString &oError)
{
    oError.clear();
    // Writes to a temporary file that replaces the target at commit, so a failed export leaves an
    // existing file as it was.
    QSaveFile file(iFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        oError = file.errorString();
        return false;
    }
    QList<int> cols;
    for (int col = 0; col < iGrid->ColCount(); ++col) {
        if (iGrid->ColWidths(col) != -1)
            cols.append(col);
    }

    QString chunk;
    // The UTF-8 byte order mark; a grid without rows yields a file with nothing else.
    bool ok = file.write("\xEF\xBB\xBF", 3) == 3;
    // After a failed write this just empties the chunk, and ok stays false. Chunks end at row
    // ends, so no character is split between two conversions.
    auto flush = [&] {
        if (ok && !chunk.isEmpty()) {
            const QByteArray bytes = chunk.toUtf8();
            ok = file.write(bytes) == bytes.size();
        }
        chunk.clear();
    };
    const int rows = iGrid->RowCount();
    for (int row = 0; row < rows && ok; ++row) {
        for (int i = 0; i < cols.size(); ++i) {
            if (i > 0)
                chunk += u'\t';
            chunk += DelimitedField(iGrid->Cells(cols.at(i), row), u'\t');
        }
        chunk += QLatin1String("\r\n");
        if (row == 0) {
            for (int i = 0; i < cols.size(); ++i) {
                if (i > 0)
                    chunk += u'\t';
                // Dashes match the raw header text, before DelimitedField: "Name" and "Id" give
                // four dashes, a tab and two dashes.
                chunk += QString(iGrid->Cells(cols.at(i), 0).size(), u'-');
            }
            chunk += QLatin1String("\r\n");
        }
        if (chunk.size() >= ExportChunkSize)
            flush();
    }
    // Writes the rows left over since the last full chunk.
    flush();
    if (!ok || !file.commit()) {
        oError = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
