// Calculation: which formulas an edit, a formula write, a block fill or a full calculation
// evaluates, how often and in which order, in automatic and manual mode; an evaluation that
// runs a nested event loop (a modal dialog) sees no nested recalculation.

#include "platform/com/ComTypeInfo.h"
#include "platform/excel/formula/FormulaEngine.h"
#include "platform/excel/formula/tests/support/FormulaTestHost.h"
#include "platform/excel/formula/tests/support/TrackFunctions.h"
#include "tests/support/PrintQt.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <functional>

namespace {

using FormulaTest::TTracker;

class FormulaCalc : public ::testing::Test
{
protected:
    FormulaCalc()
    {
        FHost.AddSheet(QStringLiteral("Sheet1"));
        FHost.AddSheet(QStringLiteral("Sheet2"));
        FHost.Attach(&FEngine);
        FEngine.AddFunctionLibrary(FTracker);
        FHost.SetValue(TestCell("A1"), 1.0);
        FHost.SetValue(TestCell("A2"), 2.0);
        FHost.SetValue(TestCell("A1", 2), 3.0);
    }
    ~FormulaCalc() override { FTracker->Release(); }

    // A diamond on A1 (B1, C1 on both), a range over A1:A3, a chain on through C1 across
    // sheets, and a formula on the other sheet that A1 does not reach.
    void FillSheet()
    {
        const QList<QPair<const char *, const char *>> formulas = {
            { "B1", "=TRACK(\"B1\",A1*10)" },      { "C1", "=TRACK(\"C1\",B1+A1)" },
            { "D1", "=TRACK(\"D1\",SUM(A1:A3))" }, { "E1", "=TRACK(\"E1\",Sheet2!A1)" },
            { "F1", "=TRACK(\"F1\",C1*2)" },
        };
        for (const auto &[cell, formula] : formulas)
            FEngine.SetFormula(TestCell(cell), QString::fromLatin1(formula));
        FEngine.SetFormula(TestCell("B1", 2), QStringLiteral("=TRACK(\"S2\",Sheet1!C1)"));
        FTracker->Calls.clear();
    }

    double Number(const char *iCell, TSheetId iSheet = 1) const
    {
        return FHost.Value(TestCell(iCell, iSheet)).toDouble();
    }

    // Whether iFirst was evaluated before iSecond.
    bool Before(const char *iFirst, const char *iSecond) const
    {
        return FTracker->Calls.indexOf(iFirst) < FTracker->Calls.indexOf(iSecond);
    }

    TFormulaTestHost FHost;
    TFormulaEngine FEngine { FHost };
    TTracker *FTracker = new TTracker;
};

TEST_F(FormulaCalc, EditEvaluatesExactlyItsDependentsOnceInOrder)
{
    FillSheet();
    struct TCase
    {
        const char *Cell;
        TSheetId Sheet;
        QStringList Evaluated; // sorted
    };
    const TCase cases[] = {
        { "A1", 1, { "B1", "C1", "D1", "F1", "S2" } },
        { "A2", 1, { "D1" } },
        { "A3", 1, { "D1" } },
        { "A4", 1, {} },
        { "A1", 2, { "E1" } },
        { "C1", 2, {} },
        { "Z999", 1, {} },
    };
    double value = 5;
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Cell);
        FTracker->Calls.clear();
        FHost.SetValue(TestCell(test.Cell, test.Sheet), ++value);
        QStringList calls = FTracker->Calls;
        calls.sort();
        EXPECT_EQ(calls, test.Evaluated);
    }
    FTracker->Calls.clear();
    FHost.SetValue(TestCell("A1"), 2.0);
    EXPECT_TRUE(Before("B1", "C1"));
    EXPECT_TRUE(Before("C1", "F1"));
    EXPECT_TRUE(Before("C1", "S2"));
    EXPECT_EQ(Number("B1"), 20);
    EXPECT_EQ(Number("C1"), 22);
    EXPECT_EQ(Number("F1"), 44);
    EXPECT_EQ(Number("B1", 2), 22);
    EXPECT_EQ(Number("D1"), 2 + 7 + 8);
}

