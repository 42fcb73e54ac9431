// The exchange of the add-in's worksheet functions for their values and back, on cells of the
// host model whose formulas call the add-in object: which cells count, what the cells and their
// comments hold after each way, the four levels over two workbooks, the update guard after
// every walk, and a host error in the middle of a walk.

#include "excel/UtilCell.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "excel/tests/support/AddinObject.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/HostModel.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

const QString Marker = QStringLiteral("<<MorvexAddinFunction>>\r\n");

class CellFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSavedApplication = std::exchange(ExcelApplication, App.Get());
        FSavedUpdater = std::exchange(ExcelUpdater, &FUpdater);
        FAddin = CreateAddinObject();
        ASSERT_TRUE(FAddin);
        App->Engine().AddFunctionLibrary(FAddin.Get());
    }

    void TearDown() override
    {
        if (FAddin)
            App->Engine().RemoveFunctionLibrary(FAddin.Get());
        ExcelApplication = FSavedApplication;
        ExcelUpdater = FSavedUpdater;
    }

    static TComPtr<IRange> Cell(IWorksheet *iSheet, const char *iAddress)
    {
        return iSheet->Range(QString::fromLatin1(iAddress));
    }
    TComPtr<IRange> Cell(const char *iAddress) { return Cell(Sheet.Get(), iAddress); }

    static void Comment(IRange *iCell, const QString &iText)
    {
        iCell->ClearComments();
        iCell->AddComment(iText);
    }
    static QString CommentOf(IRange *iCell)
    {
        const TComPtr<IComment> comment = iCell->Comment();
        return comment ? comment->Text() : QStringLiteral("(none)");
    }

    // The guard is idle again and the host's settings are back as they were.
    void ExpectGuardReleased()
    {
        EXPECT_EQ(FUpdater.UpdateCount(), 0);
        EXPECT_EQ(App->Calculation(), xlCalculationAutomatic);
        EXPECT_TRUE(App->EnableEvents());
        EXPECT_TRUE(App->ScreenUpdating());
    }

    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->ActiveSheet();
    TComPtr<IDispatch> FAddin;
    TExcelUpdate FUpdater;
    IApplication *FSavedApplication = nullptr;
    TExcelUpdate *FSavedUpdater = nullptr;
};

TEST_F(CellFunctions, IsAddinFunctionText)
{
    const struct
    {
        const char *Text;
        bool Expected;
    } cases[] = {
        { "=MVX_DB_GETTABLEVALUE(A1)", true },
        { "=MVX_WS_ITEMSCOUNT(A1,B1)", true },
        { "=MVX_TEST(1)", true },
        { "=mvx_ws_filtertext(\"a\",\"b\")", true },
        { "=\"uses MVX_TEST here\"", true },
        { "MVX_TEST", true },
        { "=MVX_DB(1)", false },
        { "=MVXTEST(1)", false },
        { "=1+2", false },
        { "", false },
    };
    for (const auto &row : cases)
        EXPECT_EQ(IsAddinFunctionText(QString::fromLatin1(row.Text)), row.Expected) << row.Text;
}

