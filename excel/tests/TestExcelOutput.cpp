// A rendered block as a whole in the host model: found by its marker borders, cleared, made room
// for, and the charts that show it noted and pointed at the next block.

#include "excel/ExcelOutput.h"

#include "excel/ExcelStyle.h"
#include "excel/tests/support/SheetSnapshot.h"
#include "platform/excel/HostCharts.h"
#include "platform/excel/HostModel.h"
#include "tests/support/PrintQt.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/tests/support/ConsolidateFixture.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A host with one workbook; its first sheet "Sheet1", then "Data", "Report" and "My Data".
class OutputBlock : public ConsolidateFixture
{
protected:
    // GoogleTest builds a new fixture for each test, so the workbook and the layout settings start
    // afresh every time. App is set up by its member initializer before this body runs, which is
    // what lets AddBook be called here.
    OutputBlock()
    {
        Consolidate = Make<TConsolidateRecords>(QStringLiteral("Sales"));
        Book = AddBook();
        Data = Book->Worksheets()->Item(QStringLiteral("Data"));
        Report = Book->Worksheets()->Item(QStringLiteral("Report"));
    }

    // Each call adds one more workbook to the same application. The table-driven tests below take
    // a new one per case, so borders, cells and charts left by one case cannot decide the result
    // of the next.
    TComPtr<IWorkbook> AddBook()
    {
        THostWorkbook *book = App->AddWorkbook();
        for (const char *name : { "Data", "Report", "My Data" })
            book->AddWorksheet(QString::fromLatin1(name));
        return TComPtr<IWorkbook>::Share(book);
    }

    // The pointer returned keeps the range for the caller. Where it is used as a temporary with
    // Get(), it lives until the end of the full expression, long enough for the call it is passed
    // to.
    static TComPtr<IRange> Cells(IWorksheet *iSheet, const char *iAddress)
    {
        return iSheet->Range(QString::fromLatin1(iAddress));
    }

    // Declared before the workbook and sheet pointers: members are destroyed in reverse order, so
    // those are released while this pointer still holds the application.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    // A plain pointer to what the base fixture's Make returned; nothing in this class frees it.
    // Tests change its layout in place, so a test that loops over cases sets the option it depends
    // on in each pass.
    TConsolidate *Consolidate = nullptr;
    TComPtr<IWorkbook> Book;
    TComPtr<IWorksheet> Data;
    TComPtr<IWorksheet> Report;
};

// ---- FindOutputArea

