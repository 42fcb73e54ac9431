// A command run through AddinConnection against the stand-in server: the client's statistic
// line, failures shown or handed back, the input it keeps, and files up and down.

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilReplyWriter.h"
#include "tests/support/ClientDoubles.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/PrintQt.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CommandTest : public TSuiteServerTest<>
{
protected:
    void SetUp() override
    {
        // A fatal failure inside ResetServer() would only leave that function; the wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_TRUE(FServer->ClearRules());
        AddinConnection = &FConnection;
        FConnection.SetHost(FServer->Host());
        FConnection.SetPort(FServer->Port());
        // The logon is built with false because there is no Uid to send yet. Commands built with
        // true end with a "Uid=" line, as the body checked in
        // InputKeepsOrSplitsLineBreaksByOverload shows.
        TCommand logon(false);
        ASSERT_TRUE(
            logon.Run(QStringList { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" }, false));
        ASSERT_TRUE(FConnection.Active());
        // Drops the logon from the request log, so that the entries seen by LastBody() come from
        // the test itself.
        ASSERT_TRUE(FServer->ClearLog());
    }

    // FConnection dies with the fixture, so the global must not keep pointing to it. CommandState
    // also requires a null connection before its last test starts.
    void TearDown() override { AddinConnection = nullptr; }

    // Sets the bytes of a reply to iCommand. They travel as base64 because the rule is JSON and a
    // reply is binary. With a Count of 1, each case of a loop has to add its own rule.
    static void ReplyRaw(const QString &iCommand, const QByteArray &iReply)
    {
        ASSERT_TRUE(FServer->AddRule({ { "Command", iCommand },
                                       { "Count", 1 },
                                       { "RawBase64", QString::fromLatin1(iReply.toBase64()) } }));
    }

    // The body of the newest request as the server received it, decoded from base64; empty when
    // nothing was logged.
    static QByteArray LastBody()
    {
        const QJsonArray log = FServer->RequestLog();
        return log.isEmpty()
            ? QByteArray()
            : QByteArray::fromBase64(log.last().toObject().value("Body").toString().toLatin1());
    }


    TConnection FConnection;
};

// The client's time is inserted directly behind the first server line and at the end when there is
// none. With "Records=1" and "Server Milliseconds=3" it lands at index 2; with the server line
// first it lands at index 1 and moves the rest down.
TEST_F(CommandTest, TheClientsTimeGoesAfterTheServersLine)
{
    struct TCase
    {
        const char *Name;
        QStringList Statistic;
        int ClientLine;
    };
    // The whole name before "=" has to match: "Server Milliseconds Total=4" is not the server
    // line, so that case expects the client line at the end, index 2.
    const TCase cases[] = {
        { "server line second of two", { "Records=1", "Server Milliseconds=3" }, 2 },
        { "server line first", { "Server Milliseconds=3", "Records=1", "Other=2" }, 1 },
        { "name without regard to case", { "A=1", "SERVER milliseconds=0", "B=2" }, 2 },
        { "only the first server line", { "Server Milliseconds=1", "Server Milliseconds=2" }, 1 },
        { "no server line", { "Records=1", "Server Milliseconds Total=4" }, 2 },
        { "no statistic at all", {}, 0 },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        ReplyRaw("SHOW DIMENSIONS", MakeOutputReply({ "OK" }, row.Statistic));
        TCommand command(true);
        ASSERT_TRUE(command.Run("SHOW DIMENSIONS", false));
        ASSERT_EQ(command.Statistic().size(), row.Statistic.size() + 1);
        const QString client = command.Statistic().at(row.ClientLine);
        EXPECT_TRUE(client.startsWith(QStringLiteral("Client Milliseconds=")))
            << client.toStdString();
        bool number = false;
        // "Client Milliseconds=" has 20 characters, so mid(20) is the value. A text that is no
        // number converts to 0 and would pass this check, which is why the flag is tested
        // separately.
        EXPECT_GE(client.mid(20).toLongLong(&number), 0);
        EXPECT_TRUE(number) << client.toStdString();
        // Without the client line, the server's lines must be left complete and in their order.
        QStringList others = command.Statistic();
        others.removeAt(row.ClientLine);
        EXPECT_EQ(others, row.Statistic);
    }
}

TEST_F(CommandTest, AFailedRunIsShownOrHandedBack)
{
    // Collects the messages a command would show, so the test can tell an error handed back from
    // one displayed.
    TRecordingMessageSink guard;
    TCommand command(true);
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SHOW DIMENSIONS" },
                                   { "Refuse", QJsonArray { "Error: No.", "Command: X" } } }));

    // The input is still empty here, so the run fails with its own text and not with the refusal
    // set up above.
    QString error;
    EXPECT_FALSE(command.Run(false, error));
    EXPECT_EQ(error, QStringLiteral("Empty command."));

    command.Input() = QStringList { "SHOW DIMENSIONS" };
    EXPECT_FALSE(command.Run(false, error));
    // The error text joins the output lines and ends each with a line break, the last one too,
    // while Output() keeps them as separate entries.
    EXPECT_EQ(error, QStringLiteral("Error: No.\r\nCommand: X\r\n"));
    EXPECT_EQ(command.Output(), QStringList({ "Error: No.", "Command: X" }));
    EXPECT_TRUE(guard.Messages().isEmpty());
    // No client line after a failure.
    for (const QString &line : command.Statistic())
        EXPECT_FALSE(line.startsWith(QStringLiteral("Client Milliseconds")));

    // Run() without arguments shows the same text through the sink instead of handing it back. The
    // failed run before it left the input in place, so the command can be repeated without setting
    // it again.
    EXPECT_FALSE(command.Run());
    ASSERT_EQ(guard.Messages().size(), 1);
    EXPECT_EQ(guard.Messages().first(), QStringLiteral("Error: No.\r\nCommand: X\r\n"));
    EXPECT_FALSE(command.Success());
    EXPECT_EQ(command.Input(), QStringList({ "SHOW DIMENSIONS" }));
}

