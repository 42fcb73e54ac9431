/*
 * Prints grids and tree lists by first flattening them into a plain table of captions, widths and
 * rows, then painting that table page by page. The two table builders read the view, and the
 * painting routine knows nothing of views or models. The preview functions build the table once
 * and hand it to a shared helper, which repaints it whenever the dialog asks. Captions, widths and
 * the cells of ordinary rows must follow the same column order, because painting pairs them by
 * index.
 */
#include "platform/grid/GridPrint.h"

#include "platform/grid/GridView.h"
#include "platform/grid/TreeList.h"
#include "platform/widgets/UtilModal.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

TPrintTable GridPrintTable(const TGridTableView *iView)
{
    TPrintTable table;
    const QList<int> columns = iView->VisibleColumns();
    for (int column : columns) {
        table.Captions.append(iView->Column(column).Caption);
        table.Widths.append(iView->columnWidth(column));
    }
    const TGridViewModel *model = iView->ViewModel();
    for (int row = 0; row < model->RowCountAll(); ++row) {
        const TGridRow &item = model->Row(row);
        TPrintTable::TRow printed;
        printed.Level = item.Level;
        // A group row has a single cell that spans the page, such as "City: Rome (12)". The
        // three-argument arg() fills the places in one pass, so a "%1" inside a value stays as it
        // is.
        if (item.Kind == TGridRowKind::Group) {
            const TGridGroup &group = model->Group(item.Group);
            const TGridColumn &column = iView->Column(group.Column);
            printed.Group = true;
            printed.Cells.append(QStringLiteral("%1: %2 (%3)")
                                     .arg(column.Caption,
                                          GridDisplayText(group.Value, column.Editor),
                                          QString::number(group.Count)));
        } else {
            for (int column : columns)
                printed.Cells.append(model->index(row, column).data(Qt::DisplayRole).toString());
        }
        table.Rows.append(printed);
    }
    // The footer is an ordinary last row with one cell per column, so it prints once at the end of
    // the table and not on each page.
    if (iView->IsFooterVisible()) {
        TPrintTable::TRow footer;
        footer.Group = false;
        for (int column : columns)
            footer.Cells.append(iView->FooterText(column));
        table.Rows.append(footer);
    }
    return table;
}

TPrintTable TreeListPrintTable(const TTreeList *iTree)
{
    TPrintTable table;
    const QList<int> columns = iTree->VisibleColumns();
    for (int column : columns) {
        table.Captions.append(iTree->Column(column).Caption);
        table.Widths.append(iTree->View()->columnWidth(column));
    }
    for (const auto &node : iTree->ExportNodes()) {
        TPrintTable::TRow row;
        // The second part of the pair is the node's depth, which becomes the indent of the first
        // column.
        row.Level = node.second;
        for (int column : columns)
            row.Cells.append(iTree->DisplayText(node.first, column));
        table.Rows.append(row);
    }
    return table;
}

QPageLayout GridPageLayout(bool iLandscape)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       iLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(12.7, 12.7, 12.7, 12.7),
                       QPageLayout::Millimeter);
}

