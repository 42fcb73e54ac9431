// The module's ribbon actions in the host of this process, against the stand-in server: the
// guards of every guarded button, Logon, the manager program and Recalc. Hooks of later units
// are test entries that record their calls.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "excel/ExcelWorkbook.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "excel/UtilManager.h"
#include "excel/UtilRibbon.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/excel/HostAddins.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/TestSandbox.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The tests here click a handler by its OnAction name and then compare separate records: the hook
// calls in Calls, the requests the server logged, the dialogs a TModalResponderGuard saw and,
// where one is set up, the shell calls. A click that does too much shows up in at least one of
// them.
class TModuleActionsTest : public TSuiteServerTest<THostedAddinTest>
{
protected:
    // Every hook call, in order.
    QStringList Calls;

    void SetUp() override
    {
        // ASSERT macros only leave the function they stand in, so each nested set-up is wrapped to
        // stop this one too when it fails.
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_NO_FATAL_FAILURE(THostedAddinTest::SetUp());
        // The connection gets the address of this test's server but stays logged off; a test that
        // needs a session calls Logon or clicks the logon button.
        AddinConnection->SetHost(FServer->Host());
        AddinConnection->SetPort(FServer->Port());
        AddinConnection->SetUser(QStringLiteral("Sys"));
        AddinConnection->SetPassword(QString());
        AddinConnection->SetDatabase(QStringLiteral("Demo"));
        // Emptied last, so that the requests a test reads do not include those of the set-up.
        ASSERT_TRUE(FServer->ClearLog());
    }

    // Every entry of the hook table notes its call.
    void SetHooks(TAddinHooks &ioHooks) override
    {
        // Every entry below copies this closure and with it the fixture pointer, so the entries
        // may only run while the fixture exists.
        const auto note = [this](const QString &iCall) { Calls << iCall; };
        // The two arguments are part of the text, so a test can tell an automatic refresh from a
        // manual one and see its origin, as in "RefreshWorkbooks 1 ButtonDatabaseLogon".
        ioHooks.RefreshWorkbooks = [note](bool iAutomatic, const QString &iInfo) {
            note(QStringLiteral("RefreshWorkbooks %1 %2").arg(int(iAutomatic)).arg(iInfo));
            return true;
        };
        ioHooks.RefreshWorkbookCells
            = [note](const QString &iTag) { note(QStringLiteral("RefreshWorkbookCells ") + iTag); };
        ioHooks.UpdateFilters = [note](TAddinTaskPane *) { note(QStringLiteral("UpdateFilters")); };
        ioHooks.InsertObjectInCell = [note](const QString &, const QString &, bool, bool) {
            note(QStringLiteral("InsertObjectInCell"));
            return true;
        };
        ioHooks.ShowWorkspaceForm = [note] { note(QStringLiteral("ShowWorkspaceForm")); };
        // Builds the entries that share this signature and differ only in the noted name. The
        // inner lambda copies note, because the local one is gone when the hook runs, and keeps
        // the bare name pointer, which holds because the callers pass string literals.
        const auto filterForm = [note](const char *iName) {
            return [note, iName](TWorkspace *, TTableFilter *, bool, bool) {
                note(QLatin1StringView(iName));
                return true;
            };
        };
        ioHooks.ShowNewItemsFilterForm = filterForm("ShowNewItemsFilterForm");
        ioHooks.ShowNewTreeFilterForm = filterForm("ShowNewTreeFilterForm");
        // The same factory for the forms that are opened without a table filter.
        const auto objectForm = [note](const char *iName) {
            return [note, iName](TWorkspace *, bool, bool) {
                note(QLatin1StringView(iName));
                return true;
            };
        };
        ioHooks.ShowNewTableFilterForm = objectForm("ShowNewTableFilterForm");
        ioHooks.ShowNewConsolidateFormulaForm = objectForm("ShowNewConsolidateFormulaForm");
        ioHooks.ShowNewConsolidateRecordsForm = objectForm("ShowNewConsolidateRecordsForm");
        ioHooks.ShowNewConsolidateRecordsWithTotalsForm
            = objectForm("ShowNewConsolidateRecordsWithTotalsForm");
        ioHooks.ShowNewConsolidateTreeForm = objectForm("ShowNewConsolidateTreeForm");
        ioHooks.ShowInsertWorkspaceFilterForm = [note](TWorkspace *, IRange *) {
            note(QStringLiteral("ShowInsertWorkspaceFilterForm"));
        };
        ioHooks.ShowInsertWorkspaceConsolidateForm
            = [note](TWorkspace *, IWorksheet *, IRange *, bool) {
                  note(QStringLiteral("ShowInsertWorkspaceConsolidateForm"));
              };
        ioHooks.ShowInsertFunctionForm = [note] { note(QStringLiteral("ShowInsertFunctionForm")); };
        ioHooks.ApplyCellStyle = [note](IRange *, int) { note(QStringLiteral("ApplyCellStyle")); };
        ioHooks.ApplyCellStyleToSelection
            = [note](int) { note(QStringLiteral("ApplyCellStyleToSelection")); };
        ioHooks.MarkSelectionToHide = [note] { note(QStringLiteral("MarkSelectionToHide")); };
        ioHooks.ShowHideMarkedCells = [note](bool) { note(QStringLiteral("ShowHideMarkedCells")); };
        ioHooks.ClearSelectedCells = [note] { note(QStringLiteral("ClearSelectedCells")); };
        ioHooks.SaveCellValues = [note](IWorksheet *, int &) {
            note(QStringLiteral("SaveCellValues"));
            return true;
        };
    }

