// Cell styles, outline borders and the formats of a rendered block, read back from a headless
// host's sheet through its snapshot.

#include "excel/ExcelStyle.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "excel/UtilAddinHooks.h"
#include "excel/tests/support/SheetSnapshot.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/excel/HostModel.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "tests/support/PrintQt.h"
#include "workspace/ConsolidateGroups.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/FieldCollection.h"
#include "workspace/tests/support/ConsolidateFixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using TLines = QStringList;

// A headless host's sheet that the add-in's globals name while the test runs.
class THostSheet
{
protected:
    // Members are set up in this order and destroyed in reverse: the book comes from the
    // application, the sheet from the book, and the two saved pointers at the end of the class
    // come last. The constructor relies on App and Updater being complete before it publishes
    // their addresses.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->ActiveSheet();
    TExcelUpdate Updater;

    // Each std::exchange puts this host's object into the global and keeps the former pointer for
    // the destructor. Code under test that reaches for ExcelApplication or ExcelUpdater therefore
    // meets this host and not one left by another test.
    THostSheet()
        : FSavedApplication(std::exchange(ExcelApplication, App.Get()))
        , FSavedUpdater(std::exchange(ExcelUpdater, &Updater))
    {
        // The decimal separator comes first, then the thousands separator. With point and comma a
        // local format such as "#,##0.00" reads the same as the stored one, so tests can compare
        // snapshots without translating.
        App->SetSeparators(QLatin1Char('.'), QLatin1Char(','));
    }
    // The body runs before the members are destroyed, so the globals are put back while App and
    // Updater still exist. Without this they would point at dead objects as soon as the fixture is
    // gone.
    ~THostSheet()
    {
        ExcelApplication = FSavedApplication;
        ExcelUpdater = FSavedUpdater;
    }

    TComPtr<IRange> Range(const char *iAddress)
    {
        return Sheet->Range(QString::fromLatin1(iAddress));
    }
    // The lines of the cells only.
    TLines Cells() { return SheetSnapshot(Sheet.Get()).mid(1); }

private:
    IApplication *FSavedApplication;
    TExcelUpdate *FSavedUpdater;
};

// GoogleTest builds a new fixture object for each test, so each one starts with its own
// application, workbook and empty sheet, and nothing written by one test shows up in the next.
class ExcelStyle : public ::testing::Test, protected THostSheet
{
};

} // namespace

// The later tests compare whole snapshots, so this one pins the text form they rely on: which
// properties are written, in what order, and that a cell without any difference has no line.
TEST_F(ExcelStyle, SnapshotShowsEveryPropertyThatDiffersFromAnUntouchedCell)
{
    // Row 1 covers the kinds of value. The formula cell shows its result and then its formula:
    // 12.5 * 2 gives "25 {=B1*2}".
    Range("A1")->SetValue2(QStringLiteral("text"));
    Range("B1")->SetValue2(12.5);
    Range("C1")->SetFormula(QStringLiteral("=B1*2"));
    Range("D1")->SetValue2(true);
    const TComPtr<IRange> cell = Range("A2");
    cell->SetNumberFormatLocal(QStringLiteral("#,##0.00"));
    cell->Interior()->SetColor(49407);
    cell->Font()->SetColor(255);
    cell->Font()->SetBold(true);
    cell->SetHorizontalAlignment(xlLeft);
    cell->SetVerticalAlignment(xlCenter);
    cell->Borders(xlEdgeBottom)->SetLineStyle(xlContinuous);
    cell->Borders(xlEdgeBottom)->SetColor(65793);
    cell->AddComment(QStringLiteral("say \"hi\"\nnow"));
    Sheet->Outline()->SetSummaryRow(xlSummaryAbove);
    // Grouping gives both rows level 1. Hiding row 4 afterwards adds to its line and does not
    // replace the level, hence "row 4 level=1 hidden".
    Range("3:4")->Group();
    Range("4:4")->SetHidden(true);
    Range("C:C")->SetHidden(true);

    // Cells come first, row by row, then the rows with a level or hidden state, then the columns.
    // The summary line leads and is there even for an empty sheet, which is why Cells() drops the
    // first line.
    EXPECT_EQ(SheetSnapshot(Sheet.Get()),
              TLines({ "SummaryRow 0",
                       "A1 \"text\"",
                       "B1 12.5",
                       "C1 25 {=B1*2}",
                       "D1 TRUE",
                       "A2 fmt=\"#,##0.00\" fill=49407 font=255 bold h=-4131 v=-4108 "
                       "bottom=65793/1/2 comment=\"say \\\"hi\\\"\\nnow\"",
                       "row 3 level=1",
                       "row 4 level=1 hidden",
                       "column C hidden" }));
    // The bounds are top, left, bottom, right, here B1:C2. A bounded snapshot has neither the
    // summary line nor row and column lines: column C is hidden and still gets no line.
    EXPECT_EQ(SheetSnapshot(Sheet.Get(), 1, 2, 2, 3), TLines({ "B1 12.5", "C1 25 {=B1*2}" }));
}

