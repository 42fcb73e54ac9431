// The module's workspace buttons, the New and Insert object buttons, Download and Upload of
// server workbooks and the navigation cells, clicked in a host of this process against the
// stand-in server.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinLoadFile.h"
#include "core/forms/WinSaveFile.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "excel/ExcelWorkbook.h"
#include "excel/ObjectTaskPane.h"
#include "excel/TaskPaneFinder.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/excel/HostAddins.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "platform/grid/TreeList.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/TestSandbox.h"
#include "workspace/WinLoadWorkspace.h"
#include "workspace/WinSaveWorkspace.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Clicks the add-in's ribbon handlers by name and compares what follows: hook calls, dialogs,
// server requests, pane titles and cell contents. The first fixture replaces the module's hooks by
// recorders that add a line to Calls; the second builds on it with a logged-on server whose log
// the tests read. A modal dialog runs inside the click, so its answers must be handed to a
// responder guard before the click, and the guard is asked afterwards what it saw. WorkingFolder,
// OpenWorkspaces and App are shared with the module, so a test that changes WorkingFolder has to
// put it back.
const QString Stale = QStringLiteral("stale");

// Answers the dialog of class TForm with iSteps; a question on the way gets Yes, any other
// dialog closes with 0.
template<typename TForm> TModalResponder Answer(std::function<void(TForm *iForm)> iSteps)
{
    // iSteps is captured by copy because the responder runs later, when the dialog appears, long
    // after Answer has returned.
    return [iSteps](QDialog *iDialog) {
        // The steps usually click OK or Cancel, which may close and even delete the dialog. The
        // QPointer turns null in that case, so the result is never read from a dead object.
        QPointer<QDialog> dialog(iDialog);
        if (auto *form = qobject_cast<TForm *>(iDialog)) {
            iSteps(form);
            // A form that the steps have closed reports its own result. One that is still visible,
            // for instance because OK did not close it, or one already deleted counts as Rejected,
            // so a modal loop cannot wait for an answer that never comes.
            return dialog && !dialog->isVisible() ? dialog->result() : int(QDialog::Rejected);
        }
        // Reached only for a dialog of another class than TForm. The button is looked up by name,
        // so a dialog without ButtonYes falls through to the plain close below.
        if (ModalClickButton(iDialog, QStringLiteral("ButtonYes")))
            return dialog ? dialog->result() : 0;
        // An unexpected message is closed here without failing the test by itself; it becomes
        // visible only when the test looks at Messages or Shown of the guard.
        return ModalDone(0)(iDialog);
    };
}

// The texts of the message dialogs and questions a guard saw.
QStringList Messages(const TModalResponderGuard &iGuard)
{
    QStringList texts;
    // Shown also holds the forms that were answered on purpose, such as the upload dialog.
    // Filtering by form name means an empty result says "no message", not "no dialog"; tests that
    // want the latter check Shown itself.
    for (const TModalRecord &record : iGuard.Shown())
        if (record.FormName == "WinMessageDialogForm" || record.FormName == "WinAskDialogForm")
            texts.append(record.Text);
    return texts;
}

// The module in a host of this process, every hook recorded.
class TWorkspaceButtonsTest : public THostedAddinTest
{
protected:
    // Every hook call, in order.
    QStringList Calls;
    // Whether the host's updating was suspended at each ApplyCellStyle.
    QList<bool> SuspendedAtStyle;

