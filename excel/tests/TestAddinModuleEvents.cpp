// The module in the host of this process: its application events (double-click, activation,
// close, new chart, open), the messages it posts to itself with their weak targets, the hook
// table's unset entries and the full recalculation.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "excel/CommandBarEvent.h"
#include "excel/ExcelWorkbook.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/excel/HostAddins.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/FakeExcel.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/TestSandbox.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Gives the window's workbook as a plain IWorkbook pointer, the form in which the tests hand it to
// SendMessage as a target. No reference is taken here, so the window has to keep the workbook
// alive while the pointer is in use.
IWorkbook *Book(THostWindow *iWindow)
{
    return iWindow->Workbook();
}

// Runs the module in the host with recording hooks in place of the real routines. A test clears
// Calls just before the step it looks at and then compares the whole list, so an extra call, a
// missing one or a changed order fails alike.
class TModuleEventsTest : public THostedAddinTest
{
protected:
    // Every hook call, in order.
    QStringList Calls;
    // Count of workbooks when the refresh hook ran.
    QList<int> CountsAtRefresh;

    // Fills the table with lambdas that hold this fixture. A test that needs other behaviour
    // replaces a single entry through AddinHooks() later on, and the remaining entries keep
    // recording.
    void SetHooks(TAddinHooks &hooks) override
    {
        // The flag is written as a digit, so an automatic refresh with the text "x" is logged as
        // "RefreshWorkbooks 1 x". The number of open workbooks is noted at the same moment,
        // because afterwards nobody could tell whether the new workbook was already there when the
        // refresh ran.
        hooks.RefreshWorkbooks = [this](bool iAutomatic, const QString &iInfo) {
            Calls << QStringLiteral("RefreshWorkbooks %1 %2").arg(int(iAutomatic)).arg(iInfo);
            CountsAtRefresh << App->Workbooks()->Count();
            return true;
        };
        hooks.RefreshWorkbookCells = [this](const QString &iTag) {
            Calls << QStringLiteral("RefreshWorkbookCells ") + iTag;
        };
        hooks.UpdateFilters = [this](TAddinTaskPane *iPane) {
            // The workbook is asked for at the moment of the call and may be null, in which case
            // the line ends in "-" instead of a name.
            const TComPtr<IWorkbook> book = iPane->Workbook();
            Calls << QStringLiteral("UpdateFilters ") + (book ? book->Name() : QStringLiteral("-"));
        };
        hooks.InputComment
            = [this](TAddinTaskPane *iPane) { Calls << PaneCall("InputComment", iPane); };
        hooks.InputFormula
            = [this](TAddinTaskPane *iPane) { Calls << PaneCall("InputFormula", iPane); };
    }

    // Builds the line for the two input hooks, such as "InputFormula Book1", with "-" for a pane
    // that has no workbook.
    static QString PaneCall(const char *iRoutine, TAddinTaskPane *iPane)
    {
        const TComPtr<IWorkbook> book = iPane->Workbook();
        return QStringLiteral("%1 %2").arg(QLatin1StringView(iRoutine),
                                           book ? book->Name() : QStringLiteral("-"));
    }

    // The filter pane of a window.
    static TAddinTaskPane *FilterPane(THostWindow *iWindow)
    {
        // Goes through the item's instances and compares workbook objects, not names. Instances of
        // another class or without a window are passed over, and null comes back when nothing
        // matches, so the caller has to check the result before using it.
        for (int index = 0; index < FilterTaskPaneItem->InstanceCount(); ++index) {
            auto *pane = dynamic_cast<TAddinTaskPane *>(FilterTaskPaneItem->Instance(index));
            if (pane && pane->Window() && pane->Window()->Parent().Get() == iWindow->Workbook())
                return pane;
        }
        return nullptr;
    }