// Runs each style over no fill, white, orange and blue, because the result may depend on the fill
// found. csClear leaves a white fill in place but removes the other two, csBoldText keeps whatever
// fill there is, and the remaining styles set their own.
TEST_F(ExcelStyle, EachStyleOnFourFillsOfA2x2Range)
{
    // -1 means that the case sets no fill at all, which differs from setting white: a white cell
    // has a line in the snapshot, an unfilled one has none.
    constexpr int None = -1;
    constexpr int Blue = 16711680;
    const QString blueEdges = QStringLiteral("11759104/1/2");
    const QString grayEdges = QStringLiteral("10855845/1/2");
    const struct
    {
        // An int and not TCellStyle, so that the table can also hold -1 and 6. Those rows expect
        // the cells to stay exactly as they were.
        int Style;
        int Fill;
        // What each cell shows afterwards, without its edges; "" for an untouched cell.
        const char *Cell;
        // The outline's colour/style/weight on the outer edges, or none.
        const QString *Edges;
    } cases[] = {
        { -1, None, "", nullptr },
        { -1, XlColorWhite, "fill=16777215", nullptr },
        { 6, 49407, "fill=49407", nullptr },
        { 6, Blue, "fill=16711680", nullptr },
        { csClear, None, "", nullptr },
        { csClear, XlColorWhite, "fill=16777215", nullptr },
        { csClear, 49407, "", nullptr },
        { csClear, Blue, "", nullptr },
        { csBoldText, None, "fmt=\"@\" bold h=-4131 v=-4108", nullptr },
        { csBoldText, XlColorWhite, "fmt=\"@\" fill=16777215 bold h=-4131 v=-4108", nullptr },
        { csBoldText, 49407, "fmt=\"@\" fill=49407 bold h=-4131 v=-4108", nullptr },
        { csBoldText, Blue, "fmt=\"@\" fill=16711680 bold h=-4131 v=-4108", nullptr },
        { csOrange, None, "fill=49407", nullptr },
        { csOrange, XlColorWhite, "fill=49407", nullptr },
        { csOrange, 49407, "fill=49407", nullptr },
        { csOrange, Blue, "fill=49407", nullptr },
        { csNavigationBlue,
          None,
          "fmt=\"@\" fill=14917120 font=16777215 bold h=-4108 v=-4108",
          &blueEdges },
        { csNavigationBlue,
          XlColorWhite,
          "fmt=\"@\" fill=14917120 font=16777215 bold h=-4108 v=-4108",
          &blueEdges },
        { csNavigationBlue,
          49407,
          "fmt=\"@\" fill=14917120 font=16777215 bold h=-4108 v=-4108",
          &blueEdges },
        { csNavigationBlue,
          Blue,
          "fmt=\"@\" fill=14917120 font=16777215 bold h=-4108 v=-4108",
          &blueEdges },
        { csNavigationGray, None, "fmt=\"@\" fill=15592941 bold h=-4108 v=-4108", &grayEdges },
        { csNavigationGray,
          XlColorWhite,
          "fmt=\"@\" fill=15592941 bold h=-4108 v=-4108",
          &grayEdges },
        { csNavigationGray, 49407, "fmt=\"@\" fill=15592941 bold h=-4108 v=-4108", &grayEdges },
        { csNavigationGray, Blue, "fmt=\"@\" fill=15592941 bold h=-4108 v=-4108", &grayEdges },
        { csMarker, None, "fmt=\"@\" fill=49407 h=-4131 v=-4108", nullptr },
        { csMarker, XlColorWhite, "fmt=\"@\" fill=49407 h=-4131 v=-4108", nullptr },
        { csMarker, 49407, "fmt=\"@\" fill=49407 h=-4131 v=-4108", nullptr },
        { csMarker, Blue, "fmt=\"@\" fill=49407 h=-4131 v=-4108", nullptr },
    };
    // The outer edges of each cell of B2:C3.
    const struct
    {
        // The outline runs round the range as a whole, so each cell of the 2x2 block has two edges
        // and the inner borders stay empty. Names are listed in the order in which the snapshot
        // writes them: top, left, bottom, right.
        const char *Name;
        QStringList Edges;
    } cells[] = { { "B2", { "top", "left" } },
                  { "C2", { "top", "right" } },
                  { "B3", { "left", "bottom" } },
                  { "C3", { "bottom", "right" } } };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.Style << " on fill " << c.Fill);
        // The cleared area is larger than the styled one. Cells() covers the whole sheet, so
        // formatting that spilled over to a neighbour would appear as an extra line and fail the
        // comparison.
        Range("A1:E5")->Clear();
        if (c.Fill != None)
            Range("B2:C3")->Interior()->SetColor(c.Fill);
        ApplyCellStyle(Range("B2:C3").Get(), TCellStyle(c.Style));

        // Lines are put together cell by cell in snapshot order. For csNavigationGray, C2 becomes
        // the common text followed by " top=10855845/1/2 right=10855845/1/2".
        TLines expected;
        for (const auto &cell : cells) {
            QString line = QString::fromLatin1(c.Cell);
            if (c.Edges)
                for (const QString &edge : cell.Edges)
                    line += QLatin1Char(' ') + edge + QLatin1Char('=') + *c.Edges;
            // An empty text stands for an untouched cell, which the snapshot leaves out, so no
            // line may be expected for it. That is how csClear on orange ends with an empty list.
            if (!line.isEmpty())
                expected << QString::fromLatin1(cell.Name) + QLatin1Char(' ') + line;
        }
        EXPECT_EQ(Cells(), expected);
    }
}