// Each kind of cell through replace and restore, with and without the comment flag.
TEST_F(CellFunctions, ReplaceAndRestoreCellByCell)
{
    const struct
    {
        const char *Address;
        const char *Formula; // As written: a formula or a constant.
        bool Function; // Counted by replace.
        const char *UserComment; // A comment of the user's before the walk; null for none.
    } cells[] = {
        { "A1", R"(=MVX_TEST("a"))", true, nullptr },
        { "A2", R"(=MVX_WS_ITEMSCOUNT("Sales","Regions"))", true, nullptr },
        { "A3", R"(=MVX_DB_ITEMBYNAME("Region","de"))", true, nullptr },
        { "A4", R"(="text naming MVX_TEST")", true, nullptr },
        { "A5", R"(=mvx_test("b"))", true, nullptr },
        { "A6", "=1+2", false, nullptr },
        { "A7", "MVX_TEST", true, nullptr },
        // A8 stays empty.
        { "A9", R"(=MVX_TEST(A6))", true, "my note" },
        { "B1", "5", false, "my note" },
        { "B2", "6", false, "<<MorvexAddinFunction>>=MVX_TEST(1)" },
        { "B3", "7", false, "<<MorvexAddinFunction>>\n=MVX_TEST(1)" },
    };
    const int functions = 7;

    for (const bool saveToComment : { true, false }) {
        SCOPED_TRACE(saveToComment ? "comment flag set" : "comment flag not set");
        Sheet->UsedRange()->Clear();
        QList<QVariant> values;
        for (const auto &cell : cells) {
            const TComPtr<IRange> range = Cell(cell.Address);
            range->SetFormula(QString::fromUtf8(cell.Formula));
            if (cell.UserComment)
                Comment(range.Get(), QString::fromUtf8(cell.UserComment));
        }
        for (const auto &cell : cells)
            values.append(Cell(cell.Address)->Value());
        ASSERT_EQ(values[0], QVariant(QStringLiteral("Test:a")));
        ASSERT_EQ(values[5], QVariant(3.0));

        EXPECT_EQ(ReplaceFunctionsWorksheet(Sheet.Get(), saveToComment), functions);
        ExpectGuardReleased();
        for (qsizetype i = 0; i < qsizetype(std::size(cells)); ++i) {
            const auto &cell = cells[i];
            SCOPED_TRACE(cell.Address);
            const TComPtr<IRange> range = Cell(cell.Address);
            EXPECT_EQ(range->Value(), values[i]);
            const QString formula = QString::fromUtf8(cell.Formula);
            const QString userComment
                = cell.UserComment ? QString::fromUtf8(cell.UserComment) : QStringLiteral("(none)");
            if (cell.Function) {
                // Every value here is a text, kept as the constant.
                EXPECT_EQ(range->Formula(), values[i].toString());
                EXPECT_EQ(CommentOf(range.Get()), saveToComment ? Marker + formula : userComment);
            } else {
                EXPECT_EQ(range->Formula(), formula);
                EXPECT_EQ(CommentOf(range.Get()), userComment);
            }
        }
        EXPECT_EQ(Cell("A8")->Formula(), QString());
        EXPECT_EQ(CommentOf(Cell("A8").Get()), QStringLiteral("(none)"));
        // Replaced cells hold constants: a change of A6 reaches no formula any more.
        Cell("A6")->SetValue(10);
        EXPECT_EQ(Cell("A9")->Value(), values[7]);
        Cell("A6")->SetFormula(QStringLiteral("=1+2"));

        EXPECT_EQ(RestoreFunctionsWorksheet(Sheet.Get()), saveToComment ? functions : 0);
        ExpectGuardReleased();
        for (qsizetype i = 0; i < qsizetype(std::size(cells)); ++i) {
            const auto &cell = cells[i];
            SCOPED_TRACE(cell.Address);
            const TComPtr<IRange> range = Cell(cell.Address);
            EXPECT_EQ(range->Value(), values[i]);
            const QString userComment
                = cell.UserComment ? QString::fromUtf8(cell.UserComment) : QStringLiteral("(none)");
            if (cell.Function && saveToComment) {
                EXPECT_EQ(range->Formula(), QString::fromUtf8(cell.Formula));
                // The function comment took the place of the user's.
                EXPECT_EQ(CommentOf(range.Get()), QStringLiteral("(none)"));
            } else {
                EXPECT_EQ(CommentOf(range.Get()), userComment);
                if (!cell.Function) {
                    EXPECT_EQ(range->Formula(), QString::fromUtf8(cell.Formula));
                }
            }
        }
        if (saveToComment) {
            // The restored formulas calculate again.
            Cell("A6")->SetValue(10);
            EXPECT_EQ(Cell("A9")->Value(), QVariant(QStringLiteral("Test:10")));
        }
    }
}

// The restore marker in any letter case; the rest of the comment is written exactly.
TEST_F(CellFunctions, RestoreIgnoresTheMarkerCaseAndKeepsTheRest)
{
    Cell("C2")->SetValue(QStringLiteral("old"));
    Comment(Cell("C2").Get(), QStringLiteral("<<morvexaddinFUNCTION>>\r\n=MVX_TEST(\"x\")&\" y\""));
    EXPECT_EQ(RestoreFunctionsRange(Cell("C2").Get()), 1);
    EXPECT_EQ(Cell("C2")->Formula(), QStringLiteral("=MVX_TEST(\"x\")&\" y\""));
    EXPECT_EQ(Cell("C2")->Value(), QVariant(QStringLiteral("Test:x y")));
}