    // Saves a new workbook with a value under iFolder and closes it; the file's path.
    QString SavedWorkbook(const QString &iFolder, const QString &iName)
    {
        // The workbook is made, saved and closed through the host, so the hooks may record calls
        // meanwhile. Tests that compare Calls clear the list after using this helper.
        THostWindow *window = Windows.NewWorkbook();
        window->Workbook()->ActiveSheet()->Range(QStringLiteral("A1"))->SetValue(1);
        const QString file = QDir(iFolder).filePath(iName);
        window->Workbook()->SaveAs(file);
        // An EXPECT is used because the ASSERT macros return without a value and so do not compile
        // in a function that returns a string.
        EXPECT_TRUE(window->CloseWorkbook());
        return file;
    }
};

// The first number of DoubleClickCell is the row. (2, 2) is B2, which lies below the ordinary text
// "plain" in B1, and (2, 1) is A2, the caption directly below the marker in A1.
TEST_F(TModuleEventsTest, DoubleClickRunsTheCellActionAboveOrStartsTheEdit)
{
    THostWindow *window = Windows.NewWorkbook();
    const TComPtr<IWorksheet> sheet = window->Workbook()->ActiveSheet();
    sheet->Range(QStringLiteral("A1"))->SetValue(QStringLiteral("<<CloseWorkbook>>"));
    sheet->Range(QStringLiteral("A2"))->SetValue(QStringLiteral("Close"));
    sheet->Range(QStringLiteral("B1"))->SetValue(QStringLiteral("plain"));
    // The workbook has to be unsaved here. With a saved one, the missing question at the end would
    // prove nothing about the close action.
    ASSERT_FALSE(window->Workbook()->Saved());

    // A cell without an action above it: Excel's own edit.
    EXPECT_TRUE(window->DoubleClickCell(2, 2));
    EXPECT_TRUE(App->EditMode());
    // Ends the edit that the first double-click began, so that EditMode further down tells only of
    // the second one.
    window->CancelEdit();

    // The caption below the close marker: closed without a question, no edit.
    TModalResponderGuard guard(ModalDone(0));
    EXPECT_FALSE(window->DoubleClickCell(2, 1));
    EXPECT_FALSE(App->EditMode());
    EXPECT_EQ(App->Workbooks()->Count(), 0);
    EXPECT_TRUE(guard.Shown().isEmpty());
}

// Checks two things that could fail separately: the module makes a new sink for the newly active
// workbook, and the old one is disconnected from the command bars.
TEST_F(TModuleEventsTest, ActivatingAnotherWorkbookLeavesOneSink)
{
    THostWindow *first = Windows.NewWorkbook();
    Windows.NewWorkbook();
    // Held, so that the new sink cannot take the old one's address.
    const auto before
        = TComPtr<IDispatch>::Share(static_cast<IDispatch *>(AddinModule->CommandBarEvent()));
    App->ActivateWorkbook(first->Workbook());
    EXPECT_NE(static_cast<IDispatch *>(AddinModule->CommandBarEvent()), before.Get());
    // The old sink is still alive through the reference in before, so a count of one means that it
    // was really disconnected and did not merely vanish with its last reference.
    EXPECT_EQ(App->HostCommandBars().SinkCount(), 1);
}

