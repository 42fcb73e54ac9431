/*
 * Turns the layout and field settings of a consolidation, and the add-in's cell styles, into calls
 * on host ranges. The row and block formats build a range from inclusive sheet coordinates, then
 * write to it at once or through a TFormatBatch, which holds the ranges back until Apply. Where
 * ranges overlap the later write wins, so FormatRecordRows, which colours a whole block, has to
 * run before the field, sum and conditional colours inside that block. Values travel apart from
 * formats: a TValueMatrix is filled, then WriteValueMatrix hands it over in one assignment and
 * empties it.
 */
#include "excel/ExcelStyle.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelValues.h"
#include "workspace/Consolidate.h"
#include "workspace/ConsolidateGroups.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/FieldCollection.h"

#include <map>
#include <utility>

namespace {

// The host's text format: what is entered in such a cell afterwards stays text, so "007" keeps its
// zeros.
const QString TextFormat = QStringLiteral("@");

// Layout alignments to the host's constants, indexed by the enumerations' ordinals.
constexpr int HorizontalConstants[] = { xlLeft, xlCenter, xlRight }; // haLeft, haCenter, haRight
constexpr int VerticalConstants[] = { xlTop, xlCenter, xlBottom }; // vaTop, vaCenter, vaBottom

void SetColors(IRange *iRange, int iFill, int iText)
{
    iRange->Interior()->SetColor(iFill);
    iRange->Font()->SetColor(iText);
}

// The navigation styles differ in their colours only.
void ApplyNavigationStyle(IRange *iRange, int iFill, int iBorder, int iText)
{
    iRange->Interior()->SetColor(iFill);
    SetOutlineBorders(iRange, iBorder);
    iRange->SetNumberFormatLocal(TextFormat);
    const TComPtr<IFont> font = iRange->Font();
    font->SetColor(iText);
    font->SetBold(true);
    iRange->SetHorizontalAlignment(xlCenter);
    iRange->SetVerticalAlignment(xlCenter);
}

TComPtr<IRange> RowRange(IWorksheet *iWorksheet, int iRow, int iFirstColumn, int iLastColumn)
{
    return iWorksheet->Range(iWorksheet->Cells(iRow, iFirstColumn).Get(),
                             iWorksheet->Cells(iRow, iLastColumn).Get());
}

// Both corners belong to the block. The corner cells are temporaries that live until the Range
// call has returned, which keeps the raw pointers valid during it.
TComPtr<IRange>
BlockRange(IWorksheet *iWorksheet, int iFirstRow, int iLastRow, int iFirstColumn, int iLastColumn)
{
    return iWorksheet->Range(iWorksheet->Cells(iFirstRow, iFirstColumn).Get(),
                             iWorksheet->Cells(iLastRow, iLastColumn).Get());
}

} // namespace

void ApplyCellStyle(IRange *iRange, TCellStyle iStyle)
{
    switch (iStyle) {
    case csClear:
        // The fill alone decides: a bold cell on white keeps its boldness, while a cell with
        // another fill loses its number format, font, alignment and borders along with that fill.
        if (iRange->Interior()->Color() != XlColorWhite)
            iRange->ClearFormats();
        break;
    case csBoldText:
        iRange->SetNumberFormatLocal(TextFormat);
        iRange->Font()->SetBold(true);
        iRange->SetHorizontalAlignment(xlLeft);
        iRange->SetVerticalAlignment(xlCenter);
        break;
    case csOrange:
        if (iRange->Interior()->Color() != CellStyleOrange)
            iRange->Interior()->SetColor(CellStyleOrange);
        break;
    case csNavigationBlue:
        ApplyNavigationStyle(iRange, NavigationBlueFill, NavigationBlueBorder, XlColorWhite);
        break;
    case csNavigationGray:
        ApplyNavigationStyle(iRange, NavigationGrayFill, NavigationGrayBorder, 0);
        break;
    case csMarker:
        iRange->SetNumberFormatLocal(TextFormat);
        iRange->Interior()->SetColor(CellStyleOrange);
        iRange->SetHorizontalAlignment(xlLeft);
        iRange->SetVerticalAlignment(xlCenter);
        break;
    }
}

