// The add-in's failures as a user meets them: started by the host as its loader starts it, every
// failure reaches the message dialog once, with the text as the server or the transport worded
// it, and the window that was open stays open. The test program sets no sink of its own.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinLogon.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilMessageSink.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "tests/support/SuiteServer.h"
#include "workspace/WorkspaceList.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class TAddinMessagesTest : public TSuiteServerTest<THostedAddinTest>
{
protected:
    void SetHooks(TAddinHooks &) override { }

    IMessageSink *Before = nullptr;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        // While the add-in runs, the sink is the one its start installed.
        Before = MessageSink();
        ASSERT_NO_FATAL_FAILURE(THostedAddinTest::SetUp());
        ASSERT_NE(MessageSink(), Before);
        ASSERT_TRUE(MessageSink());
        AddinConnection->SetHost(FServer->Host());
        AddinConnection->SetPort(FServer->Port());
        AddinConnection->SetDatabase(QStringLiteral("Demo"));
    }

    // Runs the handler bound to iName as a click of its control does.
    static void Click(const QString &iName)
    {
        TRibbonControl *control = nullptr;
        std::function<void(const std::vector<TRibbonControlPtr> &)> walk
            = [&](const std::vector<TRibbonControlPtr> &iControls) {
                  for (const TRibbonControlPtr &each : iControls) {
                      if (!control && each->OnAction == iName)
                          control = each.get();
                      walk(each->Children);
                  }
              };
        walk(AddinModule->Ribbon->Controls);
        ASSERT_TRUE(control) << qPrintable(iName);
        AddinModule->RibbonClick(iName, *control);
    }
};

// A loopback port on which nobody listens.
int ClosedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

TEST_F(TAddinMessagesTest, EveryFailureReachesTheMessageDialogOnce)
{
    struct TCase
    {
        const char *Name;
        // What the user does; the dialogs it opens are answered by the guard's responders.
        std::function<void(QList<TModalResponder> &oResponders, bool &oStayedOpen)> Act;
        // The message dialog's text; empty: compared by its beginning, Prefix.
        QString Text;
        QString Prefix;
        // Whether the window the user acted in stays open.
        bool StaysOpen = true;
    };
    // The logon dialog filled by iFill, OK clicked once; whether it stayed open is noted, then
    // it is cancelled.
    const auto logon = [](std::function<void(TWinLogonForm *)> iFill) {
        return [iFill](QList<TModalResponder> &oResponders, bool &oStayedOpen) {
            oResponders = { [iFill, &oStayedOpen](QDialog *iDialog) {
                               auto *form = dynamic_cast<TWinLogonForm *>(iDialog);
                               EXPECT_TRUE(form);
                               if (!form)
                                   return 0;
                               iFill(form);
                               form->ButtonOk->click();
                               oStayedOpen = form->isVisible() && form->result() == 0;
                               form->ButtonCancel->click();
                               return form->result();
                           },
                            ModalDone(0) };
            Click(QStringLiteral("ButtonDatabaseLogonClick"));
        };
    };
    const int closedPort = ClosedPort();
    ASSERT_NE(closedPort, 0);
    const std::vector<TCase> cases = {
        { "refused logon",
          logon([](TWinLogonForm *iForm) {
              iForm->EditUser->setText(QStringLiteral("Designer"));
              iForm->EditPassword->setText(QStringLiteral("wrong"));
          }),
          QStringLiteral("Error: Invalid user or password.\r\nCommand: CONNECT\r\n") },
        { "unreachable server",
          logon([closedPort](TWinLogonForm *iForm) {
              iForm->EditUser->setText(QStringLiteral("Sys"));
              iForm->EditPort->setValue(closedPort);
          }),
          QString(),
          QStringLiteral("Failed to connect to 127.0.0.1 port %1").arg(closedPort) },
        { "workspace that does not exist",
          [this](QList<TModalResponder> &oResponders, bool &oStayedOpen) {
              ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
              oStayedOpen = true;
              // The load dialog offered a name that another user removed meanwhile.
              oResponders = { [](QDialog *iDialog) {
                                 DialogTexts = { QStringLiteral("Gone") };
                                 iDialog->done(QDialog::Accepted);
                                 return int(QDialog::Accepted);
                             },
                              ModalDone(0) };
              Click(QStringLiteral("ButtonWorkspaceOpenClick"));
          },
          QString(),
          QStringLiteral("Error: ") },
        { "command the server refuses",
          [this, logon](QList<TModalResponder> &oResponders, bool &oStayedOpen) {
              ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
              ASSERT_TRUE(FServer->AddRule(
                  { { "Command", "DISCONNECT" }, { "Refuse", true }, { "Count", 1 } }));
              // OK closes the session of the last logon first, then logs on again.
              logon([](TWinLogonForm *iForm) {
                  iForm->EditUser->setText(QStringLiteral("Sys"));
                  iForm->EditPassword->clear();
              })(oResponders, oStayedOpen);
          },
          QStringLiteral("Error: Injected failure.\r\nCommand: DISCONNECT\r\n"),
          QString(),
          false },
    };

    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(FServer->Reset());
        AddinConnection->SetUid(QString());
        AddinConnection->SetHost(FServer->Host());
        AddinConnection->SetPort(FServer->Port());
        QList<TModalResponder> responders;
        bool stayedOpen = false;
        QList<TModalRecord> shown;
        {
            // The responders are filled by the action before its first dialog opens.
            TModalResponderGuard guard([&](QDialog *iDialog) {
                if (responders.isEmpty()) {
                    iDialog->done(0);
                    return 0;
                }
                return responders.takeFirst()(iDialog);
            });
            row.Act(responders, stayedOpen);
            shown = guard.Shown();
        }
        QStringList messages;
        for (const TModalRecord &record : shown)
            if (record.FormName == u"WinMessageDialogForm")
                messages << record.Text;
        ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(u'|'));
        if (!row.Text.isEmpty())
            EXPECT_EQ(messages.front(), row.Text);
        else
            EXPECT_TRUE(messages.front().startsWith(row.Prefix)) << qPrintable(messages.front());
        EXPECT_EQ(stayedOpen, row.StaysOpen);
    }
}

TEST_F(TAddinMessagesTest, TheEndGivesBackTheSinkItFound)
{
    ASSERT_TRUE(MessageSink());
    Addins.End();
    EXPECT_EQ(MessageSink(), Before);
}

} // namespace
