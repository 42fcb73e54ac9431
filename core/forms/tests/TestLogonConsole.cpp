// The logon as the console uses it: the core under the console's policy, its messages
// recorded.

#include "tests/support/LogonServerFixture.h"

#include "core/forms/WinLogon.h"
#include "tests/support/ClientDoubles.h"
#include "core/forms/UtilModal.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

// The console's connection pointer, handed to the core by the policy.
TConnection *ConsoleConnection = nullptr;

namespace {

// Runs each test with the console's policy in force against the fixture's server, and records what
// the logon core reports back: session changes, the debug mode and messages. The policy and the
// message sink are members, so they exist before SetUp makes the connection that depends on them.
// The dialog tests then drive the logon form and read the stored settings back through a fresh
// TConnection.
class ConsoleLogonTest : public TLogonServerTest
{
protected:
    // The base SetUp goes first: ConsoleConnection starts as null, and the signal can only be
    // connected once it points to a connection.
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        QObject::connect(
            ConsoleConnection, &TConnection::SessionChanged, [this] { ++FConnectionUpdates; });
        LogonHooks().SetDebugMode = [this](bool iDebug) { FDebugMode = iDebug; };
    }

    void TearDown() override { TLogonServerTest::TearDown(); }

    // Maps each file's path to its whole content, so comparing two snapshots shows a file that was
    // added, removed or changed. A file that cannot be opened is left out.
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

    // Stays empty until the hook is called, which tells "never called" from "called with false".
    std::optional<bool> FDebugMode;
    int FConnectionUpdates = 0;
    // Before the fixture's connection is made: it takes the console's defaults.
    TClientPolicyGuard FPolicy { { TClientVariant::Console, &ConsoleConnection, QString() } };
    TRecordingMessageSink FMessages;
};

// A dialog of another type gives null and a recorded failure. EXPECT is used because ASSERT cannot
// stand in a function that returns a value.
TWinLogonForm *Form(QDialog *iDialog)
{
    auto *form = qobject_cast<TWinLogonForm *>(iDialog);
    EXPECT_NE(form, nullptr);
    return form;
}

} // namespace

TEST(ConsoleLogonCaption, LongFormIsNotTranslated)
{
    TClientPolicyGuard policy({ TClientVariant::Console, &ConsoleConnection, QString() });
    // The long form puts an IPv6 host in brackets, so that "::1" and port 8700 stay apart; the
    // short form below leaves a plain host name as it is.
    EXPECT_EQ(ConnectionCaption("Sys", "Demo", "::1", 8700, true),
              QStringLiteral("User: Sys, Database: Demo, Host: [::1]:8700"));
    EXPECT_EQ(ConnectionCaption("Sys", "Demo", "srv", 1, false), QStringLiteral("Sys@Demo, srv:1"));
}

TEST_F(ConsoleLogonTest, OkRefreshesTheMainWindowAlsoOnFailure)
{
    const QMap<QString, QByteArray> before = RegistryFiles();
    // Neither start value can pass the checks below, so a responder that never ran fails the test.
    int updatesAfterFailure = -1;
    bool registryKept = false;
    TModalResponderGuard guard([&](QDialog *iDialog) {
        TWinLogonForm *form = Form(iDialog);
        EXPECT_EQ(form->findChild<QWidget *>(QStringLiteral("EditWorkbook")), nullptr);
        form->EditUser->setText(QStringLiteral("SysTrace"));
        form->EditPassword->setText(QStringLiteral("wrong"));
        form->ButtonOk->click();
        updatesAfterFailure = FConnectionUpdates;
        // Compared between the two clicks, because the successful logon that follows writes the
        // settings.
        registryKept = RegistryFiles() == before;
        EXPECT_TRUE(form->isVisible());
        form->EditPassword->clear();
        form->ButtonOk->click();
        return form->result();
    });
    EXPECT_TRUE(TWinLogonForm::Execute());
    EXPECT_EQ(updatesAfterFailure, 1);
    EXPECT_TRUE(registryKept);
    EXPECT_EQ(FMessages.Messages(),
              QStringList { "Error: Invalid user or password.\r\nCommand: CONNECT\r\n" });
    EXPECT_EQ(FConnectionUpdates, 2);
    // Typed as "SysTrace", the user arrives as "Sys" with debug mode switched on.
    EXPECT_EQ(FDebugMode, std::optional<bool>(true));
    EXPECT_EQ(ConsoleConnection->User(), QStringLiteral("Sys"));

    // The settings and the recent list are saved (AddRecent saves its list itself).
    TConnection stored;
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

    // Shown without a modal loop, so no responder is needed and the test deletes the form itself.
    auto *form = new TWinLogonForm;
    form->LoadConnection();
    form->show();
    form->ButtonRecent->click();
    QStringList captions;
    for (QAction *action : form->PopupRecent->actions())
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    const QString server = QStringLiteral("127.0.0.1:%1").arg(FServer->Port());
    // The newest entry comes first: "Viewer" was added after "Sys".
    EXPECT_EQ(captions,
              (QStringList { "Viewer@Demo, " + server, "Sys@Demo, " + server, "-", "Clear List" }));
    form->PopupRecent->hide();

    form->MenuRecentList->actions().at(1)->trigger();
    EXPECT_EQ(form->EditUser->text(), QStringLiteral("Sys"));
    EXPECT_EQ(form->focusWidget(), form->EditPassword);

    form->MenuRecentClear->trigger();
    // Cancel does not bring the list back: clearing has already been saved, without waiting for
    // OK.
    form->ButtonCancel->click();
    TConnection stored;
    stored.LoadRecentRegistry();
    EXPECT_TRUE(stored.Recent().isEmpty());
    delete form;
}

TEST_F(ConsoleLogonTest, DisconnectShowsNothing)
{
    // Without a live session the checks below would pass without testing anything.
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(
        FServer->AddRule({ { "Command", "DISCONNECT" }, { "Refuse", true }, { "Count", 1 } }));
    Disconnect();
    EXPECT_FALSE(ConsoleConnection->Active());
    EXPECT_TRUE(FMessages.Messages().isEmpty());
}
