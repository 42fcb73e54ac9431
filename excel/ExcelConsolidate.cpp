/*
 * Renders a consolidation's result as a block of cells and replaces the block an earlier run left
 * there. WriteConsolidate finds the old block by its border colour, notes the charts that read
 * from it, clears it, connects, and then picks the description that fits the consolidation's
 * class. WriteKind follows one sequence for all kinds and asks the description wherever they
 * differ. It makes room and sets formats first, gathers the values in a matrix and the colours in
 * batches, and writes both after the record loop. The user's formulas and the charts come last,
 * because they need the finished block.
 */
#include "excel/ExcelConsolidate.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "excel/ExcelOutput.h"
#include "excel/ExcelStyle.h"
#include "excel/UtilCell.h"
#include "excel/UtilSpreadSheetWorkspace.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"
#include "workspace/ConsolidateGroups.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/FieldCollection.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace {

// What a record's row is for the formats and the input comments.
enum class TRowKind { Plain, Record, Sum };

// The automatic values of one record that the kinds read.
struct TRecordHead
{
    int Level = 0; // 0 when the result holds no number there
    QString Kind;
    QString Item;
};

// What one kind adds to the scheme. Each kind is one constant of this; the scheme reads nothing
// else of the kind.
struct TKindDescription
{
    // Level column, reversed rows with sums below, whole-sheet outline and row groups.
    bool Levels;
    // A "Sum" row may carry input comments (the formula kind's sums never do: their write-back
    // would name a formula result as an item).
    bool SumInput;
    // Decides whether a column is put in front of the field columns. LeadingHeader and LeadingText
    // are called only when this returns true.
    bool (*HasLeading)(const TConsolidate &iConsolidate);
    QString (*LeadingHeader)(const TConsolidate &iConsolidate);
    QString (*LeadingText)(const TConsolidate &iConsolidate, const TRecordHead &iHead);
    // The shown text of a dimension field's value, from its CellValueToText.
    QString (*DimensionText)(const QString &iText);
    // Gets an empty text when the result has no kind column; the kinds that compare the text then
    // answer Plain, which takes neither input comments nor the sum format.
    TRowKind (*RowKind)(const QString &iKind);
};

bool Always(const TConsolidate &)
{
    return true;
}

bool Never(const TConsolidate &)
{
    return false;
}

QString NoText(const TConsolidate &)
{
    return QString();
}

QString Unchanged(const QString &iText)
{
    return iText;
}

QString LevelText(int iLevel)
{
    return u'[' + QString::number(iLevel) + u']';
}

const TKindDescription FormulaKind = {
    false,
    false,
    Always,
    [](const TConsolidate &iConsolidate) {
        // The cast is unchecked; it holds because DescriptionOf hands out this description only
        // after a dynamic_cast to the same class succeeded.
        return static_cast<const TConsolidateFormula &>(iConsolidate).Formula();
    },
    [](const TConsolidate &, const TRecordHead &iHead) { return ParseValueOrText(iHead.Item); },
    Unchanged,
    [](const QString &iKind) {
        return iKind == QLatin1String("Item") ? TRowKind::Record
            : iKind == QLatin1String("Sum")   ? TRowKind::Sum
                                              : TRowKind::Plain;
    },
};

// With no leading column, a result without visible fields gives no block at all. Every row counts
// as Record, so whether a cell takes input depends on its field alone.
const TKindDescription RecordsKind = {
    false,
    false,
    Never,
    NoText,
    [](const TConsolidate &, const TRecordHead &) { return QString(); },
    ParseValueOrText,
    [](const QString &) { return TRowKind::Record; },
};

// The leading column is optional here and filled on total rows only: a total of level 2 shows
// "[2]", a plain record an empty text.
const TKindDescription RecordsWithTotalsKind = {
    true,
    true,
    [](const TConsolidate &iConsolidate) { return iConsolidate.Layout()->ShowLevel(); },
    [](const TConsolidate &) { return TranslateText(QStringLiteral("Level")); },
    [](const TConsolidate &, const TRecordHead &iHead) {
        return iHead.Kind == QLatin1String("Total") ? LevelText(iHead.Level) : QString();
    },
    [](const QString &iText) {
        // The row's kind is not known here, so an empty dimension value is shown as the translated
        // "(All)" on record rows as well as on totals.
        return iText.isEmpty() ? u'(' + TranslateText(QStringLiteral("All")) + u')'
                               : ParseValueOrText(iText);
    },
    [](const QString &iKind) {
        return iKind == QLatin1String("Record") ? TRowKind::Record
            : iKind == QLatin1String("Total")   ? TRowKind::Sum
                                                : TRowKind::Plain;
    },
};

