// The workspace list's New, Open and Save As end to end against the stand-in server: the
// files they write, the list, its selection and the notices.

#include "workspace/UtilStorage.h"
#include "workspace/WinLoadWorkspace.h"
#include "workspace/WinSaveWorkspace.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"
#include "workspace/tests/support/TestObjects.h"

#include "core/forms/UtilGlobals.h"
#include "platform/grid/TreeList.h"
#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Gives each test a logged-on connection, a list of its own and a probe that records notices. A
// test opens files through Open, which ends by clearing the command log and the notices, then runs
// one of the list's dialogs with a scripted answer. What the dialog did is then read from four
// sides: the server's folder on disk, the commands in the log, the list with its selection, and
// the recorded notices.
class WorkspaceListDialogs : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check Logon would run on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        FProbe = new TNoticeProbe;
        FReceivers = std::make_unique<TReceiverGuard>(TWorkspaceControlArray { FProbe });
        Logon();
    }

    void TearDown() override
    {
        // The workspaces go while the probe and the server still exist. The guard is reset before
        // the probe is freed, so the probe is no longer registered as a receiver when it goes.
        FList.Clear();
        FReceivers.reset();
        TComponent::Free(FProbe);
        TLogonServerTest::TearDown();
    }

    // Opens iFile through the list, then lets the dialogs' unbracketed check through.
    void Open(const QString &iFile)
    {
        TWorkspace *workspace = nullptr;
        QString error;
        // Set again on each call, because the end of the previous Open left the check on
        // "SaveDialog"; a test may therefore open several files in a row. A failing ASSERT leaves
        // only this helper, not the calling test.
        ASSERT_TRUE(FServer->SetStrictVariant("CHECK FILE", "Path"));
        ASSERT_TRUE(FList.Load(iFile, workspace, error)) << qPrintable(error);
        ASSERT_TRUE(FServer->SetStrictVariant("CHECK FILE", "SaveDialog"));
        // Cleared last, so that what the test reads afterwards comes from its dialog alone and not
        // from loading iFile.
        ASSERT_TRUE(FServer->ClearLog());
        FProbe->Notices.clear();
    }

    static QString ServerFile(const QString &iName)
    {
        return FServer->FilesDir() + QStringLiteral("/Workspace/") + iName;
    }
    static QString ReadServerFile(const QString &iName)
    {
        QFile file(ServerFile(iName));
        // A file that cannot be opened gives the same empty string as an empty file; use
        // ServerFiles() to tell whether a file exists.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QStringList ServerFiles()
    {
        // Sorted by name, so that two snapshots of the same folder compare equal.
        return QDir(FServer->FilesDir() + QStringLiteral("/Workspace"))
            .entryList(QDir::Files, QDir::Name);
    }
    // Commands sent since the log was cleared, in order.
    static QStringList Commands()
    {
        QStringList commands;
        // The command is the first line of a body: "SHOW FILES" from a request that goes on with
        // parameters after the line break.
        for (const QByteArray &body : Bodies())
            commands.append(QString::fromUtf8(body.left(body.indexOf("\r\n"))));
        return commands;
    }

    QStringList OpenFiles() const
    {
        QStringList files;
        for (int i = 0; i < FList.Count(); ++i)
            files.append(FList.Workspace(i)->FileName());
        return files;
    }
    QString SelectedFile() const
    {
        return FList.Selected() ? FList.Selected()->FileName() : QString();
    }

    TWorkspaceList FList { 1024 };
    // Made in SetUp and freed by hand in TearDown; FReceivers only registers it.
    TNoticeProbe *FProbe = nullptr;
    std::unique_ptr<TReceiverGuard> FReceivers;
};

