// The host's object model: what cells, formats, comments, outlines and structure changes read
// back, as the add-in relies on it.

#include "HostFixture.h"

#include <QDate>

#include <functional>

namespace {

using TModel = THostFixture;

TEST_F(TModel, DefaultsReadBack)
{
    const TComPtr<IRange> cell = Cell("C5");
    const struct
    {
        const char *Name;
        // Read while the table is being built, before the loop and with no cell written yet. The
        // loop merely compares.
        QVariant Actual;
        QVariant Expected;
    } cases[] = {
        // An unfilled cell is white, not black: markers compare against 16777215.
        { "Interior.Color", cell->Interior()->Color(), XlColorWhite },
        { "Borders(left).Color", cell->Borders(xlEdgeLeft)->Color(), 0 },
        { "Borders(top).Color", cell->Borders(xlEdgeTop)->Color(), 0 },
        { "Borders(bottom).Color", cell->Borders(xlEdgeBottom)->Color(), 0 },
        { "Borders(right).Color", cell->Borders(xlEdgeRight)->Color(), 0 },
        { "Borders(left).LineStyle", cell->Borders(xlEdgeLeft)->LineStyle(), xlLineStyleNone },
        { "Font.Color", cell->Font()->Color(), 0 },
        { "Font.Bold", cell->Font()->Bold(), false },
        { "HorizontalAlignment", cell->HorizontalAlignment(), xlGeneral },
        { "VerticalAlignment", cell->VerticalAlignment(), xlBottom },
        { "NumberFormatLocal", cell->NumberFormatLocal(), QStringLiteral("General") },
        { "Comment is nothing", bool(cell->Comment()), false },
        { "Value", cell->Value(), QVariant() },
        { "Formula", cell->Formula(), QString() },
        { "Hidden", cell->EntireRow()->Hidden(), false },
        { "Outline.SummaryRow", Sheet->Outline()->SummaryRow(), xlSummaryBelow },
        { "Calculation", App->Calculation(), xlCalculationAutomatic },
        { "EnableEvents", App->EnableEvents(), true },
        { "ScreenUpdating", App->ScreenUpdating(), true },
        { "Saved of a new workbook", Book->Saved(), true },
        { "Workbook.Name", Book->Name(), QStringLiteral("Book1") },
        { "Workbook.Path", Book->Path(), QString() },
        { "Worksheet.Name", Sheet->Name(), QStringLiteral("Sheet1") },
        { "Worksheets.Count", Book->Worksheets()->Count(), 1 },
        { "Selection", App->Selection()->Address(), QStringLiteral("$A$1") },
        { "ActiveCell", App->ActiveCell()->Address(), QStringLiteral("$A$1") },
        { "LanguageID", App->LanguageSettings()->LanguageID(msoLanguageIDUI), 1033 },
        { "GetEnabledMso",
          App->CommandBars()->GetEnabledMso(QStringLiteral("FileNewDefault")),
          true },
        { "UsedRange of an empty sheet", Sheet->UsedRange()->Address(), QStringLiteral("$A$1") },
        { "Rows.Count of the sheet", Sheet->Rows()->Count(), qint64(XlMaxRows) },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Actual, row.Expected);
    }
}

TEST_F(TModel, AddressForms)
{
    // The temporaries from Cell live until the end of the full expression, so the raw pointers
    // stay valid while Union runs.
    const auto union2 = [&](const char *iFirst, const char *iSecond) {
        return App->Union({ Cell(iFirst).Get(), Cell(iSecond).Get() });
    };
    // Corners come out in top-left to bottom-right order whatever order or case they were given
    // in. Cells counts from 1 within its range: row 2, column 3 of B2:D4 is row 2+1 and column
    // B+2, so D3. Whole rows and columns are written without the other coordinate.
    const struct
    {
        const char *Name;
        std::function<TComPtr<IRange>()> Range;
        const char *Address;
    } cases[] = {
        { "one cell", [&] { return Sheet->Cells(7, 2); }, "$B$7" },
        { "two addresses", [&] { return Sheet->Range("A2", "B6"); }, "$A$2:$B$6" },
        { "reversed corners", [&] { return Cell("b6:a2"); }, "$A$2:$B$6" },
        { "absolute text", [&] { return Cell("$A$2:$B$6"); }, "$A$2:$B$6" },
        { "from cells",
          [&] { return Sheet->Range(Cell("B6").Get(), Cell("A2").Get()); },
          "$A$2:$B$6" },
        { "entire rows", [&] { return Cell("B3:C4")->EntireRow(); }, "$3:$4" },
        { "entire columns", [&] { return Cell("B3:C4")->EntireColumn(); }, "$B:$C" },
        { "row text", [&] { return Cell("3:4"); }, "$3:$4" },
        { "column text", [&] { return Cell("C:C"); }, "$C:$C" },
        { "last column", [&] { return Sheet->Cells(1, XlMaxColumns); }, "$XFD$1" },
        { "last cell", [&] { return Cell("XFD1048576"); }, "$XFD$1048576" },
        { "relative cell", [&] { return Cell("B2:D4")->Cells(2, 3); }, "$D$3" },
        { "union", [&] { return union2("A1", "C3:D4"); }, "$A$1,$C$3:$D$4" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Range()->Address(), QString::fromLatin1(row.Address));
    }
}

