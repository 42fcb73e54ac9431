// The logon dialog and Connect/Disconnect against the stand-in server, the dialogs driven
// through the modal seam.

#include "tests/support/LogonServerFixture.h"

#include "core/forms/UtilModal.h"
#include "core/forms/WinLogon.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs the logon dialog and the free functions Connect and Disconnect against a local test server,
// then checks the requests the server logged, the state of the shared AddinConnection and the
// registry files in the sandbox. The dialogs are modal, so a test installs its
// TModalResponderGuard before the call that may open one; the responders then act inside that call
// and the guard records what was shown. Where a test compares logged requests after an earlier
// logon, it clears the server's log in between. The hooks set up here record the side effects of a
// successful logon in the two fields below.
class LogonTest : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the two hooks assigned after it are the ones in force
        // when the test body starts.
        TLogonServerTest::SetUp();
        LogonHooks().EmptyWorkspaces = [this] { ++FEmptied; };
        LogonHooks().SetDebugMode = [this](bool iDebug) { FDebugMode = iDebug; };
    }

    // Every file of the registry folder with its content.
    QMap<QString, QByteArray> RegistryFiles() const
    {
        // A map sorts by path, so two snapshots compare equal whatever order the directory
        // iterator visits the files in. A file that cannot be opened is left out of the snapshot.
        QMap<QString, QByteArray> files;
        QDirIterator it(FSandbox.RegistryDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files.insert(it.filePath(), file.readAll());
        }
        return files;
    }

    // The CONNECT requests, with the password in clear.
    QList<QByteArray> ConnectBodies() const
    {
        QList<QByteArray> bodies;
        for (const QByteArray &body : Bodies()) {
            // The prefix test also drops the DISCONNECT requests, since that word does not begin
            // with CONNECT. A logon that first closes an earlier session therefore still yields
            // one entry here.
            if (body.startsWith("CONNECT"))
                bodies.append(body);
        }
        return bodies;
    }

    int FEmptied = 0;
    // Empty until the hook runs, which lets a test tell "not called" from "called with false".
    std::optional<bool> FDebugMode;
};

TWinLogonForm *Form(QDialog *iDialog)
{
    // The cast gives null for a dialog of another class. That is recorded as a failure but does
    // not end the test, so a responder using this must be placed where the logon dialog is the one
    // being answered.
    auto *form = qobject_cast<TWinLogonForm *>(iDialog);
    EXPECT_NE(form, nullptr);
    return form;
}

// The record of the dialog of that name (a nested dialog is recorded before its opener).
TModalRecord Shown(const TModalResponderGuard &iGuard, const char *iFormName)
{
    // Looks up by name because the position in the list follows the order in which dialogs finish,
    // not the order in which they open. With several dialogs of one name, the first recorded wins.
    for (const TModalRecord &record : iGuard.Shown()) {
        if (record.FormName == QLatin1String(iFormName))
            return record;
    }
    ADD_FAILURE() << "no " << iFormName << " was shown";
    // The empty record lets the caller's comparison go on and fail with its own message besides
    // this one.
    return {};
}

// A loopback port that takes connections and never answers: requests wait in its backlog.
class TSilentListener
{
public:
    TSilentListener()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one at bind. The getsockname call
        // below reads back the port that was chosen.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(FSocket, 8) != 0
            || ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        // Reached only when every socket step succeeded, so a port of 0 tells the test that the
        // listener is not usable. The value arrives in network byte order and has to be converted.
        FPort = ntohs(address.sin_port);
    }
    ~TSilentListener()
    {
        // The descriptor is held until the object goes, also when bind or listen failed, because
        // the port stops taking connections once it is closed.
        if (FSocket >= 0)
            ::close(FSocket);
    }
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

void FillUser(TWinLogonForm *iForm, const QString &iUser, const QString &iPassword)
{
    iForm->EditUser->setText(iUser);
    iForm->EditPassword->setText(iPassword);
}

} // namespace