TEST_F(TModuleEventsTest, UnsavedWorkbookClosesQuietlyOnlyInsideTheWorkingFolder)
{
    // The paths in the table are built from this folder. Were it empty, the subfolder row would
    // become "/sub/deeper" and the rows would no longer test what their names say.
    ASSERT_FALSE(WorkingFolder.isEmpty());
    // A copy is kept because one row clears the global and the loop restores it from here after
    // the close.
    const QString folder = WorkingFolder;
    struct TCase
    {
        const char *Name;
        QString Path;
        bool Saved;
        bool EmptyWorkingFolder;
        const char *Answer; // the question's button, or "" when none may come
        bool Closed;
    };
    // The rows after the slash case separate a folder comparison from a plain text comparison. For
    // a working folder "/w", both "/wOld" and "/w/../Elsewhere" begin with the same text but lie
    // outside it, so the question must come. A path that differs only in letter case counts as
    // outside too.
    const TCase cases[] = {
        { "saved", QStringLiteral("/elsewhere"), true, false, "", true },
        { "in the working folder", folder, false, false, "", true },
        { "in a subfolder", folder + QStringLiteral("/sub/deeper"), false, false, "", true },
        { "working folder with a slash", folder + QStringLiteral("/"), false, false, "", true },
        { "sibling folder, No", folder + QStringLiteral("Old"), false, false, "ButtonNo", true },
        { "sibling folder, Cancel",
          folder + QStringLiteral("Old"),
          false,
          false,
          "ButtonCancel",
          false },
        { "out of it through ..",
          folder + QStringLiteral("/../Elsewhere"),
          false,
          false,
          "ButtonNo",
          true },
        { "other letter case", folder.toUpper(), false, false, "ButtonNo", true },
        { "working folder empty", folder, false, true, "ButtonNo", true },
        { "new workbook", QString(), false, false, "ButtonCancel", false },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        THostWindow *window = Windows.NewWorkbook();
        THostWorkbook *book = window->Workbook();
        book->SetFile(QStringLiteral("Report.xlsx"), c.Path);
        book->SetSaved(c.Saved);
        if (c.EmptyWorkingFolder)
            WorkingFolder.clear();
        bool closed = false;
        QList<TModalRecord> shown;
        {
            // The guard lives only for this one close, so its records belong to this row alone.
            // They are copied out before it goes, since the checks come after the block.
            TModalResponderGuard guard(ModalClick(QString::fromLatin1(c.Answer)));
            closed = window->CloseWorkbook();
            shown = guard.Shown();
        }
        // Restored before the checks, because the ASSERT below can leave the test early and the
        // global would then stay empty for whatever runs next.
        WorkingFolder = folder;
        EXPECT_EQ(closed, c.Closed);
        // Looks at the first character of the answer: "ButtonNo" has one and expects a single
        // question, while "" holds only its terminator and expects none.
        EXPECT_EQ(shown.size(), *c.Answer ? 1 : 0);
        // The book pointer is used only in this branch, where the cancelled close has left the
        // workbook open. It is then marked as saved so that it closes without a question and does
        // not remain open into the next row.
        if (!closed) {
            EXPECT_FALSE(book->Saved());
            book->SetSaved(true);
            ASSERT_TRUE(window->CloseWorkbook());
        }
    }
}

// Runs the same insertion with Automatic Refresh on and off and expects exactly one cell refresh
// both times. The second half replaces the hook with one that throws, to show that the exception
// stays inside the module's event handler.
TEST_F(TModuleEventsTest, NewChartRefreshesTheCellsWhateverAutomaticRefreshSays)
{
    THostWindow *window = Windows.NewWorkbook();
    const TComPtr<IWorksheet> sheet = window->Workbook()->ActiveSheet();
    sheet->Range(QStringLiteral("A1"))->SetValue(1);
    sheet->Range(QStringLiteral("A2"))->SetValue(2);
    for (const bool automatic : { true, false }) {
        SCOPED_TRACE(automatic);
        AutomaticRefresh = automatic;
        // Cleared in each round, as the comparison is with a list of one call. Without it the
        // second round would also see the call of the first.
        Calls.clear();
        App->InsertChart(sheet->Range(QStringLiteral("A1:A2")).Get());
        EXPECT_EQ(Calls, QStringList { "RefreshWorkbookCells NewChart" });
    }

    // A failing handler stops at one line in the host's log; the chart stays.
    AddinHooks().RefreshWorkbookCells
        = [](const QString &) { throw std::runtime_error("the refresh broke"); };
    // Insertion still reports success although the hook threw, so the error does not travel back
    // into the host.
    EXPECT_TRUE(App->InsertChart(sheet->Range(QStringLiteral("A1:A2")).Get()));
    // The complete list is compared, which also rules out a second message about the same failure.
    EXPECT_EQ(
        Addins.Messages(),
        QStringList { "Add-in \"" + ProgId + "\": WorkbookNewChart failed: the refresh broke" });
}

