// The connection and the command as the console uses them: the core under the console's
// policy, its messages recorded.

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "tests/support/ClientDoubles.h"
#include "platform/registry/Registry.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/PrintQt.h"

#include <QJsonArray>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// The console's connection pointer, handed to the core by the policy.
TConnection *ConsoleConnection = nullptr;

namespace {

// A loopback port that refuses connections: bound once, then closed.
int ClosedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the kernel for a free one; getsockname
    // then fills in the port it picked. With the socket closed again, a connect to that port is
    // refused instead of waiting for an answer.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(socket);
    // The kernel reports the port in network byte order, so it is turned round before use as a
    // plain number.
    return ntohs(address.sin_port);
}

// The console's policy before any connection exists: a new connection takes its defaults.
TClientPolicy ConsolePolicy()
{
    // The policy takes the address of the pointer, not its value, so a test can set
    // ConsoleConnection after the guard is installed and commands will find the connection.
    return { TClientVariant::Console, &ConsoleConnection, QString() };
}

// Runs a console connection without a server. Members are built in the order they stand and
// destroyed in reverse, so that order is part of the set-up.
class ConsoleConnectionTest : public ::testing::Test
{
protected:
    // Must stay ahead of FConnection: the connection takes its defaults from the policy in force
    // while it is constructed, and the policy then outlives it.
    TClientPolicyGuard FPolicy { ConsolePolicy() };
    TRecordingMessageSink FMessages;
    // The registry tests count on starting without stored settings: one of them expects the
    // add-in's key to be absent.
    TTestSandbox FSandbox;
    TConnection FConnection;
    QStringList FOutput;
    QStringList FStatistic;
    TCommandTable FTable;
};

TEST_F(ConsoleConnectionTest, NewConnectionPointsAtTheLocalServer)
{
    // The host is where the policy shows: without one a new connection has an empty host, while
    // port, time-out, user and database are the same as here.
    EXPECT_EQ(FConnection.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(FConnection.Port(), 8700);
    EXPECT_EQ(FConnection.Timeout(), 300);
    EXPECT_EQ(FConnection.User(), QStringLiteral("Sys"));
    EXPECT_EQ(FConnection.Database(), QStringLiteral("Demo"));
    EXPECT_EQ(TConnection::UserAgent(), QStringLiteral("Windows Console"));
    EXPECT_EQ(TConnection::RegistryRoot(), QStringLiteral("Software\\MorvexConsole"));
}

// Each row is sent twice, first with the message flag off and then on. Send returns false both
// times, but only the second pass may leave a message in the sink.
TEST_F(ConsoleConnectionTest, FailuresAreShownUntranslatedOnlyWhenAsked)
{
    const int port = ClosedPort();
    struct TCase
    {
        const char *Name;
        QStringList Input;
        // With true and an empty Uid, Send gives up before using the network and reports "Not
        // connected". The transport row therefore carries "{1}", which gets it past that check and
        // on to the refused port.
        bool NeedUid;
        QString Uid;
        QString Shown; // the start of the message; empty: shown as it stands
    };
    // The two transport rows differ in wording: a failed logon also asks the user to check the
    // connection parameters, which a command in an open session does not.
    const TCase cases[] = {
        { "empty command", {}, false, "", "Error: Empty command." },
        { "no session", { "SHOW DIMENSIONS" }, true, "", "Error: Not connected." },
        { "transport", { "SHOW DIMENSIONS" }, true, "{1}", "Unable to connect to server.\r\n\r\n" },
        { "logon transport",
          { "connect", "USER=Sys" },
          false,
          "",
          "Unable to connect to server. Please check connection parameters.\r\n\r\n" },
    };
    FConnection.SetPort(port);
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // The connection is shared by the rows, so the Uid is set anew each time; otherwise a row
        // would inherit the session of the one before it.
        FConnection.SetUid(row.Uid);
        for (const bool message : { false, true }) {
            FMessages.Clear();
            // Send takes the list by reference and may append a Uid line, so every pass starts
            // from a fresh copy of the row's input.
            QStringList input = row.Input;
            EXPECT_FALSE(
                FConnection.Send(input, FOutput, FStatistic, FTable, row.NeedUid, message));
            const QStringList shown = FMessages.Messages();
            if (!message) {
                EXPECT_TRUE(shown.isEmpty());
                continue;
            }
            // A fatal check, because the lines after it call first(), which needs a list that is
            // not empty.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().startsWith(row.Shown)) << shown.first().toStdString();
            // The transport's own message follows the blank line.
            if (row.Shown.endsWith(QStringLiteral("\r\n\r\n")))
                EXPECT_GT(shown.first().size(), row.Shown.size());
            else
                EXPECT_EQ(shown.first(), row.Shown);
        }
    }
}

