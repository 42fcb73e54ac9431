// Formula texts and the values they give: operators and their precedence, literals,
// references of every form, the built-in functions, errors passed on; the syntax the engine
// refuses; relative references shifted for a copied formula.

#include "platform/excel/formula/FormulaEngine.h"
#include "platform/excel/formula/tests/support/FormulaTestHost.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Shorthand for the expected error values in the tables; SameValue compares such values by their
// code.
QVariant Error(HRESULT iCode)
{
    return VarError(iCode);
}

// Equal values; numbers to twelve decimals.
::testing::AssertionResult SameValue(const QVariant &iActual, const QVariant &iExpected)
{
    // Used for the failure message alone. The type name stands beside the value because a wrong
    // type fails as well: without it a Boolean or text that reads like the expected number would
    // look equal in the output.
    auto text = [](const QVariant &iValue) {
        if (VarIsError(iValue))
            return QStringLiteral("error %1").arg(HResultText(VarErrorCode(iValue)));
        return QStringLiteral("%1 (%2)").arg(iValue.toString(), iValue.typeName());
    };
    // The types must match before any values are compared, so a Boolean true does not pass for
    // 1.0, nor the text "33" for a number. This is what lets the tables check the kind of a result
    // too.
    bool same = iActual.metaType() == iExpected.metaType();
    // The tolerance is absolute, which suits the small results used here: doubles near 1200 lie
    // about 2e-13 apart, still below 1e-12. A NaN or infinite result fails, as its difference is
    // never below the tolerance.
    if (same && iExpected.metaType().id() == QMetaType::Double)
        same = std::abs(iActual.toDouble() - iExpected.toDouble()) < 1e-12;
    else if (same && VarIsError(iExpected))
        same = VarErrorCode(iActual) == VarErrorCode(iExpected);
    else if (same)
        same = iActual == iExpected;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got " << text(iActual).toStdString() << ", expected " << text(iExpected).toStdString();
}

// A small workbook with an engine on it. Sheet1 has A1 = 2, A2 = 3, A3 = "x", B1 = 10, B2 = the
// text "12" and C1 = TRUE; A1 of "My sheet" is 7; Data has 1, 2, 3 in A1:A3 and 5 in B2. Cells
// left empty, such as A4, matter to the cases as much as the filled ones.
class FormulaValues : public ::testing::Test
{
protected:
    FormulaValues()
    {
        // The order of these calls fixes the sheet ids 1, 2 and 3, which the cell positions below
        // use as plain numbers.
        FHost.AddSheet(QStringLiteral("Sheet1"));
        FHost.AddSheet(QStringLiteral("My sheet"));
        FHost.AddSheet(QStringLiteral("Data"));
        FHost.SetValue(TestCell("A1"), 2.0);
        FHost.SetValue(TestCell("A2"), 3.0);
        FHost.SetValue(TestCell("A3"), QStringLiteral("x"));
        FHost.SetValue(TestCell("B1"), 10.0);
        // Digits stored as text: "=B2*2" converts them and gives 24, while SUM(A1:B2) skips them
        // and gives 2 + 3 + 10 = 15.
        FHost.SetValue(TestCell("B2"), QStringLiteral("12"));
        FHost.SetValue(TestCell("C1"), true);
        FHost.SetValue(TestCell("A1", 2), 7.0);
        FHost.SetValue(TestCell("B2", 3), 5.0);
        // Positions are written sheet, row, column, so this fills A1:A3 of Data.
        for (int row = 1; row <= 3; ++row)
            FHost.SetValue({ 3, row, 1 }, double(row));
        // Attached last, so the values above are only stored. From here on SetValue also tells the
        // engine of each change.
        FHost.Attach(&FEngine);
    }

    // The host is declared before the engine because the engine is constructed with it; members
    // are destroyed in reverse order, so the host also outlives the engine.
    TFormulaTestHost FHost;
    TFormulaEngine FEngine { FHost };
};