// Opens two saved files, the first with Automatic Refresh on and the second with it off, and
// separates what happens during the open from what happens once the posted message is delivered.
TEST_F(TModuleEventsTest, OpenedWorkbookIsRefreshedAfterTheOpenFinished)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString first = SavedWorkbook(files.path(), QStringLiteral("Sales.xlsx"));
    const QString second = SavedWorkbook(files.path(), QStringLiteral("Costs.xlsx"));
    // The hook below marks object panes, so their item has to be enabled. Without object panes the
    // stale check would have nothing to look at and would pass by default.
    ObjectTaskPaneItem->SetEnabled(true);
    // This workbook stays open throughout. It makes the count two after the first file and three
    // after the second, so the walk has more than one workbook to put in order.
    Windows.NewWorkbook();

    // Each workbook's filter pane before its object pane, workbook by workbook: the filter hook
    // marks its workbook's object pane stale, which only that pane's update clears, and
    // reports an object pane of an earlier workbook still stale.
    const QString stale = QStringLiteral("stale");
    // The window title serves as the mark. If all filter panes were updated before the object
    // panes, the call for the second workbook would find the first one's object pane still marked
    // and add a "stale" line, which the comparison with panes() would not accept.
    AddinHooks().UpdateFilters = [&](TAddinTaskPane *iPane) {
        const TComPtr<IWorkbook> book = iPane->Workbook();
        Calls << QStringLiteral("UpdateFilters ") + book->Name();
        for (TAddinTaskPane *pane : AddinTaskPanes(ObjectTaskPaneItem)) {
            if (pane->windowTitle() == stale)
                Calls << QStringLiteral("stale ") + pane->Workbook()->Name();
            if (pane->Workbook().Get() == book.Get())
                pane->setWindowTitle(stale);
        }
    };
    // The hooks the walk should call, one per open workbook in order.
    const auto panes = [this] {
        QStringList calls;
        const TComPtr<IWorkbooks> books = App->Workbooks();
        for (int index = 1; index <= books->Count(); ++index)
            calls << QStringLiteral("UpdateFilters ") + books->Item(index)->Name();
        return calls;
    };
    // Covers the last workbook of the walk. No later hook call exists that could report its object
    // pane as stale, so this is asked once the delivery is over.
    const auto noneStale = [&] {
        for (TAddinTaskPane *pane : AddinTaskPanes(ObjectTaskPaneItem))
            if (pane->windowTitle() == stale)
                return false;
        return true;
    };
    Calls.clear();

    AutomaticRefresh = true;
    ASSERT_TRUE(Windows.OpenFile(first));
    // Nothing inside the open itself.
    EXPECT_EQ(Calls, QStringList());
    // Delivers the message that the open posted. Until this call the module has only queued it,
    // which is why Calls was still empty above.
    Addins.RunPostedMessages();
    EXPECT_EQ(Calls,
              QStringList { "RefreshWorkbooks 1 SendMessages_SubWorkbookOpen_A_Sales.xlsx_11025" }
                  + panes());
    // Two is the blank workbook plus the opened file, so the file was already in the collection
    // when the refresh ran.
    EXPECT_EQ(CountsAtRefresh, QList<int> { 2 });
    EXPECT_TRUE(noneStale());

    // Without Automatic Refresh no refresh, but the panes still update.
    AutomaticRefresh = false;
    Calls.clear();
    ASSERT_TRUE(Windows.OpenFile(second));
    Addins.RunPostedMessages();
    EXPECT_EQ(Calls, panes());
    // Guards the comparison above, which would also hold for two short lists: the blank workbook
    // and both files must be there.
    EXPECT_EQ(panes().size(), 3);
    EXPECT_TRUE(noneStale());
}