const TKindDescription TreeKind = {
    true,
    true,
    Always,
    [](const TConsolidate &iConsolidate) {
        return static_cast<const TConsolidateTree &>(iConsolidate).Tree();
    },
    [](const TConsolidate &iConsolidate, const TRecordHead &iHead) {
        const TConsolidateLayout *layout = iConsolidate.Layout();
        QString text;
        if (layout->ShowLevel())
            text = LevelText(iHead.Level) + u' ';
        // Two spaces for each level below the first. With both options on, an item of level 3
        // becomes "[3] ", four spaces and the item; levels 0 and 1 get no indent.
        if (layout->Indent() && iHead.Level > 1)
            text += QString(2 * iHead.Level - 2, u' ');
        return text + ParseValueOrText(iHead.Item);
    },
    Unchanged,
    [](const QString &iKind) {
        return iKind == QLatin1String("Item")                                    ? TRowKind::Record
            : iKind == QLatin1String("Sum") || iKind == QLatin1String("Sum/Kpi") ? TRowKind::Sum
                                                                                 : TRowKind::Plain;
    },
};

// The kind's description, tested in the kinds' order; descendants count as their kind.
const TKindDescription *DescriptionOf(const TConsolidate *iConsolidate)
{
    if (dynamic_cast<const TConsolidateFormula *>(iConsolidate))
        return &FormulaKind;
    if (dynamic_cast<const TConsolidateRecords *>(iConsolidate))
        return &RecordsKind;
    if (dynamic_cast<const TConsolidateRecordsWithTotals *>(iConsolidate))
        return &RecordsWithTotalsKind;
    if (dynamic_cast<const TConsolidateTree *>(iConsolidate))
        return &TreeKind;
    // Any other class has no description, and WriteConsolidate then writes no new block.
    return nullptr;
}

// A visible field's output column: its result column and its field item.
struct TFieldColumn
{
    int ResultColumn;
    // Borrowed from the consolidation's loaded field items, so the list must not outlive them.
    const TFieldItem *FieldItem;
};

// The result columns after the automatic ones whose field item is visible, in order; a column
// without an entry in LoadedFieldItems takes none.
QList<TFieldColumn> VisibleFieldColumns(const TConsolidate &iConsolidate)
{
    QList<TFieldColumn> columns;
    const TFieldItemArray &loaded = iConsolidate.LoadedFieldItems();
    const int fieldCount = iConsolidate.Command()->Table().FieldCount();
    for (int i = iConsolidate.AutoFields(); i < fieldCount; ++i) {
        // Loaded field items are counted without the automatic columns: with 3 of those, result
        // column 5 belongs to item 2.
        const qsizetype item = i - iConsolidate.AutoFields();
        if (item >= loaded.size())
            break;
        if (loaded.at(item)->Visible())
            columns.append({ i, loaded.at(item) });
    }
    return columns;
}

// A level cell as a number; anything else (Null, a text that is no number) counts as 0.
int LevelOf(const QVariant &iValue)
{
    bool ok = false;
    const int level = iValue.toInt(&ok);
    return ok ? level : 0;
}

// Three things must agree: the field has an input kind, the row is a record or a sum, and the
// field's input part covers that row. Sum rows also need the kind's consent through iSumInput.
bool TakesInput(const TFieldItem *iFieldItem, TRowKind iRow, bool iSumInput)
{
    if (iFieldItem->InputKind() == ikNone)
        return false;
    const TInputPart part = iFieldItem->InputPart();
    switch (iRow) {
    case TRowKind::Record:
        return part == ipRecord || part == ipRecordSum;
    case TRowKind::Sum:
        return iSumInput && (part == ipSum || part == ipRecordSum);
    case TRowKind::Plain:
        break;
    }
    return false;
}

// Formulas the user wrote in the marker row above the output columns after the first go into
// every record cell of their column; the cells above the others lose a coloured fill.
void CarryUserFormulas(
    IWorksheet *iWorksheet, int iRow, int iColumn, int iLastRow, int iLastColumn, int iRecordCount)
{
    // A block that starts in row 1 has no row above it to read formulas from.
    if (iRow <= 1)
        return;
    for (int column = iColumn + 1; column <= iLastColumn; ++column) {
        const TComPtr<IRange> above = iWorksheet->Cells(iRow - 1, column);
        // Excel returns a constant's value as its formula, so a typed number or text counts as
        // content here and is carried down too.
        if (above->Formula2().trimmed().isEmpty()) {
            ApplyCellStyle(above.Get(), csClear);
            continue;
        }
        ApplyCellStyle(above.Get(), csOrange);
        // Without records the block still has one blank row; it gets no formula, though the cell
        // above is already coloured.
        if (iRecordCount == 0)
            continue;
        const TComPtr<IRange> records = iWorksheet->Range(
            iWorksheet->Cells(iRow + 1, column).Get(), iWorksheet->Cells(iLastRow, column).Get());
        // WriteKind may have put input comments on these cells; they go, since the cells now hold
        // the user's formula.
        records->ClearComments();
        if (!ExcelApplication)
            throw TExcelError(QStringLiteral("No application to join the cells with."));
        // The cell above is part of the target so that relative references are shifted from it:
        // with the header in row 5, "=C4*2" in row 4 becomes "=C6*2" in row 6. The header row lies
        // between the two ranges and stays untouched.
        ExcelApplication->Union({ above.Get(), records.Get() })->SetValue2(above->Formula());
    }
}

