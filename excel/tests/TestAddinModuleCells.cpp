// The module's cell buttons in a host of this process: the exchange of the add-in's worksheet
// functions for their values and back at each scope, the hide marks, the navigation styles,
// Clear, Save Cell Values and the function chooser, with the cell writer's routines recorded
// by test entries of the hook table.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "excel/UtilAddinHooks.h"
#include "excel/UtilRibbon.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"

#include <QDialog>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The formula, the value it gives in this host and the line that marks a cell comment as holding a
// formula. A replaced cell carries the marker line followed by the formula, and restoring reads
// the formula from there.
const QString Function = QStringLiteral("=MVX_TEST(\"x\")");
const QString FunctionValue = QStringLiteral("Test:x");
const QString FunctionComment = QStringLiteral("<<MorvexAddinFunction>>\r\n");

// Clicks go through the OnClick of the control with a given id, so the binding between control and
// handler is tested as well. What the buttons do is seen in the cells or, for the cell writer's
// routines, in Calls.
class TCellButtonsTest : public THostedAddinTest
{
protected:
    // Every hook call, in order.
    QStringList Calls;
    // What the Save Cell Values entry gives.
    bool SaveResult = true;

    void SetHooks(TAddinHooks &ioHooks) override
    {
        ioHooks.ShowInsertFunctionForm
            = [this] { Calls << QStringLiteral("ShowInsertFunctionForm"); };
        ioHooks.MarkSelectionToHide = [this] { Calls << QStringLiteral("MarkSelectionToHide"); };
        // The flag goes into the text because Hide and Show share this entry and differ only in
        // it.
        ioHooks.ShowHideMarkedCells = [this](bool iHide) {
            Calls << QStringLiteral("ShowHideMarkedCells %1").arg(int(iHide));
        };
        ioHooks.ApplyCellStyleToSelection = [this](int iStyle) {
            Calls << QStringLiteral("ApplyCellStyleToSelection %1").arg(iStyle);
        };
        ioHooks.ClearSelectedCells = [this] { Calls << QStringLiteral("ClearSelectedCells"); };
        ioHooks.SaveCellValues = [this](IWorksheet *iSheet, int &oCount) {
            Calls << QStringLiteral("SaveCellValues %1!%2")
                         .arg(iSheet->Parent()->Name(), iSheet->Name());
            // The count is written even when SaveResult is false, so a handler that reported it
            // after a failure would be caught.
            oCount = 3;
            return SaveResult;
        };
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(THostedAddinTest::SetUp());
        // ExpectGuardReleased uses the updater without a check of its own.
        ASSERT_TRUE(ExcelUpdater);
        // SaveToComment is a global that the scope test changes; its value is kept here and put
        // back in TearDown. GoogleTest also calls TearDown after a failed SetUp, and then the
        // member's initial true is written.
        FSaveToComment = SaveToComment;
    }

    void TearDown() override
    {
        SaveToComment = FSaveToComment;
        THostedAddinTest::TearDown();
    }

    // A click on the tab's control iId, as the host's ribbon gives it; the texts shown while
    // it ran, answered by iAnswers in order (a dialog beyond them is rejected).
    QStringList Click(const char *iId, QList<TModalResponder> iAnswers = {})
    {
        TRibbonControl *control = nullptr;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // the null check below does the early return.
        EXPECT_TRUE(FindRibbonControl(AddinModule->RibbonWalk(), QString::fromLatin1(iId), control))
            << iId;
        if (!control)
            return {};
        EXPECT_TRUE(control->OnClick) << iId;
        // Must live until the texts are read. Without answers each dialog is rejected, but its
        // text is still returned, so comparing with an empty list proves that nothing was shown.
        TModalResponderGuard guard(std::move(iAnswers));
        control->OnClick(*control);
        QStringList shown;
        for (const TModalRecord &record : guard.Shown())
            shown << record.Text;
        return shown;
    }

    // The update guard is idle and the host's settings are back.
    void ExpectGuardReleased()
    {
        // A count above 0 would mean that a handler began an update and did not end it. The
        // settings are compared with fixed values, so this fits only tests that start in automatic
        // mode with events and screen updating on.
        EXPECT_EQ(ExcelUpdater->UpdateCount(), 0);
        EXPECT_EQ(App->Calculation(), xlCalculationAutomatic);
        EXPECT_TRUE(App->EnableEvents());
        EXPECT_TRUE(App->ScreenUpdating());
    }