    // Runs the handler bound to iName as a click of its control does.
    void Click(const QString &iName)
    {
        // Stays null until the first control with this OnAction turns up; the test of control in
        // the walk keeps later matches from replacing it.
        TRibbonControl *control = nullptr;
        // A std::function and not auto, because the lambda calls itself and needs a name it can
        // capture by reference.
        std::function<void(const std::vector<TRibbonControlPtr> &)> walk
            = [&](const std::vector<TRibbonControlPtr> &iControls) {
                  for (const TRibbonControlPtr &each : iControls) {
                      if (!control && each->OnAction == iName)
                          control = each.get();
                      // A control can hold others in Children as well as in Items, so both are
                      // walked; a button inside a menu would otherwise be missed.
                      walk(each->Children);
                      walk(each->Items);
                  }
              };
        walk(AddinModule->Ribbon->Controls);
        // Guards the dereference below. It leaves only Click, so after an unknown name the test
        // goes on and its later checks run without a click.
        ASSERT_TRUE(control) << qPrintable(iName);
        // Exceptions of the handler pass through here unchanged; the Recalc test relies on that.
        AddinModule->RibbonClick(iName, *control);
    }

    static void Logon()
    {
        // The log is cleared after the logon, so that Requests later gives only what the clicked
        // handler sent.
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        ASSERT_TRUE(FServer->ClearLog());
    }

    static QList<QStringList> Requests() { return LoggedRequests(*FServer); }
    static QStringList RequestCommands() { return LoggedCommands(*FServer); }

    static QStringList Texts(const TModalResponderGuard &iGuard)
    {
        // Keeps the order in which the dialogs were shown, so a comparison also checks their
        // sequence.
        QStringList texts;
        for (const TModalRecord &record : iGuard.Shown())
            texts << record.Text;
        return texts;
    }
};

// --- Guards ----------------------------------------------------------------------------------

enum class TGuardState {
    // The values 0, 1 and 2 index TRow::Messages and stateNames, so the order of the enumerators
    // and of both arrays must stay the same.
    NoWorkbook,
    NotLoggedOn,
    NoWorkspace,
};

