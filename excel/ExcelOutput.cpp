#include "excel/ExcelOutput.h"

#include "platform/excel/ExcelObjects.h"
#include "workspace/Consolidate.h"
#include "workspace/ConsolidateLayout.h"

#include <QString>
#include <QStringList>

namespace {

TComPtr<IRange> Block(IWorksheet *iWorksheet, int iTop, int iLeft, int iBottom, int iRight)
{
    return iWorksheet->Range(iWorksheet->Cells(iTop, iLeft).Get(),
                             iWorksheet->Cells(iBottom, iRight).Get());
}

// The rows and columns of the block the charts are looked for in.
struct TArea
{
    int FirstRow;
    int LastRow;
    int FirstColumn;
    int LastColumn;
};

// The sheet's range of (iCell1, iCell2), or nothing when the texts name no cells: a reference
// that a workbook file may hold ("#REF!", a defined name) is no hit and no failure.
TComPtr<IRange> ReferencedRange(IWorksheet *iSheet, const QString &iCell1, const QString &iCell2)
{
    try {
        return iSheet->Range(iCell1, iCell2);
    } catch (const TExcelError &) {
        return {};
    }
}

// The address part of "Sheet!address" when the sheet is the block's (iSheetName, trimmed and
// upper-cased); nothing otherwise. Quoted names are compared as written.
bool SplitReference(const QString &iReference, const QString &iSheetName, QString &oAddress)
{
    const QStringList pieces = iReference.split(u'!');
    if (pieces.size() != 2 || pieces[0].trimmed().toUpper() != iSheetName)
        return false;
    oAddress = pieces[1];
    return true;
}

bool InArea(IRange *iRange, const TArea &iArea)
{
    if (!iRange)
        return false;
    const int row = iRange->Row();
    const int column = iRange->Column();
    return row >= iArea.FirstRow && row <= iArea.LastRow && column >= iArea.FirstColumn
        && column <= iArea.LastColumn;
}

// True when the series formula's name cell, or the top-left cell of its categories or values,
// lies in the area of the sheet iSheetName. Ranges are made on iSheet, the chart's own sheet.
bool SeriesHits(IWorksheet *iSheet,
                const QString &iFormula,
                const QString &iSheetName,
                const TArea &iArea)
{
    const QString formula = iFormula.trimmed();
    if (formula.isEmpty())
        return false;
    QStringList parts = formula.split(u',');
    if (parts.size() < 3)
        return false;
    static const QString lead = QStringLiteral("=SERIES(");
    if (parts[0].startsWith(lead, Qt::CaseInsensitive))
        parts[0].remove(0, lead.size());
    if (!parts[2].isEmpty() && parts[2].indexOf(u')') == parts[2].size() - 1)
        parts[2].chop(1);

    QString address;
    if (SplitReference(parts[0], iSheetName, address)
        && InArea(ReferencedRange(iSheet, address, address).Get(), iArea))
        return true;
    for (int i = 1; i <= 2; ++i) {
        if (!SplitReference(parts[i], iSheetName, address))
            continue;
        const QStringList corners = address.split(u':');
        if (corners.size() == 2
            && InArea(ReferencedRange(iSheet, corners[1], corners[0]).Get(), iArea))
            return true;
    }
    return false;
}

// iVisit (sheet, chart name) for every chart shape of every worksheet, in order.
template<typename TVisit> void ForEachChart(IWorkbook *iWorkbook, TVisit iVisit)
{
    const TComPtr<IWorksheets> sheets = iWorkbook->Worksheets();
    for (int i = 1, sheetCount = sheets->Count(); i <= sheetCount; ++i) {
        const TComPtr<IWorksheet> sheet = sheets->Item(i);
        const TComPtr<IShapes> shapes = sheet->Shapes();
        for (int j = 1, shapeCount = shapes->Count(); j <= shapeCount; ++j) {
            const TComPtr<IShape> shape = shapes->Item(j);
            if (shape->Type() == msoChart)
                iVisit(sheet.Get(), shape->Name());
        }
    }
}

} // namespace