// The first half posts from inside an event handler and checks the order of delivery. The second
// half lets targets disappear between posting and delivery.
TEST_F(TModuleEventsTest, MessagesKeepTheirOrderAndDropGoneTargets)
{
    THostWindow *window = Windows.NewWorkbook();
    THostWindow *other = Windows.NewWorkbook();
    TAddinTaskPane *pane = FilterPane(window);
    TAddinTaskPane *otherPane = FilterPane(other);
    ASSERT_TRUE(pane && otherPane);
    // Needed for the RefreshWorkbooks line in the expected list, as the opened message calls that
    // hook only while Automatic Refresh is on.
    AutomaticRefresh = true;

    // Three posted in one handler arrive after it, in posting order.
    AddinHooks().RefreshWorkbookCells = [&](const QString &) {
        Calls << QStringLiteral("handler");
        // Workbook and pane targets are mixed on purpose: the expected order is that of posting,
        // whatever kind of target a message has.
        AddinModule->SendMessage(TAddinModule::MessageInputFormula, pane->Object());
        AddinModule->SendMessage(TAddinModule::MessageWorkbookOpened, Book(window));
        AddinModule->SendMessage(TAddinModule::MessageInputComment, otherPane->Object());
        Calls << QStringLiteral("handler returns");
    };
    // The event is raised directly and without a chart, since it serves only to get into a handler
    // of the module. The hook takes nothing from the chart.
    App->RaiseWorkbookNewChart(window->Workbook(), nullptr);
    Addins.RunPostedMessages();
    // The opened message for Book1 walks all open workbooks, so "UpdateFilters Book2" appears as
    // part of it. InputComment was posted last and waits until that whole walk is done.
    EXPECT_EQ(Calls,
              QStringList({ "handler",
                            "handler returns",
                            "InputFormula Book1",
                            "RefreshWorkbooks 1 SendMessages_SubWorkbookOpen_A_Book1_11025",
                            "UpdateFilters Book1",
                            "UpdateFilters Book2",
                            "InputComment Book2" }));

    // A workbook and a pane gone by delivery drop their messages; other numbers do nothing.
    Calls.clear();
    // Taken as a starting value, so that only drops from here on are counted.
    const int dropped = Addins.DroppedMessages();
    AddinModule->SendMessage(TAddinModule::MessageWorkbookOpened, Book(window));
    AddinModule->SendMessage(TAddinModule::MessageInputComment, pane->Object());
    // Its target stays open, so this message is delivered and ignored instead of dropped. It
    // therefore adds nothing to the count checked below.
    AddinModule->SendMessage(11028, Book(other));
    AddinModule->SendMessage(TAddinModule::MessageInputFormula, otherPane->Object());
    // Marked as saved so that the close asks nothing. The close has to come after the posting and
    // before the delivery, or the targets would not be gone at the right time.
    window->Workbook()->SetSaved(true);
    ASSERT_TRUE(window->CloseWorkbook());
    Addins.RunPostedMessages();
    EXPECT_EQ(Calls, QStringList { "InputFormula Book2" });
    // Two drops: the workbook that was closed and the pane that belonged to its window.
    EXPECT_EQ(Addins.DroppedMessages(), dropped + 2);
}

// The module with the stand-in server, logged on as the demo's administrator.
class TLogonWorkbookTest : public TSuiteServerTest<TModuleEventsTest>
{
protected:
    // The server is reset before the module starts and the logon needs both. The log is cleared
    // last so that the logon's own requests do not show up in a test. The ASSERT_NO_FATAL_FAILURE
    // wrappers are needed because a fatal failure in a called function ends only that function.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        TModuleEventsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        ASSERT_TRUE(FServer->ClearLog());
    }

    // The requests since the log was cleared, as lines without the session line.
    static QList<QStringList> Requests() { return LoggedRequests(*FServer); }

    // Posts 11024 for the logon's workbook text and delivers it; the messages shown.
    QStringList OpenLogonWorkbook(const QString &iWorkbook)
    {
        AddinConnection->SetWorkbook(iWorkbook);
        // Answers and records whatever message box the delivery brings up. The recorded texts are
        // the result of this helper.
        TModalResponderGuard guard(ModalDone(0));
        AddinModule->SendMessage(TAddinModule::MessageOpenLogonWorkbook, nullptr);
        // Posting alone must not contact the server. This also requires the log to be clear on
        // entry, so a caller that has made requests clears it first.
        EXPECT_TRUE(Requests().isEmpty());
        Addins.RunPostedMessages();
        QStringList shown;
        for (const TModalRecord &record : guard.Shown())
            shown << record.Text;
        return shown;
    }
};