TEST_F(TModel, AddressesBeyondTheSheetThrow)
{
    // The sheet ends at XFD1048576, so the first two cases lie one step past it. Cells(2147483647,
    // 1) of B2 means row 2 + 2147483646 = 2147483648, one more than an int holds, so the bounds
    // check must not rely on an int sum.
    const struct
    {
        const char *Name;
        std::function<void()> Call;
    } cases[] = {
        { "column XFE", [&] { Cell("XFE1"); } },
        { "row 1048577", [&] { Cell("A1048577"); } },
        { "row 0", [&] { Cell("A0"); } },
        { "digits first", [&] { Cell("1A"); } },
        { "empty text", [&] { Sheet->Range(QString()); } },
        { "sheet-qualified", [&] { Cell("Sheet1!A1"); } },
        { "Cells(0, 1)", [&] { Sheet->Cells(0, 1); } },
        { "Cells past the last row", [&] { Sheet->Cells(XlMaxRows + 1, 1); } },
        { "relative cell off the sheet", [&] { Cell("A1")->Cells(0, 1); } },
        { "relative cell past int", [&] { Cell("B2")->Cells(2147483647, 1); } },
        { "no such edge", [&] { Cell("A1")->Borders(11); } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_THROW(row.Call(), TExcelError);
    }
}

TEST_F(TModel, UsedRangeIsTheBoundingBoxOfEverythingStored)
{
    Cell("B3")->SetValue(QStringLiteral("x"));
    // A format alone makes a cell count as used: the box now runs from the text in B3 to the
    // colour in D5.
    Cell("D5")->Interior()->SetColor(255);
    EXPECT_EQ(Sheet->UsedRange()->Address(), QStringLiteral("$B$3:$D$5"));
    Cell("C8")->AddComment(QStringLiteral("note"));
    // The comment in C8 stretches the box down to row 8, while the columns stay B to D.
    EXPECT_EQ(Sheet->UsedRange()->Address(), QStringLiteral("$B$3:$D$8"));
    // An emptied value with nothing else leaves no cell behind.
    Cell("B3")->SetValue(QVariant());
    // With B3 gone, D5 and C8 remain, so the box shrinks on its top and left sides to C5:D8.
    EXPECT_EQ(Sheet->UsedRange()->Address(), QStringLiteral("$C$5:$D$8"));
    Sheet->Rows()->Clear();
    // With nothing stored the used range falls back to A1 and is not empty.
    EXPECT_EQ(Sheet->UsedRange()->Address(), QStringLiteral("$A$1"));
}

TEST_F(TModel, FormulaOfConstantsAndEmptyCells)
{
    // Constants read back as invariant text, with a point for decimals and upper case for logical
    // values. All cases share E2, so each write also has to replace the constant before it.
    const struct
    {
        const char *Name;
        QVariant Value;
        const char *Formula;
    } cases[] = {
        { "number", 1234.5, "1234.5" }, { "integer", 7, "7" },
        { "large", 1e20, "1E+20" },     { "text", QStringLiteral("North"), "North" },
        { "true", true, "TRUE" },       { "false", false, "FALSE" },
        { "empty", QVariant(), "" },    { "error", VarError(XL_ERR_NA), "#N/A" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        const TComPtr<IRange> cell = Cell("E2");
        cell->SetValue(row.Value);
        EXPECT_EQ(cell->Formula(), QString::fromLatin1(row.Formula));
        EXPECT_EQ(cell->Formula2(), cell->Formula());
    }
}

// A Formula write over a formula cell: constants are stored as a Value write stores them and the
// formula goes; only text beginning with "=" is a formula.
TEST_F(TModel, FormulaWriteOfAConstantStoresTheConstant)
{
    // Value is what the cell must read back afterwards: the integer 7 comes back as 7.0 and the
    // text "12" as the number 12, just as after a Value write.
    const struct
    {
        const char *Name;
        QVariant Written;
        QVariant Value;
        const char *Formula;
    } cases[] = {
        { "number", 2.5, 2.5, "2.5" },
        { "integer", 7, 7.0, "7" },
        { "true", true, true, "TRUE" },
        { "false", false, false, "FALSE" },
        { "error", VarError(XL_ERR_NA), VarError(XL_ERR_NA), "#N/A" },
        { "text", QStringLiteral("Test:x"), QStringLiteral("Test:x"), "Test:x" },
        { "number as text", QStringLiteral("12"), 12.0, "12" },
        { "formula", QStringLiteral("=1+2"), 3.0, "=1+2" },
        { "empty", QVariant(), QVariant(), "" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        // Sets up a live formula again for every case. B1 is 10 at this point; a formula left
        // behind would follow the later edit of A1 to 12, so after writing 2.5 the second
        // comparison would fail.
        Cell("A1")->SetValue(5);
        Cell("B1")->SetFormula(QStringLiteral("=A1*2"));
        Cell("B1")->SetFormula(row.Written);
        EXPECT_EQ(Cell("B1")->Value(), row.Value);
        EXPECT_EQ(Cell("B1")->Formula(), QString::fromLatin1(row.Formula));
        // No formula is left behind that would recalculate the cell.
        Cell("A1")->SetValue(6);
        EXPECT_EQ(Cell("B1")->Value(), row.Value);
    }
    // The leading "=" decides that this is a formula. Text that then fails to parse throws and is
    // not stored as a constant.
    EXPECT_THROW(Cell("C1")->SetFormula(QStringLiteral("=1+")), TExcelError);
}

TEST_F(TModel, TextBecomesANumberOnlyWhenAllOfItIsAnInvariantNumber)
{
    const struct
    {
        const char *Name;
        QString Text;
        bool TextFormat;
        QVariant Expected;
    } cases[] = {
        { "leading zeros in a General cell", "0012", false, 12.0 },
        { "leading zeros in a \"@\" cell", "0012", true, QStringLiteral("0012") },
        { "decimal point", "1234.5", false, 1234.5 },
        { "negative", "-3", false, -3.0 },
        { "exponent", "1E20", false, 1e20 },
        { "comma is no decimal point", "1,5", false, QStringLiteral("1,5") },
        { "trailing blank", "12 ", false, QStringLiteral("12 ") },
        { "leading blank", " 12", false, QStringLiteral(" 12") },
        { "indented caption in a \"@\" cell", "[2]   North", true, QStringLiteral("[2]   North") },
        { "number in a \"@\" cell", "1234.5", true, QStringLiteral("1234.5") },
        { "formula text in a \"@\" cell", "=1+1", true, QStringLiteral("=1+1") },
        { "words", "North", false, QStringLiteral("North") },
        { "infinity", "inf", false, QStringLiteral("inf") },
        { "empty text empties", "", false, QVariant() },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        // Value and Value2 must convert text alike, so every case runs through both.
        for (bool value2 : { false, true }) {
            const TComPtr<IRange> cell = Cell("B2");
            // Clear also removes a "@" format left by the pass before. Without it, "0012" in a
            // later General case would stay text.
            cell->Clear();
            if (row.TextFormat)
                cell->SetNumberFormatLocal(QStringLiteral("@"));
            if (value2)
                cell->SetValue2(row.Text);
            else
                cell->SetValue(row.Text);
            EXPECT_EQ(cell->Value(), row.Expected);
        }
    }
}

TEST_F(TModel, MatrixWritesTheRectangleInOneCall)
{
    // The format is set before the matrix arrives, because each target cell's own format decides
    // the conversion: "0012" stays text in C2, while "12.5" becomes a number in C3.
    Cell("C2")->SetNumberFormatLocal(QStringLiteral("@"));
    const QVariantList rows = {
        QVariantList { QStringLiteral("Name"), QStringLiteral("0012") },
        QVariantList { QStringLiteral("North"), QStringLiteral("12.5") },
        QVariantList { QStringLiteral("South") }, // short row: the rest reads #N/A
    };
    Cell("B2:C4")->SetValue2(rows);
    // The third row gave one value for two columns, so C4 gets #N/A. It is neither left as it was
    // nor emptied.
    const QVariantList expected = {
        QVariantList { QStringLiteral("Name"), QStringLiteral("0012") },
        QVariantList { QStringLiteral("North"), 12.5 },
        QVariantList { QStringLiteral("South"), VarError(XL_ERR_NA) },
    };
    EXPECT_EQ(Cell("B2:C4")->Value2(), QVariant(expected));
    // A refused value leaves every cell as it was.
    EXPECT_THROW(Cell("B2:C2")->SetValue2(QVariantList { QVariantList { 1, QDate(2020, 1, 1) } }),
                 TExcelError);
    // The number 1 for B2 comes before the refused date in the same row, yet B2 must still hold
    // its old text: no part of a refused matrix is kept.
    EXPECT_EQ(Cell("B2")->Value(), QStringLiteral("Name"));
}

TEST_F(TModel, ValuesOnlyWriteStoresFormulaTextsAsTexts)
{
    // C3 starts as a formula so that the write below also has to end one, although its own new
    // value is plain text.
    Cell("C3")->SetFormula(QStringLiteral("=1+2"));
    const QVariantList rows = {
        QVariantList { QStringLiteral("=1+1"), QStringLiteral("12.5") },
        QVariantList { QStringLiteral("=bad("), QStringLiteral("x") },
    };
    const TComPtr<IRangeConstants> constants = ComQuery<IRangeConstants>(Cell("B2:C3").Get());
    // An assertion and not an expectation, because the pointer is dereferenced on the next line.
    ASSERT_TRUE(constants);
    // Nothing is parsed as a formula here, so even "=bad(" is accepted. Text that is a number is
    // still converted: "12.5" reads back as 12.5.
    constants->SetValue2Constants(rows);
    const QVariantList expected = {
        QVariantList { QStringLiteral("=1+1"), 12.5 },
        QVariantList { QStringLiteral("=bad("), QStringLiteral("x") },
    };
    EXPECT_EQ(Cell("B2:C3")->Value2(), QVariant(expected));
    // Find's result is dereferenced, so the list may name only cells that hold something; these
    // three were just written.
    for (const char *cell : { "B2", "B3", "C3" })
        EXPECT_FALSE(HostSheet().Store().HasFormula(
            *HostSheet().Store().Find(Cell(cell)->Row(), Cell(cell)->Column())))
            << cell;
    // The plain write reads the same text as a formula.
    Cell("B2")->SetValue2(QStringLiteral("=1+1"));
    // The same text through the ordinary write is evaluated, giving 1+1 = 2.
    EXPECT_EQ(Cell("B2")->Value2(), 2.0);
}

TEST_F(TModel, ClearClearFormatsAndClearOutline)
{
    // Brings B2 and rows 2 and 3 back to the same start for every case. The separate ClearOutline
    // is needed because Clear leaves the row levels alone; without it, Group would raise them to 2
    // in the second case.
    const auto fill = [&] {
        Sheet->Range("A1:C3")->Clear();
        Cell("2:3")->ClearOutline();
        Cell("B2")->SetValue(5);
        Cell("B2")->Interior()->SetColor(255);
        Cell("B2")->AddComment(QStringLiteral("note"));
        Cell("2:3")->Group();
    };
    // Each case states what must be left of the value 5, the colour 255, the comment and the
    // outline level 1. Clear removes value, format and comment but keeps the level, and
    // ClearOutline touches nothing except the level.
    const struct
    {
        const char *Name;
        std::function<void(IRange *)> Call;
        QVariant Value;
        int Color;
        bool Comment;
        int Level;
    } cases[] = {
        { "Clear", [](IRange *iRange) { iRange->Clear(); }, QVariant(), XlColorWhite, false, 1 },
        { "ClearFormats",
          [](IRange *iRange) { iRange->ClearFormats(); },
          5.0,
          XlColorWhite,
          true,
          1 },
        { "ClearComments", [](IRange *iRange) { iRange->ClearComments(); }, 5.0, 255, false, 1 },
        { "ClearOutline", [](IRange *iRange) { iRange->ClearOutline(); }, 5.0, 255, true, 0 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        fill();
        // The range spans just columns A to C, yet ClearOutline on it resets rows 2 and 3, because
        // levels belong to whole rows.
        row.Call(Sheet->Range("A1:C3").Get());
        EXPECT_EQ(Cell("B2")->Value(), row.Value);
        EXPECT_EQ(Cell("B2")->Interior()->Color(), row.Color);
        EXPECT_EQ(bool(Cell("B2")->Comment()), row.Comment);
        EXPECT_EQ(HostSheet().RowFlags(2).Level, row.Level);
        EXPECT_EQ(HostSheet().RowFlags(3).Level, row.Level);
    }
}

TEST_F(TModel, OutlineBordersMarkOnlyTheFirstColumnAndRow)
{
    const TComPtr<IRange> block = Cell("B2:D4");
    // An edge of a block means the block's outer edge. Left therefore marks B2:B4 and top marks
    // B2:D2; the cells inside get no line.
    block->Borders(xlEdgeLeft)->SetColor(65793);
    block->Borders(xlEdgeTop)->SetColor(65793);
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 4; ++c) {
            const TComPtr<IRange> cell = Sheet->Cells(r, c);
            SCOPED_TRACE(cell->Address().toStdString());
            EXPECT_EQ(cell->Borders(xlEdgeLeft)->Color(), c == 2 ? 65793 : 0);
            EXPECT_EQ(cell->Borders(xlEdgeTop)->Color(), r == 2 ? 65793 : 0);
            // The block's right and bottom edges were not set, so no cell may report them, not
            // even the ones along the rim.
            EXPECT_EQ(cell->Borders(xlEdgeRight)->Color(), 0);
            EXPECT_EQ(cell->Borders(xlEdgeBottom)->Color(), 0);
            // Setting a colour alone is enough to give the edge a continuous line.
            EXPECT_EQ(cell->Borders(xlEdgeLeft)->LineStyle(),
                      c == 2 ? xlContinuous : xlLineStyleNone);
        }
    // A colour given: a continuous thin line; LineStyle none takes the edge away again.
    EXPECT_EQ(Cell("B2")->Borders(xlEdgeLeft)->Weight(), xlThin);
    block->Borders(xlEdgeLeft)->SetLineStyle(xlLineStyleNone);
    // Taking the line away also drops its colour, back to the default 0.
    EXPECT_EQ(Cell("B3")->Borders(xlEdgeLeft)->Color(), 0);
    // B2 had both edges; removing the left one must leave the top one alone.
    EXPECT_EQ(Cell("B2")->Borders(xlEdgeTop)->Color(), 65793);
}

TEST_F(TModel, FormatsAreSharedBetweenCells)
{
    // A baseline taken before the first change, so formats the host already holds do not disturb
    // the count.
    const size_t before = App->Formats().Count();
    Cell("A1:F2000")->Interior()->SetColor(255);
    Cell("A1:F2000")->Font()->SetBold(true);
    // Repeats the same two steps on another 12000 cells. Both formats exist by now, so they must
    // be found again and not added.
    Cell("A2001:F4000")->Interior()->SetColor(255);
    Cell("A2001:F4000")->Font()->SetBold(true);
    // Colour alone, then colour and bold: two formats, however many cells.
    EXPECT_EQ(App->Formats().Count(), before + 2);
    EXPECT_TRUE(Cell("F4000")->Font()->Bold());
}

// Block B2:C6 with a neighbour column D; rows 3 and 4 are inserted and deleted in B:C only.
class TInsertDelete : public THostFixture
{
protected:
    // Every cell holds its own address as text, so a value read after a move tells where the cell
    // came from. Colour, bold, comment and row flags sit on different rows to show separately what
    // moves and what stays.
    void SetUp() override
    {
        for (int r = 1; r <= 6; ++r)
            for (const char *c : { "B", "C", "D" })
                Cell(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(c)).arg(r)))
                    ->SetValue(QStringLiteral("%1%2").arg(QLatin1String(c)).arg(r));
        Cell("B2:C2")->Interior()->SetColor(255); // the row above the insert
        Cell("B3")->Font()->SetBold(true);
        Cell("C4")->AddComment(QStringLiteral("note C4"));
        Cell("5:5")->SetHidden(true);
        // Hidden state and level are set on row 5, below the inserted and deleted cells, so a host
        // that moved row flags along with the cells would be caught.
        Cell("5:5")->Group();
    }
    QVariant Value(const char *iAddress) { return Cell(iAddress)->Value(); }
};

TEST_F(TInsertDelete, InsertMovesOnlyTheRangeColumnsAndFormatsFromAbove)
{
    const TComPtr<IRange> held = Cell("B5"); // held across the insert, as the add-in does
    Cell("B3:C4")->Insert(xlShiftDown, xlFormatFromLeftOrAbove);
    // Two rows go in at B3:C4, so in columns B and C everything from row 3 moves down by two: B3
    // to B5, C4 to C6, B6 to B8. Column D is outside the range and keeps its rows, with D7 still
    // empty.
    const struct
    {
        const char *Cell;
        QVariant Value;
    } values[] = {
        { "B2", "B2" }, { "B3", QVariant() }, { "B4", QVariant() },
        { "B5", "B3" }, { "C6", "C4" },       { "B8", "B6" },
        { "D3", "D3" }, { "D5", "D5" },       { "D7", QVariant() },
    };
    for (const auto &row : values) {
        SCOPED_TRACE(row.Cell);
        EXPECT_EQ(Value(row.Cell), row.Value);
    }
    // The new cells take the colour of B2:C2 above them. B3's bold is not copied, it has moved to
    // B5 with its cell.
    EXPECT_EQ(Cell("B3")->Interior()->Color(), 255);
    EXPECT_EQ(Cell("C4")->Interior()->Color(), 255);
    EXPECT_FALSE(Cell("B3")->Font()->Bold());
    EXPECT_TRUE(Cell("B5")->Font()->Bold());
    EXPECT_FALSE(bool(Cell("C4")->Comment()));
    // The comment travels with its cell, from C4 to C6.
    EXPECT_EQ(Cell("C6")->Comment()->Text(), QStringLiteral("note C4"));
    EXPECT_EQ(Cell("D3")->Interior()->Color(), XlColorWhite);
    // Row flags stay with the sheet's rows.
    EXPECT_TRUE(Cell("5:5")->Hidden());
    // Row 7 now holds what B5 and C5 held, but hiding did not follow those cells.
    EXPECT_FALSE(Cell("7:7")->Hidden());
    EXPECT_EQ(HostSheet().RowFlags(5).Level, 1);
    // A held range stands for a position, not for the cell it first pointed at: it still says B5
    // and now reads the text that came from B3.
    EXPECT_EQ(held->Address(), QStringLiteral("$B$5"));
    EXPECT_EQ(held->Value(), QStringLiteral("B3"));
}

TEST_F(TInsertDelete, DeleteMovesOnlyTheRangeColumnsUp)
{
    Cell("B3:C4")->Delete(xlShiftUp);
    // Rows 5 and 6 of columns B and C move up by two, so B3 reads "B5" and C4 reads "C6". Nothing
    // was stored below row 6, so B5 ends up empty.
    const struct
    {
        const char *Cell;
        QVariant Value;
    } values[] = {
        { "B2", "B2" },       { "B3", "B5" }, { "C4", "C6" },
        { "B5", QVariant() }, { "D3", "D3" }, { "D6", "D6" },
    };
    for (const auto &row : values) {
        SCOPED_TRACE(row.Cell);
        EXPECT_EQ(Value(row.Cell), row.Value);
    }
    // C4's comment was deleted with its cell. The cell that moved up from C6 had none, and the old
    // comment must not slip to a neighbour either.
    EXPECT_FALSE(bool(Cell("C4")->Comment()));
    EXPECT_FALSE(bool(Cell("C2")->Comment()));
    EXPECT_TRUE(Cell("5:5")->Hidden());
}

TEST_F(TInsertDelete, StructureChangesRefuseWhatTheyCannotDo)
{
    const struct
    {
        const char *Name;
        std::function<void()> Call;
    } cases[] = {
        { "insert shifting right", [&] { Cell("B3")->Insert(-4161, 0); } },
        { "delete shifting left", [&] { Cell("B3")->Delete(-4159); } },
        { "insert on two areas",
          [&] {
              App->Union({ Cell("B3").Get(), Cell("D3").Get() })->Insert(xlShiftDown, 0);
          } },
        { "insert pushing cells off the sheet",
          [&] {
              // Fills the last cell of column B, which the insert would push off the sheet. The
              // host must refuse and not lose it.
              Sheet->Cells(XlMaxRows, 2)->SetValue(1);
              Cell("B3")->Insert(xlShiftDown, 0);
          } },
        { "hidden on a block", [&] { Cell("B3:C4")->SetHidden(true); } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_THROW(row.Call(), TExcelError);
        // The refusal must come before anything moves, so B3 still holds its own address after
        // every case.
        EXPECT_EQ(Value("B3"), QStringLiteral("B3"));
    }
}

TEST_F(TModel, SevenNestedGroupsThenAnError)
{
    // Taken as whole rows, since outline levels belong to rows and not to cells.
    const TComPtr<IRange> rows = Cell("B3:B5")->EntireRow();
    // Grouping the same rows again nests them one level deeper each time: 1, 2 and so on up to the
    // maximum.
    for (int level = 1; level <= XlMaxOutlineLevel; ++level) {
        rows->Group();
        EXPECT_EQ(HostSheet().RowFlags(4).Level, level);
    }
    EXPECT_THROW(rows->Group(), TExcelError);
    // The refused call neither raises the level past the maximum nor resets it.
    EXPECT_EQ(HostSheet().RowFlags(3).Level, XlMaxOutlineLevel);
    // All or nothing: row 6 is not raised when row 5 cannot be.
    EXPECT_THROW(Cell("5:6")->Group(), TExcelError);
    EXPECT_EQ(HostSheet().RowFlags(6).Level, 0);
    // Columns keep levels of their own: grouping column C works while rows are at the maximum, and
    // it leaves the rows untouched.
    Cell("C:C")->Group();
    EXPECT_EQ(HostSheet().ColumnFlags(3).Level, 1);
    EXPECT_EQ(HostSheet().RowFlags(1).Level, 0);
}

TEST_F(TModel, UnionKeepsItsAreasInArgumentOrder)
{
    // F comes before B on purpose: the areas must not be sorted by position.
    const TComPtr<IRange> both = App->Union({ Cell("F2:F4").Get(), Cell("B2:B3").Get() });
    const TComPtr<IAreas> areas = both->Areas();
    ASSERT_EQ(areas->Count(), 2);
    EXPECT_EQ(areas->Item(1)->Address(), QStringLiteral("$F$2:$F$4"));
    EXPECT_EQ(areas->Item(2)->Address(), QStringLiteral("$B$2:$B$3"));
    // Count adds up both areas, 3 + 2 = 5. Rows, Row and Column describe just the first area,
    // F2:F4: three rows, starting at row 2 and column 6.
    EXPECT_EQ(both->Count(), 5);
    EXPECT_EQ(both->Rows()->Count(), 3);
    EXPECT_EQ(both->Row(), 2);
    EXPECT_EQ(both->Column(), 6);
    // Items count from 1, so 3 lies one past the end.
    EXPECT_THROW(areas->Item(3), TExcelError);

    both->SetValue(QStringLiteral("x"));
    EXPECT_EQ(Cell("B3")->Value(), QStringLiteral("x"));
    // C3 lies between the two areas. A write to the union goes to the areas and not to the
    // rectangle around them.
    EXPECT_EQ(Cell("C3")->Value(), QVariant());

    THostWorksheet *other = App->HostWorkbooks().front()->AddWorksheet();
    // A union cannot span sheets, not even two sheets of one workbook.
    EXPECT_THROW(App->Union({ Cell("A1").Get(), other->Cells(1, 1).Get() }), TExcelError);
}

TEST_F(TModel, NumberFormatLocalUsesTheHostSeparators)
{
    // Local is what the caller writes and reads, Invariant is what the cell's format stores, with
    // a point for decimals and a comma for thousands. With a decimal comma, "#.##0,00" is stored
    // as "#,##0.00", while the point inside the quoted text stays.
    const struct
    {
        const char *Name;
        QChar Decimal;
        QChar Thousands;
        const char *Local;
        const char *Invariant;
    } cases[] = {
        { "German", u',', u'.', "#.##0,00", "#,##0.00" },
        { "English", u'.', u',', "#,##0.00", "#,##0.00" },
        { "blank for thousands", u',', u' ', "# ##0,0", "#,##0.0" },
        { "quoted text keeps its points", u',', u'.', "0,0\" Mio.\"", "0.0\" Mio.\"" },
        { "text format", u',', u'.', "@", "@" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        // Has to come before the write, because the local code is translated with the separators
        // in force at that moment.
        App->SetSeparators(row.Decimal, row.Thousands);
        EXPECT_EQ(App->International(xlDecimalSeparator), QString(row.Decimal));
        EXPECT_EQ(App->International(xlThousandsSeparator), QString(row.Thousands));
        const TComPtr<IRange> cell = Cell("B2");
        cell->SetNumberFormatLocal(QString::fromUtf8(row.Local));
        EXPECT_EQ(cell->NumberFormatLocal(), QString::fromUtf8(row.Local));
        // Looks up B2's format in the application's shared table to see the stored code itself,
        // which NumberFormatLocal would translate back.
        EXPECT_EQ(HostSheet()
                      .Application()
                      .Formats()
                      .At(HostSheet().Store().Find(2, 2)->Format)
                      .NumberFormat,
                  QString::fromUtf8(row.Invariant));
    }
    // The stored code reads in whatever separators the host has now.
    App->SetSeparators(u',', u'.');
    Cell("B2")->SetNumberFormatLocal(QStringLiteral("#.##0,00"));
    App->SetSeparators(u'.', u',');
    // Written with a comma for decimals and read after the switch with a point: the same stored
    // code, translated anew on reading.
    EXPECT_EQ(Cell("B2")->NumberFormatLocal(), QStringLiteral("#,##0.00"));
}

TEST_F(TModel, AnyChangeMakesTheWorkbookUnsaved)
{
    // The cases run in order on the same cells, so by the time A1 is cleared it carries a value,
    // formats and a comment.
    const struct
    {
        const char *Name;
        std::function<void()> Change;
    } cases[] = {
        { "value", [&] { Cell("A1")->SetValue(1); } },
        { "matrix",
          [&] {
              Cell("A1:B1")->SetValue2(QVariantList { 1, 2 });
          } },
        { "interior", [&] { Cell("A1")->Interior()->SetColor(255); } },
        { "border", [&] { Cell("A1")->Borders(xlEdgeTop)->SetColor(65793); } },
        { "number format", [&] { Cell("A1")->SetNumberFormatLocal(QStringLiteral("@")); } },
        { "comment", [&] { Cell("A1")->AddComment(QStringLiteral("x")); } },
        { "clear", [&] { Cell("A1")->Clear(); } },
        { "insert", [&] { Cell("A1")->Insert(xlShiftDown, 0); } },
        { "delete", [&] { Cell("A1")->Delete(xlShiftUp); } },
        { "group", [&] { Cell("1:1")->Group(); } },
        { "hidden", [&] { Cell("1:1")->SetHidden(true); } },
        { "document comments",
          [&] { Book->SetComments(QStringLiteral("<<MorvexAddinFile=x>>")); } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        // Resets the flag before each change, so a change cannot pass thanks to the one before it.
        Book->SetSaved(true);
        row.Change();
        EXPECT_FALSE(Book->Saved());
    }
    Book->SetSaved(true);
    Cell("A1")->Value();
    Cell("A1")->Interior()->Color();
    EXPECT_TRUE(Book->Saved()) << "reading changes nothing";
}

// The hook that makes one write fail: every write of values or formulas that reaches the cell
// throws once and changes nothing; formats and other cells pass it by.
TEST_F(TModel, ArmedWriteFailureThrowsOnceForItsCell)
{
    // Reaches tells whether the write touches the value of C3. Blocks, later areas of a union and
    // a clear of the whole row count as well; a colour or a comment on C3 does not.
    const struct
    {
        const char *Name;
        std::function<void()> Write;
        bool Reaches;
    } cases[] = {
        { "Value", [&] { Cell("C3")->SetValue(5.0); }, true },
        { "Formula2", [&] { Cell("C3")->SetFormula2(QStringLiteral("=A1*9")); }, true },
        { "Formula", [&] { Cell("C3")->SetFormula(QStringLiteral("=A1*9")); }, true },
        { "Value2 constants",
          [&] { THostRange::Of(Cell("C3").Get()).SetValue2Constants(QStringLiteral("=x")); },
          true },
        { "matrix over it",
          [&] {
              // A flat list is accepted for a range of a single row. C3 is its middle cell, so the
              // failure strikes inside the block.
              Cell("B3:D3")->SetValue2(QVariantList { 1, 2, 3 });
          },
          true },
        { "second area",
          [&] {
              App->Union({ Cell("A1").Get(), Cell("C3").Get() })->SetValue(0.0);
          },
          true },
        { "clear of its row", [&] { Cell("3:3")->Clear(); }, true },
        { "the cell below", [&] { Cell("C4")->SetValue(1.0); }, false },
        { "its colour", [&] { Cell("C3")->Interior()->SetColor(255); }, false },
        { "its comment", [&] { Cell("C3")->AddComment(QStringLiteral("note")); }, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        // Restores the start before the failure is armed. This Clear covers C3 and would itself
        // throw if the case before had left its failure armed.
        Cell("A1:D4")->Clear();
        Cell("A1")->SetValue(1.0);
        Cell("C3")->SetFormula(QStringLiteral("=A1+1"));
        HostSheet().FailNextWrite(3, 3, QStringLiteral("Refused for the test."));
        if (row.Reaches) {
            // Caught by hand and not with EXPECT_THROW, because the message has to be compared as
            // well.
            try {
                row.Write();
                ADD_FAILURE() << "no error";
            } catch (const TExcelError &iError) {
                EXPECT_EQ(iError.Message(), QStringLiteral("Refused for the test."));
            }
            EXPECT_EQ(Cell("C3")->Formula(), QStringLiteral("=A1+1"));
            // In the union case A1 is written ahead of C3 in area order and would become 0. It
            // must still be 1, so a failing write keeps none of its cells.
            EXPECT_EQ(Cell("A1")->Value(), QVariant(1.0));
            EXPECT_NO_THROW(row.Write()) << "once only";
        } else {
            EXPECT_NO_THROW(row.Write());
            // Proves that the write above did not use up the failure, and uses it up now so that
            // the next case can clear the block.
            EXPECT_THROW(Cell("C3")->SetValue(5.0), TExcelError) << "still armed";
            EXPECT_EQ(Cell("C3")->Formula(), QStringLiteral("=A1+1"));
        }
    }
    // An empty message disarms.
    HostSheet().FailNextWrite(3, 3, QStringLiteral("x"));
    HostSheet().FailNextWrite(3, 3, QString());
    EXPECT_NO_THROW(Cell("C3")->SetValue(5.0));
}

TEST_F(TModel, CommentsKeepTheirTextExactly)
{
    // Line breaks of two characters and blanks at the start and end of a line must come back
    // unchanged, without trimming or normalising.
    const QString text = QStringLiteral("<<MorvexAddinInput>>\r\nCOMMAND=SET [a].[b]\r\n  x  ");
    // A comment added to a block belongs to its first cell: C3 gets it and D4 does not.
    Cell("C3:D4")->AddComment(text);
    EXPECT_EQ(Cell("C3")->Comment()->Text(), text);
    EXPECT_FALSE(bool(Cell("D4")->Comment()));
    // A cell holds one comment, and a second one is refused and does not replace the first.
    EXPECT_THROW(Cell("C3")->AddComment(QStringLiteral("second")), TExcelError);
    // Held past the removal below. The object outlives the comment it stood for, so reading its
    // text must throw.
    const TComPtr<IComment> comment = Cell("C3")->Comment();
    Cell("C3")->ClearComments();
    EXPECT_FALSE(bool(Cell("C3")->Comment()));
    EXPECT_THROW(comment->Text(), TExcelError);
}

TEST_F(TModel, WorkbooksSheetsAndSelection)
{
    THostWorkbook *second
        = App->AddWorkbook(QStringLiteral("Report.xlsx"), QStringLiteral("/data/books/"));
    // Kept to the end of the test: the same collection must report two workbooks now and none
    // after both are closed.
    const TComPtr<IWorkbooks> books = App->Workbooks();
    ASSERT_EQ(books->Count(), 2);
    EXPECT_TRUE(ComSameObject(books->Item(1).Get(), Book.Get()));
    // A workbook that was just added is the active one, which the selection below then changes.
    EXPECT_TRUE(ComSameObject(books->Item(2).Get(), App->ActiveWorkbook().Get()));
    // The path was given with a trailing slash and reads back without it.
    EXPECT_EQ(second->Path(), QStringLiteral("/data/books"));
    EXPECT_THROW(books->Item(3), TExcelError);

    // Selecting a range of the first workbook activates its sheet and workbook.
    Sheet->Range("C3:D4")->Select();
    EXPECT_TRUE(ComSameObject(App->ActiveWorkbook().Get(), Book.Get()));
    EXPECT_EQ(App->Selection()->Address(), QStringLiteral("$C$3:$D$4"));
    // The active cell is the first cell of the selected block.
    EXPECT_EQ(App->ActiveCell()->Address(), QStringLiteral("$C$3"));
    EXPECT_TRUE(ComSameObject(App->ActiveSheet().Get(), Sheet.Get()));
    EXPECT_TRUE(ComSameObject(Sheet->Parent().Get(), Book.Get()));
    EXPECT_TRUE(ComSameObject(Cell("A1")->Worksheet().Get(), Sheet.Get()));

    THostWorksheet *added = App->HostWorkbooks().front()->AddWorksheet(QStringLiteral("My sheet"));
    EXPECT_EQ(Book->Worksheets()->Count(), 2);
    EXPECT_TRUE(ComSameObject(Book->Worksheets()->Item(QStringLiteral("MY SHEET")).Get(), added));
    // Sheet names are compared without regard to case, for lookup and for duplicates alike, so
    // this name is already taken.
    EXPECT_THROW(App->HostWorkbooks().front()->AddWorksheet(QStringLiteral("my sheet")),
                 TExcelError);

    Book->Close();
    // The held reference outlives the workbook's closing, and a second Close through it is an
    // error, not a silent no-op.
    EXPECT_THROW(Book->Close(), TExcelError);
    second->Close();
    EXPECT_EQ(books->Count(), 0);
    // With no workbook open, these return null pointers and do not throw, so callers have to check
    // before using them.
    EXPECT_FALSE(bool(App->ActiveWorkbook()));
    EXPECT_FALSE(bool(App->ActiveSheet()));
    EXPECT_FALSE(bool(App->ActiveCell()));
    EXPECT_FALSE(bool(App->Selection()));
}

TEST_F(TModel, ARangeOfAClosedWorkbookThrowsInsteadOfReadingFreedCells)
{
    // The references taken here keep the range objects alive but not the workbook's cells. After
    // Close, each use has to notice that and throw.
    const TComPtr<IRange> held = Cell("B2");
    held->SetValue(QStringLiteral("kept"));
    // Taken while the workbook is open, because the interior must do its own check later and not
    // depend on the range's.
    const TComPtr<IInterior> interior = held->Interior();
    Book->Close();
    EXPECT_THROW(held->Value(), TExcelError);
    EXPECT_THROW(held->SetValue(1), TExcelError);
    EXPECT_THROW(interior->Color(), TExcelError);
    EXPECT_THROW(Sheet->UsedRange(), TExcelError);
    // The application going first leaves the range as safe.
    App = TComPtr<THostApplication>();
    EXPECT_THROW(held->Address(), TExcelError);
}

TEST_F(TModel, ARangeReadsItsValueThroughIDispatch)
{
    Cell("B2")->SetValue(QStringLiteral("North"));
    const TComPtr<IRange> range = Cell("B2");
    QString text;
    // The variant holds an object and not a text, so the conversion has to fetch the range's value
    // through IDispatch.
    EXPECT_EQ(VarToText(VarDispatch(range.Get()), text), S_OK);
    EXPECT_EQ(text, QStringLiteral("North"));
    // The pointer taken back out of the variant still answers as a range, while the range does not
    // pass for a workbook.
    EXPECT_TRUE(ComQuery<IRange>(VarToDispatch(VarDispatch(range.Get()))));
    EXPECT_FALSE(ComQuery<IWorkbook>(range.Get()));
}

} // namespace