// Sets each formula in a cell of its own and reads the result back from the host, with no separate
// request to calculate: SetFormula must have written the value by the time it returns.
TEST_F(FormulaValues, FormulasGiveTheirValues)
{
    struct TCase
    {
        const char *Formula;
        QVariant Expected;
    };
    // Some results differ from common expectation. Powers group from the left, so 2^3^2 is 8^2 =
    // 64, not 2^9, and -2^2 is (-2)^2 = 4. Numbers sort below texts and texts below Booleans,
    // hence 9<"1". Arguments written directly are converted, so SUM("12",1,TRUE) is 14, but
    // SUM(B2,1) skips the referenced text. An omitted last argument of IF gives FALSE, an empty
    // one gives 0. ROUND(2.675,2) is 2.68 although the nearest double lies just below 2.675.
    const TCase cases[] = {
        // Precedence: negation above "^" above "*" "/" above "+" "-" above "&" above comparisons.
        { "=1+2*3", 7.0 },
        { "=(1+2)*3", 9.0 },
        { "=2^3^2", 64.0 },
        { "=-2^2", 4.0 },
        { "=2*-3", -6.0 },
        { "=10/4-1", 1.5 },
        { "=1+2&3", QStringLiteral("33") },
        { "=1+2=3", true },
        { "=\"a\"&\"b\"=\"AB\"", true },
        { "= 1 <> 2 ", true },
        { "=1=1.0", true },
        { "=\"a\"<\"B\"", true },
        { "=9<\"1\"", true },
        { "=\"z\"<FALSE", true },
        { "=.5*4", 2.0 },
        { "=1.5E2", 150.0 },
        // Texts: "" stands for one quote.
        { "=\"say \"\"hi\"\"\"", QStringLiteral("say \"hi\"") },
        { "=\"\"", QString() },
        { "=\"\"\"\"", QStringLiteral("\"") },
        { "=1&TRUE", QStringLiteral("1TRUE") },
        { "=0.1+0.2&\"\"", QStringLiteral("0.3") },
        { "=1E20&\"\"", QStringLiteral("1E+20") },
        { "=true", true },
        // References: relative, absolute, mixed, sheet-qualified, quoted, any letter case.
        { "=A1*B1", 20.0 },
        { "=$A$1+A$2+$A2", 8.0 },
        { "=a1+$b$1", 12.0 },
        { "='My sheet'!A1*2", 14.0 },
        { "=Data!B2+data!$B$2", 10.0 },
        { "=Sheet1!A1", 2.0 },
        { "=A4", 0.0 },
        { "=A4+1", 1.0 },
        { "=A4&\"x\"", QStringLiteral("x") },
        { "=A4=0", true },
        { "=A4=\"\"", true },
        { "=B2*2", 24.0 },
        { "=C1+1", 2.0 },
        // Ranges in functions: text and Booleans of a range are skipped.
        { "=SUM(Data!A1:A3)", 6.0 },
        { "=SUM(A1:B2)", 15.0 },
        { "=SUM(B2:A1)", 15.0 },
        { "=SUM(B2,1)", 1.0 },
        { "=SUM(\"12\",1,TRUE)", 14.0 },
        { "=SUM(A1:A2,'My sheet'!A1,10)", 22.0 },
        { "=AVERAGE(A1:A2)", 2.5 },
        { "=MIN(A1:B2)", 2.0 },
        { "=MAX(A1:B2,11)", 11.0 },
        { "=MIN(A3:A4)", 0.0 },
        { "=COUNT(A1:C3)", 3.0 },
        { "=COUNT(A1:A4,1,\"x\",1/0)", 3.0 },
        { "=IF(A1>1,\"big\",\"small\")", QStringLiteral("big") },
        { "=IF(A1>5,1)", false },
        { "=IF(A1>5,1,)", 0.0 },
        { "=IF(A1>1,,2)", 0.0 },
        { "=IF(\"true\",1,2)", 1.0 },
        { "=IF(1,A1:B2,0)", Error(XL_ERR_VALUE) },
        { "=SUM(IF(1,A1:B2,0))", 15.0 },
        { "=ROUND(2.675,2)", 2.68 },
        { "=ROUND(-2.5,0)", -3.0 },
        { "=ROUND(1234.5,-2)", 1200.0 },
        { "=ROUND(1.25,1)", 1.3 },
        { "=ABS(-3)", 3.0 },
        { "=AND(TRUE,A1>1)", true },
        { "=AND(A1:C1)", true },
        { "=OR(FALSE,0)", false },
        { "=NOT(A1=2)", false },
        { "=sum(1,2)", 3.0 },
        // Errors, written and computed, passed on; the left one first.
        { "=1/0", Error(XL_ERR_DIV0) },
        { "=A3*2", Error(XL_ERR_VALUE) },
        { "=#N/A+1", Error(XL_ERR_NA) },
        { "=#n/a", Error(XL_ERR_NA) },
        { "=1/0+#N/A", Error(XL_ERR_DIV0) },
        { "=#DIV/0!=1", Error(XL_ERR_DIV0) },
        { "=SUM(A1,1/0)", Error(XL_ERR_DIV0) },
        { "=ABS(#NAME?)", Error(XL_ERR_NAME) },
        { "=IF(TRUE,#REF!)", Error(XL_ERR_REF) },
        { "=IF(#VALUE!,1,2)", Error(XL_ERR_VALUE) },
        { "=AVERAGE(A3:A4)", Error(XL_ERR_DIV0) },
        { "=0^0", Error(XL_ERR_NUM) },
        { "=(-8)^0.5", Error(XL_ERR_NUM) },
        { "=1E300*1E300", Error(XL_ERR_NUM) },
        { "=NOSUCH(1)", Error(XL_ERR_NAME) },
        { "=foo", Error(XL_ERR_NAME) },
        { "=Nowhere!A1", Error(XL_ERR_REF) },
        { "=SUM(Nowhere!A1:B2)", Error(XL_ERR_REF) },
        { "=A1:B2", Error(XL_ERR_VALUE) },
        { "=ABS(1,2)", Error(XL_ERR_VALUE) },
        { "=AND(A3)", Error(XL_ERR_VALUE) },
        { "=NOT(\"maybe\")", Error(XL_ERR_VALUE) },
    };
    int row = 1;
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Formula);
        // Column Z lies outside the cells and ranges the formulas read, and each case takes the
        // next row, so no result can feed into another case.
        const TCellPos cell { 1, row++, 26 };
        FEngine.SetFormula(cell, QString::fromUtf8(test.Formula));
        // Holds for the error cases too: a formula such as "=1/0" stays in its cell and only its
        // value is an error.
        EXPECT_TRUE(FEngine.HasFormula(cell));
        EXPECT_TRUE(SameValue(FHost.Value(cell), test.Expected));
    }
}

