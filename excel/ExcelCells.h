#pragma once

// Walks over a workbook's used cells outside the refresh: saving a sheet's input cells to the
// server, collecting the filters its filter-pane markers name, and writing a filter's text
// into a cell.

#include <QList>

class IWorkbook;
class IWorksheet;
class TFilter;

// Saves every input cell of iWorksheet's used range, row by row, left to right. At the first
// failure the worksheet, the cell and the error are shown and the walk stops with false; an
// object-model error stops it without a message. oCount is the number of cells saved.
bool SaveCellValues(IWorksheet *iWorksheet, int &oCount);

// oList := the distinct filters named by the filter-pane markers of iWorkbook, in the order
// of first appearance (sheets in order, each top to bottom, left to right). May load
// workspaces; one that cannot be loaded is tried once. Object-model errors propagate.
void CollectWorkbookFilters(IWorkbook *iWorkbook, QList<TFilter *> &oList);

// Cell (iRow, iColumn) of iWorksheet gets iFilter's CellText as its value.
void WriteFilterCellText(IWorksheet *iWorksheet, TFilter *iFilter, int iRow, int iColumn);