// The workbook's Saved flag serves as the probe for writes: it tells a style that wrote the same
// values again from one that wrote nothing, which the cell contents alone could not show.
TEST_F(ExcelStyle, ClearRemovesEveryFormatOfAFilledCellAndNoStyleWritesWhatIsThere)
{
    const struct
    {
        int Fill;
        int Style;
        // False where the cell already is what the style asks for: no fill or white for csClear,
        // 49407 for csOrange. In those cases the workbook must still count as saved.
        bool Changed;
    } cases[] = {
        { -1, csClear, false },   { XlColorWhite, csClear, false }, { 49407, csOrange, false },
        { 49407, csClear, true }, { XlColorWhite, csOrange, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.Style << " on fill " << c.Fill);
        Range("A1:E5")->Clear();
        const TComPtr<IRange> cell = Range("B2");
        cell->SetValue2(1234.5);
        if (c.Fill >= 0)
            cell->Interior()->SetColor(c.Fill);
        // Has to come after the value and fill are written, since those writes clear the flag
        // themselves. From here on only ApplyCellStyle can change it.
        Book->SetSaved(true);
        const TLines before = Cells();
        ApplyCellStyle(cell.Get(), TCellStyle(c.Style));
        EXPECT_EQ(!Book->Saved(), c.Changed);
        if (!c.Changed) {
            EXPECT_EQ(Cells(), before);
        }
    }

    // Fill, number format and borders go; the value stays.
    const TComPtr<IRange> cell = Range("B2");
    // B2 still holds 1234.5 from the last case of the loop. The fill must not be white here,
    // because csClear leaves a white cell alone and the format and borders would then stay.
    cell->Interior()->SetColor(14917120);
    cell->SetNumberFormatLocal(QStringLiteral("#,##0.00"));
    SetOutlineBorders(cell.Get(), OutputMarkerColor);
    ApplyCellStyle(cell.Get(), csClear);
    EXPECT_EQ(Cells(), TLines({ "B2 1234.5" }));
}

TEST_F(ExcelStyle, SelectionStylesEveryCellOfEveryAreaInsideOneUpdateLevel)
{
    // The selection belongs to the host's own sheet class, not to the IWorksheet interface the
    // other calls use, so the test fetches the host object behind it.
    THostWorksheet &sheet = HostSheetOf(Sheet.Get());
    App->SetCalculation(xlCalculationAutomatic);
    // An area is top, left, bottom, right, counted from 1: { 2, 2, 3, 2 } is B2:B3 and { 5, 4, 5,
    // 4 } is D5.
    const auto select = [&](QList<TXlArea> iAreas) { sheet.SetSelection(iAreas); };

    // Two areas: each cell with an outline of its own.
    select({ { 2, 2, 3, 2 }, { 5, 4, 5, 4 } });
    // Unlike ApplyCellStyle on a range, which draws one outline round it, the selection is styled
    // cell by cell. B2 and B3 touch, yet both get all four edges.
    ApplyCellStyleToSelection(csNavigationBlue);
    const QString cell = QStringLiteral(
        " fmt=\"@\" fill=14917120 font=16777215 bold h=-4108 v=-4108 top=11759104/1/2 "
        "left=11759104/1/2 bottom=11759104/1/2 right=11759104/1/2");
    EXPECT_EQ(Cells(), TLines({ "B2" + cell, "B3" + cell, "D5" + cell }));

    // The fill of each cell decides, not the first cell's.
    Range("A1:E5")->Clear();
    // B2 already has the orange fill, so a decision made once from the first cell would skip the
    // whole selection and leave C3 blue and the other two unfilled.
    Range("B2")->Interior()->SetColor(49407);
    Range("C3")->Interior()->SetColor(16711680);
    select({ { 2, 2, 3, 3 } });
    ApplyCellStyleToSelection(csOrange);
    EXPECT_EQ(Cells(),
              TLines({ "B2 fill=49407", "C2 fill=49407", "B3 fill=49407", "C3 fill=49407" }));
    Range("A1:E5")->Clear();
    // The same trap for csClear: white B2 is to be left alone while blue C2 must lose its fill, so
    // only B2 keeps a line.
    Range("B2")->Interior()->SetColor(XlColorWhite);
    Range("C2")->Interior()->SetColor(16711680);
    select({ { 2, 2, 2, 3 } });
    ApplyCellStyleToSelection(csClear);
    EXPECT_EQ(Cells(), TLines({ "B2 fill=16777215" }));

    // A selection the host cannot give: the error is swallowed.
    select({ { 0, 1, 0, 1 } });
    EXPECT_NO_THROW(ApplyCellStyleToSelection(csMarker));

    // Checked after the failing call as well: the update level must be closed on the error path
    // too, or calculation, events and screen updating would stay switched off for the user.
    EXPECT_EQ(Updater.UpdateCount(), 0);
    EXPECT_EQ(App->Calculation(), xlCalculationAutomatic);
    EXPECT_TRUE(App->EnableEvents());
    EXPECT_TRUE(App->ScreenUpdating());
}