// Clicks each handler once in each state its row has an entry for: 30 clicks without a workbook,
// 15 when not logged on and 10 without a workspace. The first state is also logged off and has no
// workspace, so a row that starts with "No workbook." proves that the workbook is checked before
// the connection.
TEST_F(TModuleActionsTest, AFailingGuardShowsItsMessageAndNothingElseHappens)
{
    const char *const book = "No workbook.";
    const char *const connected = "Not connected.";
    const char *const space = "No workspace.";
    // Nothing shown: the handler does nothing without a workbook.
    const char *const silent = "";
    // The handlers of a row and what each state shows (null: the guards pass).
    struct TRow
    {
        QStringList Handlers;
        // One entry for each TGuardState, in its order. For ButtonUpdateRecalcClick that is "No
        // workbook.", then "Not connected.", then null, since it needs no workspace.
        const char *Messages[3];
    };
    const TRow rows[] = {
        { { "ButtonWorkspaceInsertFilterClick",
            "ButtonWorkspaceInsertConsolidateClick",
            "ButtonWorkspaceInsertCustomizeConsolidateClick" },
          { book, connected, space } },
        { { "ButtonFunctionInsertClick",
            "ButtonUpdateRecalcClick",
            "ButtonFileInsertDownloadFileClick",
            "ButtonFileInsertCloseFileClick" },
          { book, connected, nullptr } },
        { { "ButtonWorkspaceCustomizeClick" }, { connected, connected, nullptr } },
        { { "ButtonWorkspaceNewItemsFilterClick",
            "ButtonWorkspaceNewTreeFilterClick",
            "ButtonWorkspaceNewTableFilterClick",
            "ButtonWorkspaceNewConsolidateFormulaClick",
            "ButtonWorkspaceNewConsolidateRecordsClick",
            "ButtonWorkspaceNewConsolidateRecordsWithTotalsClick",
            "ButtonWorkspaceNewConsolidateTreeClick" },
          { space, space, space } },
        { { "ButtonFileUploadClick",
            "ButtonCellsMarkClick",
            "ButtonCellsHideClick",
            "ButtonCellsShowClick",
            "ButtonUpdateSaveCellValuesClick" },
          { book, nullptr, nullptr } },
        { { "ButtonFunctionReplaceActiveWorkbookClick",
            "ButtonFunctionReplaceActiveWorksheetClick",
            "ButtonFunctionReplaceActiveSelectionClick",
            "ButtonFunctionRestoreActiveWorkbookClick",
            "ButtonFunctionRestoreActiveWorksheetClick",
            "ButtonFunctionRestoreActiveSelectionClick",
            "ButtonCellsStyleNavigationBlue",
            "ButtonCellsStyleNavigationGray",
            "ButtonCellsClearClick",
            "ButtonFileInsertQuitClick" },
          { silent, nullptr, nullptr } },
    };
    static const char *const stateNames[] = { "no workbook", "not logged on", "no workspace" };
    for (const TGuardState state :
         { TGuardState::NoWorkbook, TGuardState::NotLoggedOn, TGuardState::NoWorkspace }) {
        for (const TRow &row : rows) {
            // Tests the pointer, not the text: null skips the row because the handler would really
            // run, while silent is not null and is still clicked, with no dialog expected.
            if (!row.Messages[int(state)])
                continue;
            const QString message = QLatin1StringView(row.Messages[int(state)]);
            for (const QString &handler : row.Handlers) {
                SCOPED_TRACE(handler.toStdString() + ", " + stateNames[int(state)]);
                // The state is built anew for each handler, so that nothing an earlier click left
                // behind can make a guard pass or fail.
                if (AddinConnection->Active())
                    Disconnect();
                while (App->Workbooks()->Count() > 0) {
                    // As in Excel, a workbook marked as saved has no changes that closing would
                    // ask about. The loop ends only when the count reaches 0, so each pass has to
                    // close one.
                    App->ActiveWorkbook()->SetSaved(true);
                    App->ActiveWorkbook()->Close();
                }
                // Both later states have a workbook; only the last one also has a connection,
                // which leaves the workspace as the one thing that is missing.
                if (state != TGuardState::NoWorkbook)
                    Windows.NewWorkbook();
                if (state == TGuardState::NoWorkspace) {
                    ASSERT_NO_FATAL_FAILURE(Logon());
                }
                // With an open workspace the "No workspace." rows would get past their guard, so
                // this is checked before the click.
                ASSERT_EQ(OpenWorkspaces->Count(), 0);
                ASSERT_TRUE(FServer->ClearLog());
                // The disconnect or logon above may have called hooks; from here on only the click
                // counts.
                Calls.clear();

                // Created after the logon, so that its list holds only the dialogs of the click.
                TModalResponderGuard guard(ModalDone(0));
                TShellRecorder shell;
                Click(handler);
                // Exactly one dialog with the message, or none at all for a silent row. A second
                // message from a later guard would fail here too.
                EXPECT_EQ(Texts(guard),
                          message.isEmpty() ? QStringList() : QStringList { message });
                EXPECT_EQ(Requests(), QList<QStringList>());
                EXPECT_EQ(Calls, QStringList());
                EXPECT_TRUE(shell.Calls().isEmpty());
            }
        }
    }
}