    // Each recorder writes its hook's name and then the arguments, with flags as 0 or 1 and "-"
    // for a missing workspace or workbook. They capture this, so the hooks may be called only
    // while the fixture lives.
    void SetHooks(TAddinHooks &ioHooks) override
    {
        TAddinHooks &hooks = ioHooks;
        hooks.UpdateFilters = [this](TAddinTaskPane *iPane) {
            const TComPtr<IWorkbook> book = iPane->Workbook();
            Calls << QStringLiteral("UpdateFilters ") + (book ? book->Name() : QStringLiteral("-"));
        };
        // This hook gets no workspace, so the one selected at the moment of the call is recorded
        // in its place.
        hooks.ShowWorkspaceForm = [this] { Calls << "ShowWorkspaceForm " + Selected(); };
        // Makes a recorder for the wizards that also take a parent filter. Only the pointer iName
        // is copied, which is enough because the callers pass string literals.
        const auto filterWizard = [this](const char *iName) {
            return [this, iName](TWorkspace *iWorkspace, TTableFilter *iParent, bool iA, bool iB) {
                // The two-argument arg() fills %1 and %2 in one pass, then each further call fills
                // the lowest number left. For the workspace Sales without a parent and with both
                // flags set the line becomes "ShowNewItemsFilterForm Sales none 1 1".
                Calls << QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(QLatin1StringView(iName), Name(iWorkspace))
                             .arg(iParent ? "parent" : "none")
                             .arg(int(iA))
                             .arg(int(iB));
                // Read through this at the time of the call, not when the hook is set, so a test
                // can switch between OK and Cancel from one click to the next.
                return WizardResult;
            };
        };
        // The same for the wizards without a parent filter; their lines have one word less, as in
        // "ShowNewTableFilterForm Sales 1 1".
        const auto wizard = [this](const char *iName) {
            return [this, iName](TWorkspace *iWorkspace, bool iA, bool iB) {
                Calls << QStringLiteral("%1 %2 %3 %4")
                             .arg(QLatin1StringView(iName), Name(iWorkspace))
                             .arg(int(iA))
                             .arg(int(iB));
                return WizardResult;
            };
        };
        hooks.ShowNewItemsFilterForm = filterWizard("ShowNewItemsFilterForm");
        hooks.ShowNewTreeFilterForm = filterWizard("ShowNewTreeFilterForm");
        hooks.ShowNewTableFilterForm = wizard("ShowNewTableFilterForm");
        hooks.ShowNewConsolidateFormulaForm = wizard("ShowNewConsolidateFormulaForm");
        hooks.ShowNewConsolidateRecordsForm = wizard("ShowNewConsolidateRecordsForm");
        hooks.ShowNewConsolidateRecordsWithTotalsForm
            = wizard("ShowNewConsolidateRecordsWithTotalsForm");
        hooks.ShowNewConsolidateTreeForm = wizard("ShowNewConsolidateTreeForm");
        // The two insert hooks return nothing, so the button cannot learn from them whether the
        // user chose something. That is why WizardResult plays no part for them.
        hooks.ShowInsertWorkspaceFilterForm = [this](TWorkspace *iWorkspace, IRange *iCell) {
            Calls << QStringLiteral("ShowInsertWorkspaceFilterForm %1 %2")
                         .arg(Name(iWorkspace), iCell->Address());
        };
        hooks.ShowInsertWorkspaceConsolidateForm
            = [this](TWorkspace *iWorkspace, IWorksheet *iSheet, IRange *iCell, bool iCustomize) {
                  Calls << QStringLiteral("ShowInsertWorkspaceConsolidateForm %1 %2 %3 %4")
                               .arg(Name(iWorkspace), iSheet->Name(), iCell->Address())
                               .arg(int(iCustomize));
              };
        hooks.ApplyCellStyle = [this](IRange *iRange, int iStyle) {
            Calls << QStringLiteral("ApplyCellStyle %1 %2").arg(iRange->Address()).arg(iStyle);
            // Sampled inside the hook because the settings are back to their former values when
            // the click returns. One entry is true only if screen updating and events are both off
            // and calculation is manual.
            SuspendedAtStyle << (!App->ScreenUpdating() && !App->EnableEvents()
                                 && App->Calculation() == xlCalculationManual);
        };
    }

    static QString Name(TWorkspace *iWorkspace)
    {
        return iWorkspace ? iWorkspace->FileName() : QStringLiteral("-");
    }
    static QString Selected() { return Name(OpenWorkspaces->Selected()); }

    static void Click(const QString &iHandler)
    {
        // The handler name serves twice, as the handler to call and as the id of the control
        // passed to it.
        TRibbonControl control;
        control.Id = iHandler;
        AddinModule->RibbonClick(iHandler, control);
    }

    // Marks every object pane, so that its next update shows.
    static void MarkObjectPanes()
    {
        // The window title serves as the mark: an update is recognised by the title no longer
        // being Stale. Code that updates a pane without setting its title would go unnoticed here.
        for (TAddinTaskPane *pane : AddinTaskPanes(ObjectTaskPaneItem))
            pane->setWindowTitle(Stale);
    }
    // The workbooks whose object pane was brought up to date since MarkObjectPanes.
    QStringList UpdatedObjectPanes() const
    {
        QStringList books;
        const TComPtr<IWorkbooks> workbooks = App->Workbooks();
        // The collection counts from 1, as in Excel. A workbook without an object pane is left
        // out, while a pane created after the marking counts as updated, since its title is not
        // Stale either.
        for (int index = 1; index <= workbooks->Count(); ++index) {
            TadxExcelTaskPane2 *pane = nullptr;
            const TComPtr<IWorkbook> book = workbooks->Item(index);
            if (FindObjectTaskPane(book.Get(), pane) && pane->windowTitle() != Stale)
                books << book->Name();
        }
        return books;
    }
    // The workspaces an object pane offers.
    static QStringList PaneWorkspaces(IWorkbook *iWorkbook)
    {
        // The names come from the data of the menu's actions, not from their visible text, and
        // keep the menu's order. A workbook without a pane gives an empty list, just like a pane
        // that offers nothing.
        QStringList names;
        TadxExcelTaskPane2 *pane = nullptr;
        if (FindObjectTaskPane(iWorkbook, pane))
            for (const QAction *action : pane->MenuObjectsWorkspaceList->actions())
                names << action->data().toString();
        return names;
    }

    // What the wizard recorders return: true as after OK, false as after Cancel. GoogleTest builds
    // a new fixture for each test, so each one starts with true.
    bool WizardResult = true;
};

// The same, logged on to the stand-in server as the demo's administrator.
class TWorkspaceServerTest : public TSuiteServerTest<TWorkspaceButtonsTest>
{
protected:
    void SetUp() override
    {
        // The order matters: the server is reset before the module is set up and logged on, and
        // the log is cleared last, so that the logon's requests do not show up in a test's
        // Requests. The macro is needed because a failed ASSERT leaves only the function it stands
        // in, and SetUp would otherwise go on.
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        TWorkspaceButtonsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        ASSERT_TRUE(FServer->ClearLog());
        ASSERT_TRUE(QDir().mkpath(WorkingFolder));
    }

