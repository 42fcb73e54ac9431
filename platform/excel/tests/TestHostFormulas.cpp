// The object model over the formula engine: what formula writes store and evaluate, block
// fills, refused texts, calculation modes, structure changes and deferred calls around an
// evaluation that waits in a modal loop.

#include "HostFixture.h"

#include "platform/excel/formula/tests/support/TrackFunctions.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <functional>

namespace {

using FormulaTest::TTracker;

// Every test starts with A1 = 2 and A2 = 3, which the expected results below build on. Formulas
// name themselves in the first argument of TRACK or MODAL, so Tracker->Calls tells which of them
// ran; the second argument becomes the cell's value.
class THostFormulas : public THostFixture
{
protected:
    THostFormulas()
    {
        App->Engine().AddFunctionLibrary(Tracker);
        Cell("A1")->SetValue(2);
        Cell("A2")->SetValue(3);
    }
    // Gives back the reference that came with new. The engine was handed the same object, so it is
    // released here and not deleted.
    ~THostFormulas() override { Tracker->Release(); }

    // Returns the labels noted since the last call and empties the list. Sorting makes the result
    // independent of evaluation order, so expected lists must be written in sorted order.
    // Duplicates stay, so a formula that ran twice fails a comparison.
    QStringList TakeCalls()
    {
        QStringList calls = Tracker->Calls;
        Tracker->Calls.clear();
        calls.sort();
        return calls;
    }