// --- Logon -----------------------------------------------------------------------------------

TEST_F(TModuleActionsTest, LogonConnectsLoadsTheListsRefreshesAndThenOpensTheWorkbook)
{
    // The connection is given only the bare name "Budget.xlsx" further down, so the file has to
    // lie in this folder below the server's files to be found.
    const QString folder
        = QDir(FServer->FilesDir()).filePath(QStringLiteral("Workspace_SpreadSheet"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        THostWindow *window = Windows.NewWorkbook();
        // A value to recognise: reading 42 at the end proves that this file was opened and not
        // just a new workbook under the same name.
        window->Workbook()->ActiveSheet()->Range(QStringLiteral("A1"))->SetValue(42);
        window->Workbook()->SaveAs(QDir(folder).filePath(QStringLiteral("Budget.xlsx")));
        // Closed again, because the test counts the open workbooks: 0 during the refresh and still
        // 0 until the posted message runs.
        ASSERT_TRUE(window->CloseWorkbook());
    }
    AddinConnection->SetWorkbook(QStringLiteral("Budget.xlsx"));
    AutomaticRefresh = true;
    TRibbonControl *workspaceGroup = nullptr;
    ASSERT_TRUE(FindRibbonControl(
        AddinModule->RibbonWalk(), QStringLiteral("GroupWorkspace"), workspaceGroup));
    // The group must start hidden; otherwise finding it visible after the logon would prove
    // nothing.
    ASSERT_FALSE(workspaceGroup->Visible);
    // What the refresh saw when it ran.
    QStringList seen;
    // Replaces the entry from SetHooks but notes the call in the same form, so that Calls can be
    // compared as usual. It refers to locals of this test and may only run while the test does.
    AddinHooks().RefreshWorkbooks = [&](bool iAutomatic, const QString &iInfo) {
        Calls << QStringLiteral("RefreshWorkbooks %1 %2").arg(int(iAutomatic)).arg(iInfo);
        // Taken inside the hook, because the state after the click could not show whether the
        // lists and the group were ready before the refresh or only after it.
        seen << QStringLiteral("dates %1").arg(DateDimensions->join(u','))
             << QStringLiteral("designer %1").arg(int(workspaceGroup->Visible))
             << QStringLiteral("workbooks %1").arg(App->Workbooks()->Count());
        return true;
    };

    TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonOk")));
    Click(QStringLiteral("ButtonDatabaseLogonClick"));
    // Asserted and not just expected, since front() on an empty list is undefined.
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().front().FormName, QStringLiteral("WinLogonForm"));
    ASSERT_TRUE(AddinConnection->Active());
    const QStringList commands = RequestCommands();
    // Only the first two commands are fixed, CONNECT and then SHOW DIMENSIONS; what follows them
    // is left open.
    ASSERT_GE(commands.size(), 2);
    EXPECT_EQ(commands.mid(0, 2), QStringList({ "CONNECT", "SHOW DIMENSIONS" }));
    // Gives the comparison with seen its meaning: if the list were empty now, an empty list during
    // the refresh would match it as well.
    EXPECT_FALSE(DateDimensions->isEmpty());
    EXPECT_TRUE(workspaceGroup->Visible);
    EXPECT_EQ(Calls, QStringList { "RefreshWorkbooks 1 ButtonDatabaseLogon" });
    // The date dimensions were complete and the group visible when the refresh ran, and no
    // workbook was open yet. So the order is lists, ribbon, refresh and only then the workbook.
    EXPECT_EQ(seen,
              QStringList({ "dates " + DateDimensions->join(u','), "designer 1", "workbooks 0" }));
    // The handler has returned and still nothing is open: opening is left to a posted message,
    // which runs only when the test runs the queue.
    EXPECT_EQ(App->Workbooks()->Count(), 0);

    // The posted message opens the logon's workbook.
    Addins.RunPostedMessages();
    const TComPtr<IWorkbook> opened = App->ActiveWorkbook();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Name(), QStringLiteral("Budget.xlsx"));
    EXPECT_EQ(opened->ActiveSheet()->Range(QStringLiteral("A1"))->Value().toInt(), 42);
    // Still only the logon form; opening the workbook asked nothing.
    EXPECT_EQ(guard.Shown().size(), 1);
}