TEST_F(OutputBlock, FindOutputAreaReadsTheFirstColumnsLeftAndTheFirstRowsTopEdges)
{
    using TSetup = std::function<void(IWorksheet *)>;
    // Returns a step to be run later on a sheet. The inner lambda copies its arguments because it
    // runs in the loop below, after this call has returned. On a range of several cells an edge
    // means the outer side: xlEdgeLeft of C3:C8 colors the left side of six cells.
    const auto edges = [](const char *iAddress, int iEdge, int iColor) {
        return
            [=](IWorksheet *iSheet) { Cells(iSheet, iAddress)->Borders(iEdge)->SetColor(iColor); };
    };
    const auto outline = [](const char *iAddress, int iColor) {
        return
            [=](IWorksheet *iSheet) { SetOutlineBorders(Cells(iSheet, iAddress).Get(), iColor); };
    };
    // The search starts at C3. Left edges are followed down column C and top edges along row 3,
    // and both must carry the marker color at C3. Two outlines, C3:E3 and C4:E8, therefore give
    // row 8 and column 5: C3 to C8 are marked on the left, C3 to E3 on top.
    const struct
    {
        const char *Name;
        // Run in order on an empty sheet, so a later step overwrites an edge that an earlier one
        // colored.
        std::vector<TSetup> Setup;
        bool Found;
        // Without a block both results are the starting cell, 3 and 3, even if one of the two
        // walks would have got further: with C3:C8 marked on the left but no marker on top, the
        // row is still 3 and not 8.
        int LastRow;
        int LastColumn;
    } cases[] = {
        { "no borders", {}, false, 3, 3 },
        { "header and record rows",
          { outline("C3:E3", OutputMarkerColor), outline("C4:E8", OutputMarkerColor) },
          true,
          8,
          5 },
        { "a one-cell block (a failed rendering)",
          { outline("C3", OutputMarkerColor) },
          true,
          3,
          3 },
        { "black edges are no marker", { outline("C3:E8", 0) }, false, 3, 3 },
        { "the first column matches, the first row does not",
          { edges("C3:C8", xlEdgeLeft, OutputMarkerColor), outline("D3:E3", 0) },
          false,
          3,
          3 },
        { "the first row matches, the first column does not",
          { edges("C3:E3", xlEdgeTop, OutputMarkerColor) },
          false,
          3,
          3 },
        { "a gap in the first column ends the walk",
          { outline("C3:E5", OutputMarkerColor), outline("C7:E8", OutputMarkerColor) },
          true,
          5,
          5 },
        { "inner, right and bottom edges are never read",
          { edges("C3:C8", xlEdgeLeft, OutputMarkerColor),
            edges("C3:E3", xlEdgeTop, OutputMarkerColor),
            outline("D4:E8", 0),
            edges("C3:E8", xlEdgeRight, 0),
            edges("C3:E8", xlEdgeBottom, 0),
            // Below and right of the block: the marker on edges the walks do not read.
            edges("C9:C12", xlEdgeBottom, OutputMarkerColor),
            edges("C9:C12", xlEdgeRight, OutputMarkerColor),
            edges("F3:H3", xlEdgeBottom, OutputMarkerColor),
            edges("F3:H3", xlEdgeLeft, OutputMarkerColor) },
          true,
          8,
          5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<IWorksheet> sheet = AddBook()->Worksheets()->Item(QStringLiteral("Data"));
        for (const TSetup &setup : c.Setup)
            setup(sheet.Get());
        // The snapshots before and after must be equal, as the search may only read borders.
        const QStringList before = SheetSnapshot(sheet.Get());
        // Values that no case expects, so a result left unwritten shows up as a failure.
        int lastRow = -1;
        int lastColumn = -1;
        EXPECT_EQ(FindOutputArea(sheet.Get(), 3, 3, lastRow, lastColumn), c.Found);
        EXPECT_EQ(lastRow, c.LastRow);
        EXPECT_EQ(lastColumn, c.LastColumn);
        EXPECT_EQ(SheetSnapshot(sheet.Get()), before) << "finding changes nothing";
    }
}

// The block is the last two rows and columns of a sheet: XFC is column 16383, XFD column 16384.
// Each walk has to end at the limit itself, since no unmarked cell follows to stop it and asking
// for row 1048577 or column 16385 would go off the sheet.
TEST_F(OutputBlock, FindOutputAreaStopsAtTheSheetsEdges)
{
    SetOutlineBorders(Data->Range(QStringLiteral("XFC1048575:XFD1048576")).Get(),
                      OutputMarkerColor);
    int lastRow = 0;
    int lastColumn = 0;
    EXPECT_TRUE(FindOutputArea(Data.Get(), 1048575, 16383, lastRow, lastColumn));
    EXPECT_EQ(lastRow, 1048576);
    EXPECT_EQ(lastColumn, 16384);
}

// ---- ClearOutputArea and InsertOutputRows

// A block C3:E6 (header row with a fill, three records, a comment) between columns B and F,
// cells below it in its columns, rows 3 to 5 and row 12 grouped.
void FillAroundBlock(IWorksheet *iSheet)
{
    // One inner list per row, four rows of three cells, matching the size of the range.
    iSheet->Range(QStringLiteral("C3:E6"))
        ->SetValue(QVariantList {
            QVariantList { "Region", "Plan", "Actual" },
            QVariantList { "North", 1.0, 2.0 },
            QVariantList { "South", 3.0, 4.0 },
            QVariantList { "West", 5.0, 6.0 },
        });
    iSheet->Range(QStringLiteral("C3:E3"))->Interior()->SetColor(14917120);
    iSheet->Range(QStringLiteral("D5"))->AddComment(QStringLiteral("input"));
    // The text is built from the address: B4 becomes "left 4" and F8 "right 8". Only the second
    // character is taken as the row, so addresses added here need a row of one digit. These cells
    // stand outside columns C to E and must stay put when the block's columns shift.
    for (const char *address : { "B4", "F4", "B8", "F8" })
        iSheet->Range(QString::fromLatin1(address))
            ->SetValue(QString::fromLatin1(address[0] == 'B' ? "left " : "right ") + address[1]);
    // The cells below the block carry a value, a fill, a comment and a number format between them,
    // so the snapshots show whether a shift takes all of these along.
    const TComPtr<IRange> below = iSheet->Range(QStringLiteral("C8"));
    below->SetValue(QStringLiteral("below"));
    below->Interior()->SetColor(255);
    below->AddComment(QStringLiteral("note"));
    iSheet->Range(QStringLiteral("D9"))->SetValue(42.0);
    iSheet->Range(QStringLiteral("D9"))->SetNumberFormatLocal(QStringLiteral("0.00"));
    // Row 6 belongs to the block but is not grouped, and row 12 is grouped but lies outside the
    // block. Ungrouping the block must cope with the first and leave the second alone.
    iSheet->Range(QStringLiteral("3:5"))->EntireRow()->Group();
    iSheet->Range(QStringLiteral("12:12"))->EntireRow()->Group();
}

// Rows after the first are deleted in columns C to E only, and what lies below moves up. With rows
// 3 to 6, three rows go: C8 arrives in C5 and D9 in D6, while B8 and F8 keep their places. Row 3
// is emptied but stays as the place for the next block.
TEST_F(OutputBlock, ClearOutputAreaMovesOnlyTheBlocksColumns)
{
    const QStringList around { "B4 \"left 4\"", "F4 \"right 4\"" };
    // Listed in the order of the snapshot, row by row and from left to right; the moved cells
    // therefore come before B8 and F8.
    const QStringList movedUp { "C5 \"below\" fill=255 comment=\"note\"",
                                "D6 42 fmt=\"0.00\"",
                                "B8 \"left 8\"",
                                "F8 \"right 8\"" };
    const struct
    {
        const char *Name;
        // Decides whether the rows of the block are taken out of the outline. Shifting cells in a
        // few columns does not move row levels, so with false the levels of rows 3 to 5 are still
        // there afterwards. In the one-row case only row 3 loses its level.
        bool Grouping;
        int LastRow;
        QStringList Expected;
    } cases[] = {
        { "four rows: the three below the first deleted, the first cleared; outline kept",
          false,
          6,
          QStringList { "SummaryRow 1" } + around + movedUp
              + QStringList { "row 3 level=1",
                              "row 4 level=1",
                              "row 5 level=1",
                              "row 12 level=1" } },
        { "four rows with grouping: the block's rows leave the outline",
          true,
          6,
          QStringList { "SummaryRow 1" } + around + movedUp + QStringList { "row 12 level=1" } },
        { "one row: cleared, nothing deleted",
          true,
          3,
          { "SummaryRow 1",
            "B4 \"left 4\"",
            "C4 \"North\"",
            "D4 1",
            "E4 2",
            "F4 \"right 4\"",
            "C5 \"South\"",
            "D5 3 comment=\"input\"",
            "E5 4",
            "C6 \"West\"",
            "D6 5",
            "E6 6",
            "B8 \"left 8\"",
            "C8 \"below\" fill=255 comment=\"note\"",
            "F8 \"right 8\"",
            "D9 42 fmt=\"0.00\"",
            "row 4 level=1",
            "row 5 level=1",
            "row 12 level=1" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<IWorksheet> sheet = AddBook()->Worksheets()->Item(QStringLiteral("Data"));
        FillAroundBlock(sheet.Get());
        // Set before the call because clearing reads it from the layout, and set in every pass
        // because the cases share one consolidation.
        Consolidate->Layout()->SetGrouping(c.Grouping);
        ClearOutputArea(sheet.Get(), Consolidate, 3, c.LastRow, 3, 5);
        EXPECT_EQ(SheetSnapshot(sheet.Get()), c.Expected);
    }
}

TEST_F(OutputBlock, InsertOutputRowsPushesTheBlocksColumnsDownFormattedAsTheRowAbove)
{
    using TSetup = std::function<void(IWorksheet *)>;
    // The old block cleared as a rendering does; then the header cell D3 written bold again.
    const TSetup cleared = [this](IWorksheet *iSheet) {
        // Leaves row 3 empty, "below" in C5 and 42 in D6, with only row 12 still grouped. This is
        // the state from which the first two cases count their shifts.
        FillAroundBlock(iSheet);
        Consolidate->Layout()->SetGrouping(true);
        ClearOutputArea(iSheet, Consolidate, 3, 6, 3, 5);
        // A format found in row 3 alone, so bold cells in D4 to D7 can only have come from the row
        // above the inserted ones.
        iSheet->Range(QStringLiteral("D3"))->Font()->SetBold(true);
    };
    // A new marker in C2 over cells of the user's, no old block.
    const TSetup fresh = [](IWorksheet *iSheet) {
        // The marker's text format and fill stand in C2 only. The inserted cells C3 to C5 must
        // take them over, whereas D and E get nothing, as D2 and E2 are plain.
        const TComPtr<IRange> marker = iSheet->Range(QStringLiteral("C2"));
        marker->SetNumberFormatLocal(QStringLiteral("@"));
        marker->SetValue(QStringLiteral("<<Consolidate#Work=Sales>>"));
        marker->Interior()->SetColor(49407);
        // The cells in C, D and E have to make way, those in B and F must not move. The empty
        // QVariant leaves E3 blank, which is why no E6 appears in the expected snapshot.
        iSheet->Range(QStringLiteral("B3:F3"))
            ->SetValue(QVariantList { "left", "old", 7.0, QVariant(), "right" });
    };
    const struct
    {
        const char *Name;
        TSetup Setup;
        // The last row of the new block, not a number of rows. With row 3 kept, 7 inserts four
        // rows (4 to 7) and "below" goes from C5 to C9; with row 3 not kept, 5 inserts three (3 to
        // 5) and "old" goes from C3 to C6.
        int LastRow;
        // True when row 3 is already reserved by an earlier block: insertion starts at row 4 and
        // copies the format of row 3. False starts at row 3 and copies row 2, so a row above is
        // needed.
        bool KeepFirstRow;
        QStringList Expected;
    } cases[] = {
        { "the first row kept: rows 4 to 7 inserted, formatted as row 3",
          cleared,
          7,
          true,
          { "SummaryRow 1",
            "D3 bold",
            "B4 \"left 4\"",
            "D4 bold",
            "F4 \"right 4\"",
            "D5 bold",
            "D6 bold",
            "D7 bold",
            "B8 \"left 8\"",
            "F8 \"right 8\"",
            "C9 \"below\" fill=255 comment=\"note\"",
            "D10 42 fmt=\"0.00\"",
            "row 12 level=1" } },
        { "the first row kept and no row more: nothing inserted",
          cleared,
          3,
          true,
          { "SummaryRow 1",
            "D3 bold",
            "B4 \"left 4\"",
            "F4 \"right 4\"",
            "C5 \"below\" fill=255 comment=\"note\"",
            "D6 42 fmt=\"0.00\"",
            "B8 \"left 8\"",
            "F8 \"right 8\"",
            "row 12 level=1" } },
        { "no old block: rows 3 to 5 inserted, formatted as the marker row",
          fresh,
          5,
          false,
          { "SummaryRow 1",
            "C2 \"<<Consolidate#Work=Sales>>\" fmt=\"@\" fill=49407",
            "B3 \"left\"",
            "C3 fmt=\"@\" fill=49407",
            "F3 \"right\"",
            "C4 fmt=\"@\" fill=49407",
            "C5 fmt=\"@\" fill=49407",
            "C6 \"old\"",
            "D6 7" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<IWorksheet> sheet = AddBook()->Worksheets()->Item(QStringLiteral("Data"));
        c.Setup(sheet.Get());
        InsertOutputRows(sheet.Get(), 3, c.LastRow, 3, 5, c.KeepFirstRow);
        EXPECT_EQ(SheetSnapshot(sheet.Get()), c.Expected);
    }
}

// ---- charts

// A chart named iName on iSheet whose series have the given formulas.
THostChartObject *AddChart(IWorksheet *iSheet, const QString &iName, const QStringList &iFormulas)
{
    THostChartObject *chart = HostSheetOf(iSheet).AddChart(1, 10, iName);
    // The series are created empty first, as the formulas are then set through the collection,
    // which can only address series that exist. An empty list gives a chart without series.
    chart->SetSeries(std::vector<TChartSeries>(size_t(iFormulas.size())));
    const TComPtr<ISeriesCollection> series = chart->Chart()->SeriesCollection();
    // The collection counts from 1, the list from 0.
    for (int i = 0; i < iFormulas.size(); ++i)
        series->Item(i + 1)->SetFormula(iFormulas[i]);
    return chart;
}

QStringList SeriesFormulas(IWorksheet *iSheet, const QString &iChart)
{
    // Looks the chart up by its current name, so a renamed chart has to be asked for by its new
    // one.
    QStringList result;
    const TComPtr<ISeriesCollection> series
        = iSheet->ChartObjects(iChart)->Chart()->SeriesCollection();
    for (int i = 1; i <= series->Count(); ++i)
        result << series->Item(i)->Formula();
    return result;
}

// "sheet/chart" of each entry; entries of another consolidation are marked.
QStringList Entries(const TConsolidateChartArray &iCharts, const TConsolidate *iConsolidate)
{
    QStringList result;
    // The prefix makes an entry with a foreign or null consolidation differ from the expected
    // text, so comparing the lists checks the pointer too.
    for (const TConsolidateChart &chart : iCharts)
        result << (chart.Consolidate == iConsolidate ? QString() : QStringLiteral("other: "))
                + chart.WorksheetName + u'/' + chart.ChartName;
    return result;
}

// One hit among name, categories and values is enough, and a range counts by its top-left cell
// alone. E6:E20 is a hit because E6 is the block's last cell, although fourteen of its cells lie
// below; C2:C6 is none because it starts in row 2, although four of its cells are inside.
TEST_F(OutputBlock, SeriesFormulasThatPointIntoTheBlockRecordTheirChart)
{
    // The block is C3:E6 of "Data" (or of "My Data").
    const struct
    {
        const char *Name;
        const char *Formula;
        // Formulas that cannot be resolved to cells, such as #REF!, defined names or blanks, count
        // as a miss and not as an error.
        bool Hit;
        // Cases that leave this out use "Data". The sheet name in a formula is compared without
        // regard to case or surrounding blanks, but its quotes stay part of it, so 'My Data' in
        // quotes differs from My Data.
        const char *BlockSheet = "Data";
    } cases[] = {
        { "the name cell in the block, values elsewhere",
          "=SERIES(Data!$D$3,Report!$A$1:$A$3,Report!$B$1:$B$3,1)",
          true },
        { "categories whose top-left cell is inside",
          "=SERIES(,Data!$C$4:$C$6,Report!$B$1:$B$3,1)",
          true },
        { "values from the last cell on down", "=SERIES(,,Data!$E$6:$E$20,1)", true },
        { "corners bottom-right first", "=SERIES(,,Data!$D$6:$D$4,1)", true },
        { "categories that start above and reach in",
          "=SERIES(,Data!$C$2:$C$6,Report!$B$1:$B$3,1)",
          false },
        { "values that start left and reach in", "=SERIES(,,Data!$B$4:$D$4,1)", false },
        { "values below the block", "=SERIES(,,Data!$D$7:$D$9,1)", false },
        { "values right of the block", "=SERIES(,,Data!$F$4:$F$6,1)", false },
        { "\"=series(\" in small letters", "=series(Data!$D$3,,Report!$B$1:$B$3,1)", true },
        { "three parts, \")\" ending the third",
          "=SERIES(Report!$A$1,Report!$A$2:$A$4,Data!$D$4:$D$6)",
          true },
        { "fewer than three parts", "=SERIES(Data!$D$3,Data!$D$4:$D$6)", false },
        { "empty", "", false },
        { "blanks only", "   ", false },
        { "the sheet name in other letters with blanks around it",
          "  =SERIES( data !$D$3,,Report!$B$1:$B$3,1)",
          true },
        { "the categories' sheet in other letters", "=SERIES(, DATA !$C$4:$C$6,,1)", true },
        { "the same cells on another sheet",
          "=SERIES(Report!$D$3,Report!$C$4:$C$6,Report!$D$4:$D$6,1)",
          false },
        { "a name given as text", "=SERIES(\"Total\",,Report!$B$1:$B$3,1)", false },
        { "the name #REF!", "=SERIES(Data!#REF!,,Report!$B$1:$B$3,1)", false },
        { "categories and values #REF!", "=SERIES(,Data!#REF!,Data!#REF!,1)", false },
        { "a defined name", "=SERIES(Data!Sales,Data!Sales,Data!Sales,1)", false },
        { "whole rows", "=SERIES(,,Data!$4:$5,1)", false },
        { "a quoted sheet name never matches",
          "=SERIES('My Data'!$D$3,'My Data'!$C$4:$C$6,'My Data'!$D$4:$D$6,1)",
          false,
          "My Data" },
        { "the sheet piece is compared as written",
          "=SERIES(My Data!$D$3,,Report!$B$1:$B$3,1)",
          true,
          "My Data" },
    };
    // Run with the chart beside the block and on another sheet: the sheet named in the formula
    // decides, not the one that holds the chart.
    for (const char *chartSheet : { "Data", "Report" })
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + ", the chart on " + chartSheet);
            const TComPtr<IWorkbook> book = AddBook();
            const TComPtr<IWorksheets> sheets = book->Worksheets();
            AddChart(sheets->Item(QString::fromLatin1(chartSheet)).Get(),
                     QStringLiteral("Chart 1"),
                     { QString::fromUtf8(c.Formula) });
            // Starts with an entry that must be gone afterwards, since collecting replaces the
            // contents of the array and does not add to them.
            TConsolidateChartArray charts { { nullptr, QStringLiteral("stale"), {} } };
            const TComPtr<IWorksheet> blockSheet = sheets->Item(QString::fromLatin1(c.BlockSheet));
            EXPECT_NO_THROW(CollectConsolidationCharts(
                book.Get(), blockSheet.Get(), Consolidate, 3, 6, 3, 5, charts));
            EXPECT_EQ(
                Entries(charts, Consolidate),
                c.Hit ? QStringList { QString::fromLatin1(chartSheet) + QStringLiteral("/Chart 1") }
                      : QStringList());
        }
}

// Entries follow the order of the sheets in the workbook. A chart is identified by sheet and name
// together, so the two charts called "Both" give two entries, while two matching series in one
// chart give one.
TEST_F(OutputBlock, CollectVisitsEveryChartOfEverySheetAndRecordsEachOnce)
{
    const QString hit = QStringLiteral("=SERIES(Data!$D$3,Data!$C$4:$C$6,Data!$D$4:$D$6,1)");
    const QString miss = QStringLiteral("=SERIES(Report!$D$3,,Report!$D$4:$D$6,1)");
    const TComPtr<IWorksheet> first = Book->Worksheets()->Item(1);
    // The match is in the second series, so looking at the first one alone would miss this chart.
    AddChart(first.Get(), QStringLiteral("First"), { miss, hit });
    AddChart(Data.Get(), QStringLiteral("Both"), { hit, hit });
    AddChart(Data.Get(), QStringLiteral("None"), { miss });
    AddChart(Data.Get(), QStringLiteral("Empty"), {});
    AddChart(Report.Get(), QStringLiteral("Both"), { miss, hit, miss });
    TConsolidateChartArray charts;
    CollectConsolidationCharts(Book.Get(), Data.Get(), Consolidate, 3, 6, 3, 5, charts);
    EXPECT_EQ(Entries(charts, Consolidate),
              (QStringList { "Sheet1/First", "Data/Both", "Report/Both" }));

    // The model's failures still propagate.
    Book->Close();
    // Tolerating unreadable formulas must not hide real failures: on a closed workbook the error
    // has to reach the caller.
    EXPECT_THROW(
        CollectConsolidationCharts(Book.Get(), Data.Get(), Consolidate, 3, 6, 3, 5, charts),
        TExcelError);
}

// A block C3:E6 on "Data" to plot: header texts, record names, numbers.
void FillPlotBlock(IWorksheet *iSheet)
{
    iSheet->Range(QStringLiteral("C3:E6"))
        ->SetValue(QVariantList {
            QVariantList { "Region", "Plan", "Actual" },
            QVariantList { "North", 1.0, 2.0 },
            QVariantList { "South", 3.0, 4.0 },
            QVariantList { "West", 5.0, 6.0 },
        });
}

// By columns, the two number columns D and E become two series named by the header cells, with
// C4:C6 as categories. By rows, the three records become three series named by C4 to C6, with
// D3:E3 as categories. The last argument of each formula numbers the series.
TEST_F(OutputBlock, RepointingPlotsTheNewBlockByTheLayoutsRowsOrColumns)
{
    const struct
    {
        TChartPlotBy PlotBy;
        QStringList Formulas;
    } cases[] = {
        { cpColumns,
          { "=SERIES(Data!$D$3,Data!$C$4:$C$6,Data!$D$4:$D$6,1)",
            "=SERIES(Data!$E$3,Data!$C$4:$C$6,Data!$E$4:$E$6,2)" } },
        { cpRows,
          { "=SERIES(Data!$C$4,Data!$D$3:$E$3,Data!$D$4:$E$4,1)",
            "=SERIES(Data!$C$5,Data!$D$3:$E$3,Data!$D$5:$E$5,2)",
            "=SERIES(Data!$C$6,Data!$D$3:$E$3,Data!$D$6:$E$6,3)" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.PlotBy));
        const TComPtr<IWorkbook> book = AddBook();
        const TComPtr<IWorksheet> data = book->Worksheets()->Item(QStringLiteral("Data"));
        const TComPtr<IWorksheet> report = book->Worksheets()->Item(QStringLiteral("Report"));
        FillPlotBlock(data.Get());
        // The chart starts with one series and must end with two or three, so the old series have
        // to be replaced and not just edited.
        AddChart(
            report.Get(), QStringLiteral("Chart 1"), { QStringLiteral("=SERIES(,,Data!$D$4,1)") });
        // The direction is read from the consolidation in the chart entry, so it has to be set
        // before the call.
        Consolidate->Layout()->SetChartPlotBy(c.PlotBy);
        RepointConsolidationCharts(
            book.Get(),
            data->Range(QStringLiteral("C3:E6")).Get(),
            { { Consolidate, QStringLiteral("Report"), QStringLiteral("Chart 1") } });
        EXPECT_EQ(SeriesFormulas(report.Get(), QStringLiteral("Chart 1")), c.Formulas);
    }
}

TEST_F(OutputBlock, RepointingFindsChartsByExactSheetAndChartNames)
{
    FillPlotBlock(Data.Get());
    const QStringList old { QStringLiteral("=SERIES(,,Data!$D$4,1)") };
    // The layout keeps its default here, and these are the formulas of a block plotted by columns.
    const QStringList plotted { "=SERIES(Data!$D$3,Data!$C$4:$C$6,Data!$D$4:$D$6,1)",
                                "=SERIES(Data!$E$3,Data!$C$4:$C$6,Data!$E$4:$E$6,2)" };
    AddChart(Data.Get(), QStringLiteral("Chart 1"), old);
    AddChart(Report.Get(), QStringLiteral("Chart 1"), old);
    // The pointer is kept to rename the chart after its old name has gone into the entries.
    THostChartObject *renamed = AddChart(Report.Get(), QStringLiteral("Chart 2"), old);
    AddChart(Report.Get(), QStringLiteral("Chart 3"), old);
    // Only the first entry still names a chart exactly. The others must be passed over without an
    // exception and without keeping the first from being updated. Unlike the formula match in
    // collecting, letter case counts here for both names.
    const TConsolidateChartArray charts {
        { Consolidate, QStringLiteral("Report"), QStringLiteral("Chart 1") },
        { Consolidate, QStringLiteral("Report"), QStringLiteral("Chart 2") },
        { Consolidate, QStringLiteral("report"), QStringLiteral("Chart 3") },
        { Consolidate, QStringLiteral("Report"), QStringLiteral("chart 3") },
    };
    // Renamed between collection and re-pointing.
    renamed->SetName(QStringLiteral("Sales chart"));
    RepointConsolidationCharts(Book.Get(), Data->Range(QStringLiteral("C3:E6")).Get(), charts);
    EXPECT_EQ(SeriesFormulas(Report.Get(), QStringLiteral("Chart 1")), plotted);
    EXPECT_EQ(SeriesFormulas(Data.Get(), QStringLiteral("Chart 1")), old)
        << "the chart of the same name on another sheet";
    EXPECT_EQ(SeriesFormulas(Report.Get(), QStringLiteral("Sales chart")), old);
    EXPECT_EQ(SeriesFormulas(Report.Get(), QStringLiteral("Chart 3")), old)
        << "names in other letters";
}

// The closed workbook serves as a detector: the call with one entry throws on it, which shows that
// the call with an empty list returned before using the workbook.
TEST_F(OutputBlock, RepointingNothingTouchesNoWorkbook)
{
    // Fetched while the workbook is still open, so that the calls below are the first to meet the
    // closed one.
    const TComPtr<IRange> block = Data->Range(QStringLiteral("C3:E6"));
    Book->Close();
    EXPECT_NO_THROW(RepointConsolidationCharts(Book.Get(), block.Get(), {}));
    EXPECT_THROW(RepointConsolidationCharts(
                     Book.Get(),
                     block.Get(),
                     { { Consolidate, QStringLiteral("Data"), QStringLiteral("Chart 1") } }),
                 TExcelError);
}

} // namespace