// Returns the number of pages painted, or 0 if painting can't start on the printer.
int PrintTableToPrinter(const TPrintTable &iTable, const QString &iTitle, QPrinter *iPrinter)
{
    QPainter painter;
    if (!painter.begin(iPrinter))
        return 0;
    const QRectF page = iPrinter->pageLayout().paintRectPixels(iPrinter->resolution());
    // Pixels per millimetre, as an inch has 25.4 mm: about 23.6 at 600 dpi. Lengths in millimetres
    // are multiplied by it.
    const double mm = iPrinter->resolution() / 25.4;
    const double band = PrintHeaderMillimetres * mm;
    // One band at the top holds the title and one at the bottom the page number; rows stay between
    // them.
    const QRectF area(0, band, page.width(), page.height() - 2 * band);
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    // Measured after the font is set, since the metrics depend on the font and the printer's
    // resolution.
    const double rowHeight = painter.fontMetrics().height() * 1.4;
    // Screen widths serve as shares of the page width: 100 and 300 on an area of 4000 pixels
    // become 1000 and 3000. A width of 0 counts as 1 so that the column keeps a sliver.
    double total = 0;
    for (int width : iTable.Widths)
        total += qMax(1, width);
    QList<double> widths;
    for (int width : iTable.Widths)
        widths.append(total > 0 ? area.width() * qMax(1, width) / total : 0);
    const QColor shade(0xd8, 0xd8, 0xd8); // grey shading
    int pages = 0;
    int row = 0;
    // The test comes at the end so that a table without rows still gives one page with title and
    // captions.
    do {
        // The printer starts on its first page, so a new one is asked for only from the second
        // turn on.
        if (pages > 0)
            iPrinter->newPage();
        ++pages;
        painter.drawText(
            QRectF(0, 0, page.width(), band), Qt::AlignLeft | Qt::AlignVCenter, iTitle);
        painter.drawText(QRectF(0, page.height() - band, page.width(), band),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(pages));
        double y = area.top();
        double x = 0;
        for (int c = 0; c < iTable.Captions.size(); ++c) {
            const QRectF cell(x, y, widths.at(c), rowHeight);
            painter.fillRect(cell, shade);
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(2, 0, -2, 0),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             iTable.Captions.at(c));
            x += widths.at(c);
        }
        y += rowHeight;
        // A row is painted only if it fits whole; otherwise it waits for the next page, where the
        // captions are drawn again first.
        while (row < iTable.Rows.size() && y + rowHeight <= area.bottom()) {
            const TPrintTable::TRow &item = iTable.Rows.at(row);
            if (item.Group) {
                const QRectF cell(0, y, area.width(), rowHeight);
                painter.fillRect(cell, shade);
                painter.drawText(cell.adjusted(2 + item.Level * 4 * mm, 0, -2, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 item.Cells.value(0));
            } else {
                x = 0;
                for (int c = 0; c < widths.size(); ++c) {
                    const QRectF cell(x, y, widths.at(c), rowHeight);
                    painter.drawRect(cell);
                    // Only the first column is indented, by 4 mm per level, so level 2 moves its
                    // text 8 mm while the cell borders stay aligned.
                    const double indent = c == 0 ? item.Level * 4 * mm : 0;
                    painter.drawText(cell.adjusted(2 + indent, 0, -2, 0),
                                     Qt::AlignLeft | Qt::AlignVCenter,
                                     item.Cells.value(c));
                    x += widths.at(c);
                }
            }
            y += rowHeight;
            ++row;
        }
    } while (row < iTable.Rows.size());
    painter.end();
    return pages;
}

static void
Preview(const TPrintTable &iTable, const QString &iTitle, bool iLandscape, QWidget *iParent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(GridPageLayout(iLandscape));
    printer.setDocName(iTitle);
    QPrintPreviewDialog dialog(&printer, iParent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    // The dialog may ask for painting several times, for instance after a change of page setup.
    // PrintTableToPrinter keeps its row and page counters local, so each request starts from the
    // first row. Capturing by reference works because the dialog ends before the arguments do.
    QObject::connect(&dialog,
                     &QPrintPreviewDialog::paintRequested,
                     &dialog,
                     [&](QPrinter *iPrinter) { PrintTableToPrinter(iTable, iTitle, iPrinter); });
    ExecModal(&dialog);
}

void GridPrintPreview(const TGridTableView *iView, const QString &iTitle, QWidget *iParent)
{
    Preview(GridPrintTable(iView), iTitle, true, iParent);
}

void TreeListPrintPreview(const TTreeList *iTree, const QString &iTitle, QWidget *iParent)
{
    Preview(TreeListPrintTable(iTree), iTitle, false, iParent);
}