// The ribbon's and the navigation cells' way to the styles.
TEST_F(ExcelStyle, HookTableStartsWithBothStyleEntries)
{
    // A default-constructed table takes the place of the current one, so the two calls below show
    // what it holds before anything has been registered.
    const TAddinHooks saved = std::exchange(AddinHooks(), TAddinHooks());
    HostSheetOf(Sheet.Get()).SetSelection({ { 4, 2, 4, 3 } });
    EXPECT_TRUE(CallApplyCellStyle(Range("B2").Get(), csMarker));
    EXPECT_TRUE(CallApplyCellStyleToSelection(csNavigationGray));
    // The checks above are EXPECT and not ASSERT, so a failure still reaches this line and the
    // shared table is put back for the tests that follow.
    AddinHooks() = saved;
    const QString gray = QStringLiteral(
        " fmt=\"@\" fill=15592941 bold h=-4108 v=-4108 top=10855845/1/2 left=10855845/1/2 "
        "bottom=10855845/1/2 right=10855845/1/2");
    EXPECT_EQ(Cells(),
              TLines({ "B2 fmt=\"@\" fill=49407 h=-4131 v=-4108", "B4" + gray, "C4" + gray }));
}

TEST_F(ExcelStyle, WriteValueMatrixWritesValuesOnlyInOneBlock)
{
    // Column B is formatted as text before the write. The writer sets values only, so the format
    // already in a cell decides what becomes of a text: "0012" keeps its zeros here, while
    // "1234.5" in unformatted C2 turns into a number.
    Range("B1:B3")->SetNumberFormatLocal(QStringLiteral("@"));
    // Arguments are the row count, then the first and last column: columns 2 to 4 give a matrix
    // three wide. Its own indexes start at 0, so At(0, 0) lands in B2 and At(1, 2) in D3.
    TValueMatrix matrix = CreateValueMatrix(2, 2, 4);
    ASSERT_EQ(matrix.RowCount(), 2);
    ASSERT_EQ(matrix.ColumnCount(), 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FALSE(matrix.At(r, c).isValid());
    matrix.At(0, 0) = QStringLiteral("0012");
    matrix.At(0, 1) = QStringLiteral("1234.5");
    // Goes to D2, which has no text format, and must still arrive as text and not as a formula
    // giving 2. At(1, 0) is the same text for a cell with the text format.
    matrix.At(0, 2) = QStringLiteral("=1+1");
    matrix.At(1, 0) = QStringLiteral("=1+1");
    matrix.At(1, 1) = QStringLiteral("1E20");
    matrix.At(1, 2) = 7.0; // D3; C3 and the rest of row 3 stay as written
    Range("E2")->SetValue2(QStringLiteral("right of the block"));

    // After the sheet come the row count, the top row, and the first and last column. E2 lies just
    // right of the block and must keep its text.
    WriteValueMatrix(Sheet.Get(), 2, 2, 2, 4, matrix);
    EXPECT_EQ(Cells(),
              TLines({ "B1 fmt=\"@\"",
                       "B2 \"0012\" fmt=\"@\"",
                       "C2 1234.5",
                       "D2 \"=1+1\"",
                       "E2 \"right of the block\"",
                       "B3 \"=1+1\" fmt=\"@\"",
                       "C3 1E+20",
                       "D3 7" }));
    // Writing empties the matrix, so a caller can't use it a second time. The call with no rows
    // below leaves it empty too.
    EXPECT_TRUE(matrix.IsEmpty());

    // No rows: nothing written, not even an empty row.
    Book->SetSaved(true);
    const TLines before = SheetSnapshot(Sheet.Get());
    TValueMatrix none = CreateValueMatrix(0, 2, 4);
    WriteValueMatrix(Sheet.Get(), 0, 2, 2, 4, none);
    EXPECT_EQ(SheetSnapshot(Sheet.Get()), before);
    EXPECT_TRUE(Book->Saved());
    EXPECT_TRUE(none.IsEmpty());
}

namespace {

// A records consolidation beside the host's sheet.
class ExcelFormat : public ConsolidateFixture, protected THostSheet
{
protected:
    // Layout is read from Consolidate in its initialiser, so Consolidate must stay declared before
    // it.
    TConsolidateRecords *Consolidate = Make<TConsolidateRecords>(QStringLiteral("C"));
    TConsolidateLayout *Layout = Consolidate->Layout();

    void Clear() { Range("A1:H20")->Clear(); }
    TFieldItem *Field(const char *iName, TFieldKind iKind)
    {
        return Consolidate->AddFieldItem(
            QString::fromLatin1(iName), QString::fromLatin1(iName), iKind, -1);
    }
};

// The marker outline's edges of cell (iRow, iColumn) in the block, as the snapshot writes them.
QString MarkerEdges(int iRow, int iColumn, int iTop, int iLeft, int iBottom, int iRight)
{
    // The four conditions are independent, not alternatives: in a one-row block top and bottom are
    // the same row, and a middle cell gets both edges. For a block B3:D7, B3 gives " top=65793/1/2
    // left=65793/1/2" and C5 gives nothing.
    QString edges;
    const char *const marker = "=65793/1/2";
    if (iRow == iTop)
        edges += QStringLiteral(" top") + marker;
    if (iColumn == iLeft)
        edges += QStringLiteral(" left") + marker;
    if (iRow == iBottom)
        edges += QStringLiteral(" bottom") + marker;
    if (iColumn == iRight)
        edges += QStringLiteral(" right") + marker;
    return edges;
}

// Every cell of the block with its row's parts and, when iBorders, the marker outline.
TLines BlockLines(int iTop,
                  int iLeft,
                  int iBottom,
                  int iRight,
                  const QStringList &iRowParts,
                  bool iBorders = true)
{
    TLines lines;
    for (int r = iTop; r <= iBottom; ++r)
        for (int c = iLeft; c <= iRight; ++c) {
            QString line = ColumnLetters(c) + QString::number(r);
            // value() returns an empty text past the end of the list, so a row without parts is
            // expected to show its outline only.
            const QString parts = iRowParts.value(r - iTop);
            if (!parts.isEmpty())
                line += QLatin1Char(' ') + parts;
            if (iBorders)
                line += MarkerEdges(r, c, iTop, iLeft, iBottom, iRight);
            // A space appears only once a part or an edge has been added. A bare address means an
            // untouched cell, which the snapshot does not list either.
            if (line.contains(QLatin1Char(' ')))
                lines << line;
        }
    return lines;
}

} // namespace

// FieldNumberFormat answers in the host's separators, while the snapshot shows the stored,
// separator-independent form. With '.' for thousands and ',' for decimals, two places and grouping
// are written as "#.##0,00" and stored as "#,##0.00".
TEST_F(ExcelFormat, NumberFormatInTheHostsSeparatorsStoredInvariant)
{
    TFieldItem *field = Field("N", fkDouble);
    // Per (grouping, places): 0, 2 and 12 places with grouping, then without.
    const char *const stored[]
        = { "#,##0", "#,##0.00", "#,##0.000000000000", "###0", "###0.00", "###0.000000000000" };
    const struct
    {
        char Thousands;
        char Decimal;
        const char *Written[6];
    } cases[] = {
        { ',',
          '.',
          { "#,##0", "#,##0.00", "#,##0.000000000000", "###0", "###0.00", "###0.000000000000" } },
        { '.',
          ',',
          { "#.##0", "#.##0,00", "#.##0,000000000000", "###0", "###0,00", "###0,000000000000" } },
        { ' ',
          ',',
          { "# ##0", "# ##0,00", "# ##0,000000000000", "###0", "###0,00", "###0,000000000000" } },
        { '\'',
          '.',
          { "#'##0", "#'##0.00", "#'##0.000000000000", "###0", "###0.00", "###0.000000000000" } },
    };
    for (const auto &c : cases) {
        App->SetSeparators(QLatin1Char(c.Decimal), QLatin1Char(c.Thousands));
        // Runs through both Written and stored, so the loops below must keep their order: grouping
        // on with 0, 2 and 12 places is 0 to 2, grouping off is 3 to 5.
        int i = 0;
        for (const bool grouping : { true, false })
            for (const int places : { 0, 2, 12 }) {
                SCOPED_TRACE(testing::Message() << "'" << c.Thousands << "' '" << c.Decimal << "' "
                                                << grouping << " " << places);
                WhileLoading(Consolidate, [&] {
                    field->SetThousandSeparator(grouping);
                    field->SetDecimalPlaces(places);
                });
                EXPECT_EQ(FieldNumberFormat(field), QString::fromLatin1(c.Written[i]));
                // Rows 1 to 2 of column 1: row 1 is the header and gets no number format, so A2 is
                // the only value cell to look at.
                FormatFieldColumn(Sheet.Get(), field, 1, 2, 1);
                EXPECT_EQ(Range("A2")->NumberFormatLocal(), QString::fromLatin1(c.Written[i]));
                EXPECT_EQ(SheetSnapshot(Sheet.Get(), 2, 1, 2, 1),
                          TLines({ QStringLiteral("A2 fmt=\"%1\" h=-4152")
                                       .arg(QString::fromLatin1(stored[i])) }));
                ++i;
            }
    }

    // Read at each call: the separators of the next call count.
    WhileLoading(Consolidate, [&] {
        field->SetDecimalPlaces(2);
        field->SetThousandSeparator(true);
    });
    App->SetSeparators(QLatin1Char(','), QLatin1Char('.'));
    EXPECT_EQ(FieldNumberFormat(field), "#.##0,00");
    App->SetSeparators(QLatin1Char('.'), QLatin1Char(','));
    EXPECT_EQ(FieldNumberFormat(field), "#,##0.00");

    // Every field that is no double field: text.
    EXPECT_EQ(FieldNumberFormat(Field("S", fkString)), "@");
    EXPECT_EQ(FieldNumberFormat(Field("D", fkDimension)), "@");
    // A calculated number counts as a double field. Nothing has been set on it, so this also shows
    // the defaults: grouping on and two places.
    EXPECT_EQ(FieldNumberFormat(Field("K", fkCalcDouble)), "#,##0.00");
}

TEST_F(ExcelFormat, FieldColumnAlignsTheWholeColumnAndFormatsTheValuesOnly)
{
    TFieldItem *field = Field("N", fkDouble);
    const struct
    {
        THorizontalAlignment Horizontal;
        TVerticalAlignment Vertical;
        const char *Align; // as the snapshot writes it; xlBottom is an untouched cell's
    } cases[] = {
        { haLeft, vaTop, "h=-4131 v=-4160" },      { haLeft, vaCenter, "h=-4131 v=-4108" },
        { haLeft, vaBottom, "h=-4131" },           { haCenter, vaTop, "h=-4108 v=-4160" },
        { haCenter, vaCenter, "h=-4108 v=-4108" }, { haCenter, vaBottom, "h=-4108" },
        { haRight, vaTop, "h=-4152 v=-4160" },     { haRight, vaCenter, "h=-4152 v=-4108" },
        { haRight, vaBottom, "h=-4152" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Horizontal) << " " << int(c.Vertical));
        Clear();
        WhileLoading(Consolidate, [&] {
            field->SetHorizontalAlignment(c.Horizontal);
            field->SetVerticalAlignment(c.Vertical);
            field->SetTextColor(255);
        });
        // Header row 2, last row 4, column 3. The expected lines show the split: C2 gets the
        // alignment alone, C3 and C4 also the number format and the text colour.
        FormatFieldColumn(Sheet.Get(), field, 2, 4, 3);
        const QString align = QString::fromLatin1(c.Align);
        const QString values = QStringLiteral(" fmt=\"#,##0.00\" font=255 ") + align;
        EXPECT_EQ(Cells(), TLines({ "C2 " + align, "C3" + values, "C4" + values }));
    }

    // No text colour: the font stays as it was; a text field's values are text.
    Clear();
    // Set beforehand so that an overwritten font colour would show. The field has no text colour
    // of its own, and 77 must survive the formatting.
    Range("C3:C4")->Font()->SetColor(77);
    TFieldItem *text = Field("T", fkString);
    FormatFieldColumn(Sheet.Get(), text, 2, 4, 3);
    EXPECT_EQ(
        Cells(),
        TLines({ "C2 h=-4131", "C3 fmt=\"@\" font=77 h=-4131", "C4 fmt=\"@\" font=77 h=-4131" }));

    SetColumnTextFormat(Sheet.Get(), 6, 7, 2);
    EXPECT_EQ(SheetSnapshot(Sheet.Get(), 6, 1, 7, 3), TLines({ "B6 fmt=\"@\"", "B7 fmt=\"@\"" }));
}