    // Initialised before the constructor body runs, so the object exists when it is handed to the
    // engine.
    TTracker *Tracker = new TTracker;
};

TEST_F(THostFormulas, WritesStoreTheTextAndTheResult)
{
    THostWorksheet *other = App->HostWorkbooks().front()->AddWorksheet(QStringLiteral("My sheet"));
    other->Cells(1, 1)->SetValue(10);
    // Every case writes to C3, so from the second case on the write also replaces a formula. With
    // A1 = 2 and A2 = 3: 2+3*2 = 8; the doubled quote yields one quote before the joined 2; 10*2 =
    // 20 across sheets; 2+3 = 5. Division by zero is stored as an error value, it does not throw.
    const struct
    {
        const char *Name;
        std::function<void(IRange *, const QString &)> Write;
        const char *Formula;
        QVariant Value;
    } cases[] = {
        { "Formula",
          [](IRange *iCell, const QString &iText) { iCell->SetFormula(iText); },
          "=A1+A2*2",
          8.0 },
        { "Formula2",
          [](IRange *iCell, const QString &iText) { iCell->SetFormula2(iText); },
          "=\"a\"\"b\"&A1",
          QStringLiteral("a\"b2") },
        { "Value2",
          [](IRange *iCell, const QString &iText) { iCell->SetValue2(iText); },
          "='My sheet'!A1*$A$1",
          20.0 },
        { "Value",
          [](IRange *iCell, const QString &iText) { iCell->SetValue(iText); },
          "=SUM(A1:A2)",
          5.0 },
        { "matrix",
          [](IRange *iCell, const QString &iText) {
              // The outer list holds rows and the inner one cells, so this one-by-one matrix takes
              // the block write with a single formula text.
              iCell->SetValue2(QVariantList { QVariantList { iText } });
          },
          "=1/0",
          VarError(XL_ERR_DIV0) },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        const TComPtr<IRange> cell = Cell("C3");
        row.Write(cell.Get(), QString::fromLatin1(row.Formula));
        EXPECT_EQ(cell->Formula(), QString::fromLatin1(row.Formula));
        EXPECT_EQ(cell->Formula2(), cell->Formula());
        EXPECT_EQ(cell->Value(), row.Value);
        // The engine's key is sheet, row, column: C3 is { 3, 3 }, and D3 further down is { 3, 4 }.
        EXPECT_TRUE(App->Engine().HasFormula({ HostSheet().Id(), 3, 3 }));
    }
    // A "@" cell keeps the text as a constant.
    Cell("D3")->SetNumberFormatLocal(QStringLiteral("@"));
    // The format has to be in place before this write, because it decides whether the text is
    // parsed or kept.
    Cell("D3")->SetFormula(QStringLiteral("=A1"));
    EXPECT_EQ(Cell("D3")->Value(), QStringLiteral("=A1"));
    EXPECT_FALSE(App->Engine().HasFormula({ HostSheet().Id(), 3, 4 }));
}

TEST_F(THostFormulas, UnionFillShiftsFromTheFirstCellOfTheFirstArea)
{
    // Relative parts shift by the distance from F2, for the second area too, although it lies to
    // the left. B2 is four columns before F2, so G2 becomes C2 and G$1 becomes C$1, while $A$1
    // stays as it is.
    App->Union({ Cell("F2:F4").Get(), Cell("B2:B3").Get() })
        ->SetValue2(QStringLiteral("=G2+G$1+$A$1"));
    const struct
    {
        const char *Cell;
        const char *Formula;
    } cases[] = {
        { "F2", "=G2+G$1+$A$1" }, { "F3", "=G3+G$1+$A$1" }, { "F4", "=G4+G$1+$A$1" },
        { "B2", "=C2+C$1+$A$1" }, { "B3", "=C3+C$1+$A$1" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Cell);
        EXPECT_EQ(Cell(row.Cell)->Formula(), QString::fromLatin1(row.Formula));
    }
    Cell("C3")->SetValue(5);
    // B3 holds =C3+C$1+$A$1, which is 5 + 0 + 2, the empty C1 counting as zero.
    EXPECT_EQ(Cell("B3")->Value(), 7.0) << "the filled formulas are live";
}

TEST_F(THostFormulas, UnparsableTextThrowsAndLeavesTheCells)
{
    Cell("B1")->SetFormula(QStringLiteral("=A1*2"));
    Cell("B2")->SetValue(QStringLiteral("kept"));
    // A missing operand, a missing bracket, a bracket too many and an unclosed string. Each is
    // tried on a formula cell and on a constant, through both SetFormula and SetValue.
    for (const char *text : { "=1+", "=SUM(A1", "=A1)", "=\"open" }) {
        SCOPED_TRACE(text);
        for (const char *target : { "B1", "B2" }) {
            const QString before = Cell(target)->Formula();
            const QVariant value = Cell(target)->Value();
            EXPECT_THROW(Cell(target)->SetFormula(QString::fromLatin1(text)), TExcelError);
            EXPECT_THROW(Cell(target)->SetValue(QString::fromLatin1(text)), TExcelError);
            EXPECT_EQ(Cell(target)->Formula(), before);
            EXPECT_EQ(Cell(target)->Value(), value);
        }
        // A block is refused as a whole: neither its formula cell nor its text cell changes.
        EXPECT_THROW(Cell("B1:B2")->SetFormula(QString::fromLatin1(text)), TExcelError);
        EXPECT_EQ(Cell("B1")->Formula(), QStringLiteral("=A1*2"));
        EXPECT_EQ(Cell("B2")->Value(), QStringLiteral("kept"));
    }
    Cell("A1")->SetValue(5);
    // 5*2 = 10: the refused writes cut neither the formula nor its link to A1.
    EXPECT_EQ(Cell("B1")->Value(), 10.0) << "the formula still lives";
}

TEST_F(THostFormulas, ConstantsAndClearsEndFormulasAndReachDependents)
{
    Cell("B1")->SetFormula(QStringLiteral("=TRACK(\"B1\",A1*2)"));
    Cell("C1")->SetFormula(QStringLiteral("=TRACK(\"C1\",B1+1)"));
    // Drops the calls made by writing the two formulas, so the first case counts its own
    // evaluations alone.
    TakeCalls();
    // The cases run in order on the same cells and build on one another. Once B1 is a constant,
    // its own label no longer appears, and the later edit of A1 reaches nothing. C1 still reads
    // B1, so overwriting or clearing B1 evaluates C1.
    const struct
    {
        const char *Name;
        std::function<void()> Change;
        QStringList Evaluated;
    } cases[] = {
        { "value edit", [&] { Cell("A1")->SetValue(4); }, { "B1", "C1" } },
        { "matrix edit",
          [&] {
              Cell("A1:A2")->SetValue2(QVariantList { QVariantList { 5 }, QVariantList { 6 } });
          },
          { "B1", "C1" } },
        { "unrelated edit", [&] { Cell("A2")->SetValue(7); }, {} },
        { "constant over a formula", [&] { Cell("B1")->SetValue(100); }, { "C1" } },
        { "the old precedent no longer reaches it", [&] { Cell("A1")->SetValue(8); }, {} },
        { "clear", [&] { Cell("B1")->Clear(); }, { "C1" } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        row.Change();
        EXPECT_EQ(TakeCalls(), row.Evaluated);
    }
    // The cleared B1 counts as zero, so C1 = 0 + 1.
    EXPECT_EQ(Cell("C1")->Value(), 1.0);
    EXPECT_FALSE(App->Engine().HasFormula({ HostSheet().Id(), 1, 2 }));
}

TEST_F(THostFormulas, InsertAndDeleteMoveFormulasWithoutAdjustingThem)
{
    Cell("B5")->SetFormula(QStringLiteral("=TRACK(\"B5\",A1*2)"));
    Cell("B6")->SetFormula(QStringLiteral("=TRACK(\"B6\",B2)"));
    Cell("B3")->SetFormula(QStringLiteral("=TRACK(\"B3\",A2)"));
    TakeCalls();
    // Two cells go in, so column B moves down by two from row 3: B3 to B5, B5 to B7 and B6 to B8.
    // The TRACK labels keep the old names, which shows which formula ended up where.
    Cell("B3:B4")->Insert(xlShiftDown, xlFormatFromLeftOrAbove);
    EXPECT_EQ(Cell("B7")->Formula(), QStringLiteral("=TRACK(\"B5\",A1*2)"));
    EXPECT_EQ(Cell("B7")->Value(), 4.0);
    EXPECT_EQ(Cell("B5")->Formula(), QStringLiteral("=TRACK(\"B3\",A2)"));
    EXPECT_EQ(Cell("B3")->Formula(), QString());
    Cell("A1")->SetValue(10);
    EXPECT_EQ(Cell("B7")->Value(), 20.0) << "the engine knows where it went";
    TakeCalls();

    // Deleting the rows that now hold B3's formula ends it.
    Cell("B5")->Delete(xlShiftUp);
    // One cell is removed, so B7 and B8 each move up by one, again with unchanged text.
    EXPECT_EQ(Cell("B6")->Formula(), QStringLiteral("=TRACK(\"B5\",A1*2)"));
    Cell("A2")->SetValue(9);
    // The deleted formula was the one reader of A2, so this edit must evaluate nothing.
    EXPECT_EQ(TakeCalls(), QStringList());
    EXPECT_EQ(Cell("B7")->Formula(), QStringLiteral("=TRACK(\"B6\",B2)"));
    EXPECT_TRUE(App->Engine().HasFormula({ HostSheet().Id(), 7, 2 }));
    EXPECT_FALSE(App->Engine().HasFormula({ HostSheet().Id(), 8, 2 }));
}

TEST_F(THostFormulas, ManualModeAndFullCalculationAcrossWorkbooks)
{
    Cell("B1")->SetFormula(QStringLiteral("=TRACK(\"B1\",A1)"));
    THostWorkbook *second = App->AddWorkbook();
    second->Sheets().front()->Cells(1, 2)->SetFormula(QStringLiteral("=TRACK(\"Book2\",5)"));
    TakeCalls();

    App->SetCalculation(xlCalculationManual);
    EXPECT_EQ(App->Calculation(), xlCalculationManual);
    Cell("A1")->SetValue(50);
    EXPECT_EQ(TakeCalls(), QStringList()) << "manual mode evaluates nothing by itself";
    // B1 still shows the value from before the edit, 2 and not 50.
    EXPECT_EQ(Cell("B1")->Value(), 2.0);

    Cell("C1")->SetFormula2(QStringLiteral("=TRACK(\"C1\",B1)"));
    // B1 is out of date here, yet writing a formula that reads it does not evaluate it.
    EXPECT_EQ(TakeCalls(), QStringList({ "C1" })) << "a formula write evaluates its cell";

    App->CalculateFull();
    EXPECT_EQ(TakeCalls(), QStringList({ "B1", "Book2", "C1" }));
    // 50 proves the order as well: B1 had to be evaluated before C1 read it.
    EXPECT_EQ(Cell("C1")->Value(), 50.0);

    App->SetCalculation(xlCalculationAutomatic);
    App->CalculateFull();
    // Each label appears once, so the switch back to automatic added no evaluation of its own to
    // those of the full calculation.
    EXPECT_EQ(TakeCalls(), QStringList({ "B1", "Book2", "C1" }));
    EXPECT_THROW(App->SetCalculation(2), TExcelError);

    // A closed workbook's formulas are gone from the calculation.
    second->Close();
    App->CalculateFull();
    EXPECT_EQ(TakeCalls(), QStringList({ "B1", "C1" }));
}

TEST_F(THostFormulas, ADeferredCallPostedDuringAModalEvaluationRunsAfterIt)
{
    Cell("B1")->SetFormula(QStringLiteral("=TRACK(\"B1\",A1)"));
    Cell("M1")->SetFormula(QStringLiteral("=MODAL(\"M1\",A2)"));
    TakeCalls();
    QStringList order;
    // Set after M1's formula was written, so that first evaluation does not enter the callback.
    // The callbacks capture locals by reference and therefore have to run before the test returns.
    Tracker->OnModal = [&] {
        order << QStringLiteral("modal");
        App->PostDeferred([&] {
            order << QStringLiteral("deferred");
            EXPECT_FALSE(App->Engine().Evaluating());
            EXPECT_TRUE(Tracker->Calls.contains(QStringLiteral("B1")))
                << "after the recalculation queued meanwhile";
        });
        // A write meanwhile queues its recalculation.
        Cell("A1")->SetValue(30);
        // M1 is still being evaluated, so B1, which reads A1, has not run yet.
        EXPECT_EQ(Tracker->Calls, QStringList({ "M1" }));
        // Whatever the nested loop runs, the deferred call waits.
        QCoreApplication::processEvents();
        EXPECT_EQ(order, QStringList({ "modal" }));
    };
    // The edit comes as the window's deferred calls come.
    App->PostDeferred([&] {
        // M1 reads A2, so this write evaluates MODAL and returns only after the callback has
        // finished. That is why "modal" comes before "edited".
        Cell("A2")->SetValue(4);
        order << QStringLiteral("edited");
    });
    QCoreApplication::processEvents();
    // The second pass gives the call that was posted during the first one its turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QStringList({ "modal", "edited", "deferred" }));
    EXPECT_EQ(TakeCalls(), QStringList({ "B1", "M1" }));
    EXPECT_EQ(Cell("B1")->Value(), 30.0);
    EXPECT_EQ(Cell("M1")->Value(), 4.0);
}

TEST_F(THostFormulas, EventsStayQuietWhileDisabledButCalculationGoesOn)
{
    struct TCount : IApplicationEvents
    {
        int Activations = 0;
        void WorkbookActivate(IWorkbook *) override { ++Activations; }
    } count;
    // The listener lives on the stack, so it has to be removed before the test ends.
    App->AddEventListener(&count);
    App->SetEnableEvents(false);
    Cell("B1")->SetFormula(QStringLiteral("=TRACK(\"B1\",A1)"));
    App->Workbooks()->Add();
    Cell("A1")->SetValue(6);
    EXPECT_EQ(count.Activations, 0);
    EXPECT_EQ(Cell("B1")->Value(), 6.0);
    App->RemoveEventListener(&count);
}

} // namespace
