// The main window against the stand-in server: logon after the window shows, the controls that
// follow the connection, the recent lists and their registry values, Up and Down, the database
// commands and closing with the save question.

#include "console/EditorCommand.h"
#include "console/CommandPage.h"
#include "console/UtilGrid.h"
#include "console/UtilRegistryIni.h"
#include "console/UtilVariable.h"
#include "console/WinCommandReference.h"
#include "console/WinCommandTree.h"
#include "console/WinStart.h"
#include "core/logic/UtilConnection.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinLogon.h"
#include "platform/shell/Shell.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/console/ConsoleFixture.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Answers the logon dialog with the user and password, and any message box with OK.
TModalResponder Logon(const QString &iUser, const QString &iPassword)
{
    // Both strings are captured by value, so the responder stays valid after the caller's
    // temporaries, such as the empty password of StartLogon, are gone.
    return [iUser, iPassword](QDialog *iDialog) {
        if (auto *logon = qobject_cast<TWinLogonForm *>(iDialog)) {
            logon->EditUser->setText(iUser);
            logon->EditPassword->setText(iPassword);
            ModalClickButton(logon, QStringLiteral("ButtonOk"));
            // The click on ButtonOk decides how the logon ends, so the dialog's own result is
            // handed back instead of a fixed value.
            return logon->result();
        }
        // Any other dialog is ended here, so that a message box following the logon does not block
        // the test.
        iDialog->done(QMessageBox::Ok);
        return int(QMessageBox::Ok);
    };
}

// The texts come back as the actions store them, so a literal ampersand appears doubled, as in
// "SHOW B && C".
QStringList Captions(const QList<QAction *> &iItems)
{
    QStringList captions;
    for (const QAction *item : iItems)
        captions.append(item->text());
    return captions;
}

// The items between two actions of a menu.
QList<QAction *> ItemsBetween(const QMenu *iMenu, const QAction *iFirst, const QAction *iLast)
{
    // A missing first action gives -1, and a missing or earlier last action fails the second test;
    // both return an empty list. With the markers at 3 and 14, mid(4, 10) gives the ten items
    // between them; adjacent markers give mid(first + 1, 0), which is empty too.
    const QList<QAction *> items = iMenu->actions();
    const qsizetype first = items.indexOf(iFirst);
    const qsizetype last = items.indexOf(iLast);
    if (first < 0 || last <= first)
        return {};
    return items.mid(first + 1, last - first - 1);
}

// Each test makes its window with Open, delivers the pending logon with StartLogon when it needs a
// session, and may end the window with Close. FForm follows the window's life, so a null pointer
// is the proof that it was really deleted.
class WinStartTest : public TConsoleServerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test uses a server that
        // did not start.
        ASSERT_TRUE(Server) << ServerError.toStdString();
        // The tests count requests exactly, so each of them must start with an empty log.
        Server->Reset();
        Server->ClearLog();
    }

    void TearDown() override
    {
        // After a successful Close the pointer is null and the delete does nothing. Deletions that
        // were only posted are then run here, since no event loop runs between the tests.
        delete FForm.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new window, shown, with the connection pointed at the stand-in.
    TWinStartForm *Open()
    {
        // The window comes first: ConsoleConnection is null after a window has closed and is there
        // again once a new one exists. The address must be set before StartLogon delivers the
        // logon event.
        FForm = new TWinStartForm();
        ConsoleConnection->SetHost(Server->Host());
        ConsoleConnection->SetPort(Server->Port());
        FForm->show();
        return FForm;
    }

    // The logon that the window posted to itself at start.
    void StartLogon(const QString &iUser = QStringLiteral("Sys"))
    {
        // The guard must be in place before the event is delivered, because the logon dialog opens
        // inside that call. Only this one event type is sent, and only to this window, so the
        // dialog appears at a known point.
        TModalResponderGuard guard(Logon(iUser, QString()));
        QCoreApplication::sendPostedEvents(FForm, TWinStartForm::WM_START_LOGON);
        // A further dialog after the logon would fail this count. ASSERT_EQ leaves only this
        // helper, so the calling test goes on even when it fails.
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().first().FormName, QStringLiteral("WinLogonForm"));
    }

    // Closes the window as the user would; true when it closed.
    bool Close()
    {
        // Closing may only post the deletion, so the deferred deletions are run at once. When the
        // save question is cancelled the window stays, FForm remains set and the result is false.
        FForm->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return FForm.isNull();
    }

    // Runs the action with its dialogs answered by the responder and gives their texts in the
    // order shown. An empty list therefore means that no dialog opened.
    QStringList ShownTexts(const std::function<void()> &iAction,
                           TModalResponder iResponder = ModalDone(QMessageBox::Ok))
    {
        TModalResponderGuard guard(std::move(iResponder));
        iAction();
        QStringList texts;
        for (const TModalRecord &record : guard.Shown())
            texts.append(record.Text);
        return texts;
    }

    TTestSandbox FSandbox;
    QTemporaryDir FDir;
    // Does not own the window; it turns null when the window is deleted, so TearDown cannot delete
    // it twice.
    QPointer<TWinStartForm> FForm;
};