    static TComPtr<IRange> Cell(IWorksheet *iSheet, const char *iAddress)
    {
        return iSheet->Range(QString::fromLatin1(iAddress));
    }

private:
    bool FSaveToComment = true;
};

// Two workbooks, the active one with two sheets; every sheet holds the function in A1, C3 and
// E5, and the selection of the active sheet is A1 and E5.
TEST_F(TCellButtonsTest, ConvertAndRestoreReachTheirScope)
{
    THostWorkbook *other = Windows.NewWorkbook()->Workbook();
    THostWorkbook *active = Windows.NewWorkbook()->Workbook();
    active->AddWorksheet();
    // The InScope functions depend on this order: 0 is the sheet of the other workbook, 1 the
    // active sheet and 2 the second sheet of the active workbook. Item counts from 1.
    const QList<TComPtr<IWorksheet>> sheets { other->Worksheets()->Item(1),
                                              active->Worksheets()->Item(1),
                                              active->Worksheets()->Item(2) };
    const TComPtr<IWorksheet> &activeSheet = sheets[1];
    const char *const addresses[] = { "A1", "C3", "E5" };

    using TInScope = std::function<bool(int iSheet, const QString &iAddress)>;
    // Of the nine cells, the four scopes cover 9, 6, 3 and 2. The selection leaves out C3, which
    // lies between its two cells and would be hit if their bounding range were used.
    const struct
    {
        const char *Replace;
        const char *Restore;
        TInScope InScope;
    } cases[] = {
        { "ButtonFunctionReplaceAllWorkbooks",
          "ButtonFunctionRestoreAllWorkbooks",
          [](int, const QString &) { return true; } },
        { "ButtonFunctionReplaceActiveWorkbook",
          "ButtonFunctionRestoreWorkbook",
          [](int iSheet, const QString &) { return iSheet > 0; } },
        { "ButtonFunctionReplaceActiveWorksheet",
          "ButtonFunctionRestoreWorksheet",
          [](int iSheet, const QString &) { return iSheet == 1; } },
        { "ButtonFunctionReplaceActiveSelection",
          "ButtonFunctionRestoreSelection",
          [](int iSheet, const QString &iAddress) { return iSheet == 1 && iAddress != "C3"; } },
    };
    for (const auto &c : cases) {
        for (const bool saveToComment : { true, false }) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1, comment flag %2")
                                        .arg(QLatin1StringView(c.Replace))
                                        .arg(int(saveToComment))));
            for (const TComPtr<IWorksheet> &sheet : sheets)
                for (const char *address : addresses) {
                    // The rounds without comments leave plain values behind, and a comment from an
                    // earlier round could restore a cell that should keep its value, so both are
                    // reset.
                    Cell(sheet.Get(), address)->ClearComments();
                    Cell(sheet.Get(), address)->SetFormula(Function);
                }
            App->ActivateWorkbook(active);
            // The selection has two separate areas, A1 and E5, so a handler that looked only at
            // the first would miss E5.
            App->Union({ Cell(activeSheet.Get(), "A1").Get(), Cell(activeSheet.Get(), "E5").Get() })
                ->Select();
            SaveToComment = saveToComment;

            // Restored cells hold the formula again, the others keep their value.
            const auto expectCells = [&](bool iReplaced) {
                // With iReplaced true, the cells in scope must hold the value and the rest the
                // formula; with false, every cell must hold the formula. Cells outside the scope
                // are compared too, so a handler that reaches too far fails.
                for (int s = 0; s < sheets.size(); ++s)
                    for (const char *address : addresses) {
                        SCOPED_TRACE(qPrintable(QStringLiteral("sheet %1 %2").arg(s).arg(address)));
                        const TComPtr<IRange> cell = Cell(sheets[s].Get(), address);
                        const bool replaced
                            = iReplaced && c.InScope(s, QString::fromLatin1(address));
                        EXPECT_EQ(cell->Formula(), replaced ? FunctionValue : Function);
                        // A cell without a comment gives null, which counts as empty text here. A
                        // comment is expected only on a replaced cell and only with the flag set;
                        // after a restore it has to be gone.
                        const TComPtr<IComment> comment = cell->Comment();
                        EXPECT_EQ(comment ? comment->Text() : QString(),
                                  replaced && saveToComment ? FunctionComment + Function
                                                            : QString());
                    }
            };
            EXPECT_EQ(Click(c.Replace), QStringList());
            expectCells(true);
            ExpectGuardReleased();

            // Restoring needs the formula from the comment. With the flag off there is none, so
            // the cells in scope are expected to stay replaced.
            EXPECT_EQ(Click(c.Restore), QStringList());
            // Without the comment the value stays.
            expectCells(!saveToComment);
            ExpectGuardReleased();
            // A1 of the active sheet is in every scope. It shows the same value either way,
            // calculated by the restored formula or left as a constant.
            EXPECT_EQ(Cell(activeSheet.Get(), "A1")->Value(), QVariant(FunctionValue));
        }
    }
    // Replacing and restoring change the cells themselves and call no entry of the hook table.
    EXPECT_EQ(Calls, QStringList());
    EXPECT_EQ(Addins.Messages(), QStringList());
}