// Two workbooks of two sheets, each sheet with two functions (A1 and C3) and a plain formula.
TEST_F(CellFunctions, FourLevels)
{
    TComPtr<IWorkbook> second = App->Workbooks()->Add();
    QList<TComPtr<IWorksheet>> sheets;
    for (size_t b = 0; b < 2; ++b) {
        const TComPtr<IWorkbook> book = b == 0 ? Book : second;
        if (book->Worksheets()->Count() < 2)
            App->HostWorkbooks()[b]->AddWorksheet();
        ASSERT_EQ(book->Worksheets()->Count(), 2);
        for (int i = 1; i <= 2; ++i) {
            const TComPtr<IWorksheet> sheet = book->Worksheets()->Item(i);
            Cell(sheet.Get(), "A1")->SetFormula(QStringLiteral("=MVX_TEST(\"a\")"));
            Cell(sheet.Get(), "C3")->SetFormula(QStringLiteral("=MVX_TEST(\"c\")"));
            Cell(sheet.Get(), "B2")->SetFormula(QStringLiteral("=1+1"));
            sheets.append(sheet);
        }
    }
    const TComPtr<IWorksheet> &first = sheets[0];

    // A range: only its cells; every area of a selection of several.
    EXPECT_EQ(ReplaceFunctionsRange(first->Range(QStringLiteral("A1:B2")).Get(), true), 1);
    ExpectGuardReleased();
    EXPECT_EQ(RestoreFunctionsRange(first->Range(QStringLiteral("A1:C3")).Get()), 1);
    ExpectGuardReleased();
    const TComPtr<IRange> both
        = App->Union({ Cell(first.Get(), "A1").Get(), Cell(first.Get(), "C3").Get() });
    EXPECT_EQ(ReplaceFunctionsRange(both.Get(), true), 2);
    EXPECT_EQ(RestoreFunctionsRange(both.Get()), 2);
    ExpectGuardReleased();

    EXPECT_EQ(ReplaceFunctionsWorksheet(sheets[3].Get(), true), 2);
    EXPECT_EQ(ReplaceFunctionsWorkbook(second.Get(), true), 2); // Sheet 4 holds values now.
    ExpectGuardReleased();
    EXPECT_EQ(ReplaceFunctionsAllWorkbooks(true), 4);
    ExpectGuardReleased();
    for (const TComPtr<IWorksheet> &sheet : sheets) {
        EXPECT_EQ(Cell(sheet.Get(), "A1")->Formula(), QStringLiteral("Test:a"));
        EXPECT_EQ(Cell(sheet.Get(), "B2")->Formula(), QStringLiteral("=1+1"));
    }

    EXPECT_EQ(RestoreFunctionsWorksheet(sheets[1].Get()), 2);
    EXPECT_EQ(RestoreFunctionsWorkbook(Book.Get()), 2);
    ExpectGuardReleased();
    EXPECT_EQ(RestoreFunctionsAllWorkbooks(), 4);
    ExpectGuardReleased();
    EXPECT_EQ(RestoreFunctionsAllWorkbooks(), 0);
    for (const TComPtr<IWorksheet> &sheet : sheets) {
        EXPECT_EQ(Cell(sheet.Get(), "A1")->Formula(), QStringLiteral("=MVX_TEST(\"a\")"));
        EXPECT_EQ(Cell(sheet.Get(), "C3")->Formula(), QStringLiteral("=MVX_TEST(\"c\")"));
    }
}

// A function comment whose formula does not parse: the host's write throws, which ends the walk
// of that sheet's range; what came before in column order stays restored and counted, the next
// sheet is walked.
TEST_F(CellFunctions, AFormulaThatDoesNotParseEndsItsRangeOnly)
{
    App->HostWorkbooks()[0]->AddWorksheet();
    const TComPtr<IWorksheet> next = Book->Worksheets()->Item(2);
    const struct
    {
        IWorksheet *Sheet;
        const char *Address;
        const char *Formula;
        bool Restored;
    } cells[] = {
        { Sheet.Get(), "A1", "=MVX_TEST(1)", true },
        { Sheet.Get(), "A2", "=MVX_TEST(", false },
        { Sheet.Get(), "A3", "=MVX_TEST(3)", false },
        { Sheet.Get(), "B1", "=MVX_TEST(4)", false }, // Row 1, but after A2 in column order.
        { next.Get(), "A1", "=MVX_TEST(5)", true },
    };
    for (const auto &cell : cells) {
        const TComPtr<IRange> range = Cell(cell.Sheet, cell.Address);
        range->SetValue(QStringLiteral("value"));
        Comment(range.Get(), Marker + QString::fromLatin1(cell.Formula));
    }

    EXPECT_EQ(RestoreFunctionsWorkbook(Book.Get()), 2);
    ExpectGuardReleased();
    for (const auto &cell : cells) {
        SCOPED_TRACE(cell.Address);
        const TComPtr<IRange> range = Cell(cell.Sheet, cell.Address);
        const QString formula = QString::fromLatin1(cell.Formula);
        EXPECT_EQ(range->Formula(), cell.Restored ? formula : QStringLiteral("value"));
        EXPECT_EQ(CommentOf(range.Get()),
                  cell.Restored ? QStringLiteral("(none)") : Marker + formula);
    }
}

} // namespace
