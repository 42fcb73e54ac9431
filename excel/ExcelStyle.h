#pragma once

// The add-in's visual vocabulary on worksheet ranges: six cell styles, the outline borders that
// mark rendered output, the formats of a rendered consolidation (field columns, header, record
// and sum rows, conditional colours, row groups) and the value matrix that writes a block's
// values in one call. Errors of the object model propagate, except out of
// ApplyCellStyleToSelection.

#include "core/logic/TypeDeclarations.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class IRange;
class IWorksheet;
class TConsolidate;
class TConsolidateGroups;
class TFieldItem;
class TFormatBatch;

// Passed as their ordinals; any other value does nothing.
enum TCellStyle : int {
    csClear, // formats cleared, unless the fill is white (or none)
    csBoldText, // "@", bold, left, centred vertically
    csOrange, // the orange fill, unless it is orange already
    csNavigationBlue,
    csNavigationGray,
    csMarker, // "@", orange, left, centred vertically
};

// Colours are the platform's numbers: blue * 65536 + green * 256 + red.
constexpr int CellStyleOrange = 49407;
constexpr int NavigationBlueFill = 14917120;
constexpr int NavigationBlueBorder = 11759104;
constexpr int NavigationGrayFill = 15592941;
constexpr int NavigationGrayBorder = 10855845;
// The border colour that marks a range as rendered output; plain black (0) does not match it.
constexpr int OutputMarkerColor = 65793;

void ApplyCellStyle(IRange *iRange, TCellStyle iStyle);
// Every single cell of every area of the application's selection, inside one level of
// ExcelUpdater; every error ends the walk silently and the level is left in every case.
void ApplyCellStyleToSelection(TCellStyle iStyle);

// Thin continuous borders in iColor on the four outer edges (top, left, bottom, right); inner
// edges stay as they are.
void SetOutlineBorders(IRange *iRange, int iColor);

// The host's constants of the field layout's alignments.
int HorizontalAlignmentConstant(THorizontalAlignment iAlignment);
int VerticalAlignmentConstant(TVerticalAlignment iAlignment);

// The number format of a double field in the given separators: "#", the thousands separator
// when grouping, "##0", then the decimal separator and iDecimalPlaces zeros when above 0.
QString DoubleNumberFormat(int iDecimalPlaces,
                           bool iThousandSeparator,
                           const QString &iDecimalSeparator,
                           const QString &iThousandsSeparator);
// The format that a field's value cells get, for NumberFormatLocal: of a double field in the
// separators ExcelApplication has now, of any other field "@".
QString FieldNumberFormat(const TFieldItem *iFieldItem);

// "@" on (iFirstRow, iColumn)-(iLastRow, iColumn).
void SetColumnTextFormat(IWorksheet *iWorksheet, int iFirstRow, int iLastRow, int iColumn);
// iFirstRow is the field's header cell: the alignments go on the whole column, the number
// format and the field's text colour (when not 0) on the value cells below it only.
void FormatFieldColumn(
    IWorksheet *iWorksheet, const TFieldItem *iFieldItem, int iFirstRow, int iLastRow, int iColumn);

// The layout's header colours and boldness, "@" and the marker borders.
void FormatHeaderRow(IWorksheet *iWorksheet,
                     const TConsolidate *iConsolidate,
                     int iRow,
                     int iFirstColumn,
                     int iLastColumn);
// One uniform block when the first and second record colours are equal, else rows alternating
// from the first colours; the marker borders around the block in both cases.
void FormatRecordRows(IWorksheet *iWorksheet,
                      const TConsolidate *iConsolidate,
                      int iFirstRow,
                      int iLastRow,
                      int iFirstColumn,
                      int iLastColumn);
// Boldness always, the sum colours only when the layout uses them, borders when asked; with
// ioBatch gathered there.
void FormatSumRow(IWorksheet *iWorksheet,
                  const TConsolidate *iConsolidate,
                  int iRow,
                  int iFirstColumn,
                  int iLastColumn,
                  bool iBorders,
                  TFormatBatch *ioBatch = nullptr);