TEST(LogonCaption, HostPortAndCaptions)
{
    // An IPv6 host such as "::1" needs brackets, or its own colons would run into the one before
    // the port: "[::1]:0". A port of 0 and an empty host are still written out, as in ":1".
    const struct
    {
        const char *Host;
        int Port;
        const char *HostPort;
        const char *Short;
        const char *Long;
    } cases[] = {
        { "srv",
          8700,
          "srv:8700",
          "Sys@Demo, srv:8700",
          "User: Sys, Database: Demo, Host: srv:8700" },
        { "::1", 0, "[::1]:0", "Sys@Demo, [::1]:0", "User: Sys, Database: Demo, Host: [::1]:0" },
        { "", 1, ":1", "Sys@Demo, :1", "User: Sys, Database: Demo, Host: :1" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Host);
        EXPECT_EQ(HostPortText(c.Host, c.Port), QString::fromUtf8(c.HostPort));
        EXPECT_EQ(ConnectionCaption("Sys", "Demo", c.Host, c.Port, false),
                  QString::fromUtf8(c.Short));
        EXPECT_EQ(ConnectionCaption("Sys", "Demo", c.Host, c.Port, true),
                  QString::fromUtf8(c.Long));
    }
}

TEST_F(LogonTest, ConnectReadsTheRightsAndRestoresTheTimeout)
{
    // Masking is switched off so that the logged request shows the password as sent and can be
    // compared whole.
    ASSERT_TRUE(FServer->Control("log/mask", { { "Mask", false } }));
    // A value unlike the logon's own 15 s limit, so the check after Connect shows that the user's
    // setting was put back.
    AddinConnection->SetTimeout(300);
    AddinConnection->SetUser(QStringLiteral("Designer"));
    AddinConnection->SetPassword(QStringLiteral("design"));
    // A leftover value that the server's reply must replace with "DEMO".
    AddinConnection->SetDomain(QStringLiteral("old"));
    TModalResponderGuard guard(ModalDone(0));
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(AddinConnection->Active());
    EXPECT_FALSE(AddinConnection->Sys());
    EXPECT_FALSE(AddinConnection->Admin());
    EXPECT_TRUE(AddinConnection->Designer());
    EXPECT_EQ(AddinConnection->Domain(), QStringLiteral("DEMO"));
    EXPECT_EQ(AddinConnection->Timeout(), 300);
    EXPECT_EQ(
        Bodies(),
        QList<QByteArray> { "CONNECT\r\nUSER=Designer\r\nPASSWORD=design\r\nDATABASE=Demo\r\n" });

    // A second logon closes the first session before it opens its own.
    const QString first = AddinConnection->Uid();
    // Cleared after the first logon, so the log then holds only what the second one sends:
    // DISCONNECT for the old session, then CONNECT.
    ASSERT_TRUE(FServer->ClearLog());
    ASSERT_TRUE(Connect());
    const QList<QByteArray> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies.at(0), TServerFixture::Script({ "DISCONNECT", "Uid=" + first }));
    EXPECT_TRUE(bodies.at(1).startsWith("CONNECT\r\n"));
    EXPECT_NE(AddinConnection->Uid(), first);
    EXPECT_TRUE(guard.Shown().isEmpty());
}

TEST_F(LogonTest, ReplyWithoutRightsLeavesNoneOfThePreviousUser)
{
    TModalResponderGuard guard(ModalDone(0));
    ASSERT_TRUE(Connect());
    // The later checks for false prove something only if the rights were true beforehand, so this
    // stops the test when they were not.
    ASSERT_TRUE(AddinConnection->Sys() && AddinConnection->Admin() && AddinConnection->Designer());

    // "Domain" missing: the four values are not taken from the reply.
    ReplyWith("CONNECT",
              Reply({ { "Uid", "String" },
                      { "Sys", "Boolean" },
                      { "Admin", "Boolean" },
                      { "Designer", "Boolean" } },
                    { { "{S2}", true, true, true } }));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(AddinConnection->Uid(), QStringLiteral("{S2}"));
    EXPECT_FALSE(AddinConnection->Sys());
    EXPECT_FALSE(AddinConnection->Admin());
    EXPECT_FALSE(AddinConnection->Designer());
    EXPECT_TRUE(AddinConnection->Domain().isEmpty());

    // All four present but no record: nothing to read, and nothing crashes.
    AddinConnection->SetUid(QString());
    ReplyWith("CONNECT",
              Reply({ { "Sys", "Boolean" },
                      { "Admin", "Boolean" },
                      { "Designer", "Boolean" },
                      { "Domain", "String" } },
                    {}));
    // Connect reports that the server accepted the request, not that a session exists: with no
    // record it returns true and the connection stays inactive.
    EXPECT_TRUE(Connect());
    EXPECT_FALSE(AddinConnection->Active());
    EXPECT_FALSE(AddinConnection->Sys());
}