TEST_F(WinStartTest, LogonOpensAfterShowAndTheControlsFollowTheConnection)
{
    // The logon event is still waiting at this point, so the checks up to StartLogon see the
    // window without a session.
    Open();
    EXPECT_TRUE(FForm->StatusPanel->text().isEmpty());
    EXPECT_FALSE(FForm->MenuCommandRun->isEnabled());
    EXPECT_FALSE(FForm->MenuDatabaseSave->isEnabled());
    EXPECT_FALSE(FForm->TreeDatabase->isEnabled());
    ASSERT_EQ(FForm->PageControl()->PageCount(), 1);
    EXPECT_EQ(FForm->ActivePage()->Caption(), QStringLiteral("New 1"));

    StartLogon();
    // The port is taken from the running server, so the expected text holds whatever port it uses.
    EXPECT_EQ(FForm->StatusPanel->text(),
              QStringLiteral("User: Sys, Database: Demo, Host: 127.0.0.1:%1").arg(Server->Port()));
    for (const QAction *item : { FForm->MenuCommandRun,
                                 FForm->MenuDatabaseSave,
                                 FForm->ToolButtonDatabaseRefresh,
                                 FForm->ToolButtonCommandsShow })
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_TRUE(FForm->TreeCommands->isEnabled());

    // A refused logon leaves the window disconnected.
    TModalResponderGuard guard(Logon(QStringLiteral("Sys"), QStringLiteral("wrong")));
    // The window was connected until here, so the empty panel and the disabled items show that a
    // failed logon also drops the session before it.
    FForm->MenuDatabaseLogonClick();
    EXPECT_TRUE(FForm->StatusPanel->text().isEmpty());
    EXPECT_FALSE(FForm->MenuCommandRun->isEnabled());
    EXPECT_FALSE(FForm->TreeDatabase->isEnabled());
    // The handler is called directly because trigger() does nothing on a disabled action. The
    // handler has to check the connection itself and may not rely on the menu state.
    EXPECT_EQ(ShownTexts([&] { FForm->MenuCommandRunClick(); }),
              QStringList { QStringLiteral("Not connected.") });
}

TEST_F(WinStartTest, HelpTestShowsOnlyAfterTheDebugLogon)
{
    Open();
    StartLogon();
    EXPECT_FALSE(FForm->MenuHelpTest->isVisible());
    {
        // The user name SysTrace switches DebugMode on but logs on as Sys, which the checks after
        // this block confirm.
        TModalResponderGuard guard(Logon(QStringLiteral("SysTrace"), QString()));
        FForm->MenuDatabaseLogonClick();
    }
    EXPECT_TRUE(DebugMode);
    EXPECT_TRUE(FForm->MenuHelpTest->isVisible());
    EXPECT_EQ(ConsoleConnection->User(), QStringLiteral("Sys"));
    {
        // The dialog is modal, so trigger() returns only after the responder has closed it.
        TModalResponderGuard guard(ModalClose());
        FForm->MenuHelpTest->trigger();
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().first().FormName, QStringLiteral("WinTestForm"));
        EXPECT_EQ(guard.Shown().first().Caption, QStringLiteral("Test"));
    }
    {
        // A plain logon in the same window hides the item again: its visibility follows the latest
        // logon and is not kept from the earlier one.
        TModalResponderGuard guard(Logon(QStringLiteral("Sys"), QString()));
        FForm->MenuDatabaseLogonClick();
    }
    EXPECT_FALSE(FForm->MenuHelpTest->isVisible());
}