// Formats of many ranges gathered, then applied by Apply: each distinct format (a fill, a text
// colour, boldness, outline borders in a colour) to the union of its ranges in one call, fills
// first, then text colours, boldness and borders. Ranges that get the same kind of format in one
// batch must not overlap; without ExcelApplication, to join them, each range gets its own call.
class TFormatBatch
{
public:
    TFormatBatch();
    ~TFormatBatch();
    TFormatBatch(const TFormatBatch &) = delete;
    TFormatBatch &operator=(const TFormatBatch &) = delete;

    void SetFillColor(IRange *iRange, int iColor);
    void SetTextColor(IRange *iRange, int iColor);
    void SetBold(IRange *iRange, bool iBold);
    void SetOutlineBorders(IRange *iRange, int iColor);
    // Sets what was gathered and empties the batch.
    void Apply();

private:
    enum TFormatKind : int { fkFill, fkText, fkBold, fkBorders };
    void Add(TFormatKind iKind, int iValue, IRange *iRange);

    struct TEntries;
    std::unique_ptr<TEntries> FEntries;
};

// The layout's conditional colours of record iRecord on its rendered row; a field without a
// colour (or none) leaves that colour as it is. With ioBatch they are gathered there.
void ColorRecordRow(IWorksheet *iWorksheet,
                    const TConsolidate *iConsolidate,
                    const TFieldItem *iFillField,
                    const TFieldItem *iTextField,
                    int iRecord,
                    int iRow,
                    int iFirstColumn,
                    int iLastColumn,
                    TFormatBatch *ioBatch = nullptr);
// The field's conditional colours of one shown value on its cell; with ioBatch gathered there.
void ColorValueCell(const TFieldItem *iFieldItem,
                    IRange *iCell,
                    const QString &iValueText,
                    TFormatBatch *ioBatch = nullptr);

// The outline of a grouped rendering: iStartRow is the first record row, iRecordCount the
// number of record rows; iSumsAbove when the sums stand above their records. The host's limit
// on outline levels reaches the caller as its error.
void GroupOutputRows(IWorksheet *iWorksheet,
                     const TConsolidateGroups &iGroups,
                     int iStartRow,
                     int iRecordCount,
                     bool iSumsAbove);

// The values of a block, rows first, as Value2 takes them in one assignment.
class TValueMatrix
{
public:
    TValueMatrix() = default;
    // iRowCount rows of iColumnCount Empty elements.
    TValueMatrix(int iRowCount, int iColumnCount);

    int RowCount() const { return int(FRows.size()); }
    int ColumnCount() const { return FColumnCount; }
    bool IsEmpty() const { return FRows.empty(); }
    // 0-based.
    QVariant &At(int iRow, int iColumn) { return FRows[size_t(iRow)][iColumn]; }
    const QVariant &At(int iRow, int iColumn) const { return FRows[size_t(iRow)][iColumn]; }
    // A list of rows, each a list of values: the host's 2-D matrix.
    QVariant ToVariant() const;
    void Clear();

private:
    std::vector<QVariantList> FRows;
    int FColumnCount = 0;
};

// iRowCount rows of iLastColumn - iFirstColumn + 1 columns, all elements Empty.
TValueMatrix CreateValueMatrix(int iRowCount, int iFirstColumn, int iLastColumn);
// One values-only Value2 assignment to (iFirstRow, iFirstColumn)-(iFirstRow + iRowCount - 1,
// iLastColumn): a text stays a text or becomes a number by the host's rule, never a formula.
// Nothing is written for iRowCount 0. ioMatrix is empty afterwards.
void WriteValueMatrix(IWorksheet *iWorksheet,
                      int iRowCount,
                      int iFirstRow,
                      int iFirstColumn,
                      int iLastColumn,
                      TValueMatrix &ioMatrix);