void ApplyCellStyleToSelection(TCellStyle iStyle)
{
    RunInsideExcelUpdate(ExcelUpdater, [iStyle] {
        if (!ExcelApplication)
            return;
        const TComPtr<IRange> selection = ExcelApplication->Selection();
        if (!selection)
            return;
        const TComPtr<IAreas> areas = selection->Areas();
        const int areaCount = areas->Count();
        // The host's collections and cell indexes count from 1.
        for (int k = 1; k <= areaCount; ++k) {
            const TComPtr<IRange> area = areas->Item(k);
            const qint64 rows = area->Rows()->Count();
            const qint64 columns = area->Columns()->Count();
            // Cells counts from the area's own corner, so in an area B3:C4 the pair (1, 1) is B3.
            // Going cell by cell lets csClear and csOrange test the fill of one cell instead of a
            // mixed area, at the price of several host calls per cell.
            for (int i = 1; i <= rows; ++i)
                for (int j = 1; j <= columns; ++j)
                    ApplyCellStyle(area->Cells(i, j).Get(), iStyle);
        }
    });
}

void SetOutlineBorders(IRange *iRange, int iColor)
{
    for (const int edge : { xlEdgeTop, xlEdgeLeft, xlEdgeBottom, xlEdgeRight }) {
        const TComPtr<IBorder> border = iRange->Borders(edge);
        border->SetLineStyle(xlContinuous);
        border->SetWeight(xlThin);
        border->SetColor(iColor);
    }
}

int HorizontalAlignmentConstant(THorizontalAlignment iAlignment)
{
    // The ordinal is the index and is not checked, so the table must keep the order of the
    // enumeration and gain an entry with every new enumerator.
    return HorizontalConstants[iAlignment];
}

int VerticalAlignmentConstant(TVerticalAlignment iAlignment)
{
    return VerticalConstants[iAlignment];
}

// With grouping, 2 decimal places and the separators "." and "," the result is "#,##0.00"; with no
// grouping and 0 places it is "###0". A negative number of places counts as 0.
QString DoubleNumberFormat(int iDecimalPlaces,
                           bool iThousandSeparator,
                           const QString &iDecimalSeparator,
                           const QString &iThousandsSeparator)
{
    QString format = QStringLiteral("#");
    if (iThousandSeparator)
        format += iThousandsSeparator;
    format += QStringLiteral("##0");
    if (iDecimalPlaces > 0)
        format += iDecimalSeparator + QString(iDecimalPlaces, QLatin1Char('0'));
    return format;
}

QString FieldNumberFormat(const TFieldItem *iFieldItem)
{
    if (!iFieldItem->IsDouble())
        return TextFormat;
    // These two serve when there is no application to ask. Otherwise its own separators are
    // needed, because the result goes to NumberFormatLocal: a host with a decimal comma expects
    // "#.##0,00".
    QString decimal = QStringLiteral(".");
    QString thousands = QStringLiteral(",");
    if (ExcelApplication) {
        decimal = ExcelApplication->International(xlDecimalSeparator).toString();
        thousands = ExcelApplication->International(xlThousandsSeparator).toString();
    }
    return DoubleNumberFormat(
        iFieldItem->DecimalPlaces(), iFieldItem->ThousandSeparator(), decimal, thousands);
}

void SetColumnTextFormat(IWorksheet *iWorksheet, int iFirstRow, int iLastRow, int iColumn)
{
    BlockRange(iWorksheet, iFirstRow, iLastRow, iColumn, iColumn)->SetNumberFormatLocal(TextFormat);
}

void FormatFieldColumn(
    IWorksheet *iWorksheet, const TFieldItem *iFieldItem, int iFirstRow, int iLastRow, int iColumn)
{
    const TComPtr<IRange> whole = BlockRange(iWorksheet, iFirstRow, iLastRow, iColumn, iColumn);
    whole->SetHorizontalAlignment(HorizontalAlignmentConstant(iFieldItem->HorizontalAlignment()));
    whole->SetVerticalAlignment(VerticalAlignmentConstant(iFieldItem->VerticalAlignment()));
    // Needs at least one value row. With iLastRow equal to iFirstRow the corners would change
    // places and the range would take in the header and the row below it.
    const TComPtr<IRange> values
        = BlockRange(iWorksheet, iFirstRow + 1, iLastRow, iColumn, iColumn);
    values->SetNumberFormatLocal(FieldNumberFormat(iFieldItem));
    // 0 means that the field has no text colour of its own, and the cells keep the one they have,
    // such as the record colour from FormatRecordRows.
    if (iFieldItem->TextColor() != 0)
        values->Font()->SetColor(iFieldItem->TextColor());
}