TEST_F(ConsoleConnectionTest, TheUidLineStaysInTheInput)
{
    // The refused port shows the order of steps: the Uid line is added before the exchange, so it
    // is in the list even though nothing was delivered.
    FConnection.SetPort(ClosedPort());
    FConnection.SetUid("{42}");
    QStringList input { "SHOW DIMENSIONS" };
    EXPECT_FALSE(FConnection.Send(input, FOutput, FStatistic, FTable, true, false));
    // The caller's own list grows: one line goes in, and "Uid=" with the session's Uid follows it.
    // Code that sends the same list again has to expect the extra line.
    EXPECT_EQ(input, QStringList({ "SHOW DIMENSIONS", "Uid={42}" }));
    // A transport failure does not end the session; the Uid is still held for the next attempt.
    EXPECT_EQ(FConnection.Uid(), QStringLiteral("{42}"));
}

TEST_F(ConsoleConnectionTest, AddRecentComparesWithoutWorkbookAndSavesItself)
{
    FConnection.SetHost("srv");
    FConnection.AddRecent();
    // The host is compared without regard to case and TLS is not compared, so this second call
    // replaces the entry for "srv" instead of adding another. One entry remains, holding "SRV" and
    // TLS on.
    FConnection.SetHost("SRV");
    FConnection.SetTls(true);
    FConnection.AddRecent();
    ASSERT_EQ(FConnection.Recent().size(), 1);

    // There is no call to SaveRecentRegistry in this test: under the console's policy AddRecent
    // has already written the list, with the newest entry at position 0.
    TRegKey key;
    ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, "Software\\MorvexConsole\\Recent\\0", false));
    EXPECT_EQ(key.ReadString("Host"), QStringLiteral("SRV"));
    EXPECT_EQ(key.ReadString("Tls"), QStringLiteral("1"));
    // The console's layout leaves the workbook out altogether; the value is missing, not empty.
    EXPECT_FALSE(key.ValueExists("Workbook"));

    // A second connection has nothing in memory from the first, so whatever it lists must have
    // come from the registry.
    TConnection loaded;
    loaded.LoadRecentRegistry();
    ASSERT_EQ(loaded.Recent().size(), 1);
    EXPECT_EQ(loaded.Recent().first().Host, QStringLiteral("SRV"));
}

TEST_F(ConsoleConnectionTest, SettingsLiveUnderTheConsolesOwnKey)
{
    FConnection.SetHost("console-host");
    FConnection.SetTimeout(20);
    FConnection.SaveRegistry();
    TRegKey key;
    ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, "Software\\MorvexConsole\\Connection", false));
    // The list comparison checks the order as well as the names. It is the add-in's layout without
    // the closing "Workbook".
    EXPECT_EQ(
        key.ValueNames(),
        QStringList(
            { "Host", "Port", "Tls", "Timeout", "User", "Password", "SavePassword", "Database" }));
    // Opened with false, so a missing key is not created by the look itself. Saving the console's
    // settings must leave no key for the add-in.
    EXPECT_FALSE(key.Open(TRegRoot::CurrentUser, "Software\\MorvexAddin\\Connection", false));

    TConnection loaded;
    loaded.LoadRegistry();
    EXPECT_EQ(loaded.Host(), QStringLiteral("console-host"));
    EXPECT_EQ(loaded.Timeout(), 20);
}

