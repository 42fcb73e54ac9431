#pragma once

#include "core/forms/UtilExportTable.h"
#include "core/logic/TypeDeclarations.h"
#include "platform/grid/GridTypes.h"

#include <QString>

class QWidget;
class TGrid;
class TGridTableView;
class TTreeList;

// Export of what a grid or tree list shows to spreadsheet, text, CSV, XML and HTML files, and
// of a chart view to a bitmap, with the save dialog that chooses the file. The writers of the
// formats are units of their own (UtilExportText, UtilExportXlsx, UtilExportXls).

enum class TExportFormat { None, Bitmap, Xlsx, Xls, Text, Csv, Xml, Html };

// The file types offered, in this order: "Bitmap File" first and only with iChart, then
// "XLSX File", "XLS File", "Text File", "CSV File", "XML File", "HTML File".
TFilterValueArray ExportFilters(bool iChart);
// The filter text of a save dialog: TranslateText(Text) + " (*" + Extension + ")|*" + Extension
// per entry, joined by "|".
QString ExportFilterText(const TFilterValueArray &iFilters);
// The chosen name, with the extension of the chosen entry (1-based) appended when the name
// has none and that entry exists.
QString
ApplyFilterExtension(const QString &iFileName, const TFilterValueArray &iFilters, int iFilterIndex);
// The format the file name's extension selects, case ignored; None for any other.
TExportFormat ExportFormatOf(const QString &iFileName);

// The platform's save dialog with iFilters, starting at ioFileName; an existing file is
// replaced only after the user agreed. True when the user chose a file, then in ioFileName.
bool ShowExportDialog(QString &ioFileName, const TFilterValueArray &iFilters);

// A grid's active view is its table view unless its owner shows a chart of the same data
// instead: the owner names the chart widget here (null: the table view again). Owned by the
// caller; forgotten when it is deleted.
void SetGridChartView(TGrid *iGrid, QWidget *iChartView);
QWidget *GridChartView(const TGrid *iGrid);

// Exports the grid's active view (all records, groups expanded) or the tree list (nodes as
// expanded on screen) to iFileName, first through the save dialog when iInteractive. The
// format follows the extension. An existing file is replaced only by a complete new one; a
// file that cannot be replaced is reported always, a failed export only when interactive.
// True when a file was written.
bool ExportGrid(TGrid *iGrid, bool iInteractive, const QString &iFileName);
bool ExportTreeList(TTreeList *iTreeList, bool iInteractive, const QString &iFileName);

// The visible columns in their order; all records that pass the view's filters in view order,
// each group (its caption, value and record count) before its records, whatever the
// groups' expansion.
TExportTable GridExportTable(const TGridTableView *iView);
// The visible columns; the nodes as expanded on screen with their levels.
TExportTable TreeListExportTable(const TTreeList *iTree);