TEST_F(TModuleActionsTest, LogonCancelledSendsNothingAndPostsNothing)
{
    // The name is set although the logon is cancelled, so that a message posted by mistake would
    // have a workbook to open and be noticed below.
    AddinConnection->SetWorkbook(QStringLiteral("Budget.xlsx"));
    TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonCancel")));
    Click(QStringLiteral("ButtonDatabaseLogonClick"));
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_FALSE(AddinConnection->Active());
    EXPECT_EQ(Requests(), QList<QStringList>());
    EXPECT_EQ(Calls, QStringList());
    // Running the queue makes a wrongly posted message take effect; the checks are then repeated.
    Addins.RunPostedMessages();
    EXPECT_EQ(Requests(), QList<QStringList>());
    EXPECT_EQ(App->Workbooks()->Count(), 0);
}

// --- Manager ---------------------------------------------------------------------------------

TEST_F(TModuleActionsTest, ManagerComesToTheFrontOrStartsWithTheConnection)
{
    // An empty file is enough: the program only has to exist, and the start is recorded by the
    // shell recorder. The inner block closes the file before it is used.
    const QString program = QDir(Sandbox.Path()).filePath(QStringLiteral("Manager.exe"));
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Lies in another folder than program, so that the started path shows whether it came from the
    // registry or from the dialog.
    const QString chosen = QDir(Sandbox.Path()).filePath(QStringLiteral("Chosen/Manager.exe"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(chosen).path()));
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // This folder is not created, so the registry can name a path that does not exist.
    const QString missing = QDir(Sandbox.Path()).filePath(QStringLiteral("Gone/Manager.exe"));

    struct TCase
    {
        const char *Name;
        bool WindowFound;
        QString Registry; // "-": no value
        bool Dialog; // the open-file dialog shows
        bool Choose; // and is answered with the chosen file, else cancelled
        QString User;
        bool SavePassword;
        QString Started; // the program started, or empty
        QString Text;
        QStringList Arguments;
    };
    const QString port = QString::number(FServer->Port());
    const QString host = FServer->Host();
    // The command line as one text, with the string values in quotes. The argument list below
    // holds the same pairs in the same order without quotes, because there each element is already
    // separate.
    const QString plain = QStringLiteral("Host=\"%1\" Port=%2 Tls=False Timeout=300 User=\"Sys\" "
                                         "Database=\"Demo\"")
                              .arg(host, port);
    const QStringList plainArguments { "Host=" + host, "Port=" + port, "Tls=False",
                                       "Timeout=300",  "User=Sys",     "Database=Demo" };
    // The window goes first, then the registry path if that file exists, then the dialog. "window
    // found" starts nothing although its registry path is valid; "registry path missing, chosen"
    // starts the file picked in the dialog; "no value, cancelled" also ends without a start.
    const TCase cases[] = {
        { "window found",
          true,
          program,
          false,
          false,
          "Sys",
          false,
          QString(),
          plain,
          plainArguments },
        { "registry path exists",
          false,
          program,
          false,
          false,
          "Sys",
          false,
          program,
          plain,
          plainArguments },
        { "registry path missing, chosen",
          false,
          missing,
          true,
          true,
          "Sys",
          false,
          chosen,
          plain,
          plainArguments },
        { "no value, cancelled",
          false,
          "-",
          true,
          false,
          "Sys",
          false,
          QString(),
          plain,
          plainArguments },
        { "password saved",
          false,
          program,
          false,
          false,
          "Sys",
          true,
          program,
          QStringLiteral("Host=\"%1\" Port=%2 Tls=False Timeout=300 User=\"Sys\" "
                         "Password=\"se cret\" Database=\"Demo\"")
              .arg(host, port),
          { "Host=" + host,
            "Port=" + port,
            "Tls=False",
            "Timeout=300",
            "User=Sys",
            "Password=se cret",
            "Database=Demo" } },
        { "quote in the user name",
          false,
          program,
          false,
          false,
          "Jo \"J\" Doe",
          false,
          program,
          QStringLiteral("Host=\"%1\" Port=%2 Tls=False Timeout=300 User=\"Jo \"J\" Doe\" "
                         "Database=\"Demo\"")
              .arg(host, port),
          { "Host=" + host,
            "Port=" + port,
            "Tls=False",
            "Timeout=300",
            "User=Jo \"J\" Doe",
            "Database=Demo" } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRegKey root;
        ASSERT_TRUE(root.Open(TRegRoot::CurrentUser, QStringLiteral("Software"), true));
        // Deletes the whole key, so that the path written for one case cannot serve the next. A
        // case with "-" then runs with no value at all.
        ASSERT_TRUE(root.DeleteKey(QStringLiteral("MorvexManager")));
        if (c.Registry != QStringLiteral("-")) {
            TRegKey key;
            ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, ManagerRegistryKey(), true));
            ASSERT_TRUE(key.WriteString(QStringLiteral("ExeName"), c.Registry));
        }
        AddinConnection->SetUser(c.User);
        // The password is set in each case, but only "password saved" expects it in the two forms;
        // the save flag alone decides. The space in it shows that the text form quotes it and that
        // the list form keeps it as one element.
        AddinConnection->SetPassword(QStringLiteral("se cret"));
        AddinConnection->SetSavePassword(c.SavePassword);
        EXPECT_EQ(ManagerCommandLine(*AddinConnection), c.Text);
        EXPECT_EQ(ManagerArguments(*AddinConnection), c.Arguments);

        QStringList filters;
        // A dialog of another kind is rejected, which leaves filters empty, so the filter check
        // below fails if something other than the file dialog was shown.
        TModalResponderGuard guard([&](QDialog *iDialog) {
            auto *dialog = qobject_cast<QFileDialog *>(iDialog);
            if (!dialog)
                return int(QDialog::Rejected);
            filters = dialog->nameFilters();
            if (!c.Choose)
                return int(QDialog::Rejected);
            dialog->selectFile(chosen);
            // QFileDialog makes accept() protected while it is public in QDialog, hence the cast.
            // The call is virtual and still runs the file dialog's own version, with its check of
            // the selected file.
            static_cast<QDialog *>(dialog)->accept();
            // Returns the dialog's own result instead of a fixed Accepted, so a selection that the
            // dialog refuses counts as a cancel.
            return dialog->result();
        });
        TShellRecorder shell;
        // Decides whether the handler is told that a Manager window exists, and with it whether it
        // goes on to look for a program.
        shell.WindowFound = c.WindowFound;
        Click(QStringLiteral("ButtonDatabaseManagerClick"));

        EXPECT_EQ(guard.Shown().size(), c.Dialog ? 1 : 0);
        if (c.Dialog) {
            EXPECT_EQ(filters, QStringList { "Manager (Manager.exe)" });
        }
        ASSERT_GE(shell.Calls().size(), 1);
        EXPECT_EQ(shell.Calls().at(0).Kind, TShellKind::ActivateWindow);
        EXPECT_EQ(shell.Calls().at(0).Target, QStringLiteral("Morvex Manager"));
        // Bringing the window to the front is the first call in each case; a second one is there
        // only when a program is expected to start. Asserted because the code below reads at(1).
        ASSERT_EQ(shell.Calls().size(), c.Started.isEmpty() ? 1 : 2);
        if (!c.Started.isEmpty()) {
            const TShellCall &start = shell.Calls().at(1);
            EXPECT_EQ(start.Kind, TShellKind::StartProgram);
            // Canonical paths even out separators and links. They are empty for a file that does
            // not exist, but both programs compared here were created above.
            EXPECT_EQ(QFileInfo(start.Target).canonicalFilePath(),
                      QFileInfo(c.Started).canonicalFilePath());
            EXPECT_EQ(start.Arguments, c.Arguments);
            EXPECT_TRUE(start.Directory.isEmpty());
            EXPECT_FALSE(start.Wait);
            EXPECT_EQ(start.Show, TShellShow::Normal);
        }
        // Reading the value creates nothing.
        if (c.Registry == QStringLiteral("-")) {
            EXPECT_FALSE(TRegKey().Open(
                TRegRoot::CurrentUser, QStringLiteral("Software\\MorvexManager"), false));
        }
        // Starting the manager hands the connection data on without using it: no request reaches
        // the server.
        EXPECT_EQ(Requests(), QList<QStringList>());
    }
}