// A name without a separator gets the server folder in front, so "Missing.xlsx" is asked for as
// "Workspace_SpreadSheet/Missing.xlsx". A text with a slash or a backslash is sent unchanged, and
// an empty or blank one sends nothing.
TEST_F(TLogonWorkbookTest, BareNamesComeFromTheServerFolderOtherTextsStayAsTheyStand)
{
    const struct
    {
        QString Workbook;
        QString Path; // "" when nothing may be sent
    } cases[] = {
        { QString(), QString() },
        { QStringLiteral("  "), QString() },
        { QStringLiteral("Missing.xlsx"), QStringLiteral("Workspace_SpreadSheet/Missing.xlsx") },
        { QStringLiteral("Reports/Missing.xlsx"), QStringLiteral("Reports/Missing.xlsx") },
        { QStringLiteral("Reports\\Missing.xlsx"), QStringLiteral("Reports\\Missing.xlsx") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Workbook));
        // Each row must start with an empty log, because Requests() gives everything since the
        // last clear and the helper itself expects nothing before the delivery.
        ASSERT_TRUE(FServer->ClearLog());
        const QStringList shown = OpenLogonWorkbook(c.Workbook);
        if (c.Path.isEmpty()) {
            EXPECT_EQ(Requests(), QList<QStringList>());
            EXPECT_EQ(shown, QStringList());
            continue;
        }
        // None of them exists.
        const QList<QStringList> check { { "CHECK FILE", "FILE=[" + c.Path + "]" } };
        // The check is the only request expected: once the server reports the file as missing,
        // nothing more is sent for it.
        EXPECT_EQ(Requests(), check);
        EXPECT_EQ(shown, QStringList { "File \"" + c.Path + "\" not found." });
    }
    EXPECT_EQ(App->Workbooks()->Count(), 0);
}