    // The requests since the log was cleared, as lines without the session line; the base64
    // content of an upload is left out.
    static QList<QStringList> Requests()
    {
        QList<QStringList> requests = LoggedRequests(*FServer);
        // Taken by reference, since the lines are removed from the list that is returned.
        for (QStringList &request : requests)
            request.removeIf(
                [](const QString &iLine) { return iLine.startsWith(QStringLiteral("TEXT=")); });
        return requests;
    }
    static QStringList Commands() { return LoggedCommands(*FServer); }

    static QString ServerFile(const QString &iPath)
    {
        // Paths on the disk are given with "/", while requests and markers use "\". The file sent
        // as FILE=[Workspace_SpreadSheet\Q1\Book.xlsx] is looked up as
        // "Workspace_SpreadSheet/Q1/Book.xlsx".
        return QDir(FServer->FilesDir()).filePath(iPath);
    }
    static QStringList WorkingFiles()
    {
        // Hidden files are included so that a hidden leftover is found too; subfolders are not
        // listed. Sorting by name keeps comparisons independent of the file system's order.
        return QDir(WorkingFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Upload through the dialog into the folders below the root, under iName; oStart gets the
    // folder ("\" separators) and name the dialog proposed.
    static TModalResponder
    UploadTo(const QStringList &iFolders, const QString &iName, QString *oStart = nullptr)
    {
        // Captures by value, because the folders and the name are often temporaries that are gone
        // when the dialog opens. Only the pointer oStart is copied, so its target must outlive the
        // guard.
        return Answer<TWinSaveFileForm>([=](TWinSaveFileForm *iForm) {
            // Read before the steps below change the folder and the name, otherwise the test would
            // see its own input instead of the proposal.
            if (oStart)
                *oStart = GetBreadcrumbFilePath(iForm->EditDirectory, iForm->EditName->text());
            // Folders are added below the folder the dialog starts in. The result is
            // "Workspace_SpreadSheet\Q1" for { "Q1" } only if that start is the root, as it is for
            // a new workbook.
            for (const QString &folder : iFolders)
                AddBreadcrumbFolder(iForm->EditDirectory, folder);
            iForm->LoadFileList(iName);
            // Set after the list has been loaded, so that OK sees iName whatever the loading did
            // to the edit field.
            iForm->EditName->setText(iName);
            iForm->ButtonOk->click();
        });
    }
    // Download through the dialog of the file iName in the folders below the root.
    static TModalResponder DownloadFrom(const QStringList &iFolders,
                                        const QString &iName,
                                        bool iWorkingFolder,
                                        QString *oStart = nullptr)
    {
        return Answer<TWinLoadFileForm>([=](TWinLoadFileForm *iForm) {
            if (oStart)
                *oStart = GetBreadcrumbPath(iForm->EditDirectory);
            iForm->EditTempDirectory->setChecked(iWorkingFolder);
            for (const QString &folder : iFolders)
                AddBreadcrumbFolder(iForm->EditDirectory, folder);
            // Unlike in the upload, no edit field is filled here; the name handed to the list is
            // the only thing that tells the form which file OK should take.
            iForm->LoadFileList(iName);
            iForm->ButtonOk->click();
        });
    }

    // A new workbook with a number and a text in its first sheet.
    THostWindow *NewWorkbookWithValues()
    {
        THostWindow *window = Windows.NewWorkbook();
        const TComPtr<IWorksheet> sheet = window->Workbook()->ActiveSheet();
        // A number and a text, so that a round trip shows whether both kinds survive. 42.5 has an
        // exact binary form, so it can be compared for equality after loading.
        sheet->Range(QStringLiteral("A1"))->SetValue(42.5);
        sheet->Range(QStringLiteral("B2"))->SetValue(QStringLiteral("Budget"));
        return window;
    }
};

QString Marker(IWorkbook *iWorkbook)
{
    QString path;
    // "(none)" keeps a workbook without a marker apart from one whose marker holds an empty path.
    return GetWorkbookFileMarker(iWorkbook, path) ? path : QStringLiteral("(none)");
}

} // namespace

TEST_F(TWorkspaceServerTest, NewAndOpenBringEveryWorkbooksObjectPaneUpToDate)
{
    ObjectTaskPaneItem->SetEnabled(true);
    THostWindow *first = Windows.NewWorkbook();
    THostWindow *second = Windows.NewWorkbook();
    // An empty list also comes when there is no pane, so this line shows only that nothing is
    // offered yet. That the panes exist is proved by the lists that contain "Plan" after the first
    // click.
    ASSERT_EQ(PaneWorkspaces(first->Workbook()), QStringList());

    // New: both panes of every workbook.
    {
        TModalResponderGuard guard(Answer<TWinSaveWorkspaceForm>([](TWinSaveWorkspaceForm *iForm) {
            iForm->EditName->setText(QStringLiteral("Plan"));
            iForm->ButtonOk->click();
        }));
        Click(QStringLiteral("ButtonWorkspaceNewClick"));
        EXPECT_EQ(Messages(guard), QStringList());
    }
    // One filter update for each workbook, in the order of their creation, although only one of
    // them is active.
    EXPECT_EQ(Calls, QStringList({ "UpdateFilters Book1", "UpdateFilters Book2" }));
    for (THostWindow *window : { first, second })
        EXPECT_EQ(PaneWorkspaces(window->Workbook()), QStringList { "Plan" });

    // Open: the object panes only.
    Calls.clear();
    {
        TModalResponderGuard guard(Answer<TWinLoadWorkspaceForm>([](TWinLoadWorkspaceForm *iForm) {
            // Whatever row the dialog had preselected is dropped first, so that OK opens Sales
            // alone. If no row has that name nothing is selected, and the check of the offered
            // workspaces fails.
            iForm->TreeWorkspace->View()->clearSelection();
            for (int node : iForm->TreeWorkspace->Model()->ShownChildren(-1))
                if (iForm->RowName(node) == QStringLiteral("Sales"))
                    iForm->TreeWorkspace->SelectNode(node);
            iForm->ButtonOk->click();
        }));
        Click(QStringLiteral("ButtonWorkspaceOpenClick"));
        EXPECT_EQ(Messages(guard), QStringList());
    }
    EXPECT_EQ(Calls, QStringList());
    // Opening adds to the list: Plan, created before, stays and stands first.
    for (THostWindow *window : { first, second })
        EXPECT_EQ(PaneWorkspaces(window->Workbook()), QStringList({ "Plan", "Sales" }));

    // Cancelled dialogs update nothing.
    MarkObjectPanes();
    // Calls is still empty from before the opening, so the check after the loop covers both
    // buttons at once.
    for (const char *handler : { "ButtonWorkspaceNewClick", "ButtonWorkspaceOpenClick" }) {
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonCancel")));
        Click(QString::fromLatin1(handler));
    }
    EXPECT_EQ(Calls, QStringList());
    EXPECT_EQ(UpdatedObjectPanes(), QStringList());

    // Save All writes every open workspace back.
    ASSERT_TRUE(FServer->ClearLog());
    Click(QStringLiteral("ButtonWorkspaceSaveAllClick"));
    // The requests are joined into one text, so the checks for the two files do not depend on the
    // order in which the workspaces are saved. The exact count of two commands makes sure that
    // nothing else is written.
    QStringList saved;
    for (const QStringList &request : Requests())
        saved << request.join(u' ');
    EXPECT_EQ(Commands(), QStringList({ "SET FILE", "SET FILE" }));
    EXPECT_TRUE(saved.join(u'\n').contains(QStringLiteral("FILE=[Workspace/Plan]")))
        << qPrintable(saved.join(u'\n'));
    EXPECT_TRUE(saved.join(u'\n').contains(QStringLiteral("FILE=[Workspace/Sales]")));
}

TEST_F(TWorkspaceServerTest, HookedButtonsPassTheirArgumentsAndUpdateThePanes)
{
    ObjectTaskPaneItem->SetEnabled(true);
    TWorkspace *sales = nullptr;
    ASSERT_TRUE(OpenWorkspaces->Load(QStringLiteral("Sales"), sales));
    THostWindow *window = Windows.NewWorkbook();
    // Row first, then column: (3, 2) is B3, the address "$B$3" that the insert hooks are expected
    // to receive.
    window->SelectCell(3, 2);

    // WizardOk is what the wizard recorders return, and PanesUpdated must follow it: a cancelled
    // wizard leaves the panes alone. The customize and insert buttons call hooks without a result,
    // so the value has no effect there. Only the customize button also updates the filter pane.
    const struct
    {
        const char *Handler;
        bool WizardOk;
        QStringList Calls;
        bool PanesUpdated;
    } cases[] = {
        { "ButtonWorkspaceCustomizeClick",
          true,
          { "ShowWorkspaceForm Sales", "UpdateFilters Book1" },
          true },
        { "ButtonWorkspaceNewItemsFilterClick",
          true,
          { "ShowNewItemsFilterForm Sales none 1 1" },
          true },
        { "ButtonWorkspaceNewTreeFilterClick",
          false,
          { "ShowNewTreeFilterForm Sales none 1 1" },
          false },
        { "ButtonWorkspaceNewTableFilterClick",
          true,
          { "ShowNewTableFilterForm Sales 1 1" },
          true },
        { "ButtonWorkspaceNewConsolidateFormulaClick",
          false,
          { "ShowNewConsolidateFormulaForm Sales 1 1" },
          false },
        { "ButtonWorkspaceNewConsolidateRecordsClick",
          true,
          { "ShowNewConsolidateRecordsForm Sales 1 1" },
          true },
        { "ButtonWorkspaceNewConsolidateRecordsWithTotalsClick",
          true,
          { "ShowNewConsolidateRecordsWithTotalsForm Sales 1 1" },
          true },
        { "ButtonWorkspaceNewConsolidateTreeClick",
          true,
          { "ShowNewConsolidateTreeForm Sales 1 1" },
          true },
        // The pickers update the panes whatever they ended with.
        { "ButtonWorkspaceInsertFilterClick",
          false,
          { "ShowInsertWorkspaceFilterForm Sales $B$3" },
          true },
        { "ButtonWorkspaceInsertConsolidateClick",
          false,
          { "ShowInsertWorkspaceConsolidateForm Sales Sheet1 $B$3 0" },
          true },
        { "ButtonWorkspaceInsertCustomizeConsolidateClick",
          false,
          { "ShowInsertWorkspaceConsolidateForm Sales Sheet1 $B$3 1" },
          true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Handler);
        Calls.clear();
        WizardResult = c.WizardOk;
        MarkObjectPanes();
        // Nothing should open here. The responder is a precaution that closes an unexpected
        // dialog, so the click returns and the check of Shown fails instead of the test hanging.
        TModalResponderGuard guard(ModalDone(0));
        Click(QString::fromLatin1(c.Handler));
        EXPECT_EQ(Calls, c.Calls);
        EXPECT_EQ(UpdatedObjectPanes(), c.PanesUpdated ? QStringList { "Book1" } : QStringList());
        EXPECT_TRUE(guard.Shown().isEmpty());
    }

    // A wizard not built yet: one log line, and no update, for OK never came.
    AddinHooks().ShowNewConsolidateTreeForm = nullptr;
    MarkObjectPanes();
    Click(QStringLiteral("ButtonWorkspaceNewConsolidateTreeClick"));
    EXPECT_EQ(UpdatedObjectPanes(), QStringList());
    // With no message at all the index is -1, for which value() gives an empty text, so the
    // comparison fails instead of reading outside the list.
    EXPECT_EQ(Addins.Messages().value(Addins.Messages().size() - 1),
              "Add-in \"" + ProgId + "\": ShowNewConsolidateTreeForm is not available yet.");
}

TEST_F(TWorkspaceServerTest, UploadedWorkbookComesBackWithItsValuesAndMarker)
{
    // The folder must exist on the server before the dialog is answered with it.
    ASSERT_TRUE(QDir().mkpath(ServerFile(QStringLiteral("Workspace_SpreadSheet/Q1"))));
    THostWindow *window = NewWorkbookWithValues();
    const TComPtr<IWorkbook> book = TComPtr<IWorkbook>::Share(window->Workbook());

    // A new workbook starts at the root folder.
    QString start;
    {
        TModalResponderGuard guard(UploadTo({ "Q1" }, "Book.xlsx", &start));
        Click(QStringLiteral("ButtonFileUploadClick"));
        EXPECT_EQ(Messages(guard), QStringList());
    }
    // Folder and name are joined by "\". The trailing separator is there because the proposed name
    // is still empty.
    EXPECT_EQ(start, QStringLiteral("Workspace_SpreadSheet\\"));
    QList<QStringList> uploads = Requests();
    // The dialog sends requests of its own while it lists files; only the upload itself is
    // compared, in full.
    uploads.removeIf([](const QStringList &iRequest) { return iRequest.value(0) != "SET FILE"; });
    EXPECT_EQ(uploads,
              QList<QStringList>({ { "SET FILE",
                                     "BASE64=True",
                                     "CREATEDIRECTORY=True",
                                     "FILE=[Workspace_SpreadSheet\\Q1\\Book.xlsx]",
                                     "OVERWRITE=True" } }));
    EXPECT_EQ(Commands().last(), QStringLiteral("SET FILE"));
    EXPECT_TRUE(
        QFileInfo(ServerFile(QStringLiteral("Workspace_SpreadSheet/Q1/Book.xlsx"))).isFile());
    // The upload goes through a temporary copy in the working folder, which must be gone
    // afterwards.
    EXPECT_EQ(WorkingFiles(), QStringList());
    EXPECT_EQ(Marker(book.Get()), QStringLiteral("Workspace_SpreadSheet\\Q1\\Book.xlsx"));
    // Marked as saved so that closing asks nothing. The workbook has to go, for the downloaded
    // copy should be the only one open.
    book->SetSaved(true);
    ASSERT_TRUE(window->CloseWorkbook());

    // Downloaded into the working folder: opened in a window of its own, with its values.
    ASSERT_TRUE(FServer->ClearLog());
    {
        TModalResponderGuard guard(DownloadFrom({ "Q1" }, "Book.xlsx", true, &start));
        Click(QStringLiteral("ButtonFileDownloadClick"));
        EXPECT_EQ(Messages(guard), QStringList());
        // No save dialog.
        EXPECT_EQ(guard.Shown().size(), 1);
    }
    // The upload went to Q1, but with its workbook closed the download dialog starts at the root
    // again. This path has no trailing separator, as it holds only the folder.
    EXPECT_EQ(start, QStringLiteral("Workspace_SpreadSheet"));
    EXPECT_EQ(
        Requests().last(),
        QStringList({ "GET FILE", "BASE64=True", "FILE=[Workspace_SpreadSheet\\Q1\\Book.xlsx]" }));
    const TComPtr<IWorkbook> back = App->ActiveWorkbook();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name(), QStringLiteral("Book.xlsx"));
    // Both sides are made canonical because a temporary folder may be reached through a symbolic
    // link, and the plain texts could then differ for the same folder.
    EXPECT_EQ(QFileInfo(back->Path()).canonicalFilePath(),
              QFileInfo(WorkingFolder).canonicalFilePath());
    const TComPtr<IWorksheet> sheet = back->Worksheets()->Item(1);
    EXPECT_EQ(sheet->Range(QStringLiteral("A1"))->Value(), QVariant(42.5));
    EXPECT_EQ(sheet->Range(QStringLiteral("B2"))->Value(), QVariant(QStringLiteral("Budget")));
    EXPECT_EQ(Marker(back.Get()), QStringLiteral("Workspace_SpreadSheet\\Q1\\Book.xlsx"));
    // The downcast holds because App is the host of this process, whose workbooks are
    // THostWorkbook objects.
    THostWindow *backWindow = Windows.WindowOf(static_cast<THostWorkbook *>(back.Get()));
    ASSERT_TRUE(backWindow);