// A function comment that does not parse ends the walk of its own area; the next area of the
// selection is still restored, and the guard is released.
TEST_F(TCellButtonsTest, RestoreSelectionGoesOnWithTheNextAreaAfterAFailure)
{
    // In the area A1:A3, A1 is restored, A2 does not parse and A3 is no longer reached. C1 is an
    // area of its own and is restored all the same; C2 would parse but is not selected.
    THostWorkbook *book = Windows.NewWorkbook()->Workbook();
    const TComPtr<IWorksheet> sheet = book->ActiveSheet();
    const struct
    {
        const char *Address;
        const char *Formula;
        bool Restored;
    } cells[] = {
        { "A1", "=MVX_TEST(1)", true },  { "A2", "=MVX_TEST(", false },
        { "A3", "=MVX_TEST(3)", false }, { "C1", "=MVX_TEST(4)", true },
        { "C2", "=MVX_TEST(5)", false }, // Outside the selection.
    };
    for (const auto &cell : cells) {
        const TComPtr<IRange> range = Cell(sheet.Get(), cell.Address);
        // A plain text stands in each cell, so a cell that was not restored can be told from one
        // that was.
        range->SetValue(QStringLiteral("value"));
        range->AddComment(FunctionComment + QString::fromLatin1(cell.Formula));
    }
    App->Union({ sheet->Range(QStringLiteral("A1:A3")).Get(), Cell(sheet.Get(), "C1").Get() })
        ->Select();

    // The formula that does not parse is passed over without a dialog.
    EXPECT_EQ(Click("ButtonFunctionRestoreSelection"), QStringList());
    ExpectGuardReleased();
    for (const auto &cell : cells) {
        SCOPED_TRACE(cell.Address);
        EXPECT_EQ(Cell(sheet.Get(), cell.Address)->Formula(),
                  cell.Restored ? QString::fromLatin1(cell.Formula) : QStringLiteral("value"));
    }
}

// Each button must lead to exactly one call with the right argument, for example 1 for Hide and 0
// for Show. The workbook is there because the buttons do not act without one.
TEST_F(TCellButtonsTest, CellButtonsCallTheCellWriter)
{
    Windows.NewWorkbook();
    const struct
    {
        const char *Id;
        const char *Call;
    } cases[] = {
        { "ButtonCellsMark", "MarkSelectionToHide" },
        { "ButtonCellsHide", "ShowHideMarkedCells 1" },
        { "ButtonCellsShow", "ShowHideMarkedCells 0" },
        { "ButtonCellsStyleNavigationWeb", "ApplyCellStyleToSelection 3" },
        { "ButtonCellsStyleNavigationGray", "ApplyCellStyleToSelection 4" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Id);
        Calls.clear();
        EXPECT_EQ(Click(c.Id), QStringList());
        EXPECT_EQ(Calls, QStringList { QString::fromLatin1(c.Call) });
    }
}

// The question comes up in both runs, but only Yes may reach the hook.
TEST_F(TCellButtonsTest, ClearAsksFirst)
{
    Windows.NewWorkbook();
    for (const bool yes : { true, false }) {
        SCOPED_TRACE(yes);
        Calls.clear();
        EXPECT_EQ(
            Click("ButtonCellsClear",
                  { ModalClick(yes ? QStringLiteral("ButtonYes") : QStringLiteral("ButtonNo")) }),
            QStringList { "Delete cells?" });
        EXPECT_EQ(Calls, yes ? QStringList { "ClearSelectedCells" } : QStringList());
    }
}

