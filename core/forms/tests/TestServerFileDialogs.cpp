// The download, upload, new-folder and rename dialogs against the stand-in server: the request
// lines they send, what they show and what becomes of the server's files.

#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "core/forms/UtilModal.h"
#include "core/forms/UtilFormRegistry.h"
#include "core/forms/WinLoadFile.h"
#include "core/forms/WinNewDirectory.h"
#include "core/forms/WinRenameFile.h"
#include "core/forms/WinSaveFile.h"
#include "platform/grid/TreeList.h"
#include "platform/widgets/BreadcrumbEdit.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using TLines = QStringList;

class ServerFileDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: sandbox, server, connection. The host and port are known only after
        // Start has succeeded.
        ASSERT_TRUE(FSandbox.IsValid());
        QString error;
        ASSERT_TRUE(FServer.Start(error)) << error.toStdString();
        AddinConnection = new TConnection;
        AddinConnection->SetHost(FServer.Host());
        AddinConnection->SetPort(FServer.Port());
        AddinConnection->SetUser(QStringLiteral("Sys"));
        AddinConnection->SetPassword(QString());
        AddinConnection->SetDatabase(QStringLiteral("Demo"));
        ASSERT_TRUE(Connect());
        // Drops what Connect sent, so the tests find only requests made by the dialogs. The two
        // result globals outlive a test and are reset here, or a value from an earlier test could
        // satisfy a check in this one.
        FServer.ClearLog();
        DialogText.clear();
        DownloadToWorkingFolder = false;
    }

    // GoogleTest also calls this after a fatal failure in SetUp. The connection goes before the
    // server, which as a member is destroyed later, and the pointer is cleared so that nothing
    // finds the deleted object.
    void TearDown() override
    {
        delete AddinConnection;
        AddinConnection = nullptr;
    }

    // The lines of every request of that command, without the session line.
    QList<TLines> Requests(const QString &iCommand)
    {
        QList<TLines> result;
        for (const QJsonValue &entry : FServer.RequestLog(iCommand)) {
            // The log keeps bodies as base64. Once decoded, the body is split at CRLF, and a
            // closing CRLF leaves one empty string at the end, which is dropped. A SHOW FILES
            // request for the top folder becomes the three strings SHOW FILES, DIRECTORY= and
            // SUBDIRECTORIES=False; the empty value after DIRECTORY= is kept.
            const QByteArray body = QByteArray::fromBase64(
                entry.toObject().value(QStringLiteral("Body")).toString().toLatin1());
            TLines lines = QString::fromUtf8(body).split(QStringLiteral("\r\n"));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            // Its value belongs to the session, so expected requests can be written as fixed text
            // once the line is gone.
            lines.removeIf([](const QString &iLine) { return iLine.startsWith("Uid="); });
            result.append(lines);
        }
        return result;
    }

    // Takes a path with forward slashes relative to the server's file folder, while the requests
    // name the same file with backslashes.
    QString ServerFile(const QString &iPath) const
    {
        return QDir(FServer.FilesDir()).filePath(iPath);
    }

    // Creates missing parent folders first. A failed ASSERT leaves only this helper, not the test
    // that called it, though the test still counts as failed.
    void WriteServerFile(const QString &iPath, qint64 iSize)
    {
        QDir().mkpath(QFileInfo(ServerFile(iPath)).path());
        QFile file(ServerFile(iPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(iSize, 'x'));
    }

    // A file that cannot be opened gives the same empty result as an empty file. Tests that
    // compare two reads should first make sure that one of them is not empty.
    static QByteArray ReadFile(const QString &iPath)
    {
        QFile file(iPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order, so the server goes away before the sandbox.
    TTestSandbox FSandbox;
    TServerFixture FServer;
};

// The texts of the messages and questions shown, in order. (The guard lists a dialog when it
// has closed, so an outer dialog comes after those it opened.)
QStringList Messages(const TModalResponderGuard &iGuard)
{
    // Other dialogs in the record, such as the file dialogs themselves, are left out, so an empty
    // list means that no message and no question appeared.
    QStringList texts;
    for (const TModalRecord &record : iGuard.Shown())
        if (record.FormName == "WinMessageDialogForm" || record.FormName == "WinAskDialogForm")
            texts.append(record.Text);
    return texts;
}

// The rows as shown: kind, name and size text.
QStringList Rows(const TWinServerFileForm *iForm)
{
    // Node -1 stands for the invisible root, so this walks the top level in display order. A row
    // reads like "File|b1500.bin|2 KB"; a folder has no size text and ends with the bar, as in
    // "Directory|Alpha|".
    QStringList rows;
    for (int node : iForm->TreeFiles->Model()->ShownChildren(-1))
        rows.append(iForm->RowKind(node) + u'|' + iForm->RowName(node) + u'|'
                    + iForm->TreeFiles->DisplayText(node, iForm->TreeFilesSize));
    return rows;
}

// Returns -1 when no row has exactly this name, which the tests also use to check that a row is
// gone.
int RowNamed(const TWinServerFileForm *iForm, const QString &iName)
{
    for (int node : iForm->TreeFiles->Model()->ShownChildren(-1))
        if (iForm->RowName(node) == iName)
            return node;
    return -1;
}

// An empty string means that no row is focused.
QString FocusedName(const TWinServerFileForm *iForm)
{
    const int node = iForm->FocusedRow();
    return node < 0 ? QString() : iForm->RowName(node);
}

// Follows the first child from below the root down to the deepest folder. The root itself is not
// included, so an empty list means the top folder.
QStringList Chain(const TBreadcrumbEdit *iEdit)
{
    QStringList names;
    for (TBreadcrumbNode *node = iEdit->Root()->Item(0); node; node = node->Item(0))
        names.append(node->DisplayName());
    return names;
}

// Double-clicks a row as the mouse would.
void DoubleClickRow(TWinServerFileForm *iForm, int iNode)
{
    QTreeView *view = iForm->TreeFiles->View();
    const QPoint point
        = view->visualRect(iForm->TreeFiles->Model()->IndexOfNode(iNode, iForm->TreeFilesName))
              .center();
    // An index that is not laid out has no rectangle, and its centre comes out as (0, 0). Stopping
    // here keeps the clicks from landing on whatever lies in that corner.
    ASSERT_FALSE(point.isNull());
    const QPointF global = view->viewport()->mapToGlobal(QPointF(point));
    // Qt reports a double click as press, release, double click, release. The buttons argument is
    // the state after the event, so it is empty for a release while the other events have the left
    // button down.
    for (QEvent::Type type : { QEvent::MouseButtonPress,
                               QEvent::MouseButtonRelease,
                               QEvent::MouseButtonDblClick,
                               QEvent::MouseButtonRelease }) {
        QMouseEvent event(type,
                          QPointF(point),
                          global,
                          Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
}

// A responder that does what iSteps does with the dialog and answers its result.
template<typename TForm> TModalResponder With(std::function<void(TForm *iForm)> iSteps)
{
    return [iSteps](QDialog *iDialog) {
        // The steps may close and destroy the dialog, so its result is read through a QPointer and
        // a destroyed dialog counts as rejected. If the steps leave it open, result() is still
        // Rejected, so tests that expect this need not click Cancel. A dialog of another type
        // fails the check and its steps are skipped.
        QPointer<QDialog> dialog(iDialog);
        auto *form = dynamic_cast<TForm *>(iDialog);
        EXPECT_NE(form, nullptr) << iDialog->objectName().toStdString();
        if (form)
            iSteps(form);
        return dialog ? dialog->result() : int(QDialog::Rejected);
    };
}

// Finds the edit by object name, so it works for any dialog with an OK button named ButtonOk. The
// text is set as given, blanks included, which lets a test check the trimming.
TModalResponder TypeAndOk(const QString &iEdit, const QString &iText)
{
    return [iEdit, iText](QDialog *iDialog) {
        QPointer<QDialog> dialog(iDialog);
        auto *edit = iDialog->findChild<QLineEdit *>(iEdit);
        EXPECT_NE(edit, nullptr);
        if (edit)
            edit->setText(iText);
        ModalClickButton(iDialog, QStringLiteral("ButtonOk"));
        return dialog ? dialog->result() : int(QDialog::Rejected);
    };
}

TEST_F(ServerFileDialogs, DownloadOpensTheFolderOfTheFocusedPath)
{
    auto *form = new TWinLoadFileForm;
    // The path comes in with forward slashes and goes out to the server with backslashes. Listing
    // happens inside LoadFile, before the dialog is shown, so rows and requests can be checked
    // without running it.
    form->LoadFile("Workspace_SpreadSheet/Budget/Plan.xlsx", "Workspace_SpreadSheet", false);
    EXPECT_EQ(Chain(form->EditDirectory), QStringList({ "Workspace_SpreadSheet", "Budget" }));
    EXPECT_EQ(form->EditDirectory->Selected()->DisplayName(), "Budget");
    // Comparing the whole list also proves that one request was enough: the parent folder is not
    // listed on the way to Budget.
    EXPECT_EQ(Requests("SHOW FILES"),
              QList<TLines>({ { "SHOW FILES",
                                "DIRECTORY=Workspace_SpreadSheet\\Budget",
                                "SUBDIRECTORIES=False" } }));
    // The sizes are the next test's.
    QStringList rows = Rows(form);
    for (QString &row : rows)
        row = row.section(u'|', 0, 1);
    EXPECT_EQ(rows, QStringList({ "File|Plan.xlsx", "File|Small.xlsx" }));
    EXPECT_EQ(FocusedName(form), "Plan.xlsx");

    TModalResponderGuard guard([](QDialog *iDialog) {
        ModalPressKey(iDialog, Qt::Key_Return); // Enter clicks OK
        return iDialog->result();
    });
    EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    EXPECT_EQ(DialogText, "Workspace_SpreadSheet\\Budget\\Plan.xlsx");
    EXPECT_TRUE(DownloadToWorkingFolder); // the check box's design state
}

TEST_F(ServerFileDialogs, RowsShowKilobytesHalvesToEvenFoldersFirstByName)
{
    // 1,500 and 2,500 bytes both show 2 KB; folders before files whatever their names.
    WriteServerFile("Sizes/b1500.bin", 1500);
    // The unit is 1000 bytes and a half goes to the even neighbour: 1500 gives 1.5 and then 2,
    // 2500 gives 2.5 and then 2, 3500 gives 3.5 and then 4, and 500 gives 0.5 and then 0. With 501
    // bytes the value is above the half and rounds up to 1.
    WriteServerFile("Sizes/c2500.bin", 2500);
    WriteServerFile("Sizes/A500.bin", 500);
    WriteServerFile("Sizes/d501.bin", 501);
    WriteServerFile("Sizes/e3500.bin", 3500);
    WriteServerFile("Sizes/f0.bin", 0);
    QDir().mkpath(ServerFile("Sizes/zeta"));
    QDir().mkpath(ServerFile("Sizes/Alpha"));

    auto *form = new TWinLoadFileForm;
    // The folder has no file named x. The last part of the path only says which row to focus; when
    // it is not found the folder is still listed and the first row gets the focus.
    form->LoadFile("Sizes/x", QString(), false);
    EXPECT_EQ(Rows(form),
              QStringList({ "Directory|Alpha|",
                            "Directory|zeta|",
                            "File|A500.bin|0 KB",
                            "File|b1500.bin|2 KB",
                            "File|c2500.bin|2 KB",
                            "File|d501.bin|1 KB",
                            "File|e3500.bin|4 KB",
                            "File|f0.bin|0 KB" }));
    EXPECT_EQ(FocusedName(form), "Alpha");
    TModalResponderGuard guard(ModalClick("ButtonCancel"));
    EXPECT_EQ(ExecModal(form), QDialog::Rejected);
}

TEST_F(ServerFileDialogs, WithoutAPathTheRootOrTheTopFolderIsListed)
{
    struct TCase
    {
        const char *Name;
        QString Root;
        TLines Request;
        QStringList Chain;
    };
    // Without a path the second argument of LoadFile decides the folder. When that is empty too,
    // the request still carries the DIRECTORY line, with nothing after the equals sign.
    const TCase cases[] = {
        { "top folder", QString(), { "SHOW FILES", "DIRECTORY=", "SUBDIRECTORIES=False" }, {} },
        { "root folder",
          "Workspace_SpreadSheet",
          { "SHOW FILES", "DIRECTORY=Workspace_SpreadSheet", "SUBDIRECTORIES=False" },
          { "Workspace_SpreadSheet" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        FServer.ClearLog();
        auto *form = new TWinLoadFileForm;
        form->LoadFile(QString(), row.Root, false);
        EXPECT_EQ(Requests("SHOW FILES"), QList<TLines>({ row.Request }));
        EXPECT_EQ(Chain(form->EditDirectory), row.Chain);
        EXPECT_FALSE(Rows(form).isEmpty());
        // Deleted here because this dialog never runs. Tests that hand their form to ExecModal do
        // not touch it afterwards.
        delete form;
    }
}

TEST_F(ServerFileDialogs, DownloadOkOnAFolderDoesNothingADoubleClickOpensIt)
{
    auto *form = new TWinLoadFileForm;
    form->LoadFile(QString(), "Workspace_SpreadSheet", false);
    // LoadFile has already listed the start folder; clearing the log lets the steps below show
    // that OK on a folder sends nothing.
    FServer.ClearLog();
    TModalResponderGuard guard(With<TWinLoadFileForm>([this](TWinLoadFileForm *iForm) {
        const int budget = RowNamed(iForm, "Budget");
        // ASSERT works here because the steps return void; it ends the steps, not the test.
        ASSERT_GE(budget, 0);
        iForm->TreeFiles->SetFocusedNode(budget);
        iForm->ButtonOk->click();
        EXPECT_TRUE(iForm->isVisible());
        EXPECT_TRUE(Requests("SHOW FILES").isEmpty());

        DoubleClickRow(iForm, budget);
        EXPECT_EQ(Chain(iForm->EditDirectory), QStringList({ "Workspace_SpreadSheet", "Budget" }));
        // value() gives an empty default when an entry is missing, so a request that was never
        // sent fails the comparison instead of reading past the end of the list.
        EXPECT_EQ(Requests("SHOW FILES").value(0).value(1),
                  "DIRECTORY=Workspace_SpreadSheet\\Budget");
        // A double-click on a file clicks OK.
        DoubleClickRow(iForm, RowNamed(iForm, "Small.xlsx"));
    }));
    EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    EXPECT_EQ(DialogText, "Workspace_SpreadSheet\\Budget\\Small.xlsx");
}

TEST_F(ServerFileDialogs, DownloadOkWithoutARowSaysNothingSelected)
{
    QDir().mkpath(ServerFile("Empty"));
    auto *form = new TWinLoadFileForm;
    form->LoadFile("Empty/none.xlsx", QString(), false);
    // Responders are used in the order in which dialogs open: the first serves the download
    // dialog, the second the message that appears during its click. That differs from the order of
    // the guard's list, which goes by closing. The steps leave the download dialog open, hence
    // Rejected.
    TModalResponderGuard guard(QList<TModalResponder> {
        With<TWinLoadFileForm>([](TWinLoadFileForm *iForm) {
            iForm->ButtonOk->click();
            EXPECT_TRUE(iForm->isVisible());
        }),
        ModalClick("ButtonOk"),
    });
    EXPECT_EQ(ExecModal(form), QDialog::Rejected);
    EXPECT_EQ(Messages(guard), QStringList({ "Nothing selected." }));
}

TEST_F(ServerFileDialogs, ChoosingForANavigationCellNeverDownloadsToTheWorkingFolder)
{
    auto *form = new TWinLoadFileForm;
    form->LoadFile("Workspace_SpreadSheet/Budget/Plan.xlsx", "Workspace_SpreadSheet", true);
    EXPECT_TRUE(form->Insert());
    EXPECT_EQ(form->windowTitle(), "Download");
    TModalResponderGuard guard(With<TWinLoadFileForm>([](TWinLoadFileForm *iForm) {
        // Visibility has to be checked while the dialog runs, because the widgets of a hidden form
        // are not visible in any case. The box inside the panel is still checked, so the false at
        // the end must come from the insert mode and not from the box.
        EXPECT_FALSE(iForm->PanelTempDirectory->isVisible());
        EXPECT_TRUE(iForm->EditTempDirectory->isChecked());
        iForm->ButtonOk->click();
    }));
    EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    EXPECT_FALSE(DownloadToWorkingFolder);
}

TEST_F(ServerFileDialogs, TheTempDirectoryChoiceIsKeptUnderDownload)
{
    auto *form = new TWinLoadFileForm;
    form->LoadFile("Workspace_SpreadSheet/Budget/Plan.xlsx", QString(), false);
    {
        TModalResponderGuard guard(With<TWinLoadFileForm>([](TWinLoadFileForm *iForm) {
            iForm->EditTempDirectory->setChecked(false);
            iForm->ButtonOk->click();
        }));
        EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    }
    EXPECT_FALSE(DownloadToWorkingFolder);
    // The default "?" tells a missing value from a stored "0".
    EXPECT_EQ(TFormRegistry("Form\\WinLoadFileForm").ReadString("Download", "TempDirectory", "?"),
              "0");
    // This form never calls LoadFile, so the stored choice must already be applied by its
    // constructor.
    TWinLoadFileForm again;
    EXPECT_FALSE(again.EditTempDirectory->isChecked());
}

TEST_F(ServerFileDialogs, PickingAnUpperFolderInTheBreadcrumbGoesBackToIt)
{
    auto *form = new TWinLoadFileForm;
    form->LoadFile("Workspace_SpreadSheet/Budget/Plan.xlsx", "Workspace_SpreadSheet", false);
    FServer.ClearLog();
    TModalResponderGuard guard(With<TWinLoadFileForm>([this](TWinLoadFileForm *iForm) {
        const QList<QToolButton *> buttons = iForm->EditDirectory->Buttons();
        // One button for the root and one for each folder in the chain: Root Directory,
        // Workspace_SpreadSheet, Budget.
        ASSERT_EQ(buttons.size(), 3);
        EXPECT_EQ(buttons.at(0)->text(), "Root Directory");
        buttons.last()->click(); // the deepest node: nothing changes
        EXPECT_TRUE(Requests("SHOW FILES").isEmpty());
        buttons.at(1)->click();
        EXPECT_EQ(Chain(iForm->EditDirectory), QStringList({ "Workspace_SpreadSheet" }));
        EXPECT_EQ(
            Requests("SHOW FILES"),
            QList<TLines>(
                { { "SHOW FILES", "DIRECTORY=Workspace_SpreadSheet", "SUBDIRECTORIES=False" } }));
        EXPECT_NE(RowNamed(iForm, "Budget"), -1);
        // The buttons are asked for again because the click before has shortened the chain, and
        // the earlier list describes the old one.
        iForm->EditDirectory->Buttons().at(0)->click();
        EXPECT_EQ(Requests("SHOW FILES").last().value(1), "DIRECTORY=");
        iForm->ButtonCancel->click();
    }));
    EXPECT_EQ(ExecModal(form), QDialog::Rejected);
}

TEST_F(ServerFileDialogs, ANewFolderIsMadeInTheCurrentFolderAndFocused)
{
    struct TCase
    {
        const char *Name;
        QString Focused;
        QString Directory;
        QString Typed;
        QString Line;
        QString Made;
    };
    // The name is joined to the folder with a forward slash even though the folder itself uses
    // backslashes. For the top folder the part before the slash is empty, which gives [/Q3].
    const TCase cases[] = {
        { "top folder", QString(), QString(), "Q3", "DIRECTORY=[/Q3]", "Q3" },
        { "nested folder",
          "Workspace_SpreadSheet/Budget/Plan.xlsx",
          "Workspace_SpreadSheet\\Budget",
          "Q4",
          "DIRECTORY=[Workspace_SpreadSheet\\Budget/Q4]",
          "Workspace_SpreadSheet/Budget/Q4" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        FServer.ClearLog();
        auto *form = new TWinLoadFileForm;
        form->LoadFile(row.Focused, QString(), false);
        TModalResponderGuard guard(QList<TModalResponder> {
            With<TWinLoadFileForm>([&](TWinLoadFileForm *iForm) {
                // trigger() returns only after the new-folder dialog has closed, so the lines
                // after it see the list as it was refreshed.
                iForm->MenuFileNewDirectory->trigger();
                EXPECT_EQ(FocusedName(iForm), row.Typed);
                EXPECT_EQ(iForm->RowKind(iForm->FocusedRow()), "Directory");
                iForm->ButtonCancel->click();
            }),
            With<TWinNewDirectoryForm>([&](TWinNewDirectoryForm *iForm) {
                EXPECT_EQ(iForm->Directory(), row.Directory);
                iForm->EditDirectory->setText(row.Typed);
                iForm->ButtonOk->click();
            }),
        });
        ExecModal(form);
        EXPECT_EQ(Requests("CREATE DIRECTORY"),
                  QList<TLines>({ { "CREATE DIRECTORY", row.Line } }));
        EXPECT_TRUE(QFileInfo(ServerFile(row.Made)).isDir());
        // The outer dialog is cancelled and leaves DialogText alone, so what is found here is the
        // name set by the inner dialog.
        EXPECT_EQ(DialogText, row.Typed);
    }
}

TEST_F(ServerFileDialogs, TheNewFolderDialogStaysOnAnEmptyNameOrARefusal)
{
    QDir().mkpath(ServerFile("Taken"));
    auto *form = new TWinNewDirectoryForm;
    form->LoadDirectory(QString());
    // The two message responders answer the empty name first and then the server's refusal. Both
    // messages are closed while the folder dialog stays open, which Escape then ends as Rejected.
    TModalResponderGuard guard(QList<TModalResponder> {
        With<TWinNewDirectoryForm>([](TWinNewDirectoryForm *iForm) {
            // Three blanks count as empty, so the name is trimmed before it is checked.
            iForm->EditDirectory->setText("   ");
            iForm->ButtonOk->click();
            EXPECT_TRUE(iForm->isVisible());
            iForm->EditDirectory->setText("Taken");
            iForm->ButtonOk->click();
            EXPECT_TRUE(iForm->isVisible());
            ModalPressKey(iForm, Qt::Key_Escape);
        }),
        ModalClick("ButtonOk"),
        ModalClick("ButtonOk"),
    });
    EXPECT_EQ(ExecModal(form), QDialog::Rejected);
    const QStringList messages = Messages(guard);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0), "Directory name is empty.");
    EXPECT_TRUE(messages.at(1).contains("already exists")) << messages.at(1).toStdString();
    EXPECT_EQ(Requests("CREATE DIRECTORY").size(), 1); // the empty name never went out
}

TEST_F(ServerFileDialogs, RenameSendsTheFullOldPathAndTheNewNameAsTyped)
{
    struct TCase
    {
        const char *Name;
        QString Focused;
        QString Directory;
        QString Row;
        QString NewName;
        TLines Request;
        QString Gone;
        QString Made;
    };
    // The rows build on each other: the first renames Budget to Budget 2, and the second works
    // inside that folder. Swapping them would make both fail. FILE carries the full old path, NAME
    // only the new name without a folder.
    const TCase cases[] = {
        { "folder",
          "Workspace_SpreadSheet/x",
          "Workspace_SpreadSheet",
          "Budget",
          "Budget 2",
          { "RENAME FILE", "FILE=[Workspace_SpreadSheet\\Budget]", "NAME=[Budget 2]" },
          "Workspace_SpreadSheet/Budget",
          "Workspace_SpreadSheet/Budget 2" },
        { "file",
          "Workspace_SpreadSheet/Budget 2/Plan.xlsx",
          "Workspace_SpreadSheet\\Budget 2",
          "Small.xlsx",
          "Tiny.xlsx",
          { "RENAME FILE",
            "FILE=[Workspace_SpreadSheet\\Budget 2\\Small.xlsx]",
            "NAME=[Tiny.xlsx]" },
          "Workspace_SpreadSheet/Budget 2/Small.xlsx",
          "Workspace_SpreadSheet/Budget 2/Tiny.xlsx" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        FServer.ClearLog();
        auto *form = new TWinLoadFileForm;
        form->LoadFile(row.Focused, QString(), false);
        TModalResponderGuard guard(QList<TModalResponder> {
            With<TWinLoadFileForm>([&](TWinLoadFileForm *iForm) {
                // The focus is set by hand, since the path given to LoadFile deliberately names
                // another entry than the one to rename.
                iForm->TreeFiles->SetFocusedNode(RowNamed(iForm, row.Row));
                iForm->PopupFileRename->trigger();
                EXPECT_EQ(FocusedName(iForm), row.NewName);
                iForm->ButtonCancel->click();
            }),
            With<TWinRenameFileForm>([&](TWinRenameFileForm *iForm) {
                EXPECT_EQ(iForm->EditDirectory->text(), row.Directory);
                EXPECT_EQ(iForm->EditOld->text(), row.Row);
                // The new name starts as a copy of the old one, so the user can change a part of
                // it; the old name is shown but cannot be edited.
                EXPECT_EQ(iForm->EditNew->text(), row.Row);
                EXPECT_FALSE(iForm->EditOld->isEnabled());
                iForm->EditNew->setText(row.NewName);
                ModalPressKey(iForm, Qt::Key_Return);
            }),
        });
        ExecModal(form);
        EXPECT_EQ(Requests("RENAME FILE"), QList<TLines>({ row.Request }));
        EXPECT_FALSE(QFile::exists(ServerFile(row.Gone)));
        EXPECT_TRUE(QFile::exists(ServerFile(row.Made)));
    }
}

TEST_F(ServerFileDialogs, RenameAndDeleteNeedAFocusedRow)
{
    QDir().mkpath(ServerFile("Empty"));
    auto *form = new TWinSaveFileForm;
    // The folder is empty, so there is no row that could take the focus.
    form->LoadFile("Empty/x.xlsx", QString());
    TModalResponderGuard guard(With<TWinSaveFileForm>([](TWinSaveFileForm *iForm) {
        iForm->MenuFileRename->trigger();
        iForm->MenuFileDelete->trigger();
        iForm->ButtonCancel->click();
    }));
    ExecModal(form);
    // A delete without a row would show its question here, and a rename would add its dialog to
    // the count in the next check.
    EXPECT_EQ(Messages(guard), QStringList());
    EXPECT_EQ(guard.Shown().size(), 1); // only the dialog itself
    EXPECT_TRUE(Requests("RENAME FILE").isEmpty());
}

TEST_F(ServerFileDialogs, DeleteAsksThenSendsTheCommandOfTheRowsKind)
{
    // Old contains a folder with a file, so the last row shows that one DELETE DIRECTORY removes a
    // whole tree and no request per entry is needed.
    QDir().mkpath(ServerFile("Workspace_SpreadSheet/Budget/Old/Deep"));
    WriteServerFile("Workspace_SpreadSheet/Budget/Old/Deep/x.txt", 10);
    struct TCase
    {
        const char *Name;
        QString Row;
        int Answer; // 0 Yes, 1 No
        QList<TLines> Requests;
        QString Path;
        bool Exists;
    };
    // The row answered with No has to come first: it proves that Small.xlsx is still there, and
    // the next row then deletes it.
    const TCase cases[] = {
        { "file, no", "Small.xlsx", 1, {}, "Workspace_SpreadSheet/Budget/Small.xlsx", true },
        { "file, yes",
          "Small.xlsx",
          0,
          { { "DELETE FILE", "FILE=[Workspace_SpreadSheet\\Budget\\Small.xlsx]" } },
          "Workspace_SpreadSheet/Budget/Small.xlsx",
          false },
        { "folder, yes",
          "Old",
          0,
          { { "DELETE DIRECTORY", "DIRECTORY=[Workspace_SpreadSheet\\Budget\\Old]" } },
          "Workspace_SpreadSheet/Budget/Old",
          false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        FServer.ClearLog();
        auto *form = new TWinLoadFileForm;
        form->LoadFile("Workspace_SpreadSheet/Budget/Plan.xlsx", QString(), false);
        TModalResponderGuard guard(QList<TModalResponder> {
            With<TWinLoadFileForm>([&](TWinLoadFileForm *iForm) {
                iForm->TreeFiles->SetFocusedNode(RowNamed(iForm, row.Row));
                iForm->MenuFileDelete->trigger();
                // Looked up again after the action, so the check covers the list in the dialog;
                // the file on the server is checked separately below.
                EXPECT_EQ(RowNamed(iForm, row.Row) >= 0, row.Exists);
                iForm->ButtonCancel->click();
            }),
            ModalClick(row.Answer == 0 ? "ButtonYes" : "ButtonNo"),
        });
        ExecModal(form);
        EXPECT_EQ(Messages(guard), QStringList({ "Delete \"" + row.Row + "\"?" }));
        // At most one of the two lists has an entry in each row, so adding them also shows that
        // the command for the other kind was not sent.
        EXPECT_EQ(Requests("DELETE FILE") + Requests("DELETE DIRECTORY"), row.Requests);
        EXPECT_EQ(QFileInfo::exists(ServerFile(row.Path)), row.Exists);
    }
}

TEST_F(ServerFileDialogs, UploadProposesTheNameAndAsksBeforeOverwriting)
{
    auto *form = new TWinSaveFileForm;
    form->LoadFile("Workspace_SpreadSheet/Budget/Plan.xlsx", "Workspace_SpreadSheet");
    // The last part of the path becomes the proposed name. As that file exists in the listed
    // folder, it is also the focused row.
    EXPECT_EQ(form->EditName->text(), "Plan.xlsx");
    EXPECT_EQ(FocusedName(form), "Plan.xlsx");
    // The order is dialog, first question, second question. Saying No once is not remembered, so
    // the next click on OK asks again.
    TModalResponderGuard guard(QList<TModalResponder> {
        With<TWinSaveFileForm>([this](TWinSaveFileForm *iForm) {
            iForm->ButtonOk->click(); // asked; No keeps the dialog open
            EXPECT_TRUE(iForm->isVisible());
            iForm->ButtonOk->click(); // asked again; Yes
        }),
        ModalClick("ButtonNo"),
        ModalClick("ButtonYes"),
    });
    EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    EXPECT_EQ(DialogText, "Workspace_SpreadSheet\\Budget\\Plan.xlsx");
    EXPECT_EQ(
        Messages(guard),
        QStringList({ "Name already exists. Overwrite?", "Name already exists. Overwrite?" }));
    EXPECT_EQ(Requests("CHECK FILE").value(0),
              TLines({ "CHECK FILE", "FILE=[Workspace_SpreadSheet\\Budget\\Plan.xlsx]" }));
}

TEST_F(ServerFileDialogs, UploadOfANewNameAsksNothing)
{
    auto *form = new TWinSaveFileForm;
    form->LoadFile(QString(), "Workspace_SpreadSheet");
    // The blanks around the name must not reach the result, which is the current folder, a
    // backslash and the trimmed name.
    TModalResponderGuard guard(TypeAndOk("EditName", "  Forecast.xlsx "));
    EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    EXPECT_EQ(DialogText, "Workspace_SpreadSheet\\Forecast.xlsx");
    EXPECT_EQ(Messages(guard), QStringList());
}

TEST_F(ServerFileDialogs, UploadRefusesBadNamesBeforeAskingTheServer)
{
    // Besides the characters that Windows forbids in file names, the list has a tab inside a name
    // and, as its last entry, an empty name.
    const QString names[]
        = { "a:b", "a/b", "a\\b", "x?", "t\tab", "\"q\"", "p|q", "<", ">", "*", "" };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        FServer.ClearLog();
        auto *form = new TWinSaveFileForm;
        form->LoadFile(QString(), "Workspace_SpreadSheet");
        TModalResponderGuard guard(QList<TModalResponder> {
            With<TWinSaveFileForm>([&](TWinSaveFileForm *iForm) {
                // The empty entry is typed as three blanks, which must be reported as an empty
                // name and not as an invalid one.
                iForm->EditName->setText(name.isEmpty() ? QStringLiteral("   ") : name);
                iForm->ButtonOk->click();
                EXPECT_TRUE(iForm->isVisible());
                iForm->ButtonCancel->click();
            }),
            ModalClick("ButtonOk"),
        });
        ExecModal(form);
        EXPECT_EQ(Messages(guard),
                  QStringList({ name.isEmpty() ? "File name is empty." : "Invalid file name." }));
        // CHECK FILE is the request that asks whether a name exists, so its absence shows that the
        // name was refused locally.
        EXPECT_TRUE(Requests("CHECK FILE").isEmpty());
    }
}

TEST_F(ServerFileDialogs, UploadTakesTheNameOfAFocusedFileRow)
{
    auto *form = new TWinSaveFileForm;
    form->LoadFile(QString(), "Workspace_SpreadSheet");
    form->EditName->setText("Mine.xlsx");
    // Focusing a folder keeps what the user typed; focusing a file replaces it, since choosing a
    // file means uploading over it.
    form->TreeFiles->View()->setCurrentIndex(
        form->TreeFiles->Model()->IndexOfNode(RowNamed(form, "Budget"), 0));
    EXPECT_EQ(form->EditName->text(), "Mine.xlsx");
    form->TreeFiles->View()->setCurrentIndex(
        form->TreeFiles->Model()->IndexOfNode(RowNamed(form, "Plan.xlsx"), 0));
    EXPECT_EQ(form->EditName->text(), "Plan.xlsx");
    delete form;
}

TEST_F(ServerFileDialogs, AFailedListCommandShowsTheErrorAndLeavesTheListEmpty)
{
    auto *form = new TWinLoadFileForm;
    // The guard has to exist before LoadFile, because the message opens inside that call and not
    // in ExecModal. The dialog itself is never run, so the message is the single entry in the
    // guard's list.
    TModalResponderGuard guard(ModalClick("ButtonOk"));
    form->LoadFile("No/Such/file.xlsx", QString(), false);
    EXPECT_TRUE(Rows(form).isEmpty());
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_TRUE(guard.Shown().first().Text.contains("not found"))
        << guard.Shown().first().Text.toStdString();
    delete form;
}

TEST_F(ServerFileDialogs, DownloadAndUploadMoveTheBytes)
{
    QTemporaryDir local;
    const QString working = local.filePath("working");
    ForceDirectory(working);
    // Must not be empty, because ReadFile also returns nothing on failure and two failed reads
    // would compare as equal.
    const QByteArray plan = ReadFile(ServerFile("Workspace_SpreadSheet/Budget/Plan.xlsx"));
    ASSERT_FALSE(plan.isEmpty());

    // To the working folder or anywhere else: the same request, the same bytes.
    for (const QString &target : { working + "/Plan.xlsx", local.filePath("Copy.xlsx") }) {
        SCOPED_TRACE(target.toStdString());
        FServer.ClearLog();
        EXPECT_TRUE(DownloadServerFile("Workspace_SpreadSheet\\Budget\\Plan.xlsx", target));
        EXPECT_EQ(Requests("GET FILE"),
                  QList<TLines>({ { "GET FILE",
                                    "BASE64=True",
                                    "FILE=[Workspace_SpreadSheet\\Budget\\Plan.xlsx]" } }));
        EXPECT_EQ(ReadFile(target), plan);
    }

    QFile source(local.filePath("New.bin"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(QByteArray(300, '\x07'));
    // Closing writes out what is still buffered; UploadServerFile opens the file by name and would
    // otherwise find fewer bytes.
    source.close();
    EXPECT_TRUE(UploadServerFile(source.fileName(), "Workspace_SpreadSheet\\Q1\\New.bin"));
    const TLines upload = Requests("SET FILE").value(0);
    // Only the fixed head of the request is compared. The content that follows is checked by
    // reading the stored file. The test does not create Q1 itself; CREATEDIRECTORY=True is what
    // asks the server for it.
    EXPECT_EQ(upload.mid(0, 5),
              TLines({ "SET FILE",
                       "BASE64=True",
                       "CREATEDIRECTORY=True",
                       "FILE=[Workspace_SpreadSheet\\Q1\\New.bin]",
                       "OVERWRITE=True" }));
    EXPECT_EQ(ReadFile(ServerFile("Workspace_SpreadSheet/Q1/New.bin")), QByteArray(300, '\x07'));
    // The folder still holds the downloaded Plan.xlsx, so this also shows that DeleteDirectory
    // removes a folder with files in it.
    EXPECT_TRUE(DeleteDirectory(working));
}

TEST_F(ServerFileDialogs, AnUnreadableLocalFileIsNeverUploaded)
{
    // It used to go up as an empty file over the server's copy.
    QTemporaryDir local;
    const QByteArray before = ReadFile(ServerFile("Workspace_SpreadSheet/Budget/Plan.xlsx"));
    TModalResponderGuard guard(ModalClick("ButtonOk"));
    // The file was never created in the temporary folder, so opening it fails. This has to be
    // noticed before SET FILE goes out, since that request carries OVERWRITE=True and would
    // replace the server's file.
    EXPECT_FALSE(UploadServerFile(local.filePath("missing.xlsx"),
                                  "Workspace_SpreadSheet\\Budget\\Plan.xlsx"));
    EXPECT_TRUE(Requests("SET FILE").isEmpty());
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_TRUE(guard.Shown().first().Text.contains("missing.xlsx"));
    EXPECT_EQ(ReadFile(ServerFile("Workspace_SpreadSheet/Budget/Plan.xlsx")), before);
}

TEST_F(ServerFileDialogs, AFailedDownloadLeavesTheLocalFileAlone)
{
    QTemporaryDir local;
    const QString target = local.filePath("Plan.xlsx");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("older");
    file.close();
    TModalResponderGuard guard(ModalClick("ButtonOk"));
    // The folder exists on the server but the file does not. The target may be written only after
    // a good answer has arrived; opening it for writing earlier would already have cut the older
    // copy to nothing.
    EXPECT_FALSE(DownloadServerFile("Workspace_SpreadSheet\\Nope.xlsx", target));
    EXPECT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(ReadFile(target), "older");
}

} // namespace