// A formula that reaches its own cell, directly or around a loop, ends as an error value.
TEST_F(FormulaValues, CircularReferenceGivesAnErrorAndEnds)
{
    // The shortest loop, a cell that reads itself.
    FEngine.SetFormula(TestCell("E1"), QStringLiteral("=E1+1"));
    EXPECT_TRUE(SameValue(FHost.Value(TestCell("E1")), Error(XL_ERR_REF)));

    // F2 is still empty here, so the loop closes only when F2 gets its formula. F2 reads F1
    // through a one-cell range, which checks that loops are found through ranges as well as single
    // references.
    FEngine.SetFormula(TestCell("F1"), QStringLiteral("=F2+1"));
    FEngine.SetFormula(TestCell("F2"), QStringLiteral("=SUM(F1:F1,A1)"));
    EXPECT_TRUE(SameValue(FHost.Value(TestCell("F1")), Error(XL_ERR_REF)));
    EXPECT_TRUE(SameValue(FHost.Value(TestCell("F2")), Error(XL_ERR_REF)));

    // A change inside the loop ends too; breaking the loop gives values again.
    FHost.SetValue(TestCell("A1"), 5.0);
    // F2 reads A1, so the new constant starts a calculation that enters the loop from outside.
    EXPECT_TRUE(SameValue(FHost.Value(TestCell("F2")), Error(XL_ERR_REF)));
    // F1 no longer reads F2, so F2 becomes 1 + 5 = 6 without being set again: an earlier loop
    // error must not stick.
    FEngine.SetFormula(TestCell("F1"), QStringLiteral("=1"));
    EXPECT_TRUE(SameValue(FHost.Value(TestCell("F2")), 6.0));
    // A full calculation must agree with the step-by-step one: E1 still reads itself, F2 keeps its
    // sum.
    FEngine.CalculateFull();
    EXPECT_TRUE(SameValue(FHost.Value(TestCell("E1")), Error(XL_ERR_REF)));
    EXPECT_TRUE(SameValue(FHost.Value(TestCell("F2")), 6.0));
}

TEST_F(FormulaValues, UnparsableTextThrowsAndLeavesTheCell)
{
    // Covers a missing "=", unfinished expressions, brackets and texts, and names or references
    // cut short. "=1e999" is refused because the literal itself is out of range, unlike
    // "=1E300*1E300", which parses and gives #NUM!. In the last text the doubled quote stands for
    // one quote, so the text never closes.
    const char *texts[] = {
        "",
        "1+2",
        "=",
        "=1+",
        "=(1",
        "=1)",
        "=\"abc",
        "=SUM(1",
        "=SUM(1;2)",
        "=1 2",
        "=A1:",
        "=$A",
        "=A$",
        "=#FOO!",
        "='My sheet'A1",
        "='unterminated!A1",
        "=''!A1",
        "=1e",
        "=1e999",
        "=@",
        "=,",
        "=A1 B1",
        "=SUM((1,2))",
        "=Sheet1!",
        "=Sheet1!SUM(1)",
        "=1+*2",
        "=\"a\"\"",
    };
    const TCellPos cell = TestCell("D1");
    // D1 starts as 2 * 3 = 6, the value that must survive each refused text.
    FEngine.SetFormula(cell, QStringLiteral("=A1*3"));
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TFormulaEngine::CheckSyntax(QString::fromUtf8(text)), TFormulaSyntaxError);
        EXPECT_THROW(FEngine.SetFormula(cell, QString::fromUtf8(text)), TFormulaSyntaxError);
        // The good formula comes first on purpose: a batch that applied its entries one by one
        // would leave D2 filled before it failed on the second.
        EXPECT_THROW(FEngine.SetFormulas({ { TestCell("D2"), QStringLiteral("=1") },
                                           { cell, QString::fromUtf8(text) } }),
                     TFormulaSyntaxError);
    }
    EXPECT_FALSE(FEngine.HasFormula(TestCell("D2")));
    EXPECT_TRUE(SameValue(FHost.Value(cell), 6.0));
    // Shows that D1 still follows A1, not just that its last value was left standing: 3 * 3 = 9.
    FHost.SetValue(TestCell("A1"), 3.0);
    EXPECT_TRUE(SameValue(FHost.Value(cell), 9.0)) << "the old formula still calculates";

    // Nesting without end is refused, not followed down the stack.
    EXPECT_THROW(TFormulaEngine::CheckSyntax("=" + QString(100000, u'(') + "1"),
                 TFormulaSyntaxError);
    // Signs nest just as brackets do, each one taking the next as its operand.
    EXPECT_THROW(TFormulaEngine::CheckSyntax("=" + QString(100000, u'-') + "1"),
                 TFormulaSyntaxError);
    // 5001 terms with no bracket or sign in front: length alone must be refused too.
    QString chain = QStringLiteral("=1");
    for (int i = 0; i < 5000; ++i)
        chain += QStringLiteral("+1");
    EXPECT_THROW(TFormulaEngine::CheckSyntax(chain), TFormulaSyntaxError);
}

