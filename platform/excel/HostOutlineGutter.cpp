/*
 * Paints a strip beside a table view that shows how the sheet's outline levels nest, with one lane
 * of brackets per level. Measure finds the deepest level and fixes the strip's thickness from it;
 * painting then uses that stored depth and walks the lines on screen once per level. Model changes
 * lead to a new measurement, while scrolling and resized or added sections only repaint, because
 * they move brackets without changing the depth.
 */
#include "platform/excel/HostOutlineGutter.h"

#include "platform/excel/HostSheetView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace {

constexpr int LevelWidth = 12;

} // namespace

THostOutlineGutter::THostOutlineGutter(Qt::Orientation iOrientation,
                                       QTableView *iGrid,
                                       THostSheetModel *iModel,
                                       QWidget *iParent)
    : QWidget(iParent)
    , FOrientation(iOrientation)
    , FGrid(iGrid)
    , FModel(iModel)
{
    setObjectName(iOrientation == Qt::Vertical ? QStringLiteral("RowOutline")
                                               : QStringLiteral("ColumnOutline"));
    const auto redraw = [this] { update(); };
    const auto measure = [this] { Measure(); };
    connect(iModel, &QAbstractItemModel::modelReset, this, measure);
    connect(iModel, &QAbstractItemModel::dataChanged, this, measure);
    QHeaderView *header
        = iOrientation == Qt::Vertical ? iGrid->verticalHeader() : iGrid->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, redraw);
    connect(header, &QHeaderView::sectionCountChanged, this, redraw);
    QScrollBar *bar
        = iOrientation == Qt::Vertical ? iGrid->verticalScrollBar() : iGrid->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, redraw);
    Measure();
}

void THostOutlineGutter::Measure()
{
    THostWorksheet *sheet = FModel->Sheet();
    int levels = 0;
    if (sheet) {
        const auto &flags
            = FOrientation == Qt::Vertical ? sheet->RowFlagMap() : sheet->ColumnFlagMap();
        for (auto line = flags.cbegin(); line != flags.cend(); ++line)
            levels = std::max(levels, line.value().Level);
    }
    FLevels = levels;
    // One lane per level and one more, so two levels take (2 + 1) * 12 = 36 pixels; without levels
    // the strip shrinks to nothing.
    const int room = levels > 0 ? (levels + 1) * LevelWidth : 0;
    if (FOrientation == Qt::Vertical)
        setFixedWidth(room);
    else
        setFixedHeight(room);
    update();
}

void THostOutlineGutter::paintEvent(QPaintEvent *)
{
    THostWorksheet *sheet = FModel->Sheet();
    if (!sheet || FLevels == 0)
        return;
    const bool rows = FOrientation == Qt::Vertical;
    QHeaderView *header = rows ? FGrid->verticalHeader() : FGrid->horizontalHeader();
    const int count = rows ? FModel->rowCount() : FModel->columnCount();
    if (count == 0)
        return;
    // The grid's cells begin after its frame and the other header.
    const QRect viewport = FGrid->viewport()->geometry();
    // Section positions are relative to the grid's viewport, and this shift turns them into the
    // gutter's own coordinates. It relies on grid and gutter having the same parent, since it
    // subtracts their positions.
    const int offset
        = (rows ? viewport.top() + FGrid->y() - y() : viewport.left() + FGrid->x() - x());
    const int extent = rows ? viewport.height() : viewport.width();
    int first = header->logicalIndexAt(0);
    int last = header->logicalIndexAt(extent - 1);
    first = std::max(0, first < 0 ? 0 : first - 1);
    last = last < 0 ? count - 1 : std::min(count - 1, last + 1);
    const bool summaryAfter = !rows || sheet->SummaryRow() == xlSummaryBelow;
    const auto level = [&](int iLine) {
        // The header counts lines from 0, the sheet from 1.
        return rows ? sheet->RowFlags(iLine + 1).Level : sheet->ColumnFlags(iLine + 1).Level;
    };
    const auto start = [&](int iLine) { return offset + header->sectionViewportPosition(iLine); };

    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // For levels 1, 2, 2, 1, depth 1 gives one bracket over all four lines and depth 2 one over
    // the middle two, because a run takes in deeper lines as well.
    for (int depth = 1; depth <= FLevels; ++depth) {
        const int across = (depth - 1) * LevelWidth + LevelWidth / 2;
        int line = first;
        while (line <= last) {
            if (level(line) < depth) {
                ++line;
                continue;
            }
            const int from = line;
            while (line <= last && level(line) >= depth)
                ++line;
            const int to = line - 1;
            int begin = start(from);
            int end = start(to) + header->sectionSize(to);
            if (header->isSectionHidden(to))
                end = start(to);
            // A run whose lines are all hidden has no length and gets no bracket; line already
            // stands past it, so the loop still moves on.
            if (begin >= end && header->isSectionHidden(from))
                continue;
            // The bracket runs along its lines and turns towards the summary line.
            if (rows) {
                // A run from 40 to 100 is drawn from 42 to 98, which keeps neighbouring brackets
                // apart.
                painter.drawLine(across, begin + 2, across, end - 2);
                const int tick = summaryAfter ? end - 2 : begin + 2;
                painter.drawLine(across, tick, across + LevelWidth / 2, tick);
            } else {
                painter.drawLine(begin + 2, across, end - 2, across);
                const int tick = summaryAfter ? end - 2 : begin + 2;
                painter.drawLine(tick, across, tick, across + LevelWidth / 2);
            }
        }
    }
}
