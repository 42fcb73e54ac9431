// Malformed requests: each gets an error reply in the reply format with a clear text, the
// server keeps running and no data changes.

#include "ServerTestClient.h"

#include <QDirIterator>
#include <QFile>

namespace {

// Maps each path below the folder to its bytes, so that two snapshots compare equal only when the
// same entries exist with the same content. A directory cannot be opened as a file and gets the
// marker "<dir>", which makes an added or removed empty directory count as a change too.
QMap<QString, QByteArray> Snapshot(const QString &iFolder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(iFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFile file(it.filePath());
        files.insert(QDir(iFolder).relativeFilePath(it.filePath()),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<dir>"));
    }
    return files;
}

} // namespace

class Malformed : public TServerTest
{
protected:
    void SetUp() override
    {
        QString error;
        TServerFixture::TOptions options;
        // A low limit lets the oversized row get by with 5000 filler bytes; the other bodies stay
        // far below 4096.
        options.Arguments = QStringList { "--max-body", "4096" };
        // These requests are what no client sends.
        options.Strict = false;
        // A fatal failure in SetUp keeps the test body from running, so no row is sent to a server
        // that did not start.
        ASSERT_TRUE(FServer.Start(options, error)) << error.toStdString();
        ASSERT_TRUE(FClient.Logon());
    }
};

TEST_F(Malformed, EveryFaultGetsAnErrorReplyAndChangesNothing)
{
    // Rows that end with this line pass the session check and reach the fault they are about. It
    // has to be built after the logon, which sets the Uid.
    const QByteArray uid = "Uid=" + FClient.Uid().toUtf8() + "\r\n";
    struct TCase
    {
        const char *Name;
        // Bytes, not QString, because rows carry a NUL and invalid UTF-8 that must reach the
        // server unchanged.
        QByteArray Body;
        QStringList Output;
    };
    // The expected "Command: " stays empty where no command words were read: blank bodies, bytes
    // that are not UTF-8 and bodies over the limit. A bare "Uid" line is reported as an invalid
    // line, not as a missing logon, so line syntax is judged before the session. The NUL row
    // passes its length, 4 + 1 + 6 + 2 = 13, since the literal would otherwise end at the NUL.
    const TCase cases[] = {
        { "empty body", "", { "Error: Empty command.", "Command: " } },
        { "only comments and blanks",
          "// SET FILE\r\n  \r\n\r\n",
          { "Error: Empty command.", "Command: " } },
        // The console sends a script's comment lines and appends the session line.
        { "only comments and the session line",
          "// SET FILE\r\n// TEXT=x\r\n" + uid,
          { "Error: Empty command.", "Command: " } },
        { "no session line",
          "SET FILE\r\nFILE=[Workspace/New]\r\nTEXT=x\r\n",
          { "Error: Not logged on.", "Command: SET FILE" } },
        { "unknown session",
          "DELETE FILE\r\nFILE=[Workspace/Sales]\r\nUid={5C0D3A9E-0000-0000-0000-000000000000}\r\n",
          { "Error: Not logged on.", "Command: DELETE FILE" } },
        { "session line without =",
          "DELETE FILE\r\nFILE=[Workspace/Sales]\r\nUid\r\n",
          { "Error: Invalid line \"Uid\".", "Command: DELETE FILE" } },
        { "unknown command",
          "DROP EVERYTHING\r\n" + uid,
          { "Error: Unknown command \"DROP EVERYTHING\".", "Command: DROP EVERYTHING" } },
        { "a NUL inside the words",
          QByteArray("SHOW\0TABLES\r\n", 13) + uid,
          { QStringLiteral("Error: Unknown command \"SHOW%1TABLES\".").arg(QChar(0)),
            QStringLiteral("Command: SHOW%1TABLES").arg(QChar(0)) } },
        { "line without =",
          "SET FILE\r\nFILE=[Workspace/Sales]\r\nTEXT=a\r\njust text\r\n" + uid,
          { "Error: Invalid line \"just text\".", "Command: SET FILE" } },
        { "missing key",
          "DELETE FILE\r\n" + uid,
          { "Error: The line \"FILE=\" is missing.", "Command: DELETE FILE" } },
        { "empty name",
          "SHOW TABLE FIELDS\r\nTABLE=[ ]\r\n" + uid,
          { "Error: The line \"TABLE=\" names nothing.", "Command: SHOW TABLE FIELDS" } },
        { "malformed number",
          "SHOW ITEMS\r\nDIMENSION=[Day]\r\nMAXRECORDS=1e3\r\n" + uid,
          { "Error: Invalid value \"1e3\" for \"MAXRECORDS\".", "Command: SHOW ITEMS" } },
        { "malformed reference",
          "SHOW TABLE ITEMS\r\nTABLE=[Sales]\r\nDIMENSION=[Region]\r\n" + uid,
          { "Error: Invalid line \"DIMENSION=[Region]\".", "Command: SHOW TABLE ITEMS" } },
        { "malformed filter",
          "SHOW TABLE "
          "ITEMS\r\nTABLE=[Sales]\r\nDIMENSION=[Region].[Item].[Name]\r\nFILTER=[Region]\r\n"
              + uid,
          { "Error: Invalid line \"FILTER=[Region]\".", "Command: SHOW TABLE ITEMS" } },
        { "invalid base64",
          "SET FILE\r\nBASE64=True\r\nFILE=[Workspace/Sales]\r\nTEXT=not*base64\r\n" + uid,
          { "Error: Invalid base64 text.", "Command: SET FILE" } },
        { "not UTF-8",
          "SET FILE\r\nFILE=[Workspace/Sales]\r\nTEXT=\xe4\xf6\xfc\r\n" + uid,
          { "Error: The request is not UTF-8 text.", "Command: " } },
        { "over the size limit",
          "SET FILE\r\nFILE=[Workspace/Sales]\r\nTEXT=" + QByteArray(5000, 'x') + "\r\n" + uid,
          { "Error: The request is larger than 4096 bytes.", "Command: " } },
    };
    const QMap<QString, QByteArray> before = Snapshot(FServer.DataDir());
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TTestReply reply;
        // RunBody succeeds for error replies as well; it fails only when no readable reply came
        // back.
        ASSERT_TRUE(FClient.RunBody(row.Body, reply)) << reply.ReadError.toStdString();
        EXPECT_EQ(reply.Output, row.Output);
        EXPECT_EQ(reply.Table.FieldCount(), 0);
        // The time differs from run to run, so only its presence is checked.
        EXPECT_TRUE(reply.StatisticValue("Server Milliseconds").size() > 0);
    }
    // Compared once after all rows, so a difference here does not tell which row caused it.
    EXPECT_EQ(Snapshot(FServer.DataDir()), before);
    EXPECT_TRUE(FServer.IsRunning());
    // The session survived every fault.
    EXPECT_EQ(Accepted({ "SHOW RECORDS", "TABLE=[Sales]", "MAXRECORDS=100" }).Table.RecordCount(),
              12);
}

TEST_F(Malformed, CommandWordsAndKeysAreReadLeniently)
{
    // Any case, runs of blanks, a leading comment line; keys trimmed and without case.
    const QByteArray body
        = "// the console keeps comments\r\n  show   TABLE   fields \r\n  table = [Plan]\r\nUid="
        + FClient.Uid().toUtf8();
    TTestReply reply;
    // The body ends right after the Uid, without CR LF, and its last line still has to be read.
    ASSERT_TRUE(FClient.RunBody(body, reply));
    ASSERT_TRUE(reply.Accepted()) << reply.Error().toStdString();
    EXPECT_EQ(reply.Column("Name"), (QStringList { "Region", "Product", "Year", "Budget" }));
    // An unknown key is ignored and marked in the request log.
    Accepted({ "SHOW TABLES", "COLOUR=Blue" });
    const QJsonArray log = FServer.RequestLog(QStringLiteral("SHOW TABLES"));
    // Guards last() below, which must not be called on an empty array.
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().toObject().value("UnknownKeys").toArray(), QJsonArray { "COLOUR" });
}