// Follows a server workbook from the logon text through the local copy and its marker to the
// close.
TEST_F(TLogonWorkbookTest, ServerWorkbookOpensMarkedAndClosesQuietly)
{
    const QString folder
        = QDir(FServer->FilesDir()).filePath(QStringLiteral("Workspace_SpreadSheet"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SavedWorkbook(folder, QStringLiteral("Budget.xlsx"));
    // With nothing open, the active workbook asked for below can only be the one that the message
    // opened.
    ASSERT_EQ(App->Workbooks()->Count(), 0);
    Calls.clear();
    AutomaticRefresh = true;

    EXPECT_EQ(OpenLogonWorkbook(QStringLiteral("Budget.xlsx")), QStringList());
    const TComPtr<IWorkbook> book = App->ActiveWorkbook();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->Name(), QStringLiteral("Budget.xlsx"));
    // Both sides are cleaned so that a trailing slash or a doubled separator does not count as a
    // difference.
    EXPECT_EQ(QDir::cleanPath(book->Path()), QDir::cleanPath(WorkingFolder));
    QString marker;
    // The workbook's own path is the local working folder, so the marker is what still ties it to
    // its place on the server.
    EXPECT_TRUE(GetWorkbookFileMarker(book.Get(), marker));
    EXPECT_EQ(marker, QStringLiteral("Workspace_SpreadSheet/Budget.xlsx"));
    // Also the condition for the last step: a saved workbook would close without a question
    // wherever it lay.
    EXPECT_FALSE(book->Saved());
    // Its open posted 11025, delivered in the same run; the window it opened in has a pane.
    EXPECT_EQ(Calls,
              QStringList({ "RefreshWorkbooks 1 SendMessages_SubWorkbookOpen_A_Budget.xlsx_11025",
                            "UpdateFilters Budget.xlsx" }));
    EXPECT_TRUE(Windows.WindowOf(static_cast<THostWorkbook *>(book.Get())));

    // Unsaved in the working folder: closed without the question.
    TModalResponderGuard guard(ModalDone(0));
    book->Close();
    EXPECT_EQ(App->Workbooks()->Count(), 0);
    EXPECT_TRUE(guard.Shown().isEmpty());
}

TEST_F(TModuleEventsTest, UnsetHooksDoNothingButSayWhichRoutine)
{
    // Starts from a fresh table and then clears the five entries the fixture records with.
    // InsertObjectInCell is left as the fresh table has it, and the last expected message shows
    // that it counts as unset too.
    AddinHooks() = TAddinHooks();
    AddinHooks().RefreshWorkbooks = nullptr;
    AddinHooks().RefreshWorkbookCells = nullptr;
    AddinHooks().UpdateFilters = nullptr;
    AddinHooks().InputComment = nullptr;
    AddinHooks().InputFormula = nullptr;
    EXPECT_FALSE(CallRefreshWorkbooks(true, QStringLiteral("x")));
    EXPECT_FALSE(CallRefreshWorkbookCells(QStringLiteral("x")));
    // A null pane is enough here, because an unset entry means there is no routine to hand it to.
    EXPECT_FALSE(CallUpdateFilters(nullptr));
    EXPECT_FALSE(CallInputComment(nullptr));
    EXPECT_FALSE(CallInputFormula(nullptr));
    EXPECT_FALSE(CallInsertObjectInCell(QString(), QString(), false, false));
    const QString prefix = QStringLiteral("Add-in \"%1\": ").arg(ProgId);
    EXPECT_EQ(Addins.Messages(),
              QStringList({ prefix + "RefreshWorkbooks is not available yet.",
                            prefix + "RefreshWorkbookCells is not available yet.",
                            prefix + "UpdateFilters is not available yet.",
                            prefix + "InputComment is not available yet.",
                            prefix + "InputFormula is not available yet.",
                            prefix + "InsertObjectInCell is not available yet." }));

    // A set entry runs and gives its result.
    AddinHooks().InsertObjectInCell
        = [](const QString &, const QString &, bool, bool iInCell) { return iInCell; };
    EXPECT_TRUE(CallInsertObjectInCell(QString(), QString(), false, true));
}

TEST_F(TModuleEventsTest, RecalcRecalculatesInManualMode)
{
    THostWindow *window = Windows.NewWorkbook();
    const TComPtr<IWorksheet> sheet = window->Workbook()->ActiveSheet();
    // Set before any cell is filled, so that the later change of A1 does not recalculate B1 by
    // itself.
    App->SetCalculation(xlCalculationManual);
    sheet->Range(QStringLiteral("A1"))->SetValue(2);
    sheet->Range(QStringLiteral("B1"))->SetFormula(QStringLiteral("=A1*10"));
    sheet->Range(QStringLiteral("A1"))->SetValue(5);
    // Entering the formula gave 2*10 = 20, and changing A1 to 5 has left that value standing.
    // Without this check the 50 below could have been there before Recalc ran.
    ASSERT_EQ(sheet->Range(QStringLiteral("B1"))->Value().toDouble(), 20.0);
    AddinModule->Recalc();
    EXPECT_EQ(sheet->Range(QStringLiteral("B1"))->Value().toDouble(), 50.0);
}

// Uses a bare fake application instead of the hosted fixture, because it needs a full calculation
// that throws on demand.
TEST(AddinModuleEvents, RecalcSwallowsAFailingCalculation)
{
    // Adopt takes over the reference that new created. The pointer is declared before the module,
    // so it is destroyed after it and the application outlives the module.
    const auto application = TComPtr<TFakeApplication>::Adopt(new TFakeApplication);
    application->ThrowOnCalculateFull = true;
    TAddinModule module(application.Get(), nullptr);
    EXPECT_NO_THROW(module.Recalc());
    // One call shows that the calculation was really attempted, and that it was not tried again
    // after it threw.
    EXPECT_EQ(application->CalculateFullCalls, 1);
}

} // namespace