TEST_F(WinStartTest, HelpOpensTheReferenceAndTheAboutBox)
{
    Open();
    // The recorder has to exist before the item is triggered, as the opened target is read from
    // it.
    TShellRecorder shell;
    FForm->MenuHelpCommandReference->trigger();
    ASSERT_EQ(shell.Calls().size(), 1);
    // Only the end of the target is compared, so the test does not fix what stands before the
    // path.
    EXPECT_TRUE(shell.Calls().first().Target.endsWith(QStringLiteral("/database/api/commands")))
        << shell.Calls().first().Target.toStdString();

    TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonClose")));
    FForm->MenuHelpInfo->trigger();
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().first().FormName, QStringLiteral("WinInfoForm"));
}

TEST_F(WinStartTest, DatabaseSaveAsksThenSendsSaveDatabase)
{
    Open();
    // The message is the only dialog, so the connection is checked before the save question is
    // asked.
    EXPECT_EQ(ShownTexts([&] { FForm->MenuDatabaseSaveClick(); }),
              QStringList { QStringLiteral("Not connected.") });
    StartLogon();

    {
        // Answering No ends the command after the question: one dialog is shown and the log holds
        // no request.
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonNo")));
        FForm->MenuDatabaseSaveClick();
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().first().Caption, QStringLiteral("Console"));
        EXPECT_EQ(guard.Shown().first().Text, QStringLiteral("Save database \"Demo\"?"));
    }
    EXPECT_EQ(Server->RequestLog(QStringLiteral("SAVE DATABASE")).size(), 0);

    // The responders answer the dialogs in turn: Yes for the question, then OK for the box with
    // the server's answer.
    TModalResponderGuard guard(
        { ModalClick(QStringLiteral("ButtonYes")), ModalDone(QMessageBox::Ok) });
    FForm->MenuDatabaseSaveClick();
    ASSERT_EQ(guard.Shown().size(), 2);
    EXPECT_EQ(guard.Shown().at(1).Text, QStringLiteral("OK"));
    const QJsonArray requests = Server->RequestLog(QStringLiteral("SAVE DATABASE"));
    ASSERT_EQ(requests.size(), 1);
    const QJsonArray lines = requests.first().toObject().value(QStringLiteral("Lines")).toArray();
    EXPECT_EQ(requests.first().toObject().value(QStringLiteral("Command")).toString(),
              QStringLiteral("SAVE DATABASE"));
    // The value cannot be known beforehand, so the test only asks that it is filled.
    EXPECT_FALSE(requests.first().toObject().value(QStringLiteral("Uid")).toString().isEmpty());
    Q_UNUSED(lines)
}