    // Its upload proposes where it came from; the next download starts there too.
    {
        // The proposal is read and the dialog cancelled, so neither the server nor the marker
        // changes. Capturing by reference is fine here since the guard ends before start does.
        TModalResponderGuard guard(Answer<TWinSaveFileForm>([&](TWinSaveFileForm *iForm) {
            start = GetBreadcrumbFilePath(iForm->EditDirectory, iForm->EditName->text());
            iForm->ButtonCancel->click();
        }));
        Click(QStringLiteral("ButtonFileUploadClick"));
    }
    EXPECT_EQ(start, QStringLiteral("Workspace_SpreadSheet\\Q1\\Book.xlsx"));
    {
        TModalResponderGuard guard(Answer<TWinLoadFileForm>([&](TWinLoadFileForm *iForm) {
            start = GetBreadcrumbPath(iForm->EditDirectory);
            iForm->ButtonCancel->click();
        }));
        Click(QStringLiteral("ButtonFileDownloadClick"));
    }
    EXPECT_EQ(start, QStringLiteral("Workspace_SpreadSheet\\Q1"));

    // Changed, unsaved, in the working folder: it closes without the question.
    sheet->Range(QStringLiteral("A1"))->SetValue(1.0);
    // The responder is a trap: if the question about saving came, it would be answered with
    // Cancel, the workbook would stay open and the next check would fail.
    TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonCancel")));
    EXPECT_TRUE(backWindow->CloseWorkbook());
    EXPECT_TRUE(guard.Shown().isEmpty());
    EXPECT_EQ(App->Workbooks()->Count(), 0);
}