// The scheme every kind follows, with the kind's parts from its description.
void WriteKind(const TKindDescription &iKind,
               TConsolidate *iConsolidate,
               IWorkbook *iWorkbook,
               IWorksheet *iWorksheet,
               int iRow,
               int iColumn,
               bool iOldBlockCleared,
               const TConsolidateChartArray &iCharts)
{
    const TConsolidateLayout *layout = iConsolidate->Layout();
    const TCommandTable &table = iConsolidate->Command()->Table();
    const bool leading = iKind.HasLeading(*iConsolidate);
    const QList<TFieldColumn> fields = VisibleFieldColumns(*iConsolidate);
    const int columnCount = int(leading) + int(fields.size());
    if (columnCount == 0)
        return;
    const bool grouping = iKind.Levels && layout->Grouping();
    // Acts on all rows of the sheet, so outline levels outside the block are lost as well; the
    // block's own groups are built again at the end.
    if (grouping)
        iWorksheet->Rows()->ClearOutline();

    const int recordCount = table.RecordCount();
    const int firstField = iColumn + int(leading);
    // An empty result keeps one blank row under the header. With iRow 5, no records give last row
    // 6 and three records give 8.
    const int lastRow = iRow + qMax(recordCount, 1);
    const int lastColumn = iColumn + columnCount - 1;
    // ClearOutputArea deletes the old block's lower rows but only empties its first, so that row
    // is reused: for rows 5 to 8, 6 to 8 are inserted after a clear and 5 to 8 otherwise.
    InsertOutputRows(iWorksheet, iRow, lastRow, iColumn, lastColumn, iOldBlockCleared);

    if (leading)
        SetColumnTextFormat(iWorksheet, iRow, lastRow, iColumn);
    for (qsizetype j = 0; j < fields.size(); ++j)
        FormatFieldColumn(iWorksheet, fields.at(j).FieldItem, iRow, lastRow, firstField + int(j));
    FormatHeaderRow(iWorksheet, iConsolidate, iRow, iColumn, lastColumn);
    FormatRecordRows(iWorksheet, iConsolidate, iRow + 1, lastRow, iColumn, lastColumn);

    if (leading)
        iWorksheet->Cells(iRow, iColumn)->SetValue(iKind.LeadingHeader(*iConsolidate));
    for (qsizetype j = 0; j < fields.size(); ++j) {
        const TComPtr<IRange> cell = iWorksheet->Cells(iRow, firstField + int(j));
        // The text format has to be set before the value, or Excel would turn a caption such as
        // "2024" into a number.
        cell->SetNumberFormatLocal(QStringLiteral("@"));
        cell->SetValue(table.Fields().at(fields.at(j).ResultColumn).Name);
    }

    const TFieldItem *fillField = iConsolidate->FindFieldItemByCaption(layout->FillColorField());
    const TFieldItem *textField = iConsolidate->FindFieldItemByCaption(layout->TextColorField());
    // Kinds without levels keep the result's order whatever the layout says about sums.
    const bool sumsAbove = !iKind.Levels || layout->SumPosition() == spTop;
    std::optional<TConsolidateGroups> groups;
    if (grouping)
        groups.emplace();
    TValueMatrix matrix = CreateValueMatrix(recordCount, iColumn, lastColumn);
    // Each row's colours in the order the rows get them: the record's, its cells', its sum
    // row's; each set in one call at the end.
    TFormatBatch recordColors;
    TFormatBatch cellColors;
    TFormatBatch sumRows;
    // Per field, made at its first input cell.
    std::vector<std::unique_ptr<TInputComments>> comments(size_t(fields.size()));
    for (int k = 0; k < recordCount; ++k) {
        const int row = sumsAbove ? iRow + 1 + k : iRow + recordCount - k;
        const int line = row - (iRow + 1);
        TRecordHead head;
        // A negative index means the result lacks that automatic column; the head then keeps its
        // default.
        if (iConsolidate->AutoFieldLevel() >= 0)
            head.Level = LevelOf(table.GetValue(k, iConsolidate->AutoFieldLevel()));
        if (iConsolidate->AutoFieldKind() >= 0)
            head.Kind = table.GetValue(k, iConsolidate->AutoFieldKind()).toString();
        if (iConsolidate->AutoFieldItem() >= 0)
            head.Item = table.GetValue(k, iConsolidate->AutoFieldItem()).toString();
        const TRowKind rowKind = iKind.RowKind(head.Kind);

        if (fillField || textField)
            ColorRecordRow(iWorksheet,
                           iConsolidate,
                           fillField,
                           textField,
                           k,
                           row,
                           iColumn,
                           lastColumn,
                           &recordColors);
        if (leading)
            matrix.At(line, 0) = iKind.LeadingText(*iConsolidate, head);
        for (qsizetype j = 0; j < fields.size(); ++j) {
            const TFieldItem *field = fields.at(j).FieldItem;
            QString text = CellValueToText(table.GetValue(k, fields.at(j).ResultColumn));
            if (field->IsDimension())
                text = iKind.DimensionText(text);
            const int column = firstField + int(j);
            const bool input = TakesInput(field, rowKind, iKind.SumInput);
            // A cell object is fetched only for cells that need a colour or a comment; the value
            // itself travels in the matrix, which saves a call into Excel for each plain cell.
            if (input || field->HasFillColor() || field->HasTextColor()) {
                const TComPtr<IRange> cell = iWorksheet->Cells(row, column);
                ColorValueCell(field, cell.Get(), text, &cellColors);
                if (input) {
                    std::unique_ptr<TInputComments> &fieldComments = comments[size_t(j)];
                    if (!fieldComments)
                        fieldComments = std::make_unique<TInputComments>(iConsolidate, field);
                    fieldComments->Write(k, cell.Get(), text);
                }
            }
            matrix.At(line, column - iColumn) = text;
        }
        if (rowKind == TRowKind::Sum)
            FormatSumRow(iWorksheet, iConsolidate, row, iColumn, lastColumn, true, &sumRows);
        // Levels are added in record order even when the rows are reversed, which is why
        // GroupOutputRows is also told sumsAbove.
        if (groups)
            groups->Add(head.Level);
    }
    // Where batches touch the same cell the later one prevails, so this order must be kept.
    recordColors.Apply();
    cellColors.Apply();
    sumRows.Apply();
    WriteValueMatrix(iWorksheet, recordCount, iRow + 1, iColumn, lastColumn, matrix);
    if (groups)
        GroupOutputRows(iWorksheet, *groups, iRow + 1, recordCount, sumsAbove);

    // Has to follow WriteValueMatrix, which would otherwise overwrite the carried formulas with
    // the result's values.
    CarryUserFormulas(iWorksheet, iRow, iColumn, lastRow, lastColumn, recordCount);
    RepointConsolidationCharts(iWorkbook,
                               iWorksheet
                                   ->Range(iWorksheet->Cells(iRow, iColumn).Get(),
                                           iWorksheet->Cells(lastRow, lastColumn).Get())
                                   .Get(),
                               iCharts);
}

} // namespace