TEST_F(WinStartTest, RecentFilesCompareUpperCasedAndTrimmed)
{
    Open();
    // The third path equals the first once both are trimmed and upper-cased. It replaces that
    // entry and moves to the front in its own spelling, trailing blanks included, while the empty
    // name adds nothing.
    FForm->AddRecentFile(QStringLiteral("/data/Job.txt"));
    FForm->AddRecentFile(QStringLiteral("/data/other.txt"));
    FForm->AddRecentFile(QStringLiteral("/DATA/JOB.TXT  "));
    FForm->AddRecentFile(QString());
    EXPECT_EQ(FForm->RecentFiles(), QStringList({ "/DATA/JOB.TXT  ", "/data/other.txt" }));
    // Deleting uses the same comparison, so a leading blank and other letter case still find
    // "/data/other.txt".
    FForm->DeleteRecentFile(QStringLiteral(" /data/OTHER.txt"));
    EXPECT_EQ(FForm->RecentFiles(), QStringList { "/DATA/JOB.TXT  " });

    // One entry is left from above, so eleven more make twelve for a list of ten. The two oldest,
    // JOB.TXT and 1.txt, fall out and 11 down to 2 remain.
    for (int i = 1; i <= 11; ++i)
        FForm->AddRecentFile(QStringLiteral("/data/%1.txt").arg(i));
    ASSERT_EQ(FForm->RecentFiles().size(), 10);
    EXPECT_EQ(FForm->RecentFiles().first(), QStringLiteral("/data/11.txt"));
    EXPECT_EQ(FForm->RecentFiles().last(), QStringLiteral("/data/2.txt"));

    // Rebuilt on every opening, after the marker, in list order, tagged by position.
    emit FForm->MenuFile->aboutToShow();
    // The second opening would give 20 items if the ten from the first were not removed.
    emit FForm->MenuFile->aboutToShow();
    const QList<QAction *> items
        = ItemsBetween(FForm->MenuFile, FForm->MenuFileRecentLine, FForm->MenuFileClearList);
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.first()->text(), QStringLiteral("/data/11.txt"));
    // Tags count from 1, so the item at index 3 carries 4. MenuFileRecentClick takes the same kind
    // of number.
    EXPECT_EQ(items.at(3)->data().toInt(), 4);

    FForm->MenuFileClearListClick();
    emit FForm->MenuFile->aboutToShow();
    EXPECT_TRUE(ItemsBetween(FForm->MenuFile, FForm->MenuFileRecentLine, FForm->MenuFileClearList)
                    .isEmpty());
}

TEST_F(WinStartTest, RecentFilesOpenAndSurviveARestart)
{
    Open();
    const QString path = FDir.filePath(QStringLiteral("job.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SHOW TABLES\r\n");
    }
    // The newest entry is number 1, so this path, added first and never written to disk, ends up
    // as number 4.
    FForm->AddRecentFile(FDir.filePath(QStringLiteral("gone.txt")));
    FForm->AddRecentFile(QStringLiteral("/a/1.txt"));
    FForm->AddRecentFile(QStringLiteral("/a/2.txt"));
    FForm->AddRecentFile(path);
    FForm->MenuFileRecentClick(1);
    ASSERT_EQ(FForm->ActivePage()->FileName(), path);
    // The CR LF that ends the file does not become an empty last line in the editor.
    EXPECT_EQ(FForm->ActivePage()->Memo()->toPlainText(), QStringLiteral("SHOW TABLES"));
    // A file that is gone leaves the list.
    EXPECT_EQ(ShownTexts([&] { FForm->MenuFileRecentClick(4); }).size(), 1);
    EXPECT_EQ(FForm->RecentFiles(), QStringList({ path, "/a/2.txt", "/a/1.txt" }));

    ASSERT_TRUE(Close());
    {
        // The values are named by position from 1. Three paths are left after the missing file was
        // dropped, so there is no value "4".
        TRegistryIni ini(QStringLiteral("Form\\WinStartForm"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("RecentFiles"), QStringLiteral("1"), QString()),
                  path);
        EXPECT_FALSE(ini.ValueExists(QStringLiteral("RecentFiles"), QStringLiteral("4")));
    }
    Open();
    EXPECT_EQ(FForm->RecentFiles(), QStringList({ path, "/a/2.txt", "/a/1.txt" }));

    // A shorter list leaves no old values behind.
    FForm->DeleteRecentFile(path);
    ASSERT_TRUE(Close());
    // The list was saved with three entries before and with two now. Value "3" must be gone, and
    // "1" must name the path that moved up.
    TRegistryIni ini(QStringLiteral("Form\\WinStartForm"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("RecentFiles")).size(), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("RecentFiles"), QStringLiteral("1"), QString()),
              QStringLiteral("/a/2.txt"));
}