// A formula write evaluates its cell, then (automatic) its dependents, each once.
TEST_F(FormulaCalc, FormulaWriteEvaluatesTheCellThenItsDependents)
{
    FillSheet();
    FEngine.SetFormula(TestCell("B1"), QStringLiteral("=TRACK(\"B1\",A1*100)"));
    QStringList calls = FTracker->Calls;
    EXPECT_EQ(calls.value(0), "B1");
    calls.sort();
    EXPECT_EQ(calls, QStringList({ "B1", "C1", "F1", "S2" }));
    EXPECT_EQ(Number("F1"), 202);

    // A block fill given in reverse order still evaluates precedents first, each once.
    FTracker->Calls.clear();
    FEngine.SetFormulas({ { TestCell("H3"), QStringLiteral("=TRACK(\"H3\",H2+1)") },
                          { TestCell("H2"), QStringLiteral("=TRACK(\"H2\",H1+1)") },
                          { TestCell("H1"), QStringLiteral("=TRACK(\"H1\",A1)") } });
    EXPECT_EQ(FTracker->Calls, QStringList({ "H1", "H2", "H3" }));
    EXPECT_EQ(Number("H3"), 3);
}

TEST_F(FormulaCalc, ManualModeWaitsForFullCalculation)
{
    FillSheet();
    FEngine.SetAutomatic(false);
    EXPECT_FALSE(FEngine.Automatic());
    FHost.SetValue(TestCell("A1"), 4.0);
    FHost.SetValue(TestCell("A1", 2), 4.0);
    EXPECT_TRUE(FTracker->Calls.isEmpty());
    EXPECT_EQ(Number("B1"), 10);

    // A formula write evaluates that cell at once, and only that cell.
    FEngine.SetFormula(TestCell("B1"), QStringLiteral("=TRACK(\"B1\",A1*1000)"));
    EXPECT_EQ(FTracker->Calls, QStringList { "B1" });
    EXPECT_EQ(Number("B1"), 4000);
    EXPECT_EQ(Number("C1"), 11);

    FTracker->Calls.clear();
    FEngine.CalculateFull();
    QStringList calls = FTracker->Calls;
    calls.sort();
    EXPECT_EQ(calls, QStringList({ "B1", "C1", "D1", "E1", "F1", "S2" }));
    EXPECT_TRUE(Before("C1", "F1"));
    EXPECT_EQ(Number("F1"), 8008);
    EXPECT_EQ(Number("E1"), 4);

    FEngine.SetAutomatic(true);
    FTracker->Calls.clear();
    FEngine.CalculateFull();
    EXPECT_EQ(FTracker->Calls.size(), 6) << "every formula once in automatic mode, too";
}

// An evaluation waits in a modal loop: writes made meanwhile queue their recalculation, which
// runs after it; the host hears of the end once, when all of it is done.
TEST_F(FormulaCalc, NestedEventLoopSeesNoNestedRecalculation)
{
    FillSheet();
    FEngine.SetFormula(TestCell("M1"), QStringLiteral("=MODAL(\"M1\",A2)"));
    FTracker->Calls.clear();
    const int doneBefore = FHost.DoneCalls;

    bool ran = false;
    FTracker->OnModal = [&] {
        ran = true;
        EXPECT_TRUE(FEngine.Evaluating());
        FHost.SetValue(TestCell("A1"), 7.0);
        FEngine.SetFormula(TestCell("N1"), QStringLiteral("=TRACK(\"N1\",B1)"));
        EXPECT_EQ(FTracker->Calls, QStringList { "M1" }) << "nothing evaluated inside";
        EXPECT_EQ(FHost.DoneCalls, doneBefore);
    };
    FHost.SetValue(TestCell("A2"), 9.0);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(FEngine.Evaluating());
    EXPECT_EQ(FHost.DoneCalls, doneBefore + 1);
    EXPECT_FALSE(FHost.EvaluatingAtDone);

    // The queued work ran after the edit's own as one recalculation: the edit's dependents and the
    // new formula (after B1, its precedent), each once.
    EXPECT_EQ(FTracker->Calls.mid(0, 2), QStringList({ "M1", "D1" })) << "the edit of A2";
    QStringList after = FTracker->Calls.mid(2);
    EXPECT_TRUE(Before("B1", "N1"));
    after.sort();
    EXPECT_EQ(after, QStringList({ "B1", "C1", "D1", "F1", "N1", "S2" }));
    EXPECT_EQ(Number("N1"), 70);
    EXPECT_EQ(Number("M1"), 9);
    EXPECT_EQ(Number("F1"), 2 * (70 + 7));
}