TEST_F(TWorkspaceServerTest, DownloadElsewhereGoesThroughTheSaveDialog)
{
    // Given without an extension on purpose, so that the test can see it being added.
    const QString target = QDir(Sandbox.Path()).filePath(QStringLiteral("Mine"));
    QStringList filters;
    QString proposed;
    // The responders answer in turn: the download form, the file dialog, and one in reserve for a
    // message that should not come and would show up in Messages.
    TModalResponderGuard guard({ DownloadFrom({ "Budget" }, "Plan.xlsx", false),
                                 [&](QDialog *iDialog) {
                                     auto *dialog = qobject_cast<QFileDialog *>(iDialog);
                                     // EXPECT instead of ASSERT, because ASSERT returns without a
                                     // value and this lambda has to return an int. The null case
                                     // is therefore handled by hand below.
                                     EXPECT_NE(dialog, nullptr);
                                     if (!dialog)
                                         return int(QDialog::Rejected);
                                     filters = dialog->nameFilters();
                                     proposed
                                         = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                                     dialog->selectFile(target);
                                     // Called through QDialog, where accept() is public;
                                     // QFileDialog overrides it as protected.
                                     iDialog->accept();
                                     return dialog->result();
                                 },
                                 ModalDone(0) });
    Click(QStringLiteral("ButtonFileDownloadClick"));
    EXPECT_EQ(filters, QStringList { "XLSX File (*.xlsx)" });
    EXPECT_EQ(proposed, QStringLiteral("Plan.xlsx"));
    // The extension of the one filter is added, and the copy opens there.
    EXPECT_TRUE(QFileInfo(target + QStringLiteral(".xlsx")).isFile());
    // With the working-folder choice off, nothing may be left there.
    EXPECT_EQ(WorkingFiles(), QStringList());
    EXPECT_EQ(Messages(guard), QStringList());
    ASSERT_EQ(App->Workbooks()->Count(), 1);
    EXPECT_EQ(App->Workbooks()->Item(1)->Name(), QStringLiteral("Mine.xlsx"));
}