TEST_F(WinStartTest, RecentCommandsCompareExactlyAfterTrimming)
{
    Open();
    // Letter case matters here, unlike in the file list, so the first two are different commands.
    // The third equals the first after trimming and moves it to the front as a single line, and
    // text of white space alone adds nothing.
    FForm->AddRecentCommand(QStringLiteral("SHOW TABLES"));
    FForm->AddRecentCommand(QStringLiteral("show tables"));
    FForm->AddRecentCommand(QStringLiteral("  SHOW TABLES\n\n"));
    FForm->AddRecentCommand(QStringLiteral(" \n "));
    ASSERT_EQ(FForm->RecentCommands().size(), 2);
    EXPECT_EQ(FForm->RecentCommands().first(), QStringList { "SHOW TABLES" });
    EXPECT_EQ(FForm->RecentCommands().at(1), QStringList { "show tables" });
    EXPECT_EQ(FForm->RecentCommandIndex(), 0);

    // With the two commands above this makes 23 for a list of 20, so D21 down to D2 remain.
    // value(1) is the second line of a command.
    for (int i = 1; i <= 21; ++i)
        FForm->AddRecentCommand(QStringLiteral("SHOW ITEMS\nDIMENSION=[D%1]").arg(i));
    ASSERT_EQ(FForm->RecentCommands().size(), 20);
    EXPECT_EQ(FForm->RecentCommands().last().value(1), QStringLiteral("DIMENSION=[D2]"));

    // An empty list has no current entry, which the index shows as -1.
    FForm->ClearRecentCommands();
    EXPECT_EQ(FForm->RecentCommandIndex(), -1);
}

TEST_F(WinStartTest, RecentCommandCaptions)
{
    struct TCase
    {
        const char *Name;
        QStringList Lines;
        QString Caption;
    };
    // The cases take both sides of the limit: 50 characters stay whole, while 52 are cut to the
    // first 50 with "..." added.
    const QString long50 = QString(50, u'x');
    const TCase cases[] = {
        { "first line", { "SHOW TABLES", "X=1" }, "SHOW TABLES" },
        { "blank lines skipped and trimmed",
          { "", "   ", "  // comment  ", "SHOW" },
          "// comment" },
        { "exactly 50", { long50 }, long50 },
        { "cut after 50", { long50 + "yz" }, long50 + "..." },
    };
    for (const TCase &row : cases) {
        // Names the failing row in the output, since all rows share the same check.
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(TWinStartForm::RecentCommandCaption(row.Lines), row.Caption);
    }

    // The menu: rebuilt after the marker on every opening, the current entry ticked.
    Open();
    FForm->AddRecentCommand(QStringLiteral("SHOW A"));
    FForm->AddRecentCommand(QStringLiteral("\nSHOW B & C\n"));
    // The tick on the menu item is taken from the active page when the menu opens, so setting the
    // page alone must be enough.
    FForm->ActivePage()->SetIgnoreErrors(true);
    emit FForm->MenuCommand->aboutToShow();
    emit FForm->MenuCommand->aboutToShow();
    EXPECT_TRUE(FForm->MenuCommandIgnoreErrors->isChecked());
    QList<QAction *> items;
    // A recent entry is told from the other items by its name prefix together with its data, the
    // position tag.
    for (QAction *item : FForm->MenuCommand->actions()) {
        if (item->objectName().startsWith(QStringLiteral("MenuCommandRecent"))
            && item->data().isValid())
            items.append(item);
    }
    // The ampersand is doubled because a menu would otherwise take it as the mark of a shortcut
    // key. The blank lines around the command were trimmed when it was added.
    EXPECT_EQ(Captions(items), QStringList({ "SHOW B && C", "SHOW A" }));
    ASSERT_EQ(items.size(), 2);
    // The command added last is the current one, so the first entry carries the tick.
    EXPECT_TRUE(items.first()->isChecked());
    EXPECT_EQ(FForm->MenuCommand->actions().indexOf(items.first()),
              FForm->MenuCommand->actions().indexOf(FForm->MenuCommandRecentLine) + 1);

    // The menu position counts from 1 and the index from 0, so entry 2 makes index 1 current and
    // puts its text into the page.
    FForm->MenuCommandRecentClick(2);
    EXPECT_EQ(FForm->RecentCommandIndex(), 1);
    EXPECT_EQ(FForm->ActivePage()->Memo()->toPlainText(), QStringLiteral("SHOW A"));
}