void FormatHeaderRow(IWorksheet *iWorksheet,
                     const TConsolidate *iConsolidate,
                     int iRow,
                     int iFirstColumn,
                     int iLastColumn)
{
    const TConsolidateLayout &layout = *iConsolidate->Layout();
    const TComPtr<IRange> range = RowRange(iWorksheet, iRow, iFirstColumn, iLastColumn);
    SetColors(range.Get(), layout.HeaderFillColor(), layout.HeaderTextColor());
    range->Font()->SetBold(layout.HeaderTextBold());
    range->SetNumberFormatLocal(TextFormat);
    // FindOutputArea recognises a block by edges in this colour, so a header drawn in another one
    // would no longer be found as the start of rendered output.
    SetOutlineBorders(range.Get(), OutputMarkerColor);
}

// The key is (kind, value), for example (fkFill, 49407) for the orange fill. Apply relies on the
// sorted order of the map to write fills before text colours, boldness and borders; an unordered
// container would lose that.
struct TFormatBatch::TEntries
{
    // Per kind and value, in the order of the kinds, the ranges.
    std::map<std::pair<int, int>, QList<TComPtr<IRange>>> Ranges;
};

TFormatBatch::TFormatBatch()
    : FEntries(std::make_unique<TEntries>())
{
}

// Defined here because the unique_ptr needs the complete TEntries to delete it. Formats that were
// gathered but not applied are dropped without being written.
TFormatBatch::~TFormatBatch() = default;

void TFormatBatch::SetFillColor(IRange *iRange, int iColor)
{
    Add(fkFill, iColor, iRange);
}

void TFormatBatch::SetTextColor(IRange *iRange, int iColor)
{
    Add(fkText, iColor, iRange);
}

void TFormatBatch::SetBold(IRange *iRange, bool iBold)
{
    Add(fkBold, int(iBold), iRange);
}

void TFormatBatch::SetOutlineBorders(IRange *iRange, int iColor)
{
    Add(fkBorders, iColor, iRange);
}

// The entry keeps its own pointer to the range, since a caller's may be gone before Apply, as in
// the loop of FormatRecordRows. The order of calls is not kept: of two fills on one cell the
// larger colour number is written last and wins, which is why ranges of one kind must not overlap.
void TFormatBatch::Add(TFormatKind iKind, int iValue, IRange *iRange)
{
    FEntries->Ranges[{ iKind, iValue }].append(TComPtr<IRange>::Share(iRange));
}

void TFormatBatch::Apply()
{
    // The entries are taken out before the first host call, so an error on the way leaves the
    // batch empty and a second Apply repeats nothing. The clear is needed because a moved-from map
    // has no guaranteed content.
    const auto ranges = std::move(FEntries->Ranges);
    FEntries->Ranges.clear();
    for (const auto &[key, list] : ranges) {
        const auto set = [&key](IRange *iRange) {
            switch (key.first) {
            case fkFill:
                iRange->Interior()->SetColor(key.second);
                break;
            case fkText:
                iRange->Font()->SetColor(key.second);
                break;
            case fkBold:
                iRange->Font()->SetBold(key.second != 0);
                break;
            // The member function of the same name hides the free one, hence the "::" in the call.
            case fkBorders:
                ::SetOutlineBorders(iRange, key.second);
                break;
            }
        };
        // Union joins two or more ranges, so a single one is written directly. A list is never
        // empty here, as Add creates it together with its first range.
        if (!ExcelApplication || list.size() == 1) {
            for (const TComPtr<IRange> &range : list)
                set(range.Get());
            continue;
        }
        // Borrowed pointers; the list being walked holds the ranges until the call is over.
        QList<IRange *> raw;
        raw.reserve(list.size());
        for (const TComPtr<IRange> &range : list)
            raw.append(range.Get());
        set(ExcelApplication->Union(raw).Get());
    }
}