TEST_F(ConsoleConnectionTest, AssignConnectionCopiesSettingsAndSessionButNotRights)
{
    // The settings checked below are given values other than the defaults, so a field that
    // AssignConnection forgot would show up as its default in the target.
    TConnection source;
    source.SetUid("{7}");
    source.SetHost("srv");
    source.SetPort(9000);
    source.SetTls(true);
    source.SetTimeout(33);
    source.SetUser("Designer");
    source.SetPassword("design");
    source.SetSavePassword(true);
    source.SetDatabase("Plan");
    source.SetDomain("DEMO");
    // The three rights are switched on in the source; the false values in the target then prove
    // that they were left behind, not that both sides happened to agree.
    source.SetSys(true);
    source.SetAdmin(true);
    source.SetDesigner(true);

    FConnection.AssignConnection(source);
    EXPECT_EQ(FConnection.Uid(), QStringLiteral("{7}"));
    EXPECT_EQ(FConnection.Host(), QStringLiteral("srv"));
    EXPECT_EQ(FConnection.Port(), 9000);
    EXPECT_TRUE(FConnection.Tls());
    EXPECT_EQ(FConnection.Timeout(), 33);
    // The time-out in milliseconds is derived from the seconds, 33 * 1000, so it has to be brought
    // up to date along with the copied setting.
    EXPECT_EQ(FConnection.ResponseTimeoutMs(), 33000);
    EXPECT_EQ(FConnection.User(), QStringLiteral("Designer"));
    EXPECT_EQ(FConnection.Password(), QStringLiteral("design"));
    EXPECT_TRUE(FConnection.SavePassword());
    EXPECT_EQ(FConnection.Database(), QStringLiteral("Plan"));
    EXPECT_EQ(FConnection.Domain(), QStringLiteral("DEMO"));
    EXPECT_FALSE(FConnection.Sys());
    EXPECT_FALSE(FConnection.Admin());
    EXPECT_FALSE(FConnection.Designer());
}

TEST_F(ConsoleConnectionTest, CommandRunsThroughTheConsoleConnection)
{
    TCommand command(true);
    // No connection yet.
    EXPECT_FALSE(command.Run("SHOW DIMENSIONS", true));
    // ConsoleConnection is still null here. Run reports that as a missing connection and returns
    // false.
    EXPECT_EQ(FMessages.Messages(), QStringList({ "Error: Not connected." }));

    // From here the command finds a connection, but one without a session, so the same message now
    // has a different cause.
    ConsoleConnection = &FConnection;
    // Clears the pointer on every way out of the test. FConnection dies with the fixture, and a
    // later test must not find a pointer to it.
    const auto reset = qScopeGuard([] { ConsoleConnection = nullptr; });
    FMessages.Clear();
    EXPECT_FALSE(command.Run(QStringList { "SHOW", "DIMENSIONS" }, false));
    // Without a session the input stays as it was given; no Uid line has been added.
    EXPECT_EQ(command.Input(), QStringList({ "SHOW", "DIMENSIONS" }));
    EXPECT_TRUE(FMessages.Messages().isEmpty());
    // Run without arguments repeats the stored input and, unlike the call before it, shows its
    // message.
    EXPECT_FALSE(command.Run());
    EXPECT_EQ(FMessages.Messages(), QStringList({ "Error: Not connected." }));
    EXPECT_TRUE(command.Statistic().isEmpty());
    // A failed run must not leave a cursor override behind, as it would stay over the whole
    // application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Answers one request on a loopback port with the given bytes (status line, headers and body),
// then closes the connection.
class TOneReplyServer
{
public:
    // The socket listens before the constructor returns, so a client may connect at once; the
    // backlog holds it until the thread reaches accept.
    explicit TOneReplyServer(const QByteArray &iResponse)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(FSocket, 1);
        ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length);
        FPort = ntohs(address.sin_port);
        // The response is captured by value because callers may pass a temporary. The thread also
        // uses the object itself, so the object has to stay in place until the destructor has
        // joined it.
        FThread = std::thread([this, iResponse] {
            const int client = ::accept(FSocket, nullptr, nullptr);
            // This is the way out when the destructor shuts the listening socket down before any
            // client came.
            if (client < 0)
                return;
            // The request: headers, then a body of Content-Length bytes.
            QByteArray request;
            char buffer[4096];
            // Stays -1 until the blank line that ends the headers has been seen; up to then the
            // body's size is unknown and reading simply goes on.
            qsizetype end = -1;
            qsizetype bodySize = 0;
            // The 4 counts the blank line's own bytes. With the headers ending at offset 100 and a
            // body of 20, reading stops once 124 bytes are there.
            while (end < 0 || request.size() < end + 4 + bodySize) {
                const ssize_t count = ::read(client, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                request.append(buffer, count);
                if (end < 0 && (end = request.indexOf("\r\n\r\n")) >= 0) {
                    // Header names are case-blind, so a lower-case copy is searched; lowering does
                    // not change the length, and the position found also fits the request itself.
                    // Without the header the body counts as empty.
                    const qsizetype at = request.toLower().indexOf("content-length:");
                    bodySize = at < 0 ? 0 : request.mid(at + 15, 12).trimmed().toLongLong();
                }
            }
            // A write may accept only part of the data, so the loop goes on from the first byte
            // not yet sent.
            for (qsizetype sent = 0; sent < iResponse.size();) {
                const ssize_t count = ::write(
                    client, iResponse.constData() + sent, size_t(iResponse.size() - sent));
                if (count <= 0)
                    break;
                sent += count;
            }
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        });
    }
    ~TOneReplyServer()
    {
        ::shutdown(FSocket, SHUT_RDWR);
        // The shutdown before this wakes a thread that still waits in accept; without it the join
        // could wait forever. The socket is closed only after the join, since the thread uses it.
        FThread.join();
        ::close(FSocket);
    }
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
    std::thread FThread;
};

