#pragma once

// A consolidation's result rendered as a block of cells under its marker: a header row, one row
// per record, the layout's formats, sum rows, input comments, row groups, the user's formulas of
// the marker row carried down and the charts of the old block pointed at the new one.

#include <QString>

class IWorkbook;
class IWorksheet;
class TConsolidate;

// Renders iConsolidate with its header row at (iRow, iColumn) of iWorksheet, the cell under the
// marker; an earlier block found there is removed first. Connects the consolidation when it is
// not connected; a failed connect leaves "#" and the message in the start cell as a one-cell
// block. Opens no update level of its own; errors of the object model propagate. iMarkerText
// (the marker cell's text) changes nothing.
void WriteConsolidate(TConsolidate *iConsolidate,
                      const QString &iMarkerText,
                      IWorkbook *iWorkbook,
                      IWorksheet *iWorksheet,
                      int iRow,
                      int iColumn);