void FormatRecordRows(IWorksheet *iWorksheet,
                      const TConsolidate *iConsolidate,
                      int iFirstRow,
                      int iLastRow,
                      int iFirstColumn,
                      int iLastColumn)
{
    const TConsolidateLayout &layout = *iConsolidate->Layout();
    const TComPtr<IRange> whole
        = BlockRange(iWorksheet, iFirstRow, iLastRow, iFirstColumn, iLastColumn);
    // The first colours on the whole block, the second ones over them on every other row.
    SetColors(whole.Get(), layout.RecordFirstFillColor(), layout.RecordFirstTextColor());
    // Fill and text are compared separately, so a layout that alternates only its fill causes no
    // calls for the text colour.
    const bool fill = layout.RecordFirstFillColor() != layout.RecordSecondFillColor();
    const bool text = layout.RecordFirstTextColor() != layout.RecordSecondTextColor();
    if (fill || text) {
        TFormatBatch second;
        // For rows 5 to 9 the second colours go on rows 6 and 8; a block of one row gets none.
        for (int row = iFirstRow + 1; row <= iLastRow; row += 2) {
            const TComPtr<IRange> range = RowRange(iWorksheet, row, iFirstColumn, iLastColumn);
            if (fill)
                second.SetFillColor(range.Get(), layout.RecordSecondFillColor());
            if (text)
                second.SetTextColor(range.Get(), layout.RecordSecondTextColor());
        }
        second.Apply();
    }
    SetOutlineBorders(whole.Get(), OutputMarkerColor);
}

void FormatSumRow(IWorksheet *iWorksheet,
                  const TConsolidate *iConsolidate,
                  int iRow,
                  int iFirstColumn,
                  int iLastColumn,
                  bool iBorders,
                  TFormatBatch *ioBatch)
{
    const TConsolidateLayout &layout = *iConsolidate->Layout();
    const TComPtr<IRange> range = RowRange(iWorksheet, iRow, iFirstColumn, iLastColumn);
    TFormatBatch now;
    // Without ioBatch the local batch collects the formats and is applied before returning. With
    // it nothing shows until the caller runs Apply.
    TFormatBatch &batch = ioBatch ? *ioBatch : now;
    // Written for false too, which takes away boldness that the row already had.
    batch.SetBold(range.Get(), layout.SumTextBold());
    if (layout.SumUseColor()) {
        batch.SetFillColor(range.Get(), layout.SumFillColor());
        batch.SetTextColor(range.Get(), layout.SumTextColor());
    }
    if (iBorders)
        batch.SetOutlineBorders(range.Get(), OutputMarkerColor);
    if (!ioBatch)
        now.Apply();
}

void ColorRecordRow(IWorksheet *iWorksheet,
                    const TConsolidate *iConsolidate,
                    const TFieldItem *iFillField,
                    const TFieldItem *iTextField,
                    int iRecord,
                    int iRow,
                    int iFirstColumn,
                    int iLastColumn,
                    TFormatBatch *ioBatch)
{
    TColor fill = 0;
    TColor text = 0;
    // A null field gives no colour.
    const bool filled = iConsolidate->LoadFillColor(iFillField, iRecord, fill);
    const bool texted = iConsolidate->LoadTextColor(iTextField, iRecord, text);
    // Leaves before the range is built, so a record without conditional colours costs no host
    // call.
    if (!filled && !texted)
        return;
    const TComPtr<IRange> range = RowRange(iWorksheet, iRow, iFirstColumn, iLastColumn);
    TFormatBatch now;
    TFormatBatch &batch = ioBatch ? *ioBatch : now;
    if (filled)
        batch.SetFillColor(range.Get(), int(fill));
    if (texted)
        batch.SetTextColor(range.Get(), int(text));
    if (!ioBatch)
        now.Apply();
}