TEST_F(ExcelFormat, HeaderRecordAndSumRows)
{
    // Small distinct numbers serve as colours throughout this test, so a mix-up of fill and text,
    // or of header, record and sum, can be read straight from the failing line.
    Layout->SetHeaderFillColor(11);
    Layout->SetHeaderTextColor(12);
    for (const bool bold : { true, false }) {
        SCOPED_TRACE(bold);
        Clear();
        Layout->SetHeaderTextBold(bold);
        FormatHeaderRow(Sheet.Get(), Consolidate, 2, 2, 4);
        EXPECT_EQ(
            Cells(),
            BlockLines(2,
                       2,
                       2,
                       4,
                       { bold ? "fmt=\"@\" fill=11 font=12 bold" : "fmt=\"@\" fill=11 font=12" }));
    }

    const struct
    {
        // Records alternate as soon as either the fill or the text colour differs. The first
        // record row takes the first pair, so in rows 3 to 7 the second pair falls on rows 4 and
        // 6.
        int FirstFill, FirstText, SecondFill, SecondText;
        QStringList Rows; // five record rows
    } records[] = {
        { 21,
          22,
          21,
          22,
          { "fill=21 font=22",
            "fill=21 font=22",
            "fill=21 font=22",
            "fill=21 font=22",
            "fill=21 font=22" } },
        { 21,
          22,
          31,
          32,
          { "fill=21 font=22",
            "fill=31 font=32",
            "fill=21 font=22",
            "fill=31 font=32",
            "fill=21 font=22" } },
        { 21,
          22,
          21,
          32,
          { "fill=21 font=22",
            "fill=21 font=32",
            "fill=21 font=22",
            "fill=21 font=32",
            "fill=21 font=22" } },
        { 21,
          22,
          31,
          22,
          { "fill=21 font=22",
            "fill=31 font=22",
            "fill=21 font=22",
            "fill=31 font=22",
            "fill=21 font=22" } },
    };
    for (const auto &c : records) {
        SCOPED_TRACE(c.Rows.join(", ").toStdString());
        Clear();
        Layout->SetRecordFirstFillColor(c.FirstFill);
        Layout->SetRecordFirstTextColor(c.FirstText);
        Layout->SetRecordSecondFillColor(c.SecondFill);
        Layout->SetRecordSecondTextColor(c.SecondText);
        FormatRecordRows(Sheet.Get(), Consolidate, 3, 7, 2, 4);
        EXPECT_EQ(Cells(), BlockLines(3, 2, 7, 4, c.Rows));
    }

    // A sum row over cells filled 77 with text 88.
    Layout->SetSumFillColor(41);
    Layout->SetSumTextColor(42);
    const struct
    {
        // UseColor governs the two colours only. Bold follows its own setting, so { false, true,
        // false } keeps fill 77 and text 88 but still turns bold.
        bool UseColor, Bold, Borders;
        const char *Row;
    } sums[] = {
        { true, true, true, "fill=41 font=42 bold" },
        { true, false, false, "fill=41 font=42" },
        { false, true, false, "fill=77 font=88 bold" },
        { false, false, true, "fill=77 font=88" },
    };
    for (const auto &c : sums) {
        SCOPED_TRACE(c.Row);
        Clear();
        Range("B8:D8")->Interior()->SetColor(77);
        Range("B8:D8")->Font()->SetColor(88);
        // Starts from the opposite of the expected state, so FormatSumRow has to switch bold off
        // as well as on; a row it merely left alone would fail.
        Range("B8:D8")->Font()->SetBold(!c.Bold);
        Layout->SetSumUseColor(c.UseColor);
        Layout->SetSumTextBold(c.Bold);
        FormatSumRow(Sheet.Get(), Consolidate, 8, 2, 4, c.Borders);
        EXPECT_EQ(Cells(), BlockLines(8, 2, 8, 4, { c.Row }, c.Borders));
    }
}