// The active sheet of the active workbook, named in the question; the count only after
// success (a failure shows its own message).
TEST_F(TCellButtonsTest, SaveCellValuesAsksAndReportsTheCount)
{
    // The second workbook becomes "Book2" and is the active one. With the first also open, a
    // handler that took just any workbook would name the wrong one.
    Windows.NewWorkbook();
    THostWorkbook *book = Windows.NewWorkbook()->Workbook();
    THostWorksheet *plan = book->AddWorksheet(QStringLiteral("Plan"));
    // Makes the added sheet the active one explicitly, since both the question and the hook call
    // are expected to name it.
    book->SetActiveSheet(plan);
    const QString question = QStringLiteral("Save values from worksheet \"Book2/Plan\"?");
    // Yes with a result of true gives the question and then "Cells: 3"; Yes with false gives the
    // question alone; No gives the question and no call.
    const struct
    {
        const char *Answer;
        bool Result;
        QStringList Calls;
        QStringList Shown;
    } cases[] = {
        { "ButtonYes", true, { "SaveCellValues Book2!Plan" }, { question, "Cells: 3" } },
        { "ButtonYes", false, { "SaveCellValues Book2!Plan" }, { question } },
        { "ButtonNo", true, {}, { question } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2").arg(c.Answer).arg(c.Result)));
        Calls.clear();
        SaveResult = c.Result;
        // The second answer is for the count message. In the cases that show only the question it
        // stays unused.
        EXPECT_EQ(
            Click("ButtonUpdateSaveCellValues",
                  { ModalClick(QString::fromLatin1(c.Answer)), ModalDone(QDialog::Accepted) }),
            c.Shown);
        EXPECT_EQ(Calls, c.Calls);
    }
}

// Without a workbook the buttons that have no workbook guard do nothing and show nothing.
TEST_F(TCellButtonsTest, WithoutAWorkbookTheUnguardedButtonsDoNothing)
{
    // A workbook that was already open would let the buttons act and the checks below mean
    // something else.
    ASSERT_FALSE(App->ActiveWorkbook());
    for (const char *id : { "ButtonFunctionReplaceAllWorkbooks",
                            "ButtonFunctionReplaceActiveWorkbook",
                            "ButtonFunctionReplaceActiveWorksheet",
                            "ButtonFunctionReplaceActiveSelection",
                            "ButtonFunctionRestoreAllWorkbooks",
                            "ButtonFunctionRestoreWorkbook",
                            "ButtonFunctionRestoreWorksheet",
                            "ButtonFunctionRestoreSelection",
                            "ButtonCellsStyleNavigationWeb",
                            "ButtonCellsStyleNavigationGray",
                            "ButtonCellsClear" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Click(id), QStringList());
        // Leaving early must not leave an update open or the host's settings changed.
        ExpectGuardReleased();
    }
    EXPECT_EQ(Calls, QStringList());
    // The host itself showed no message either; Click sees only the dialogs.
    EXPECT_EQ(Addins.Messages(), QStringList());
}

// The function chooser once a workbook is open and the connection is active.
class TInsertFunctionTest : public TSuiteServerTest<TCellButtonsTest>
{
protected:
    void SetUp() override
    {
        // The server is reset before the add-in is set up, as in the fixture of the module's
        // ribbon actions. A fatal failure in the call below needs no wrapper: it is the last step,
        // and GoogleTest skips the test body after it.
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        TCellButtonsTest::SetUp();
    }
};

// One test in three stages, each removing one obstacle: no workbook, then no connection, then
// neither. The first message appears while the connection is missing too, so the workbook is
// checked first.
TEST_F(TInsertFunctionTest, ChooserOpensOnlyWithAWorkbookAndAConnection)
{
    EXPECT_EQ(Click("ButtonFunctionInsert", { ModalDone(QDialog::Accepted) }),
              QStringList { "No workbook." });
    Windows.NewWorkbook();
    EXPECT_EQ(Click("ButtonFunctionInsert", { ModalDone(QDialog::Accepted) }),
              QStringList { "Not connected." });
    // Both refused clicks stopped at their message and did not open the chooser.
    EXPECT_EQ(Calls, QStringList());
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    // No answer is given because the hook stands in for the form; the empty list also shows that
    // neither guard message came up.
    EXPECT_EQ(Click("ButtonFunctionInsert"), QStringList());
    EXPECT_EQ(Calls, QStringList { "ShowInsertFunctionForm" });
}

} // namespace
