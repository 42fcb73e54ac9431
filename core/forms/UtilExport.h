#pragma once

#include "core/logic/TypeDeclarations.h"
#include "platform/grid/GridTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;
class TGrid;
class TGridTableView;
class TTreeList;

// Export of what a grid or tree list shows to spreadsheet, text, CSV, XML and HTML files, and
// of a chart view to a bitmap, with the save dialog that chooses the file.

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

// ---- What the writers write

struct TExportColumn
{
    QString Caption;
    TGridEditorProperties Editor; // display format, image-combo texts
    Qt::Alignment Alignment = Qt::AlignLeft;
    int Width = 100; // pixels
};

struct TExportRow
{
    bool Group = false; // a group row: GroupText across the row
    int Level = 0; // group depth of a data row, or tree level
    QString GroupText;
    QList<QVariant> Values; // per column: the stored value
    QStringList Texts; // per column: the text shown
};

struct TExportTable
{
    QString Title;
    bool Tree = false; // levels indent the first column
    QList<TExportColumn> Columns;
    QList<TExportRow> Rows;
};

// The visible columns in their order; all records that pass the view's filters in view order,
// each group (its caption, value and record count) before its records, whatever the
// groups' expansion.
TExportTable GridExportTable(const TGridTableView *iView);
// The visible columns; the nodes as expanded on screen with their levels.
TExportTable TreeListExportTable(const TTreeList *iTree);

// A display format such as "#,##0.00 KB" as a spreadsheet number format ("#,##0.00\" KB\"");
// empty for the general format.
QString SpreadsheetNumberFormat(const QString &iDisplayFormat);
// The value as a spreadsheet number (numbers that are not image-combo codes), else false.
bool SpreadsheetNumber(const QVariant &iValue, const TExportColumn &iColumn, double &oNumber);

// Writers. Each gives false with the reason when the table does not fit the format or the
// file cannot be written.
bool WriteXlsxFile(const TExportTable &iTable, const QString &iFile, QString &oError);
bool WriteXlsBytes(const TExportTable &iTable, QByteArray &oBytes, QString &oError);
// UTF-8 with a byte-order mark, lines ended by CR LF; iSeparator "\t" (text) or "," (CSV).
QByteArray WriteDelimitedBytes(const TExportTable &iTable, QChar iSeparator);
QByteArray WriteXmlBytes(const TExportTable &iTable);
QByteArray WriteHtmlBytes(const TExportTable &iTable);

// Limits of the old binary spreadsheet format.
inline constexpr int XlsMaxRows = 65536;
inline constexpr int XlsMaxColumns = 256;