void WriteConsolidate(TConsolidate *iConsolidate,
                      const QString &iMarkerText,
                      IWorkbook *iWorkbook,
                      IWorksheet *iWorksheet,
                      int iRow,
                      int iColumn)
{
    Q_UNUSED(iMarkerText);
    TConsolidateChartArray charts;
    bool oldBlockCleared = false;
    int oldLastRow = iRow;
    int oldLastColumn = iColumn;
    if (FindOutputArea(iWorksheet, iRow, iColumn, oldLastRow, oldLastColumn)) {
        charts.clear();
        // Must run before the clear: charts are recognised by series addresses inside the old
        // block, and deleting its rows changes those references.
        CollectConsolidationCharts(
            iWorkbook, iWorksheet, iConsolidate, iRow, oldLastRow, iColumn, oldLastColumn, charts);
        ClearOutputArea(iWorksheet, iConsolidate, iRow, oldLastRow, iColumn, oldLastColumn);
        oldBlockCleared = true;
    }
    QString error;
    if (!iConsolidate->CheckConnect(error)) {
        const TComPtr<IRange> cell = iWorksheet->Cells(iRow, iColumn);
        cell->SetValue(ErrorCellText(error));
        // FindOutputArea recognises a block by this colour on its left and top edges, so the next
        // run finds the error cell and removes it.
        SetOutlineBorders(cell.Get(), OutputMarkerColor);
        return;
    }
    if (const TKindDescription *kind = DescriptionOf(iConsolidate))
        WriteKind(
            *kind, iConsolidate, iWorkbook, iWorksheet, iRow, iColumn, oldBlockCleared, charts);
}