TEST_F(ExcelFormat, ConditionalColoursOfRecordRowsAndValueCells)
{
    TFieldItem *number = Field("N", fkDouble);
    TFieldItem *dimension = Field("D", fkDimension);
    for (TFieldItem *field : { number, dimension }) {
        // The index is the list's size before the field is added: 0 for the number, 1 for the
        // dimension. These must match the Index values of the table's fields below, or the colours
        // would be looked up in the wrong column.
        field->SetCommandIndex(int(Consolidate->LoadedFieldItems().size()));
        Consolidate->AddLoadedFieldItem(field);
    }
    TCommandTable &table = Consolidate->Command()->Table();
    table.AddField({ .Index = 0, .Name = "N", .FieldType = ftDouble });
    table.AddField({ .Index = 1, .Name = "D", .FieldType = ftString });
    for (const double value : { 5.0, 50.0, 500.0 })
        table.AddRecord({ value, QStringLiteral("x") });
    // Values are 5, 50 and 500 for records 0 to 2. Record 0 is under 10 and takes fill 2, the
    // others the general fill 1; only record 2 is over 100 and takes text colour 3. No general
    // text colour is set, so the text otherwise stays 88.
    Layout->SetFillColor(1);
    Layout->SetFillLowerColor(2);
    Layout->SetFillLowerValue(10);
    Layout->SetTextGreaterColor(3);
    Layout->SetTextGreaterValue(100);

    const struct
    {
        // A null field leaves its side of the row as it was, fill and text separately. A dimension
        // field has no number to compare, so not even the general fill 1 is applied.
        TFieldItem *FillField;
        TFieldItem *TextField;
        int Record;
        const char *Row; // over cells filled 77 with text 88
    } cases[] = {
        { number, number, 0, "fill=2 font=88" },    { number, number, 1, "fill=1 font=88" },
        { number, number, 2, "fill=1 font=3" },     { nullptr, number, 2, "fill=77 font=3" },
        { number, nullptr, 2, "fill=1 font=88" },   { dimension, dimension, 2, "fill=77 font=88" },
        { nullptr, nullptr, 0, "fill=77 font=88" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Row << " record " << c.Record);
        Clear();
        Range("B3:C3")->Interior()->SetColor(77);
        Range("B3:C3")->Font()->SetColor(88);
        ColorRecordRow(Sheet.Get(), Consolidate, c.FillField, c.TextField, c.Record, 3, 2, 3);
        EXPECT_EQ(Cells(), BlockLines(3, 2, 3, 3, { c.Row }, false));
    }

    // The field's own limits, used for a single cell. It has no general fill set here, so 50,
    // between the limits, leaves the cell at 77 where the record row above went to fill 1.
    WhileLoading(Consolidate, [&] {
        number->SetFillLowerColor(5);
        number->SetFillLowerValue(10);
        number->SetTextGreaterColor(6);
        number->SetTextGreaterValue(100);
    });
    const struct
    {
        const char *Value;
        const char *Cell;
    } shown[] = {
        { "5", "fill=5 font=88" },
        { "50", "fill=77 font=88" },
        { "500", "fill=77 font=6" },
    };
    for (const auto &c : shown) {
        SCOPED_TRACE(c.Value);
        Clear();
        Range("B3")->Interior()->SetColor(77);
        Range("B3")->Font()->SetColor(88);
        // The value arrives as text and is compared as a number: "5" is under 10 and fills with 5,
        // "500" is over 100 and colours the text with 6.
        ColorValueCell(number, Range("B3").Get(), QString::fromLatin1(c.Value));
        EXPECT_EQ(Cells(), TLines({ QStringLiteral("B3 ") + QString::fromLatin1(c.Cell) }));
    }
}