TEST_F(TWorkspaceServerTest, DownloadAndUploadFailures)
{
    ASSERT_TRUE(QDir().mkpath(ServerFile(QStringLiteral("Workspace_SpreadSheet/Q1"))));
    // The cases clear or redirect the global WorkingFolder; this copy is what restores it after
    // each click.
    const QString workingFolder = WorkingFolder;
    // The temporary file is named by a GUID in braces, 36 upper-case hex digits and hyphens, so
    // the name can only be matched by its shape.
    const QRegularExpression tempFile(
        QStringLiteral("^Temp file \".*/\\{[0-9A-F-]{36}\\}\\.xlsx\" not saved\\.$"));
    // The table is built once before the first case runs. Whatever must hold for one case only,
    // such as a refusing server or a missing folder, therefore waits in Arrange until that case's
    // turn.
    const struct
    {
        const char *Name;
        const char *Handler;
        std::function<void()> Arrange;
        TModalResponder Dialog; // null: no dialog comes
        QStringList Commands; // after the dialog's own
        // The message shown, matched as a pattern.
        QString Message;
        const char *Marker; // of the workbook uploaded; "" for a download
        int Workbooks;
        QStringList Left; // in the working folder afterwards
    } cases[] = {
        { "GET FILE refused",
          "ButtonFileDownloadClick",
          [] {
              // The rule stays in force until ClearRules at the end of the case. A failed ASSERT
              // in here leaves only this lambda.
              ASSERT_TRUE(FServer->AddRule({ { "Command", "GET FILE" }, { "Refuse", true } }));
          },
          DownloadFrom({}, "Plan.xlsx", true),
          { "GET FILE" },
          QStringLiteral("Injected failure"),
          "",
          1 },
        { "opaque file",
          "ButtonFileDownloadClick",
          [] {
              // The file is closed, and thereby written out, when the lambda ends, before the
              // click. The server delivers it normally; the failure comes on opening, so the
              // downloaded copy stays in the working folder and is listed under Left.
              QFile file(ServerFile(QStringLiteral("Workspace_SpreadSheet/Q1/Opaque.xlsx")));
              ASSERT_TRUE(file.open(QIODevice::WriteOnly));
              ASSERT_EQ(file.write(QByteArray(1000, '\x01')), 1000);
          },
          DownloadFrom({ "Q1" }, "Opaque.xlsx", true),
          { "GET FILE" },
          QStringLiteral("^The file \".*Opaque\\.xlsx\" cannot be opened: .*\\.$"),
          "",
          1,
          { "Opaque.xlsx" } },
        { "download without working folder",
          "ButtonFileDownloadClick",
          [] { WorkingFolder.clear(); },
          DownloadFrom({}, "Plan.xlsx", true),
          {},
          QStringLiteral("^The working folder is not available\\.$"),
          "",
          1 },
        { "SET FILE refused",
          "ButtonFileUploadClick",
          [] {
              // The workbook is expected to carry the marker of the target although the server
              // refuses the file, so the marker is set before the request. In the two upload cases
              // that fail earlier it stays "(none)", and no SET FILE is sent.
              ASSERT_TRUE(FServer->AddRule({ { "Command", "SET FILE" }, { "Refuse", true } }));
          },
          UploadTo({ "Q1" }, "Book.xlsx"),
          { "SET FILE" },
          QStringLiteral("Injected failure"),
          "Workspace_SpreadSheet\\Q1\\Book.xlsx",
          1 },
        { "upload without working folder",
          "ButtonFileUploadClick",
          [] { WorkingFolder.clear(); },
          nullptr,
          {},
          QStringLiteral("^The working folder is not available\\.$"),
          "(none)",
          1 },
        { "copy not written",
          "ButtonFileUploadClick",
          [&] { WorkingFolder = workingFolder + QStringLiteral("/missing"); },
          UploadTo({ "Q1" }, "Book.xlsx"),
          {},
          tempFile.pattern(),
          "(none)",
          1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a workbook of its own, the one to upload; for the downloads it is simply
        // the one workbook that must still be the only one open.
        THostWindow *window = NewWorkbookWithValues();
        if (c.Arrange)
            c.Arrange();
        QList<TModalResponder> answers;
        if (c.Dialog)
            answers << c.Dialog;
        // The reserve answer closes the failure message. Where Dialog is null it is the only
        // answer, and so it also shows that the message comes without a dialog before it.
        answers << ModalDone(0);
        QStringList shown;
        QStringList commands;
        {
            TModalResponderGuard guard(answers);
            ASSERT_TRUE(FServer->ClearLog());
            Click(QString::fromLatin1(c.Handler));
            shown = Messages(guard);
            commands = Commands();
            EXPECT_EQ(guard.Unanswered(), 0);
        }
        // Put back before the checks, because WorkingFiles reads this global; it also keeps a
        // failing check from carrying the changed folder into the next case.
        WorkingFolder = workingFolder;
        // These two come from browsing in the dialog and are not what the case is about.
        commands.removeIf([](const QString &iCommand) {
            return iCommand == "SHOW FILES" || iCommand == "CHECK FILE";
        });
        EXPECT_EQ(commands, c.Commands);
        // ASSERT, because shown.first() below needs an entry.
        ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join(" | "));
        // The match may lie anywhere in the message: "Injected failure" accepts text around it,
        // while the patterns with ^ and $ must fit the whole message.
        EXPECT_TRUE(QRegularExpression(c.Message).match(shown.first()).hasMatch())
            << qPrintable(shown.first());
        // Skipped for the downloads with their empty text. "(none)" is compared, so a marker set
        // too early is noticed.
        if (*c.Marker)
            EXPECT_EQ(Marker(window->Workbook()), QString::fromLatin1(c.Marker));
        EXPECT_EQ(App->Workbooks()->Count(), c.Workbooks);
        // Nothing else stays in the working folder, nor at the top of the file system.
        EXPECT_EQ(WorkingFiles(), c.Left);
        for (const QString &file : c.Left)
            QFile::remove(QDir(WorkingFolder).filePath(file));
        // With an empty working folder, folder + "/" + name would become "/Plan.xlsx", a file at
        // the root of the disk.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Plan.xlsx")));
        // Otherwise the refusal would also hit the following cases.
        ASSERT_TRUE(FServer->ClearRules());
        window->Workbook()->SetSaved(true);
        ASSERT_TRUE(window->CloseWorkbook());
    }
}