TEST_F(LogonTest, DisconnectClearsTheSessionAlsoWhenRefused)
{
    TModalResponderGuard guard(ModalDone(0));
    Disconnect(); // no session: nothing sent
    EXPECT_TRUE(Bodies().isEmpty());

    ASSERT_TRUE(Connect());
    // Kept before Disconnect, which clears the id even when the server refuses; the expected
    // request below still needs it.
    const QString uid = AddinConnection->Uid();
    ASSERT_TRUE(FServer->ClearLog());
    ASSERT_TRUE(
        FServer->AddRule({ { "Command", "DISCONNECT" }, { "Refuse", true }, { "Count", 1 } }));
    Disconnect();
    EXPECT_FALSE(AddinConnection->Active());
    EXPECT_EQ(Bodies(),
              QList<QByteArray> { TServerFixture::Script({ "DISCONNECT", "Uid=" + uid }) });
    ASSERT_EQ(guard.Shown().size(), 1); // the add-in shows the refusal
    EXPECT_EQ(guard.Shown().first().Text,
              QStringLiteral("Error: Injected failure.\r\nCommand: DISCONNECT\r\n"));
}

TEST_F(LogonTest, WrongPasswordKeepsTheDialogAndTheRegistry)
{
    // Stored settings from an earlier logon.
    AddinConnection->SetWorkbook(QStringLiteral("Budget/Plan.xlsx"));
    AddinConnection->SaveRegistry();
    AddinConnection->AddRecent();
    AddinConnection->SaveRecentRegistry();
    const QMap<QString, QByteArray> stored = RegistryFiles();
    // Two empty snapshots would also compare equal, so the later "registry kept" check needs files
    // to be there.
    ASSERT_FALSE(stored.isEmpty());

    bool stayedOpen = false;
    bool registryKept = false;
    // Runs while Execute is still inside the dialog. The first click fails and opens the error
    // message, which the second responder answers before click() returns, so the state read right
    // after it is that of a dialog which has survived a failed logon.
    const TModalResponder logon = [&](QDialog *iDialog) {
        TWinLogonForm *form = Form(iDialog);
        FillUser(form, QStringLiteral("Designer"), QStringLiteral("wrong"));
        form->EditDatabase->setText(QStringLiteral("Demo"));
        form->EditWorkbook->setText(QStringLiteral("Other.xlsx"));
        form->ButtonOk->click();
        // Closing would hide the dialog and normally set a result; visible with result 0 means it
        // is still waiting for input.
        stayedOpen = form->isVisible() && form->result() == 0;
        registryKept = RegistryFiles() == stored;
        EXPECT_EQ(form->EditPassword->text(), QStringLiteral("wrong")); // values kept
        form->EditPassword->setText(QStringLiteral("design"));
        form->ButtonOk->click();
        return form->result();
    };
    // Responders are used in the order the dialogs open: the logon first, then the message nested
    // in it.
    TModalResponderGuard guard({ logon, ModalClick("ButtonOk") });
    EXPECT_TRUE(TWinLogonForm::Execute());

    ASSERT_EQ(guard.Shown().size(), 2);
    EXPECT_EQ(Shown(guard, "WinLogonForm").Caption, QStringLiteral("Logon"));
    EXPECT_EQ(Shown(guard, "WinMessageDialogForm").Text,
              QStringLiteral("Error: Invalid user or password.\r\nCommand: CONNECT\r\n"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(registryKept);

    // After the success: the workspaces emptied, no debug logon, settings and recent list saved.
    EXPECT_EQ(FEmptied, 1);
    EXPECT_EQ(FDebugMode, std::optional<bool>(false));
    EXPECT_TRUE(AddinConnection->Designer());
    // A fresh connection object, so the values below can only come from the registry and not from
    // the memory of AddinConnection.
    TConnection stored2;
    stored2.LoadRegistry();
    stored2.LoadRecentRegistry();
    EXPECT_EQ(stored2.User(), QStringLiteral("Designer"));
    EXPECT_EQ(stored2.Workbook(), QStringLiteral("Other.xlsx"));
    EXPECT_TRUE(stored2.Password().isEmpty()); // Save Password was off
    ASSERT_EQ(stored2.Recent().size(), 2);
    // The newest entry comes first: Designer from this logon, then Sys, who was added at the start
    // of the test.
    EXPECT_EQ(stored2.Recent().at(0).User, QStringLiteral("Designer"));
    EXPECT_EQ(stored2.Recent().at(1).User, QStringLiteral("Sys"));
}

TEST_F(LogonTest, CancelLeavesEverythingAlone)
{
    const QMap<QString, QByteArray> before = RegistryFiles();
    TModalResponderGuard guard([](QDialog *iDialog) {
        FillUser(Form(iDialog), QStringLiteral("Viewer"), QStringLiteral("view"));
        ModalClickButton(iDialog, QStringLiteral("ButtonCancel"));
        return iDialog->result();
    });
    EXPECT_FALSE(TWinLogonForm::Execute());
    EXPECT_TRUE(Bodies().isEmpty());
    // "Viewer" was typed but the connection still holds "Sys", because the controls are copied on
    // OK and not while typing.
    EXPECT_EQ(AddinConnection->User(), QStringLiteral("Sys"));
    EXPECT_EQ(RegistryFiles(), before);
    EXPECT_EQ(FEmptied, 0);
}

TEST_F(LogonTest, OkCopiesTheControlsAndFillsABlankHost)
{
    ASSERT_TRUE(FServer->Control("log/mask", { { "Mask", false } }));
    QString hostAfter;
    TModalResponderGuard guard([&](QDialog *iDialog) {
        TWinLogonForm *form = Form(iDialog);
        form->EditHost->setText(QStringLiteral("   "));
        form->EditPort->setValue(FServer->Port());
        form->EditTimeout->setValue(70);
        form->EditTls->setChecked(false);
        FillUser(form, QStringLiteral("Viewer"), QStringLiteral("view"));
        form->EditSavePassword->setChecked(true);
        form->EditDatabase->setText(QStringLiteral("Demo"));
        form->EditWorkbook->setText(QStringLiteral("Plan.xlsx"));
        form->ButtonOk->click();
        // Read after the click, since it is OK that writes the default host back into the control.
        hostAfter = form->EditHost->text();
        return form->result();
    });
    EXPECT_TRUE(TWinLogonForm::Execute());
    EXPECT_EQ(hostAfter, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(AddinConnection->Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(AddinConnection->Timeout(), 70);
    EXPECT_EQ(AddinConnection->Workbook(), QStringLiteral("Plan.xlsx"));
    EXPECT_FALSE(AddinConnection->Designer());
    EXPECT_EQ(ConnectBodies(),
              QList<QByteArray> { "CONNECT\r\nUSER=Viewer\r\nPASSWORD=view\r\nDATABASE=Demo\r\n" });

    TConnection stored;
    stored.LoadRegistry();
    EXPECT_EQ(stored.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored.Timeout(), 70);
    EXPECT_EQ(stored.Password(), QStringLiteral("view")); // saved, protected in the store
}

TEST_F(LogonTest, DebugWord)
{
    ASSERT_TRUE(FServer->Control("log/mask", { { "Mask", false } }));
    // The word is matched without regard to case or to blanks around it, but the user sent is cut
    // from the raw text. "sYsTrAcE " gives "sYs", which the server accepts; "  systrace" matches
    // too, yet its first three characters are "  s" and the logon fails. "SysTrace2" is no match
    // and is sent whole.
    const struct
    {
        const char *Typed;
        const char *Sent;
        bool Ok;
        bool Debug;
    } cases[] = {
        { "SysTrace", "Sys", true, true },
        { "sYsTrAcE ", "sYs", true, true }, // the first three characters as typed
        { "  systrace", "  s", false, true }, // blanks included: no such user
        { "SysTrace2", "SysTrace2", false, false },
        { "Sys", "Sys", true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        ASSERT_TRUE(FServer->ClearLog());
        // Without the reset, a value from an earlier case would hide that a failed logon leaves
        // the hook uncalled.
        FDebugMode.reset();
        bool debugWord = false;
        TModalResponderGuard guard({ [&](QDialog *iDialog) {
                                        TWinLogonForm *form = Form(iDialog);
                                        FillUser(form, QString::fromUtf8(c.Typed), QString());
                                        form->ButtonOk->click();
                                        debugWord = form->DebugWord();
                                        // A failed logon leaves the dialog open, so Cancel has to
                                        // end it and give the false result that Execute should
                                        // return.
                                        if (form->isVisible())
                                            form->ButtonCancel->click();
                                        return form->result();
                                    },
                                     ModalDone(0) });
        EXPECT_EQ(TWinLogonForm::Execute(), c.Ok);
        EXPECT_EQ(debugWord, c.Debug);
        // Holds for the failed cases as well: OK copies the user into the connection before the
        // logon is tried, and a failure does not take it back.
        EXPECT_EQ(AddinConnection->User(), QString::fromUtf8(c.Sent));
        // A case that follows a successful one also sends a DISCONNECT for the old session, so
        // only the CONNECT requests are compared.
        EXPECT_EQ(ConnectBodies(),
                  QList<QByteArray> { QByteArray("CONNECT\r\nUSER=") + c.Sent
                                      + "\r\nPASSWORD=\r\nDATABASE=Demo\r\n" });
        // DebugMode is set only by a successful logon.
        EXPECT_EQ(FDebugMode, c.Ok ? std::optional<bool>(c.Debug) : std::nullopt);
    }
}

TEST_F(LogonTest, RecentListFillsTheDialog)
{
    AddinConnection->SetHost(QStringLiteral("::1"));
    AddinConnection->SetPort(9000);
    AddinConnection->SetTls(true);
    AddinConnection->SetTimeout(120);
    AddinConnection->SetUser(QStringLiteral("Viewer"));
    AddinConnection->SetPassword(QStringLiteral("secret"));
    // This first entry must come back without "secret", while the second one below saves its
    // password and must return it.
    AddinConnection->SetSavePassword(false);
    AddinConnection->SetDatabase(QStringLiteral("Old"));
    AddinConnection->SetWorkbook(QStringLiteral("Old.xlsx"));
    AddinConnection->AddRecent();
    // Only host, user, password and the save flag change, so the second entry shares port 9000,
    // the database and the workbook with the first.
    AddinConnection->SetHost(QStringLiteral("srv"));
    AddinConnection->SetUser(QStringLiteral("Designer"));
    AddinConnection->SetPassword(QStringLiteral("design"));
    AddinConnection->SetSavePassword(true);
    AddinConnection->AddRecent();

    auto *form = new TWinLogonForm;
    form->LoadConnection();
    form->show();
    // Starts on the other page, so that ending on TabUser later shows that choosing an entry
    // switched the page.
    form->PageControl->setCurrentWidget(form->TabConnection);
    // The entries are built when the menu is about to open; emitting the signal does this without
    // showing a popup, which would wait for input.
    emit form->PopupRecent->aboutToShow();
    QStringList captions;
    for (QAction *action : form->PopupRecent->actions())
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(
        captions,
        (QStringList { "Designer@Old, srv:9000", "Viewer@Old, [::1]:9000", "-", "Clear List" }));
    // Opening again does not add the entries twice.
    emit form->PopupRecent->aboutToShow();
    EXPECT_EQ(form->MenuRecentList->actions().size(), 2);

    // The older entry, whose password was not saved.
    form->EditPassword->setText(QStringLiteral("typed"));
    form->MenuRecentList->actions().at(1)->trigger();
    EXPECT_EQ(form->EditHost->text(), QStringLiteral("::1"));
    EXPECT_EQ(form->EditPort->value(), 9000);
    EXPECT_TRUE(form->EditTls->isChecked());
    EXPECT_EQ(form->EditTimeout->value(), 120);
    EXPECT_EQ(form->EditUser->text(), QStringLiteral("Viewer"));
    EXPECT_TRUE(form->EditPassword->text().isEmpty());
    EXPECT_FALSE(form->EditSavePassword->isChecked());
    EXPECT_EQ(form->EditDatabase->text(), QStringLiteral("Old"));
    EXPECT_EQ(form->EditWorkbook->text(), QStringLiteral("Old.xlsx"));
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabUser);
    EXPECT_EQ(form->focusWidget(), form->EditPassword);

    form->MenuRecentList->actions().at(0)->trigger();
    EXPECT_EQ(form->EditPassword->text(), QStringLiteral("design"));
    // The filled-in password is selected, so typing replaces it rather than adding to it.
    EXPECT_EQ(form->EditPassword->selectedText(), QStringLiteral("design"));
    delete form;
}

TEST_F(LogonTest, ClearListThenCancelKeepsTheStoredList)
{
    AddinConnection->AddRecent();
    AddinConnection->SaveRecentRegistry();
    TModalResponderGuard guard([](QDialog *iDialog) {
        TWinLogonForm *form = Form(iDialog);
        // Clearing acts at once on the list in memory, and Cancel does not bring it back. The
        // registry is written only by a successful logon, so one entry is still stored there at
        // the end.
        form->MenuRecentClear->trigger();
        emit form->PopupRecent->aboutToShow();
        EXPECT_TRUE(form->MenuRecentList->actions().isEmpty());
        form->ButtonCancel->click();
        return form->result();
    });
    EXPECT_FALSE(TWinLogonForm::Execute());
    EXPECT_TRUE(AddinConnection->Recent().isEmpty());
    TConnection stored;
    stored.LoadRecentRegistry();
    EXPECT_EQ(stored.Recent().size(), 1);
}

TEST_F(LogonTest, KeysFocusAndRanges)
{
    // Enter acts as OK wherever the focus is; Escape as Cancel.
    TModalResponderGuard guard({ [](QDialog *iDialog) {
                                    TWinLogonForm *form = Form(iDialog);
                                    EXPECT_EQ(form->focusWidget(),
                                              form->EditPassword); // a user is filled in
                                    EXPECT_EQ(form->PageControl->currentWidget(), form->TabUser);
                                    // The key goes to a control outside the focused password
                                    // field, which shows that Enter does not depend on where it is
                                    // pressed.
                                    ModalPressKey(form->EditTimeout, Qt::Key_Return);
                                    return form->result();
                                },
                                 [](QDialog *iDialog) {
                                     TWinLogonForm *form = Form(iDialog);
                                     form->EditUser->clear();
                                     // Run again by hand because the starting focus depends on the
                                     // user field: the password when a user is filled in, the user
                                     // field when it is empty.
                                     form->FormShow();
                                     EXPECT_EQ(form->focusWidget(), form->EditUser);
                                     ModalPressKey(form->EditUser, Qt::Key_Escape);
                                     return form->result();
                                 } });
    EXPECT_TRUE(TWinLogonForm::Execute());
    EXPECT_TRUE(AddinConnection->Active());
    EXPECT_FALSE(TWinLogonForm::Execute());

    // This form is not shown; the spin boxes enforce their ranges by themselves. Values outside
    // are clamped, not refused: 70000 becomes 65535, and a timeout of 0 becomes 1.
    TWinLogonForm form;
    form.EditPort->setValue(0);
    EXPECT_EQ(form.EditPort->value(), 0);
    form.EditPort->setValue(70000);
    EXPECT_EQ(form.EditPort->value(), 65535);
    form.EditTimeout->setValue(0);
    EXPECT_EQ(form.EditTimeout->value(), 1);
    form.EditTimeout->setValue(100000);
    EXPECT_EQ(form.EditTimeout->value(), 86400);
    EXPECT_EQ(form.EditTimeout->singleStep(), 10);
    EXPECT_EQ(form.EditPassword->echoMode(), QLineEdit::Password);
}

TEST_F(LogonTest, SilentServerGivesUpAfterTheLogonTimeout)
{
    // Listens, but nobody ever answers: the request waits in the socket.
    TSilentListener silent;
    // Without a listening port the connection would be refused at once and no timeout would be
    // measured.
    ASSERT_NE(silent.Port(), 0);
    QElapsedTimer timer;
    TModalResponderGuard guard({ [&](QDialog *iDialog) {
                                    TWinLogonForm *form = Form(iDialog);
                                    form->EditHost->setText(QStringLiteral("127.0.0.1"));
                                    form->EditPort->setValue(silent.Port());
                                    // Far above the logon's own limit, so the measured time shows
                                    // which of the two was applied.
                                    form->EditTimeout->setValue(300);
                                    // Started right before the click, because the click does not
                                    // return until the error message has been answered; the second
                                    // responder reads the timer while it is still running.
                                    timer.start();
                                    form->ButtonOk->click();
                                    timer.invalidate();
                                    EXPECT_TRUE(form->isVisible());
                                    // The user's setting is restored after a failed logon too, and
                                    // already before the dialog takes its next input.
                                    EXPECT_EQ(AddinConnection->Timeout(), 300);
                                    form->ButtonCancel->click();
                                    return form->result();
                                },
                                 [&](QDialog *iDialog) {
                                     const qint64 elapsed = timer.elapsed();
                                     // The 15 s of the logon, not the 300 s of the setting.
                                     EXPECT_GE(elapsed, 14000);
                                     // The lower limit leaves a second of slack below 15 s. The
                                     // upper one allows for a slow machine and still lies well
                                     // under the 300000 ms that the setting would give.
                                     EXPECT_LT(elapsed, 120000);
                                     iDialog->done(0);
                                     return 0;
                                 } });
    EXPECT_FALSE(TWinLogonForm::Execute());
    // The logon dialog and a single error message: giving up must not lead to a second attempt or
    // a further message.
    ASSERT_EQ(guard.Shown().size(), 2);
    EXPECT_FALSE(Shown(guard, "WinMessageDialogForm").Text.isEmpty()); // the transport's message
    EXPECT_EQ(AddinConnection->Timeout(), 300);
    EXPECT_FALSE(AddinConnection->Active());
}