TEST_F(WinStartTest, RecentCommandsSurviveARestartAndUpDownWalkThem)
{
    Open();
    // A first line of 11 characters and a second of 100050 take the text past the saved limit.
    const QString huge = QStringLiteral("SHOW TABLES\n") + QString(100050, u'y');
    FForm->AddRecentCommand(huge);
    FForm->AddRecentCommand(QStringLiteral("OLDER"));
    // The line "---" belongs to the command: after the restart it must come back inside one entry
    // and not split it into two.
    FForm->AddRecentCommand(QStringLiteral("SHOW TABLES\n---\nSHOW DIMENSIONS"));
    ASSERT_TRUE(Close());

    Open();
    ASSERT_EQ(FForm->RecentCommands().size(), 3);
    EXPECT_EQ(FForm->RecentCommands().first(),
              QStringList({ "SHOW TABLES", "---", "SHOW DIMENSIONS" }));
    // Cut to 100000 characters (the first line and its CR LF count), then a line "...".
    const QStringList cut = FForm->RecentCommands().last();
    ASSERT_EQ(cut.size(), 3);
    // "SHOW TABLES" has 11 characters and its CR LF two more, so 99987 of the 100000 are left for
    // the second line.
    EXPECT_EQ(cut.at(1), QString(100000 - 13, u'y'));
    EXPECT_EQ(cut.at(2), QStringLiteral("..."));

    // The newest command in the first page, not marked as modified.
    TCommandPage *page = FForm->ActivePage();
    EXPECT_EQ(page->Memo()->toPlainText(), QStringLiteral("SHOW TABLES\n---\nSHOW DIMENSIONS"));
    EXPECT_FALSE(page->Modified());
    EXPECT_EQ(FForm->RecentCommandIndex(), 0);

    // At the newest entry Up must leave the page alone; setting the same text again could mark it
    // as modified.
    FForm->MenuUpClick(); // already the newest
    EXPECT_FALSE(page->Modified());
    FForm->MenuDownClick();
    EXPECT_EQ(page->Memo()->toPlainText(), QStringLiteral("OLDER"));
    // Text fetched by walking the list counts as a change of the page, unlike the text put there
    // at start.
    EXPECT_TRUE(page->Modified());
    EXPECT_EQ(page->Caption(), QStringLiteral("New 1*"));
    FForm->MenuDownClick();
    FForm->MenuDownClick(); // already the oldest
    // Three entries have the indexes 0 to 2, so the extra Down stops at 2 and does not wrap round
    // to the newest.
    EXPECT_EQ(FForm->RecentCommandIndex(), 2);
    FForm->MenuUpClick();
    EXPECT_EQ(FForm->RecentCommandIndex(), 1);
    EXPECT_EQ(page->Memo()->toPlainText(), QStringLiteral("OLDER"));
}

TEST_F(WinStartTest, RunThroughTheMenuAndChangeTheDecimalPlaces)
{
    Open();
    StartLogon();
    TCommandPage *page = FForm->ActivePage();
    page->Memo()->SetText(QStringLiteral("SHOW RECORDS\nTABLE=[Sales]\nMAXRECORDS=2"));
    // No dialog may open: the run neither asks a question nor reports an error.
    EXPECT_TRUE(ShownTexts([&] { FForm->MenuCommandRun->trigger(); }).isEmpty());
    ASSERT_EQ(page->RecordsGrid()->Cells(3, 1), QStringLiteral("100.00"));
    EXPECT_EQ(FForm->RecentCommands().first().first(), QStringLiteral("SHOW RECORDS"));

    // A new number format refills the grid from the last result: running the script again
    // would repeat its writes.
    Server->ClearLog();
    emit FForm->MenuRecordsDecimalPlaces->aboutToShow();
    const QList<QAction *> places = FForm->MenuRecordsDecimalPlaces->actions();
    ASSERT_EQ(Captions(places), QStringList({ "0", "1", "2", "3", "4", "5", "6", "7", "8", "16" }));
    // Two places are ticked at first, which matches the "100.00" read above.
    EXPECT_TRUE(places.at(2)->isChecked());
    places.at(0)->trigger();
    EXPECT_EQ(page->RecordsDecimalPlaces(), 0);
    EXPECT_EQ(page->RecordsGrid()->Cells(3, 1), QStringLiteral("100"));
    // Index 9 is the entry "16", as the captions jump from 8 to 16. The number of places must
    // therefore come from the entry and not from its position.
    places.at(9)->trigger();
    EXPECT_EQ(page->RecordsGrid()->Cells(3, 1), QStringLiteral("100.0000000000000000"));
    EXPECT_EQ(Server->RequestLog().size(), 0);

    // Best fit off: default widths.
    FForm->MenuRecordsViewBestFit->trigger();
    EXPECT_FALSE(page->RecordsBestFit());
    EXPECT_EQ(page->RecordsGrid()->ColWidths(0), 120);
}