// The reply buffer is sized from Content-Length, which a server may get wrong: a reply is read
// as far as it came, and one that does not match its header fails with a message.
TEST_F(ConsoleConnectionTest, ContentLengthSizesTheBufferButIsNotTrusted)
{
    // Builds a real reply to send: one string column "Name" with the two records "x" and "y",
    // which the successful rows look for in the table.
    TReplyWriter writer;
    writer.WriteReply({ "OK" }, {}, { { "Name", "String" } }, { { "x" }, { "y" } });
    const QByteArray reply = writer.Data();
    const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    struct TCase
    {
        const char *Name;
        QByteArray Headers;
        bool Ok;
    };
    // The terabyte row would ask for 2^40 bytes if the header alone decided the buffer's size; it
    // has to end in an error. The last row announces five bytes too few, which cuts off the
    // reply's end.
    const TCase cases[] = {
        { "exact", "Content-Length: " + QByteArray::number(reply.size()) + "\r\n", true },
        { "none, ended by the close", "Connection: close\r\n", true },
        { "a terabyte announced", "Content-Length: 1099511627776\r\n", false },
        { "fewer bytes announced",
          "Content-Length: " + QByteArray::number(reply.size() - 5) + "\r\n",
          false },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The extra line break closes the headers. A new server is made for each row, because one
        // instance answers a single request.
        TOneReplyServer server(status + c.Headers + "\r\n" + reply);
        FConnection.SetPort(server.Port());
        QStringList input { "SHOW NAMES" };
        QString error;
        // This overload hands the error text to the caller, so the test reads it from there and
        // not from the message sink.
        EXPECT_EQ(FConnection.Send(input, FOutput, FStatistic, FTable, false, error), c.Ok)
            << error.toStdString();
        if (c.Ok) {
            EXPECT_EQ(FTable.RecordCount(), 2);
            // The first index is the record and the second the column, both from zero, so this is
            // the second record's name.
            EXPECT_EQ(FTable.GetValue(1, 0), QVariant("y"));
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
        // The connection's stream must be empty after success and failure alike, so that no bytes
        // of one reply are left for the next exchange.
        EXPECT_EQ(FConnection.Stream()->Size(), 0);
    }
}

TEST(ConsoleSink, ReportsGoToTheSinkInstalledLastUntilItIsGone)
{
    TClientPolicyGuard policy(ConsolePolicy());
    TRecordingMessageSink outer;
    ReportMessage("to the console");
    {
        // A sink takes over from the one installed before it and hands back when its scope ends,
        // which is why "inner" never reaches the outer list.
        TRecordingMessageSink inner;
        ReportMessage("inner");
        EXPECT_EQ(inner.Messages(), QStringList({ "inner" }));
    }
    ReportMessage("again");
    EXPECT_EQ(outer.Messages(), QStringList({ "to the console", "again" }));

    // The logon's signal reaches whoever follows the connection.
    TConnection connection;
    int updates = 0;
    QObject::connect(&connection, &TConnection::SessionChanged, [&] { ++updates; });
    // The lambda is connected without a receiver object, so it runs inside the emit and the count
    // can be checked right away.
    emit connection.SessionChanged();
    EXPECT_EQ(updates, 1);
}

// Gives each test a console connection that is already logged on to the suite's server, with an
// empty request log.
class ConsoleServerTest : public TSuiteServerTest<>
{
protected:
    // Declared ahead of FConnection for the same reason as in the fixture without a server: the
    // policy must be in force when the connection is built.
    TClientPolicyGuard FPolicy { ConsolePolicy() };
    TRecordingMessageSink FMessages;

    void SetUp() override
    {
        // A fatal failure only leaves the function it occurs in, so the reset is wrapped to make
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_TRUE(FServer->ClearRules());
        FMessages.Clear();
        FConnection.SetPort(FServer->Port());
        // Has to come before the logon, since the command reaches its connection through this
        // pointer.
        ConsoleConnection = &FConnection;
        TCommand logon(false);
        ASSERT_TRUE(
            logon.Run(QStringList { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" }, true))
            << FMessages.Messages().join(u'|').toStdString();
        ASSERT_TRUE(FConnection.Active());
        // Done last, so that the logon's own request is gone and tests can count just the requests
        // they cause.
        ASSERT_TRUE(FServer->ClearLog());
    }

    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, and also after a failed SetUp,
        // so the pointer never outlives the connection.
        ConsoleConnection = nullptr;
        FMessages.Clear();
    }


    TConnection FConnection;
};

TEST_F(ConsoleServerTest, ARepeatedCommandKeepsItsUidLinesAndStillRuns)
{
    TCommand command(true);
    // Input() gives access to the stored list itself; the runs that follow work on it and change
    // it.
    command.Input() = QStringList { "SHOW DIMENSIONS" };
    ASSERT_TRUE(command.Run(true));
    ASSERT_TRUE(command.Run(true));
    const QString uidLine = QStringLiteral("Uid=") + FConnection.Uid();
    // Each run appends the Uid line without taking the earlier one out, so two runs leave two
    // equal lines, and the second run must still succeed with them.
    EXPECT_EQ(command.Input(), QStringList({ "SHOW DIMENSIONS", uidLine, uidLine }));
    // The statistic is built anew for each run: after two runs there is one such line, not two.
    EXPECT_EQ(command.Statistic().filter(QStringLiteral("Client Milliseconds=")).size(), 1);
    EXPECT_TRUE(FMessages.Messages().isEmpty());

    const QJsonArray log = FServer->RequestLog();
    ASSERT_EQ(log.size(), 2);
    for (const QJsonValue &entry : log) {
        bool agent = false;
        // Every header is logged as an array of name and value. The flag is gathered over all
        // headers of a request, so their order does not matter.
        for (const QJsonValue &header : entry.toObject().value("Headers").toArray())
            agent = agent
                || (header.toArray().at(0).toString() == QLatin1String("User-Agent")
                    && header.toArray().at(1).toString() == QLatin1String("Windows Console"));
        EXPECT_TRUE(agent);
    }
}

TEST_F(ConsoleServerTest, RefusalsAreShownAsTheServerWroteThem)
{
    struct TCase
    {
        const char *Name;
        QJsonObject Rule;
        QString Shown;
    };
    // The server's refusal lines are shown unchanged, each ended by CR LF. A reply without output
    // lines offers no text to show, so the message names the missing "OK" instead.
    const TCase cases[] = {
        { "refusal",
          { { "Refuse", QJsonArray { "Error: No.", "Command: X" } } },
          "Error: No.\r\nCommand: X\r\n" },
        { "no output line",
          { { "RawBase64", QString::fromLatin1(MakeOutputReply({}).toBase64()) } },
          "Error: No \"OK\"" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        FMessages.Clear();
        QJsonObject rule = row.Rule;
        // The command is run twice below, once silent and once with messages, and the rule has to
        // answer both.
        rule.insert("Count", 2);
        ASSERT_TRUE(FServer->AddRule(rule));
        TCommand command(true);
        EXPECT_FALSE(command.Run("SHOW DIMENSIONS", false));
        EXPECT_TRUE(FMessages.Messages().isEmpty());
        EXPECT_FALSE(command.Run("SHOW DIMENSIONS", true));
        EXPECT_EQ(FMessages.Messages(), QStringList({ row.Shown }));
        // The client's own timing lines belong to a command that succeeded; a refused one must not
        // report them.
        EXPECT_TRUE(command.Statistic().filter(QStringLiteral("Client")).isEmpty());
    }
}

} // namespace