// Answers the dialog of class TForm with iSteps, a question with Yes and any message with OK.
template<typename TForm> TModalResponder Script(std::function<void(TForm *iForm)> iSteps)
{
    // One responder serves the form and the dialogs opened from within it, since it is called for
    // each in turn. The steps are captured by value because the responder outlives the call to
    // Script.
    return [iSteps](QDialog *iDialog) {
        // The steps or a click may destroy the dialog; the guarded pointer then turns null and the
        // result is not read from a freed object.
        QPointer<QDialog> dialog(iDialog);
        if (auto *form = qobject_cast<TForm *>(iDialog)) {
            iSteps(form);
            // A form the steps left open has no result yet and counts as rejected, as does one
            // that is already gone.
            return dialog && !dialog->isVisible() ? dialog->result() : int(QDialog::Rejected);
        }
        if (ModalClickButton(iDialog, "ButtonYes"))
            return dialog ? dialog->result() : 0;
        // ModalDone(0) builds a responder, which is applied to this dialog at once.
        return ModalDone(0)(iDialog);
    };
}

QStringList Texts(const TModalResponderGuard &iGuard)
{
    QStringList texts;
    // Only messages and questions are kept; the file dialogs are recorded in Shown() too and would
    // otherwise add entries of their own.
    for (const TModalRecord &record : iGuard.Shown())
        if (record.FormName == "WinMessageDialogForm" || record.FormName == "WinAskDialogForm")
            texts.append(record.Text);
    return texts;
}

int RowNamed(const TWinWorkspaceFileForm *iForm, const QString &iName)
{
    // Looks only at the rows shown directly under the root and compares the name exactly, letter
    // case included. The result is -1 when no row matches.
    for (int node : iForm->TreeWorkspace->Model()->ShownChildren(-1))
        if (iForm->RowName(node) == iName)
            return node;
    return -1;
}

QString TextOf(const TWorkspace *iWorkspace)
{
    QString text;
    QString error;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(SaveWorkspaceToText(iWorkspace, text, error)) << qPrintable(error);
    return text;
}

} // namespace

TEST_F(WorkspaceListDialogs, NewWritesAnEmptyWorkspaceAndSelectsIt)
{
    Open("Sales");
    TWorkspace *workspace = nullptr;
    {
        TModalResponderGuard guard(Script<TWinSaveWorkspaceForm>([](TWinSaveWorkspaceForm *iForm) {
            EXPECT_EQ(iForm->windowTitle(), "New Workspace");
            EXPECT_EQ(iForm->EditName->text(), "");
            // The blanks are typed on purpose: the workspace, the list and the file must all carry
            // the trimmed "Plan".
            iForm->EditName->setText(" Plan ");
            iForm->ButtonOk->click();
        }));
        ASSERT_TRUE(FList.NewDialog(workspace));
        EXPECT_TRUE(Texts(guard).isEmpty()) << qPrintable(Texts(guard).join('|'));
    }
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->FileName(), "Plan");
    EXPECT_EQ(OpenFiles(), QStringList({ "Plan", "Sales" }));
    EXPECT_EQ(FList.Selected(), workspace);
    EXPECT_EQ(workspace->ComponentCount(), 0);
    // The file must hold just what the returned object gives when it is written to text, so object
    // and file agree from the start.
    EXPECT_EQ(ReadServerFile("Plan"), TextOf(workspace));
    EXPECT_EQ(FProbe->Notices, QStringList({ "nkWorkspaceNew - WorkspaceList_NewDialog" }));

    // Cancel: nothing written, nothing changed.
    ASSERT_TRUE(FServer->ClearLog());
    FProbe->Notices.clear();
    TModalResponderGuard guard(ModalClick("ButtonCancel"));
    EXPECT_FALSE(FList.NewDialog(workspace));
    // The variable still held "Plan" from the first call, so null shows that a cancelled dialog
    // resets it.
    EXPECT_EQ(workspace, nullptr);
    // The dialog lists the files when it opens; that is the only request a cancelled run may send.
    EXPECT_EQ(Commands(), QStringList({ "SHOW FILES" }));
    EXPECT_EQ(OpenFiles(), QStringList({ "Plan", "Sales" }));
    EXPECT_TRUE(FProbe->Notices.isEmpty());
}