TEST_F(WinStartTest, ClosingAsksForModifiedFilesAndCancelKeepsTheWindow)
{
    Open();
    const QString path = FDir.filePath(QStringLiteral("keep.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\r\n");
    }
    // The file opens in a second page beside "New 1", which is why two pages are expected after
    // the cancelled close.
    TCommandPage *page = FForm->PageControl()->OpenFile(path);
    ASSERT_TRUE(page);
    page->Memo()->SetText(QStringLiteral("changed"));
    {
        // The inner block removes this guard before the next one, with another answer, is
        // installed.
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonCancel")));
        EXPECT_FALSE(Close());
        EXPECT_EQ(guard.Shown().size(), 1);
    }
    ASSERT_FALSE(FForm.isNull());
    EXPECT_EQ(FForm->PageControl()->PageCount(), 2);
    // The connection survives a cancelled close and goes only when the window really closes, as
    // the last check shows.
    EXPECT_TRUE(ConsoleConnection);

    // No discards the change and lets the close go on.
    TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonNo")));
    EXPECT_TRUE(Close());
    EXPECT_FALSE(ConsoleConnection);
}

TEST_F(WinStartTest, CloseLeavesANewPage)
{
    Open();
    FForm->ActivePage()->Memo()->SetText(QStringLiteral("typed"));
    // Closing the only page leaves a fresh, empty one in its place, and its number starts at 1
    // again.
    FForm->MenuFileCloseClick();
    ASSERT_EQ(FForm->PageControl()->PageCount(), 1);
    EXPECT_EQ(FForm->ActivePage()->Caption(), QStringLiteral("New 1"));
    EXPECT_TRUE(FForm->ActivePage()->Memo()->toPlainText().isEmpty());
    // With two pages open, closing them all must end with one page too, not with none.
    FForm->MenuFileNewClick();
    FForm->MenuFileCloseAllClick();
    EXPECT_EQ(FForm->PageControl()->PageCount(), 1);
}

// A reference window without an owner kept the program running after the main window closed.
TEST_F(WinStartTest, ClosingTheMainWindowEndsTheProgramWithAReferenceWindowOpen)
{
    Open();
    StartLogon();
    // The cast is not checked at run time, so TreeCommands has to be created as a TCommandsTree.
    auto *tree = static_cast<TCommandsTree *>(FForm->TreeCommands);
    // The search goes below the top level, and a single exact match is required so that the
    // current item is certain.
    const QList<QTreeWidgetItem *> items
        = tree->findItems(QStringLiteral("SHOW ITEMS"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    tree->setCurrentItem(items.first());
    // Held in a QPointer so that the last check can see that this window was deleted along with
    // the main one.
    const QPointer<TWinCommandForm> reference = tree->ButtonCommandsShowCommandClick();
    ASSERT_TRUE(reference);
    // Only a visible window can keep the program running, so a hidden one would prove nothing.
    ASSERT_TRUE(reference->isVisible());

    // The close is posted so that it happens inside exec(). Closed before that, the window would
    // end no loop, and exec() would wait for the timer.
    QTimer::singleShot(0, FForm, [this] { FForm->close(); });
    // Ends a loop that a left-over window keeps alive, so that the fault fails the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    // One minute, in milliseconds.
    guard.start(60000);
    // The code is 0 when the last window's closing ends the loop, and 1 when the timer had to.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    guard.stop();
    // The loop may end before the posted deletions have run, so they are delivered before the
    // pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FForm.isNull());
    EXPECT_TRUE(reference.isNull());
}

} // namespace