TEST_F(TWorkspaceServerTest, NavigationCellsWriteTheActionAndTheCaptionBelow)
{
    const struct
    {
        const char *Handler;
        TModalResponder Dialog;
        QString Action;
        QString Caption;
    } cases[] = {
        { "ButtonFileInsertDownloadFileClick",
          Answer<TWinLoadFileForm>([](TWinLoadFileForm *iForm) {
              // For a cell: no working-folder choice, at the root folder.
              EXPECT_TRUE(iForm->Insert());
              // isHidden() tells that the panel itself was hidden, whereas isVisible() would also
              // be false just because a parent is not shown.
              EXPECT_TRUE(iForm->PanelTempDirectory->isHidden());
              EXPECT_EQ(GetBreadcrumbPath(iForm->EditDirectory),
                        QStringLiteral("Workspace_SpreadSheet"));
              AddBreadcrumbFolder(iForm->EditDirectory, QStringLiteral("Budget"));
              iForm->LoadFileList(QStringLiteral("Plan.xlsx"));
              iForm->ButtonOk->click();
          }),
          QStringLiteral("<<DownloadWorkbook#Workspace_SpreadSheet\\Budget\\Plan.xlsx>>"),
          QStringLiteral("Open: Plan.xlsx") },
        { "ButtonFileInsertCloseFileClick",
          nullptr,
          QStringLiteral("<<CloseWorkbook>>"),
          QStringLiteral("Close") },
        { "ButtonFileInsertQuitClick",
          nullptr,
          QStringLiteral("<<Quit>>"),
          QStringLiteral("Quit") },
    };
    THostWindow *window = Windows.NewWorkbook();
    const TComPtr<IWorksheet> sheet = window->Workbook()->ActiveSheet();
    // Both modes are run so that a handler which always returned to automatic calculation, instead
    // of the mode it found, would fail.
    for (const int calculation : { xlCalculationAutomatic, xlCalculationManual }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Handler);
            SCOPED_TRACE(calculation);
            // The cells of the previous case are emptied, so that old text cannot pass for a new
            // result.
            sheet->UsedRange()->Clear();
            // Needed each time, since the click leaves the caption cell active. From C4 the action
            // goes to C4, the caption to C5, and C5 ends up selected.
            window->SelectCell(4, 3);
            App->SetCalculation(calculation);
            Calls.clear();
            SuspendedAtStyle.clear();
            TModalResponderGuard guard(c.Dialog ? c.Dialog : ModalDone(0));
            Click(QString::fromLatin1(c.Handler));
            EXPECT_EQ(Messages(guard), QStringList());
            EXPECT_EQ(guard.Shown().size(), c.Dialog ? 1 : 0);
            EXPECT_EQ(sheet->Range(QStringLiteral("C4"))->Value().toString(), c.Action);
            EXPECT_EQ(sheet->Range(QStringLiteral("C5"))->Value().toString(), c.Caption);
            EXPECT_EQ(App->ActiveCell()->Address(), QStringLiteral("$C$5"));
            // The action cell is styled before the caption cell, with a different style number for
            // each.
            EXPECT_EQ(Calls, QStringList({ "ApplyCellStyle $C$4 5", "ApplyCellStyle $C$5 3" }));
            EXPECT_EQ(SuspendedAtStyle, QList<bool>({ true, true }));
            // The host must be as it was before the click, in the calculation mode set above and
            // with events and screen updating on again.
            EXPECT_EQ(App->Calculation(), calculation);
            EXPECT_TRUE(App->EnableEvents());
            EXPECT_TRUE(App->ScreenUpdating());
        }
    }

    // A cancelled dialog writes nothing; a failing style stops the cells quietly and gives
    // the host back its settings.
    sheet->UsedRange()->Clear();
    window->SelectCell(4, 3);
    {
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonCancel")));
        Click(QStringLiteral("ButtonFileInsertDownloadFileClick"));
    }
    // An invalid QVariant is the value of an empty cell.
    EXPECT_EQ(sheet->Range(QStringLiteral("C4"))->Value(), QVariant());
    // Replaces the recorder for the rest of the test, so Calls no longer grows.
    AddinHooks().ApplyCellStyle
        = [](IRange *, int) { throw TExcelError(QStringLiteral("style refused")); };
    App->SetCalculation(xlCalculationAutomatic);
    TModalResponderGuard guard(ModalDone(0));
    Click(QStringLiteral("ButtonFileInsertCloseFileClick"));
    EXPECT_TRUE(guard.Shown().isEmpty());
    // The action text is there because the value is written before its style. The exception then
    // ends the handler, so the caption below is never reached and C5 stays empty.
    EXPECT_EQ(sheet->Range(QStringLiteral("C4"))->Value().toString(), "<<CloseWorkbook>>");
    EXPECT_EQ(sheet->Range(QStringLiteral("C5"))->Value(), QVariant());
    EXPECT_EQ(App->Calculation(), xlCalculationAutomatic);
    EXPECT_TRUE(App->EnableEvents());
    EXPECT_TRUE(App->ScreenUpdating());
}