// The text overload stores its argument as one entry, line breaks included; the list overload
// splits entries at line breaks.
TEST_F(CommandTest, InputKeepsOrSplitsLineBreaksByOverload)
{
    TCommand command(true);
    const QString text = QStringLiteral("SHOW TREES\r\nDIMENSION=Region");
    ASSERT_TRUE(command.Run(text, false));
    EXPECT_EQ(command.Input(), QStringList({ text }));
    // On the wire both forms look alike: the lines of the command, then the Uid line, each ended
    // by CR LF.
    EXPECT_EQ(LastBody(),
              "SHOW TREES\r\nDIMENSION=Region\r\nUid=" + FConnection.Uid().toUtf8() + "\r\n");
    EXPECT_TRUE(command.Success());
    EXPECT_GT(command.Table().RecordCount(), 0);

    // A list is copied as text: a line break inside an entry starts a new line.
    ASSERT_TRUE(command.Run(QStringList { text, "" }, false));
    // Two entries become three: the first is split at its line break, and the empty last entry is
    // kept.
    EXPECT_EQ(command.Input(), QStringList({ "SHOW TREES", "DIMENSION=Region", "" }));
    // A run replaces the output, the statistic and the table; the input stays for the next.
    ASSERT_TRUE(command.Run(false));
    EXPECT_EQ(command.Input(), QStringList({ "SHOW TREES", "DIMENSION=Region", "" }));
    EXPECT_EQ(command.Output().value(0), QStringLiteral("OK"));
    // Three runs have been made by now; more than one client line would mean that an earlier
    // statistic was kept.
    EXPECT_EQ(command.Statistic().filter(QStringLiteral("Client Milliseconds=")).size(), 1);
}

TEST_F(CommandTest, AFileGoesToTheServerAndComesBackByteForByte)
{
    QTemporaryDir dir;
    QByteArray content;
    // The cast keeps the low byte of i * 7. As 7 is odd, 256 steps run through all byte values, so
    // zero bytes and line breaks are covered too.
    for (int i = 0; i < 1000; ++i)
        content += char(i * 7);
    const QString local = dir.filePath("upload.bin");
    {
        // The inner block closes the file, which flushes it to disk before FileToBase64 reads it.
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TCommand upload(true);
    // The command lines go in first because FileToBase64 appends its "TEXT=" lines behind them. At
    // 57 bytes a line, the 1000 bytes add 17 full lines and one for the last 31 bytes.
    upload.Input() = QStringList { "SET FILE",
                                   "BASE64=True",
                                   "CREATEDIRECTORY=True",
                                   "FILE=[Test/upload.bin]",
                                   "OVERWRITE=True" };
    QString error;
    ASSERT_TRUE(upload.FileToBase64(local, error)) << error.toStdString();
    ASSERT_TRUE(upload.Run(false, error)) << error.toStdString();

    TCommand download(true);
    ASSERT_TRUE(
        download.Run(QStringList { "GET FILE", "BASE64=True", "FILE=[Test/upload.bin]" }, false));
    const QString target = dir.filePath("download.bin");
    // The file's text is in the result table of the run above, so Base64ToFile has to be called on
    // the same command.
    ASSERT_TRUE(download.Base64ToFile(target, error)) << error.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

} // namespace