// --- Recalc ----------------------------------------------------------------------------------

// A consolidation whose connected state the test sets.
class TConnectableConsolidate : public TConsolidateFormula
{
public:
    using TConsolidate::SetConnected;
    using TConsolidateFormula::TConsolidateFormula;
};

// Checks the handler from both sides: seen holds the state while the refresh runs, and the checks
// after the click hold what is left behind. The workbook and the logon are needed to get past the
// guards of ButtonUpdateRecalcClick.
TEST_F(TModuleActionsTest, RecalcDisconnectsRefreshesInManualModeAndPutsTheModeBack)
{
    Windows.NewWorkbook();
    ASSERT_NO_FATAL_FAILURE(Logon());
    auto *workspace = new TWorkspace;
    workspace->SetFileName(QStringLiteral("Sales"));
    // The raw pointer is used in every case of the loop, so the workspace has to stay open until
    // the test ends.
    auto *consolidate = new TConnectableConsolidate(workspace);
    consolidate->SetParent(workspace);
    ASSERT_TRUE(OpenWorkspaces->InsertWorkspace(workspace));
    // With automatic refresh off the button must still refresh, and it passes 0 for iAutomatic.
    AutomaticRefresh = false;

    struct TCase
    {
        const char *Name;
        int Calculation;
        bool EventsBefore;
        bool Throws;
    };
    const TCase cases[] = {
        { "automatic", xlCalculationAutomatic, true, false },
        { "manual", xlCalculationManual, true, false },
        { "events were off", xlCalculationAutomatic, false, false },
        { "the refresh throws", xlCalculationAutomatic, false, true },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Set again for each case, because every click is expected to disconnect the
        // consolidation.
        consolidate->SetConnected(true);
        App->SetCalculation(c.Calculation);
        App->SetEnableEvents(c.EventsBefore);
        QStringList seen;
        AddinHooks().RefreshWorkbooks = [&](bool iAutomatic, const QString &iInfo) {
            seen << QStringLiteral("%1 %2 calculation %3 events %4 connected %5")
                        .arg(int(iAutomatic))
                        .arg(iInfo)
                        .arg(App->Calculation())
                        .arg(int(App->EnableEvents()))
                        .arg(int(consolidate->Connected()));
            // Thrown after the state is noted, so the failing case can be held to the same seen
            // line as the others.
            if (c.Throws)
                throw std::runtime_error("refresh failed");
            return true;
        };
        TModalResponderGuard guard(ModalDone(0));
        if (c.Throws) {
            // The exception has to come out of the click, and the checks below then show that the
            // mode was put back on that path as well.
            EXPECT_THROW(Click(QStringLiteral("ButtonUpdateRecalcClick")), std::runtime_error);
        } else {
            Click(QStringLiteral("ButtonUpdateRecalcClick"));
        }
        // -4135 is xlCalculationManual. All cases expect the same line: manual mode, events off
        // and the consolidation already disconnected, whatever the settings were before. A single
        // entry also means a single refresh.
        EXPECT_EQ(seen,
                  QStringList { "0 ButtonUpdateRecalc calculation -4135 events 0 connected 0" });
        // The mode goes back to what the case started with: automatic stays automatic, and a
        // user's manual mode is not switched to automatic.
        EXPECT_EQ(App->Calculation(), c.Calculation);
        // Events are on afterwards in each case, also in the two that began with them off; unlike
        // the calculation mode, the earlier setting is not brought back.
        EXPECT_TRUE(App->EnableEvents());
        EXPECT_TRUE(guard.Shown().isEmpty());
    }
}

} // namespace