TEST_F(TWorkspaceButtonsTest, QuitCellsNeedNoLogonAndNoWorkbookDoesNothing)
{
    // The precondition of this test: it uses the fixture without a server, so nothing has logged
    // on.
    ASSERT_FALSE(AddinConnection->Active());
    {
        TModalResponderGuard guard(ModalDone(0));
        // No workbook is open yet, so there is no cell to write to; the click must pass without a
        // message and without a style call.
        Click(QStringLiteral("ButtonFileInsertQuitClick"));
        EXPECT_TRUE(guard.Shown().isEmpty());
        EXPECT_EQ(Calls, QStringList());
    }
    THostWindow *window = Windows.NewWorkbook();
    TModalResponderGuard guard(ModalDone(0));
    Click(QStringLiteral("ButtonFileInsertQuitClick"));
    EXPECT_TRUE(guard.Shown().isEmpty());
    const TComPtr<IWorksheet> sheet = window->Workbook()->ActiveSheet();
    // No cell was selected by the test, so the text goes to A1, where a new sheet has its active
    // cell, and the caption to A2 below it.
    EXPECT_EQ(sheet->Range(QStringLiteral("A1"))->Value().toString(), "<<Quit>>");
    EXPECT_EQ(sheet->Range(QStringLiteral("A2"))->Value().toString(), "Quit");
    EXPECT_EQ(Calls, QStringList({ "ApplyCellStyle $A$1 5", "ApplyCellStyle $A$2 3" }));
}