TEST_F(ExcelFormat, GroupOutputRowsNestsTheLevelsAboveOrBelowTheirSums)
{
    const struct
    {
        // One level per record, 1 being the outermost. With the sums above, a row's outline level
        // is its record's level less one: 1, 2, 3, 3 gives 0, 1, 2, 2. With the sums below, the
        // rows hold the records in reverse, so the same numbers are read from the end.
        QList<int> Levels;
        bool SumsAbove;
        // The outline level of sheet rows 5 to 5 + records - 1.
        QList<int> RowLevels;
    } cases[] = {
        { { 1, 2, 3, 3, 2, 1, 2 }, true, { 0, 1, 2, 2, 1, 0, 1 } },
        { { 1, 2, 3, 3, 2, 1, 2 }, false, { 1, 0, 1, 2, 2, 1, 0 } },
        // Entry 0 with Count 3 of ten records: rows 11 to 13 when the sums are below.
        { { 1, 2, 2, 2, 1, 1, 1, 1, 1, 1 }, false, { 0, 0, 0, 0, 0, 0, 1, 1, 1, 0 } },
        { { 1, 2, 2, 2, 1, 1, 1, 1, 1, 1 }, true, { 0, 1, 1, 1, 0, 0, 0, 0, 0, 0 } },
        { { 1, 1, 1 }, true, { 0, 0, 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.SumsAbove << " " << c.Levels.size());
        // Outline levels belong to rows, not cells, and would carry over from the previous case,
        // so they are removed here for all the rows in use.
        Range("1:30")->ClearOutline();
        TConsolidateGroups groups;
        for (const int level : c.Levels)
            groups.Add(level);
        GroupOutputRows(Sheet.Get(), groups, 5, int(c.Levels.size()), c.SumsAbove);
        TLines expected { QStringLiteral("SummaryRow %1").arg(c.SumsAbove ? 0 : 1) };
        // Rows at level 0 have no line in the snapshot. For { 1, 1, 1 } only the summary line
        // remains.
        for (int i = 0; i < c.RowLevels.size(); ++i)
            if (c.RowLevels[i] != 0)
                expected << QStringLiteral("row %1 level=%2").arg(5 + i).arg(c.RowLevels[i]);
        EXPECT_EQ(SheetSnapshot(Sheet.Get()), expected);
    }

    // Deeper than the host's outline allows: its error reaches the caller.
    TConsolidateGroups deep;
    // Every record is one level deeper than the one before. The last would need outline level
    // XlMaxOutlineLevel + 1, one more than the host gives.
    for (int level = 1; level <= XlMaxOutlineLevel + 2; ++level)
        deep.Add(level);
    Range("1:30")->ClearOutline();
    EXPECT_THROW(GroupOutputRows(Sheet.Get(), deep, 5, XlMaxOutlineLevel + 2, true), TExcelError);
}
