#pragma once

// The block of a rendered consolidation as a whole: found again by its marker borders, cleared,
// made room for, and the charts that show it noted before and pointed at it after a rendering.
// The object model's errors propagate; nothing here suspends calculation or events.

#include "core/logic/TypeDeclarations.h"
#include "excel/ExcelStyle.h" // OutputMarkerColor, drawn by SetOutlineBorders

class IRange;
class IWorkbook;
class IWorksheet;
class TConsolidate;

// True when a rendered block starts at (iRow, iColumn): the left edges down its first column and
// the top edges along its first row carry the marker, the start cell's both. Then oLastRow and
// oLastColumn give its extent; otherwise they hold iRow and iColumn.
bool FindOutputArea(IWorksheet *iWorksheet, int iRow, int iColumn, int &oLastRow, int &oLastColumn);

// ioCharts := one entry (iConsolidate, the chart's sheet, the chart's name) for every chart of
// iWorkbook with a series whose name cell, or the top-left cell of whose categories or values,
// lies in the area of iWorksheet. References the series test cannot split, quoted sheet names
// and references that name no cells ("#REF!", a defined name) miss.
void CollectConsolidationCharts(IWorkbook *iWorkbook,
                                IWorksheet *iWorksheet,
                                TConsolidate *iConsolidate,
                                int iFirstRow,
                                int iLastRow,
                                int iFirstColumn,
                                int iLastColumn,
                                TConsolidateChartArray &ioCharts);

// Removes the block: its outline when the layout groups rows, its rows below the first (the
// cells below move up within the block's columns), then the first row's contents and formats.
void ClearOutputArea(IWorksheet *iWorksheet,
                     TConsolidate *iConsolidate,
                     int iFirstRow,
                     int iLastRow,
                     int iFirstColumn,
                     int iLastColumn);

// Empty cells over rows iFirstRow (iFirstRow + 1 when iKeepFirstRow) to iLastRow of the block's
// columns, formatted as the row above; the cells there move down. Nothing when no row is left.
void InsertOutputRows(IWorksheet *iWorksheet,
                      int iFirstRow,
                      int iLastRow,
                      int iFirstColumn,
                      int iLastColumn,
                      bool iKeepFirstRow);

// Every chart of iCharts still found under its sheet's and its own name (exactly) takes iRange
// as its data, by rows when its consolidation's layout plots by rows, else by columns.
void RepointConsolidationCharts(IWorkbook *iWorkbook,
                                IRange *iRange,
                                const TConsolidateChartArray &iCharts);