TEST_F(WorkspaceListDialogs, OpenSelectsWhatIsOpenAndLoadsTheRest)
{
    QFile broken(ServerFile("Broken"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file exists and can be fetched, but its text cannot be read: the property has no value
    // and the object is not closed. The failure thus comes after GET FILE.
    broken.write("object TWorkspace\r\n  Nonsense = \r\n");
    broken.close();
    Open("Sales");
    TWorkspace *sales = FList.Selected();
    ASSERT_NE(sales, nullptr);

    TModalResponderGuard guard(Script<TWinLoadWorkspaceForm>([](TWinLoadWorkspaceForm *iForm) {
        // Drops any selection the form starts with, so that exactly the named rows are handed
        // over.
        iForm->TreeWorkspace->View()->clearSelection();
        // Selected in this order: the list is sorted otherwise.
        for (const QString &name : { "Empty", "Broken", "Sales" })
            iForm->TreeWorkspace->SelectNode(RowNamed(iForm, name));
        iForm->ButtonOk->click();
    }));
    TWorkspace *workspace = nullptr;
    // One success is enough for true: "Broken" fails here, while "Empty" is loaded and "Sales" is
    // found open.
    ASSERT_TRUE(FList.LoadDialog(workspace));
    // The last one opened or selected; the open one is never loaded a second time.
    EXPECT_EQ(workspace, sales);
    EXPECT_EQ(FList.Selected(), sales);
    EXPECT_EQ(OpenFiles(), QStringList({ "Empty", "Sales" }));
    // The two GET FILE are for "Empty" and "Broken"; "Sales" is open and costs no request.
    EXPECT_EQ(Commands(), QStringList({ "SHOW FILES", "GET FILE", "GET FILE" }));
    EXPECT_EQ(Texts(guard).size(), 1);
    // One notice for the whole dialog, however many files were picked.
    EXPECT_EQ(FProbe->Notices, QStringList({ "nkWorkspaceLoad - WorkspaceList_LoadDialog" }));

    // Only a failure: false, nothing selected anew.
    FList.SelectByIndex(1);
    TModalResponderGuard again(Script<TWinLoadWorkspaceForm>([](TWinLoadWorkspaceForm *iForm) {
        iForm->TreeWorkspace->View()->clearSelection();
        iForm->TreeWorkspace->SelectNode(RowNamed(iForm, "Broken"));
        iForm->ButtonOk->click();
    }));
    EXPECT_FALSE(FList.LoadDialog(workspace));
    // The variable held "Sales" from the first dialog, so it was reset and not just left alone.
    EXPECT_EQ(workspace, nullptr);
    EXPECT_EQ(SelectedFile(), "Sales");
    EXPECT_EQ(OpenFiles(), QStringList({ "Empty", "Sales" }));
}

TEST_F(WorkspaceListDialogs, SaveAsWritesACopyAndKeepsTheOldOneOpen)
{
    TWorkspace *workspace = nullptr;
    {
        // Nothing selected: the message, no dialog.
        TModalResponderGuard guard(ModalDone(0));
        EXPECT_FALSE(FList.SaveAsDialog(nullptr, workspace));
        EXPECT_EQ(Texts(guard), QStringList({ "No workspace selected." }));
        // Shown() counts dialogs of every kind, so a single entry proves that the save form did
        // not appear.
        EXPECT_EQ(guard.Shown().size(), 1);
    }
    Open("Sales");
    TWorkspace *sales = FList.Selected();
    // Taken before the dialog, so that the copy is compared with "Sales" as it was and not as
    // saving may have left it.
    const QString salesText = TextOf(sales);
    TModalResponderGuard guard(Script<TWinSaveWorkspaceForm>([](TWinSaveWorkspaceForm *iForm) {
        EXPECT_EQ(iForm->windowTitle(), "Save Workspace As");
        EXPECT_EQ(iForm->EditName->text(), "Sales");
        EXPECT_EQ(iForm->RowName(iForm->FocusedRow()), "Sales");
        iForm->EditName->setText("Copy");
        iForm->ButtonOk->click();
    }));
    ASSERT_TRUE(FList.SaveAsDialog(sales, workspace));
    ASSERT_NE(workspace, nullptr);
    EXPECT_NE(workspace, sales);
    EXPECT_EQ(workspace->FileName(), "Copy");
    EXPECT_EQ(workspace->ComponentCount(), sales->ComponentCount());
    EXPECT_EQ(ReadServerFile("Copy"), salesText);
    EXPECT_EQ(OpenFiles(), QStringList({ "Copy", "Sales" }));
    EXPECT_EQ(FList.Selected(), workspace);
    EXPECT_EQ(sales->FileName(), "Sales");
    // Unlike New, which announces itself with nkWorkspaceNew, Save As sends no notice.
    EXPECT_TRUE(FProbe->Notices.isEmpty());
}

TEST_F(WorkspaceListDialogs, NoNameOfAnOpenWorkspaceAndNoCommandCharactersAreHandedOut)
{
    Open("Sales");
    Open("Empty");
    FList.SelectByIndex(FList.FindIndex("Sales"));
    TWorkspace *sales = FList.Selected();
    struct TCase
    {
        const char *Name;
        bool SaveAs;
        const char *Delete; // deleted in the dialog first
        const char *Typed;
        const char *Message;
    };
    // The server check would pass: the name differs in letter case from every file, or the
    // open workspace's file was deleted in the same dialog. The list refuses the name (case
    // ignored) and New used to write an empty workspace over nothing that it could hand out.
    const TCase cases[] = {
        { "new, file deleted", false, "Empty", "Empty", "Workspace \"Empty\" is open." },
        { "save as, file deleted", true, "Empty", "empty", "Workspace \"empty\" is open." },
        { "new, \"]\"", false, "", "a]b", "Invalid file name." },
        { "save as, \"=\"", true, "", "a=b", "Invalid file name." },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QStringList before = ServerFiles();
        bool stayed = false;
        TModalResponderGuard guard(Script<TWinSaveWorkspaceForm>([&](TWinSaveWorkspaceForm *iForm) {
            if (*c.Delete) {
                // The menu command works on the focused row, so the focus has to be set first. Its
                // question is answered with Yes by the same script.
                iForm->TreeWorkspace->SetFocusedNode(RowNamed(iForm, c.Delete));
                iForm->MenuWorkspaceDelete->trigger();
            }
            iForm->EditName->setText(c.Typed);
            iForm->ButtonOk->click();
            // Still visible after OK means the form refused the name. Cancel then closes it, so
            // that the dialog call can return.
            stayed = iForm->isVisible();
            iForm->ButtonCancel->click();
        }));
        ASSERT_TRUE(FServer->ClearLog());
        // An address that is never used as one; it only shows that the call overwrites the
        // variable with null when it fails.
        TWorkspace *workspace = reinterpret_cast<TWorkspace *>(1);
        EXPECT_FALSE(c.SaveAs ? FList.SaveAsDialog(sales, workspace) : FList.NewDialog(workspace));
        EXPECT_EQ(workspace, nullptr);
        EXPECT_TRUE(stayed);
        // The last text, because the question about deleting a file comes before the refusal in
        // the same dialog.
        EXPECT_EQ(Texts(guard).last(), c.Message);
        EXPECT_FALSE(Commands().contains("SET FILE"));
        // The name is refused before any request about it: it is neither checked nor written on
        // the server.
        EXPECT_FALSE(Commands().contains("CHECK FILE"));
        EXPECT_EQ(OpenFiles(), QStringList({ "Empty", "Sales" }));
        EXPECT_EQ(FList.Selected(), sales);
        if (*c.Delete) {
            EXPECT_FALSE(ServerFiles().contains(c.Delete));
            // Put back for the next case.
            QFile file(ServerFile(c.Delete));
            // Opening for writing is enough to create the file again, with no content; the
            // comparison below looks at names only.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(ServerFiles(), before);
    }
}