TEST_F(FormulaCalc, RemovedMovedAndWideFormulas)
{
    FillSheet();
    // A removed formula is not evaluated any more.
    FEngine.RemoveFormula(TestCell("B1"));
    EXPECT_FALSE(FEngine.HasFormula(TestCell("B1")));
    FHost.SetValue(TestCell("A1"), 3.0);
    EXPECT_EQ(FTracker->CountOf("B1"), 0);
    EXPECT_EQ(FTracker->CountOf("C1"), 1);

    // A moved formula keeps its references and writes its value where it now stands.
    FEngine.MoveFormula(TestCell("C1"), TestCell("C5"));
    EXPECT_FALSE(FEngine.HasFormula(TestCell("C1")));
    EXPECT_TRUE(FEngine.HasFormula(TestCell("C5")));
    FHost.SetValue(TestCell("A1"), 4.0);
    EXPECT_EQ(Number("C5"), 14);

    // A range over the whole sheet depends on every cell of it.
    FEngine.SetFormula(TestCell("B5", 2),
                       QStringLiteral("=TRACK(\"W\",SUM(Sheet1!A1:XFD1048576))"));
    FTracker->Calls.clear();
    FHost.SetValue(TestCell("Z500"), 100.0);
    EXPECT_EQ(FTracker->Calls, QStringList { "W" });

    FEngine.RemoveFormulas({ 1, 1, 1, 10, 10 });
    for (const char *cell : { "C5", "D1", "E1", "F1" })
        EXPECT_FALSE(FEngine.HasFormula(TestCell(cell))) << cell;
    EXPECT_TRUE(FEngine.HasFormula(TestCell("B1", 2)));

    // A removed sheet takes its formulas; references to it give #REF!.
    FEngine.SetFormula(TestCell("G1"), QStringLiteral("=Sheet2!A1+1"));
    FEngine.RemoveSheet(2);
    EXPECT_FALSE(FEngine.HasFormula(TestCell("B1", 2)));
    EXPECT_EQ(VarErrorCode(FHost.Value(TestCell("G1"))), XL_ERR_REF);
}

// A sheet named before it exists is looked up again by a full calculation.
TEST_F(FormulaCalc, SheetAddedLaterIsFoundByFullCalculation)
{
    FEngine.SetFormula(TestCell("A5"), QStringLiteral("='Later sheet'!B2*2"));
    EXPECT_EQ(VarErrorCode(FHost.Value(TestCell("A5"))), XL_ERR_REF);
    const TSheetId later = FHost.AddSheet(QStringLiteral("Later sheet"));
    FHost.SetValue(TestCell("B2", later), 21.0);
    FEngine.CalculateFull();
    EXPECT_EQ(Number("A5"), 42);
    FHost.SetValue(TestCell("B2", later), 5.0);
    EXPECT_EQ(Number("A5"), 10) << "and is a precedent from then on";
}

} // namespace

// Enough formula cells with dependents that the engine's index of them grows several times:
// an edit anywhere still reaches the end of its chain (B = A * 2, C = B + 1).
TEST(FormulaCalcLarge, EveryChainKeepsItsDependentsAsTheIndexGrows)
{
    TFormulaTestHost host;
    host.AddSheet(QStringLiteral("Sheet1"));
    TFormulaEngine engine(host);
    host.Attach(&engine);
    constexpr int Rows = 20000;
    QList<QPair<TCellPos, QString>> formulas;
    for (int row = 1; row <= Rows; ++row) {
        formulas.append({ { 1, row, 2 }, QStringLiteral("=A%1*2").arg(row) });
        formulas.append({ { 1, row, 3 }, QStringLiteral("=B%1+1").arg(row) });
    }
    engine.SetFormulas(formulas);
    for (const int row : { 1, 2, 777, 8192, 8193, 12345, Rows }) {
        SCOPED_TRACE(row);
        host.SetValue({ 1, row, 1 }, double(row));
        engine.CellsChanged({ 1, row, 1, row, 1 });
        EXPECT_EQ(host.Value({ 1, row, 3 }), QVariant(double(row) * 2 + 1));
    }
}
