// One exchange of the add-in's connection with the stand-in server: the bytes it sends, the
// session id, the error texts, the transport variants and the lock.

#include "core/forms/StyleModule.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilReplyWriter.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/PrintQt.h"
#include "tests/support/RawResponder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include <zlib.h>
#include <thread>

namespace {

// Sends commands through a connection object and checks both ends of the exchange: what Send
// returns and leaves in its arguments, and what the server logged as received. The fixture resets
// the server, its rules and its log before a test runs, so log counts start from nothing. A
// typical test logs on, adds a rule that shapes the next reply, sends a command and reads the log
// back. Some cases aim the connection elsewhere: at a closed port for transport errors, or at a
// raw responder whose small reply inflates enormously.
const QStringList Logon = { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" };

// Rules are JSON, whose strings cannot hold arbitrary bytes, so a raw reply is put into them as
// Base64 text.
QString ToBase64(const QByteArray &iBytes)
{
    return QString::fromLatin1(iBytes.toBase64());
}

// A loopback port that refuses connections: bound once, then closed.
int ClosedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets bind pick a free one; getsockname then overwrites address with the port
    // that was chosen.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// iBytes zero bytes as one gzip stream: a thousandth of their size.
QByteArray GzipOfZeros(qint64 iBytes)
{
    z_stream stream {};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[65536];
    // One 1 MiB block of zeros serves as input again and again: 512 MiB takes 512 passes, the last
    // with exactly one block left. The test for >= 0 lets a size of 0 have one pass too, so that
    // Z_FINISH still closes a valid, empty stream.
    for (qint64 left = iBytes; left >= 0; left -= zeros.size()) {
        const bool last = left <= zeros.size();
        // zlib declares next_in without const, but deflate only reads from it, so the shared block
        // stays zero.
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(std::min<qint64>(left, zeros.size()));
        // A completely filled buffer means deflate may hold more output, so it is called again
        // until some room is left over. Stopping earlier would lose bytes, above all at Z_FINISH.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&stream);
    return out;
}

// A line of /proc/self/status in KiB: "VmHWM" is the peak resident size so far.
qint64 ProcessKiB(const char *iName)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon is part of the match, so a longer name with the same start is not taken. "VmRSS:
    // 20480 kB" loses its name, is trimmed to "20480 kB" and gives 20480; a missing line or an
    // unreadable file gives -1.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(iName) + ':'))
            return line.mid(qstrlen(iName) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Googletest builds a new fixture for each test, so FConnection begins without a session, while
// the server behind FServer is shared and has to be reset in SetUp. The static helpers can
// therefore reach the server but not the connection.
class ConnectionTest : public TSuiteServerTest<>
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function; the wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_TRUE(FServer->ClearRules());
        // Tests compare logged bodies byte for byte, session id included, so the log must show
        // them unmasked.
        ASSERT_TRUE(FServer->Control("log/mask", { { "Mask", false } }));
        ASSERT_TRUE(FServer->ClearLog());
        FConnection.SetHost(FServer->Host());
        FConnection.SetPort(FServer->Port());
    }

    // Output, statistic and table go to the fixture's fields, so a test finds there what its
    // latest exchange left behind. The input is passed by non-const reference, which is why tests
    // check that it comes back unchanged.
    bool Send(QStringList &iInput, bool iNeedUid, QString &iError)
    {
        return FConnection.Send(iInput, FOutput, FStatistic, FTable, iNeedUid, iError);
    }

    void LogOn()
    {
        // Send needs a modifiable list, so the shared constant is copied.
        QStringList input = Logon;
        QString error;
        ASSERT_TRUE(Send(input, false, error)) << error.toStdString();
        ASSERT_TRUE(FConnection.Active());
    }

    // Asks the server anew at each call, so a list taken earlier does not grow. Entries are in
    // order of arrival: after a logon and one command, the logon is at 0.
    static QList<QJsonObject> Log()
    {
        QList<QJsonObject> entries;
        for (const QJsonValue &entry : FServer->RequestLog())
            entries.append(entry.toObject());
        return entries;
    }

    static QByteArray Body(const QJsonObject &iEntry)
    {
        return QByteArray::fromBase64(iEntry.value("Body").toString().toLatin1());
    }

    // Header names are compared without regard to case, as HTTP demands. The marker text keeps a
    // header that was not sent apart from one sent with an empty value.
    static QString Header(const QJsonObject &iEntry, const QString &iName)
    {
        for (const QJsonValue &header : iEntry.value("Headers").toArray()) {
            if (header.toArray().at(0).toString().compare(iName, Qt::CaseInsensitive) == 0)
                return header.toArray().at(1).toString();
        }
        return QStringLiteral("<absent>");
    }

    // The next reply to iCommand is iReply as it stands.
    static void ReplyRaw(const QString &iCommand, const QByteArray &iReply)
    {
        // With a count of 1 the rule is used up by one request, and later ones get the server's
        // normal reply.
        ASSERT_TRUE(FServer->AddRule(
            { { "Command", iCommand }, { "Count", 1 }, { "RawBase64", ToBase64(iReply) } }));
    }


    TConnection FConnection;
    QStringList FOutput;
    QStringList FStatistic;
    TCommandTable FTable;
};

TEST_F(ConnectionTest, LogonAndACommandSendExactlyTheScriptLines)
{
    QStringList input = Logon;
    QString error;
    ASSERT_TRUE(Send(input, false, error)) << error.toStdString();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(FOutput.value(0), QStringLiteral("OK"));
    ASSERT_TRUE(FConnection.Active());
    const QString uid = FConnection.Uid();
    EXPECT_EQ(input, Logon);

    // Brackets, an equals sign, a tab, non-ASCII letters and a final empty line must all arrive
    // unescaped. The empty line shows up in the body as a bare CR LF before the Uid line.
    input = QStringList { "SHOW ITEMS", "DIMENSION=[Region]", "FIND=Grüße = [x]\tτ", "" };
    const QStringList before = input;
    EXPECT_TRUE(Send(input, true, error)) << error.toStdString();
    // The Uid line is added to what is sent, not to the caller's list, so the same list can be
    // sent again.
    EXPECT_EQ(input, before);

    const QList<QJsonObject> log = Log();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(Body(log.at(0)), QByteArray("CONNECT\r\nUSER=Sys\r\nPASSWORD=\r\nDATABASE=Demo\r\n"));
    EXPECT_EQ(Body(log.at(1)),
              "SHOW ITEMS\r\nDIMENSION=[Region]\r\nFIND=Grüße = [x]\tτ\r\n\r\nUid=" + uid.toUtf8()
                  + "\r\n");
    EXPECT_EQ(log.at(1).value("Uid").toString(), uid);
    for (const QJsonObject &entry : log) {
        EXPECT_EQ(entry.value("Method").toString(), QStringLiteral("POST"));
        EXPECT_EQ(entry.value("Path").toString(), QStringLiteral("/rpc"));
        EXPECT_EQ(Header(entry, "Accept"), QStringLiteral("application/octet-stream"));
        EXPECT_EQ(Header(entry, "Content-Type"), QStringLiteral("text/plain; charset=utf-8"));
        EXPECT_EQ(Header(entry, "User-Agent"), QStringLiteral("Windows Manager"));
        EXPECT_EQ(Header(entry, "Accept-Encoding"), QStringLiteral("gzip, deflate"));
        EXPECT_EQ(Header(entry, "Cookie"), QStringLiteral("<absent>"));
        // The body has to start directly with the command, without a UTF-8 byte order mark.
        EXPECT_FALSE(Body(entry).startsWith("\xEF\xBB\xBF"));
    }
}

TEST_F(ConnectionTest, AnyFirstLineStartingWithConnectIsALogon)
{
    // Words as a user may type them, which strict mode refuses.
    ASSERT_TRUE(FServer->SetStrict(false));
    QStringList input { "connect", "USER=Sys", "PASSWORD=", "DATABASE=Demo" };
    QString error;
    ASSERT_TRUE(Send(input, false, error)) << error.toStdString();
    EXPECT_TRUE(FConnection.Active());
    EXPECT_EQ(FConnection.Uid(), FTable.FieldValue("Uid").toString());
}

TEST_F(ConnectionTest, TheSessionIdComesFromTheLastRecordOfTheLogonReply)
{
    TReplyWriter twoRecords;
    // The two records differ in their ids, so taking the first would show. The field is spelled
    // "uid" here and must still be found.
    twoRecords.WriteReply({ "OK" },
                          {},
                          { { "Sys", "Boolean" }, { "uid", "String" } },
                          { { true, "{first}" }, { false, "{last}" } });
    QStringList input = Logon;
    QString error;
    ReplyRaw("CONNECT", twoRecords.Data());
    ASSERT_TRUE(Send(input, false, error)) << error.toStdString();
    EXPECT_EQ(FConnection.Uid(), QStringLiteral("{last}"));

    // Accepted, but without a "Uid" field there is no session.
    ReplyRaw("CONNECT", MakeOutputReply({ "OK" }));
    EXPECT_TRUE(Send(input, false, error));
    EXPECT_EQ(error, QString());
    // The session from the first reply is dropped: an accepted logon replaces the old id even when
    // it brings no new one.
    EXPECT_FALSE(FConnection.Active());
}

TEST_F(ConnectionTest, OnlyASuccessfulLogonChangesTheSession)
{
    LogOn();
    const QString uid = FConnection.Uid();
    QString error;
    QStringList refused { "CONNECT", "USER=Sys", "PASSWORD=wrong", "DATABASE=Demo" };
    EXPECT_FALSE(Send(refused, false, error));
    EXPECT_EQ(FConnection.Uid(), uid);
    QStringList command { "SHOW DIMENSIONS" };
    // The server no longer knows the session, yet the refused command leaves the client's id in
    // place; only a logon reply may change it.
    ASSERT_TRUE(FServer->ExpireSessions());
    EXPECT_FALSE(Send(command, true, error));
    EXPECT_EQ(FConnection.Uid(), uid);
}

TEST_F(ConnectionTest, EveryFailureHasItsTextAndTheInputStaysAsItWas)
{
    LogOn();
    ASSERT_TRUE(FServer->ClearLog());
    // The check for "OK" is case-sensitive, so this counts as a refusal, and its output lines
    // become the error text, each ended by CR LF.
    TReplyWriter lowerOk;
    lowerOk.WriteReply({ "ok", "second line" }, {}, {}, {});
    // A good output section followed by a lone integer, where the bytes end: the "OK" at the start
    // must not make the reply pass.
    TReplyWriter truncated;
    truncated.WriteOutput({ "OK" });
    truncated.WriteInt32(5);

    struct TCase
    {
        const char *Name;
        QStringList Input;
        bool NeedUid;
        QJsonObject Rule; // empty: no rule
        QString Error; // exact, or with Prefix the start of the text
        bool Prefix = false;
        // False for the empty command alone, which is rejected before anything goes to the server.
        bool Sent = true;
    };
    const TCase cases[] = {
        { "empty command", {}, true, {}, "Empty command.", false, false },
        { "refusal",
          { "SHOW DIMENSIONS" },
          true,
          { { "Refuse", QJsonArray { "Error: Injected failure.", "Command: SHOW DIMENSIONS" } } },
          "Error: Injected failure.\r\nCommand: SHOW DIMENSIONS\r\n" },
        { "server's own refusal", { "SHOW NOTHING" }, true, {}, "Error: ", true },
        { "lower-case ok",
          { "SHOW DIMENSIONS" },
          true,
          { { "RawBase64", ToBase64(lowerOk.Data()) } },
          "ok\r\nsecond line\r\n" },
        { "no output line",
          { "SHOW DIMENSIONS" },
          true,
          { { "RawBase64", ToBase64(MakeOutputReply({})) } },
          "No \"OK\"" },
        { "malformed reply",
          { "SHOW DIMENSIONS" },
          true,
          { { "RawBase64", ToBase64(truncated.Data()) } },
          "Malformed reply",
          true },
        { "empty body",
          { "SHOW DIMENSIONS" },
          true,
          { { "EmptyBody", true } },
          "Malformed reply",
          true },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(FServer->ClearRules());
        if (!row.Rule.isEmpty()) {
            QJsonObject rule = row.Rule;
            // Keeps an injected reply to the one request of its row.
            rule.insert("Count", 1);
            ASSERT_TRUE(FServer->AddRule(rule));
        }
        // The log is not cleared between rows, so each row is measured against the count before
        // it: the empty command leaves it at 0, the next row takes it from 0 to 1.
        const qsizetype sent = Log().size();
        QStringList input = row.Input;
        // Text from before the call shows whether Send really replaces the error.
        QString error = "stale";
        EXPECT_FALSE(Send(input, row.NeedUid, error));
        if (row.Prefix)
            EXPECT_TRUE(error.startsWith(row.Error)) << error.toStdString();
        else
            EXPECT_EQ(error, row.Error);
        EXPECT_EQ(input, row.Input);
        EXPECT_EQ(Log().size(), sent + (row.Sent ? 1 : 0));
        // Refused and malformed replies to a command do not end the session, which the following
        // rows rely on.
        EXPECT_TRUE(FConnection.Active());
    }
}

TEST_F(ConnectionTest, WithoutASessionNothingIsSent)
{
    QStringList input { "SHOW DIMENSIONS" };
    QString error;
    EXPECT_FALSE(Send(input, true, error));
    EXPECT_EQ(error, QStringLiteral("Not connected."));
    EXPECT_EQ(input, QStringList({ "SHOW DIMENSIONS" }));
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(ConnectionTest, OwnTextsAreTranslatedAndTheServersAreNot)
{
    TStyleModuleForm module;
    module.LoadLanguage("German");
    QStringList input;
    QString error;
    EXPECT_FALSE(Send(input, false, error));
    EXPECT_EQ(error, QStringLiteral("Leerer Befehl."));
    input = QStringList { "SHOW DIMENSIONS" };
    EXPECT_FALSE(Send(input, true, error));
    EXPECT_EQ(error, QStringLiteral("Nicht verbunden."));

    LogOn();
    // Now with a session, so that Send gets past its own checks and the error depends on the
    // reply.
    ReplyRaw("SHOW DIMENSIONS", MakeOutputReply({}));
    EXPECT_FALSE(Send(input, true, error));
    EXPECT_EQ(error, QStringLiteral("Kein \"OK\""));
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SHOW DIMENSIONS" },
                                   { "Count", 1 },
                                   { "Refuse", QJsonArray { "Error: X." } } }));
    EXPECT_FALSE(Send(input, true, error));
    EXPECT_EQ(error, QStringLiteral("Error: X.\r\n"));
    // Changing the port keeps the session, so the command gets as far as the transport, whose
    // English message is expected even under German.
    FConnection.SetPort(ClosedPort());
    EXPECT_FALSE(Send(input, true, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Couldn't connect to server")))
        << error.toStdString();
}

TEST_F(ConnectionTest, ARefusedPortGivesTheTransportsMessage)
{
    FConnection.SetPort(ClosedPort());
    QStringList input = Logon;
    QString error;
    // Output from an earlier exchange must be cleared even when no reply arrives, or it could pass
    // for the new result.
    FOutput = QStringList { "left over" };
    EXPECT_FALSE(Send(input, false, error));
    EXPECT_TRUE(error.contains(QStringLiteral("port %1").arg(FConnection.Port())))
        << error.toStdString();
    EXPECT_TRUE(FOutput.isEmpty());
    EXPECT_FALSE(FConnection.Active());
}

TEST_F(ConnectionTest, CompressedRepliesAreDecoded)
{
    LogOn();
    // HTTP's "deflate" means a zlib-wrapped stream, but some servers send the bare one, so both
    // forms have to decode.
    for (const char *compression : { "gzip", "deflate", "rawdeflate" }) {
        SCOPED_TRACE(compression);
        ASSERT_TRUE(FServer->AddRule(
            { { "Command", "SHOW DIMENSIONS" }, { "Count", 1 }, { "Compression", compression } }));
        QStringList input { "SHOW DIMENSIONS" };
        QString error;
        ASSERT_TRUE(Send(input, true, error)) << error.toStdString();
        EXPECT_GT(FTable.RecordCount(), 0);
        EXPECT_GE(FTable.FindFieldIndex("Dimension"), 0);
    }
    const QList<QJsonObject> log = Log();
    ASSERT_FALSE(log.isEmpty());
    // Shows that the last reply really was compressed on the wire; otherwise the loop could pass
    // on plain replies.
    EXPECT_NE(log.last().value("Reply"), log.last().value("ReplyUncompressed"));
}

TEST_F(ConnectionTest, ACompressedReplyStopsAtItsLimits)
{
    const QByteArray bomb = GzipOfZeros(qint64(512) << 20);
    // The compressed size stays below both reply limits, so only the inflated size can trip them.
    ASSERT_LT(bomb.size(), 1 << 20);
    TRawResponder responder;
    QString error;
    ASSERT_TRUE(responder.Start(TRawResponder::TFault::GzipReply, bomb, error)) << error.toStdString();
    FConnection.SetHost(QStringLiteral("127.0.0.1"));
    FConnection.SetPort(responder.Port());
    const struct
    {
        // The default limit leaves the ratio check to stop the reply; with 4 MiB, 4 << 20 =
        // 4194304, the size check comes first.
        qint64 Limit;
        QString Text;
    } cases[] = {
        { TConnection::DefaultReplyLimit,
          QStringLiteral("the compressed reply inflates more than %1 times.")
              .arg(TConnection::MaxReplyRatio) },
        { qint64(4) << 20, QStringLiteral("the reply is larger than the limit of 4194304 bytes.") },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Limit);
        FConnection.SetReplyLimit(test.Limit);
        // "5" resets the peak to the present size.
        QFile peak(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(peak.open(QIODevice::WriteOnly) && peak.write("5") == 1);
        peak.close();
        const qint64 before = ProcessKiB("VmRSS");
        QStringList input { "SHOW DIMENSIONS" };
        // No session id is asked for, so the responder needs no logon.
        EXPECT_FALSE(Send(input, false, error));
        EXPECT_TRUE(error.startsWith(u"Malformed reply at byte ")) << error.toStdString();
        EXPECT_TRUE(error.endsWith(test.Text)) << error.toStdString();
        EXPECT_FALSE(FConnection.TransportFailed()) << "the server answered";
        // Memory bounded by the limits, not by the 512 MiB the reply inflates to.
        const qint64 bound = std::min(test.Limit, TConnection::ReplyRatioFloor) * 2 + (qint64(32) << 20);
        // Both readings are in KiB, hence the shift by 10. In the 4 MiB case the bound is at most
        // 2 * 4 + 32 = 40 MiB, or 40960 KiB, far below the full 512 MiB.
        EXPECT_LT(ProcessKiB("VmHWM") - before, bound >> 10);
    }
}

TEST_F(ConnectionTest, TheHttpStatusIsIgnoredAndRedirectsAreNotFollowed)
{
    LogOn();
    // Nothing listens at this address, so following the redirect would make Send fail.
    const QString elsewhere = QStringLiteral("http://127.0.0.1:%1/rpc").arg(ClosedPort());
    for (const int status : { 302, 307, 404, 500 }) {
        SCOPED_TRACE(status);
        ASSERT_TRUE(FServer->ClearLog());
        ASSERT_TRUE(FServer->AddRule({ { "Command", "SHOW DIMENSIONS" },
                                       { "Count", 1 },
                                       { "Status", status },
                                       { "Location", elsewhere } }));
        QStringList input { "SHOW DIMENSIONS" };
        QString error;
        EXPECT_TRUE(Send(input, true, error)) << error.toStdString();
        EXPECT_GT(FTable.RecordCount(), 0);
        // A single entry shows that the request was not repeated, and the next check that the
        // status was really sent.
        ASSERT_EQ(Log().size(), 1);
        EXPECT_EQ(Log().first().value("Status").toInt(), status);
    }
}

TEST_F(ConnectionTest, ASlowReplyEndsWithTheTimeOutWithinTheLimit)
{
    LogOn();
    FConnection.SetTimeout(1);
    ASSERT_TRUE(FServer->AddRule(
        { { "Command", "SHOW DIMENSIONS" }, { "Count", 1 }, { "DelayMs", 4000 } }));
    QStringList input { "SHOW DIMENSIONS" };
    QString error;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(Send(input, true, error));
    // Below the reply's delay of 4000 ms, so passing means that Send gave up by itself and did not
    // wait for the server.
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(error.contains(QStringLiteral("timed out"))) << error.toStdString();
    EXPECT_EQ(input, QStringList({ "SHOW DIMENSIONS" }));

    // The next exchange reads only its own reply.
    FConnection.SetTimeout(30);
    // The server may still be busy with the abandoned request; its late reply must not be taken
    // for this one.
    ASSERT_TRUE(Send(input, true, error)) << error.toStdString();
    EXPECT_EQ(FOutput.value(0), QStringLiteral("OK"));
    // The server finishes the slow request before the next test reads its log.
    FServer->Control("log/wait", { { "Count", 3 }, { "TimeoutMs", 10000 } });
}

TEST_F(ConnectionTest, ExchangesFromTwoThreadsNeverShareTheConnection)
{
    // Without the lock, both threads drive one HTTP handle and one reply buffer at once.
    LogOn();
    ASSERT_TRUE(FServer->ClearLog());
    // Without a count the rule holds for all 25 requests; the delay keeps one thread inside Send
    // long enough for the other to arrive meanwhile.
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SHOW TABLES" }, { "DelayMs", 20 } }));
    // Both threads add to it, so it must be atomic.
    std::atomic<int> failures = 0;
    auto run = [&](const QString &iCommand, const QString &iField) {
        // Each thread has its own result objects, so the connection is all that the two share.
        QStringList output;
        QStringList statistic;
        TCommandTable table;
        for (int i = 0; i < 25; ++i) {
            QStringList input { iCommand };
            QString error;
            // The field name tells whose reply arrived: a table with "Dimension" handed to the
            // SHOW TABLES thread lacks "Table" and counts as a failure.
            if (!FConnection.Send(input, output, statistic, table, true, error)
                || table.FindFieldIndex(iField) < 0 || input != QStringList { iCommand })
                ++failures;
        }
    };
    std::thread first(run, QStringLiteral("SHOW DIMENSIONS"), QStringLiteral("Dimension"));
    std::thread second(run, QStringLiteral("SHOW TABLES"), QStringLiteral("Table"));
    // Both threads use locals of this test by reference, so they must end before the count is read
    // and the test returns.
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    // Exactly 25 entries per command show that no request was lost, doubled or mixed with the
    // other thread's.
    EXPECT_EQ(FServer->RequestLog("SHOW DIMENSIONS").size(), 25);
    EXPECT_EQ(FServer->RequestLog("SHOW TABLES").size(), 25);
}

} // namespace
