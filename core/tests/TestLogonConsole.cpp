// The console's variant of the logon. The core tests link the add-in's build of the core, so
// this program compiles the console's server-access units itself, from the same sources, with
// MORVEX_CONSOLE (as core_console does).

#define MORVEX_CONSOLE

#include "core/UtilCommandTable.cpp"
#include "core/UtilConnectionStream.cpp"
#include "core/UtilConnection.cpp"
#include "core/UtilCommand.cpp"
#include "core/UtilConnect.cpp"
#include "core/WinLogon.cpp"
// The dialog's meta-object from here too, so that the add-in's meta-objects (and the units
// they draw in) stay out of the link.
#include "core/moc_WinLogon.cpp"

#include "TestLogonServer.h"

#include "core/UtilConsoleSeam.h"
#include "core/UtilModal.h"

#include <QDir>
#include <QDirIterator>

// Runs the console's logon dialog against the test server and reads the outcome from three places:
// the recorded console messages and window updates, the global connection defined here, and a
// fresh TConnection loaded from the sandbox registry. The pointer starts out null, so only the
// tests on the fixture follow it; the caption test needs neither server nor connection.
TConnection *ConsoleConnection = nullptr;

namespace {

// Wraps the base fixture: the records are emptied after its set-up and again before its tear-down,
// so no test sees the messages or update counts of another.
class ConsoleLogonTest : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        ClearConsoleRecords();
        // Googletest makes a new fixture object for each test, so the hook is set each time to
        // write into the current one.
        LogonHooks().SetDebugMode = [this](bool iDebug) { FDebugMode = iDebug; };
    }

    void TearDown() override
    {
        ClearConsoleRecords();
        TLogonServerTest::TearDown();
    }

    // Path and content of the files below the registry folder, so that two snapshots compared with
    // == differ when a file was added, removed or changed. A file that does not open is left out.
    QMap<QString, QByteArray> RegistryFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(FSandbox.RegistryDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files.insert(it.filePath(), file.readAll());
        }
        return files;
    }

    // Empty until the hook runs, which tells a call with false from no call at all.
    std::optional<bool> FDebugMode;
};

TWinLogonForm *Form(QDialog *iDialog)
{
    auto *form = qobject_cast<TWinLogonForm *>(iDialog);
    EXPECT_NE(form, nullptr);
    return form;
}

} // namespace

// A host that holds colons is put in brackets, to keep its end apart from the port: ::1 with 8700
// gives [::1]:8700.
TEST(ConsoleLogonCaption, LongFormIsNotTranslated)
{
    EXPECT_EQ(ConnectionCaption("Sys", "Demo", "::1", 8700, true),
              QStringLiteral("User: Sys, Database: Demo, Host: [::1]:8700"));
    EXPECT_EQ(ConnectionCaption("Sys", "Demo", "srv", 1, false), QStringLiteral("Sys@Demo, srv:1"));
}

TEST_F(ConsoleLogonTest, OkRefreshesTheMainWindowAlsoOnFailure)
{
    const QMap<QString, QByteArray> before = RegistryFiles();
    // No count can be -1, so the check below also fails when the responder never ran.
    int updatesAfterFailure = -1;
    bool registryKept = false;
    // Runs while Execute is waiting in the dialog; the state after the refused logon can only be
    // taken here, between the two clicks.
    TModalResponderGuard guard([&](QDialog *iDialog) {
        TWinLogonForm *form = Form(iDialog);
        EXPECT_EQ(form->findChild<QWidget *>(QStringLiteral("EditWorkbook")), nullptr);
        // The ending Trace is not part of the user: the logon goes through as Sys and switches the
        // debug mode on, as the checks after Execute show.
        form->EditUser->setText(QStringLiteral("SysTrace"));
        form->EditPassword->setText(QStringLiteral("wrong"));
        form->ButtonOk->click();
        updatesAfterFailure = RecordedConnectionUpdates();
        registryKept = RegistryFiles() == before;
        EXPECT_TRUE(form->isVisible());
        form->EditPassword->clear();
        form->ButtonOk->click();
        return form->result();
    });
    EXPECT_TRUE(TWinLogonForm::Execute());
    EXPECT_EQ(updatesAfterFailure, 1);
    EXPECT_TRUE(registryKept);
    EXPECT_EQ(RecordedConsoleMessages(),
              QStringList { "Error: Invalid user or password.\r\nCommand: CONNECT\r\n" });
    EXPECT_EQ(RecordedConnectionUpdates(), 2);
    EXPECT_EQ(FDebugMode, std::optional<bool>(true));
    EXPECT_EQ(ConsoleConnection->User(), QStringLiteral("Sys"));

    // The settings and the recent list are saved (AddRecent saves its list itself).
    TConnection stored;
    // Read through a second object, so the values come from the registry and not from the live
    // connection's memory.
    stored.LoadRegistry();
    stored.LoadRecentRegistry();
    EXPECT_EQ(stored.Port(), FServer->Port());
    ASSERT_EQ(stored.Recent().size(), 1);
    EXPECT_EQ(stored.Recent().first().User, QStringLiteral("Sys"));
}

TEST_F(ConsoleLogonTest, RecentButtonRebuildsThePopupAndClearListSavesAtOnce)
{
    ConsoleConnection->AddRecent();
    ConsoleConnection->SetUser(QStringLiteral("Viewer"));
    ConsoleConnection->AddRecent();

    // Shown without a modal loop, so the test presses the buttons in turn and deletes the form
    // itself.
    auto *form = new TWinLogonForm;
    form->LoadConnection();
    form->show();
    form->ButtonRecent->click();
    QStringList captions;
    for (QAction *action : form->PopupRecent->actions())
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    const QString server = QStringLiteral("127.0.0.1:%1").arg(FServer->Port());
    // The newest entry stands first: Sys was added before Viewer.
    EXPECT_EQ(captions,
              (QStringList { "Viewer@Demo, " + server, "Sys@Demo, " + server, "-", "Clear List" }));
    form->PopupRecent->hide();

    form->MenuRecentList->actions().at(1)->trigger();
    EXPECT_EQ(form->EditUser->text(), QStringLiteral("Sys"));
    EXPECT_EQ(form->focusWidget(), form->EditPassword);

    // Cancel follows the clearing, so an empty stored list proves that it was saved without Ok.
    form->MenuRecentClear->trigger();
    form->ButtonCancel->click();
    TConnection stored;
    stored.LoadRecentRegistry();
    EXPECT_TRUE(stored.Recent().isEmpty());
    delete form;
}

TEST_F(ConsoleLogonTest, DisconnectShowsNothing)
{
    ASSERT_TRUE(Connect());
    // The server refuses one DISCONNECT; the connection must end up inactive all the same.
    ASSERT_TRUE(
        FServer->AddRule({ { "Command", "DISCONNECT" }, { "Refuse", true }, { "Count", 1 } }));
    Disconnect();
    EXPECT_FALSE(ConsoleConnection->Active());
    EXPECT_TRUE(RecordedConsoleMessages().isEmpty());
}