// A cell lies inside its record's row, so its colours and those of ColorRecordRow overlap. They
// need separate batches, the row's applied first, or the colour number would decide which one is
// seen.
void ColorValueCell(const TFieldItem *iFieldItem,
                    IRange *iCell,
                    const QString &iValueText,
                    TFormatBatch *ioBatch)
{
    // One variable serves both loads, as it is read only after a load has returned true.
    TColor color = 0;
    TFormatBatch now;
    TFormatBatch &batch = ioBatch ? *ioBatch : now;
    if (iFieldItem->LoadFillColor(iValueText, color))
        batch.SetFillColor(iCell, int(color));
    if (iFieldItem->LoadTextColor(iValueText, color))
        batch.SetTextColor(iCell, int(color));
    if (!ioBatch)
        now.Apply();
}

void GroupOutputRows(IWorksheet *iWorksheet,
                     const TConsolidateGroups &iGroups,
                     int iStartRow,
                     int iRecordCount,
                     bool iSumsAbove)
{
    // The setting belongs to the sheet's outline as a whole, so it also affects groups that other
    // blocks on the sheet already have.
    iWorksheet->Outline()->SetSummaryRow(iSumsAbove ? xlSummaryAbove : xlSummaryBelow);
    for (int i = 0; i < iGroups.GroupCount(); ++i) {
        const int count = iGroups.GetGroup(i).Count;
        // A count of 0 would put last one row above first, and the swapped corners would then
        // group two rows, the sum row among them.
        if (count <= 0)
            continue;
        int first = 0;
        int last = 0;
        // Group i has its sum row i rows from the start, or i rows from the end when sums stand
        // below, and its Count rows lie next to it. With iStartRow 5, 6 records, i = 1 and a count
        // of 2, sums above give sum row 6 and rows 7 to 8; sums below give sum row 9 and, again,
        // rows 7 to 8.
        if (iSumsAbove) {
            first = iStartRow + i + 1;
            last = iStartRow + i + count;
        } else {
            last = iStartRow + iRecordCount - i - 2;
            first = last - count + 1;
        }
        // Column 1 merely names the rows; EntireRow widens the group to the full sheet width. A
        // group within another one lands one outline level deeper.
        BlockRange(iWorksheet, first, last, 1, 1)->EntireRow()->Group();
    }
}

// Negative sizes become 0. The rows start as copies of one list that share its data, and the first
// write through At gives a row its own.
TValueMatrix::TValueMatrix(int iRowCount, int iColumnCount)
    : FRows(size_t(qMax(iRowCount, 0)), QVariantList(qMax(iColumnCount, 0)))
    , FColumnCount(qMax(iColumnCount, 0))
{
}

QVariant TValueMatrix::ToVariant() const
{
    QVariantList rows;
    rows.reserve(qsizetype(FRows.size()));
    // The explicit QVariant keeps a row together as one element; appending the bare list would add
    // its values one after another and lose the rows.
    for (const QVariantList &row : FRows)
        rows.append(QVariant(row));
    return rows;
}

void TValueMatrix::Clear()
{
    FRows.clear();
    FColumnCount = 0;
}

TValueMatrix CreateValueMatrix(int iRowCount, int iFirstColumn, int iLastColumn)
{
    // Both columns count: 3 to 7 makes 5 columns.
    return TValueMatrix(iRowCount, iLastColumn - iFirstColumn + 1);
}

void WriteValueMatrix(IWorksheet *iWorksheet,
                      int iRowCount,
                      int iFirstRow,
                      int iFirstColumn,
                      int iLastColumn,
                      TValueMatrix &ioMatrix)
{
    // The height of the range comes from iRowCount, not from the matrix, so the two must agree: 4
    // rows from row 10 fill rows 10 to 13.
    if (iRowCount > 0) {
        const TComPtr<IRange> range = BlockRange(
            iWorksheet, iFirstRow, iFirstRow + iRowCount - 1, iFirstColumn, iLastColumn);
        const TComPtr<IRangeConstants> constants = ComQuery<IRangeConstants>(range.Get());
        // There is no fallback to an ordinary value assignment, because that would turn a text
        // starting with "=" into a formula.
        if (!constants)
            throw TExcelError(QStringLiteral("The host cannot write values without formulas."));
        constants->SetValue2Constants(ioMatrix.ToVariant());
    }
    // Reached for 0 rows as well, but not after an error, when the matrix keeps its values.
    ioMatrix.Clear();
}