// Shifting works on the formula's text alone, so no host, sheet or engine is needed.
TEST(FormulaShift, RelativePartsMoveAndDollarPartsStay)
{
    struct TCase
    {
        const char *Formula;
        // How far the copy lies below and to the right of the source; negative numbers go up and
        // left.
        int Rows;
        int Columns;
        const char *Expected;
    };
    // Shifted by 2 rows and 3 columns, A$1 becomes D$1, $A1 becomes $A3 and A1 becomes D3. Quoted
    // text and the digits in LOG10 are not references and stay. A moved reference is written in
    // capitals, while one that does not move keeps its letters, as a$1 does. XFD is the last
    // column and 1048576 the last row, so one step further gives #REF!.
    const TCase cases[] = {
        { "=A1", 1, 1, "=B2" },
        { "=A1", 0, 0, "=A1" },
        { "=$A$1+A$1+$A1+A1", 2, 3, "=$A$1+D$1+$A3+D3" },
        { "=SUM(A1:B2)", 1, 0, "=SUM(A2:B3)" },
        { "=SUM($A$1:B2)", 4, 1, "=SUM($A$1:C6)" },
        { "='My sheet'!A1*Sheet1!$B2", 1, 1, "='My sheet'!B2*Sheet1!$B3" },
        { "=a1 + b2", 1, 0, "=A2 + B3" },
        { "=\"A1\"&A1", 0, 1, "=\"A1\"&B1" },
        { "=LOG10(A1)", 1, 0, "=LOG10(A2)" },
        { "=MVX_WS_GETCONSVALUE(\"Sales\",\"Q1\",\"Value\",,\"Year\",B5)",
          3,
          0,
          "=MVX_WS_GETCONSVALUE(\"Sales\",\"Q1\",\"Value\",,\"Year\",B8)" },
        { "=Z10", -9, -25, "=A1" },
        { "=XFC1", 0, 1, "=XFD1" },
        // Off the sheet: the reference, with its sheet, becomes #REF!.
        { "=A1", -1, 0, "=#REF!" },
        { "=A1+1", 0, -1, "=#REF!+1" },
        { "=SUM(A1:B2)", 0, -1, "=SUM(#REF!)" },
        { "=Data!A1+$A$1", -1, 0, "=#REF!+$A$1" },
        { "=XFD1", 0, 1, "=#REF!" },
        { "=A1048576", 1, 0, "=#REF!" },
        { "=$A$1+a$1", -5, 0, "=$A$1+a$1" },
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Formula);
        const QString shifted = TFormulaEngine::ShiftFormula(
            QString::fromUtf8(test.Formula), test.Rows, test.Columns);
        EXPECT_EQ(shifted.toStdString(), test.Expected);
        // The result must be usable as a formula again, also where #REF! took the place of a
        // reference.
        EXPECT_NO_THROW(TFormulaEngine::CheckSyntax(shifted));
    }
    // Text that does not parse, or lacks its "=", is refused rather than shifted in part.
    EXPECT_THROW(TFormulaEngine::ShiftFormula(QStringLiteral("=A1+"), 1, 1), TFormulaSyntaxError);
    EXPECT_THROW(TFormulaEngine::ShiftFormula(QStringLiteral("A1"), 1, 1), TFormulaSyntaxError);
}

} // namespace