bool FindOutputArea(IWorksheet *iWorksheet, int iRow, int iColumn, int &oLastRow, int &oLastColumn)
{
    oLastRow = iRow;
    oLastColumn = iColumn;
    const auto marked = [&](int iCellRow, int iCellColumn, int iEdge) {
        return iWorksheet->Cells(iCellRow, iCellColumn)->Borders(iEdge)->Color()
            == OutputMarkerColor;
    };
    int lastRow = iRow - 1;
    while (lastRow < XlMaxRows && marked(lastRow + 1, iColumn, xlEdgeLeft))
        ++lastRow;
    int lastColumn = iColumn - 1;
    while (lastColumn < XlMaxColumns && marked(iRow, lastColumn + 1, xlEdgeTop))
        ++lastColumn;
    if (lastRow < iRow || lastColumn < iColumn)
        return false;
    oLastRow = lastRow;
    oLastColumn = lastColumn;
    return true;
}

void CollectConsolidationCharts(IWorkbook *iWorkbook,
                                IWorksheet *iWorksheet,
                                TConsolidate *iConsolidate,
                                int iFirstRow,
                                int iLastRow,
                                int iFirstColumn,
                                int iLastColumn,
                                TConsolidateChartArray &ioCharts)
{
    ioCharts.clear();
    const TArea area { iFirstRow, iLastRow, iFirstColumn, iLastColumn };
    const QString sheetName = iWorksheet->Name().trimmed().toUpper();
    ForEachChart(iWorkbook, [&](IWorksheet *iSheet, const QString &iChartName) {
        const TComPtr<ISeriesCollection> series
            = iSheet->ChartObjects(iChartName)->Chart()->SeriesCollection();
        for (int k = 1, seriesCount = series->Count(); k <= seriesCount; ++k)
            if (SeriesHits(iSheet, series->Item(k)->Formula(), sheetName, area)) {
                ioCharts.append({ iConsolidate, iSheet->Name(), iChartName });
                return;
            }
    });
}

void ClearOutputArea(IWorksheet *iWorksheet,
                     TConsolidate *iConsolidate,
                     int iFirstRow,
                     int iLastRow,
                     int iFirstColumn,
                     int iLastColumn)
{
    if (iConsolidate->Layout()->Grouping())
        Block(iWorksheet, iFirstRow, iFirstColumn, iLastRow, iLastColumn)->ClearOutline();
    if (iLastRow > iFirstRow)
        Block(iWorksheet, iFirstRow + 1, iFirstColumn, iLastRow, iLastColumn)->Delete(xlShiftUp);
    Block(iWorksheet, iFirstRow, iFirstColumn, iFirstRow, iLastColumn)->Clear();
}

void InsertOutputRows(IWorksheet *iWorksheet,
                      int iFirstRow,
                      int iLastRow,
                      int iFirstColumn,
                      int iLastColumn,
                      bool iKeepFirstRow)
{
    const int first = iKeepFirstRow ? iFirstRow + 1 : iFirstRow;
    // A range from a later row up to an earlier one would span both and insert rows too many.
    if (iLastRow < first)
        return;
    Block(iWorksheet, first, iFirstColumn, iLastRow, iLastColumn)
        ->Insert(xlShiftDown, xlFormatFromLeftOrAbove);
}

void RepointConsolidationCharts(IWorkbook *iWorkbook,
                                IRange *iRange,
                                const TConsolidateChartArray &iCharts)
{
    if (iCharts.isEmpty())
        return;
    ForEachChart(iWorkbook, [&](IWorksheet *iSheet, const QString &iChartName) {
        const QString sheetName = iSheet->Name();
        for (const TConsolidateChart &entry : iCharts)
            if (entry.WorksheetName == sheetName && entry.ChartName == iChartName)
                iSheet->ChartObjects(iChartName)
                    ->Chart()
                    ->SetSourceData(
                        iRange,
                        entry.Consolidate->Layout()->ChartPlotBy() == cpRows ? xlRows : xlColumns);
    });
}
