// The transport: HTTPS with a throwaway certificate, paths other than "/rpc", the test
// controls, and what the executable refuses at start.

#include "ServerTestClient.h"

#include "server/UtilDatabaseStore.h"

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The add-in's headers, which strict mode asks for; the content type goes with each Post.
const httplib::Headers AddinHeaders { { "Accept", "application/octet-stream" },
                                      { "User-Agent", "Windows Manager" } };
const char *const AddinType = "text/plain; charset=utf-8";

// For requests sent through httplib directly instead of the test client. A logon needs no session
// line, so the text can be used before any session exists.
QString LogonBody()
{
    return QStringLiteral("CONNECT\r\nUSER=Sys\r\nPASSWORD=\r\nDATABASE=Demo\r\n");
}

// False when no response arrived or when its body is not in the reply format. The HTTP status is
// not looked at, so a 500 with a normal body still reads as a reply.
bool ReadHttpReply(const httplib::Result &iResult, TTestReply &oReply)
{
    return iResult && ReadReply(QByteArray::fromStdString(iResult->body), oReply);
}

// The request log stores bodies and replies as base64. A missing field gives an empty array, which
// then fails the comparison it is used in.
QByteArray JsonBase64(const QJsonValue &iValue)
{
    return QByteArray::fromBase64(iValue.toString().toLatin1());
}

} // namespace

// Adds nothing to the base class; the tests need its running FServer and the logged-on FClient.
class Transport : public TServerTest
{
};

// Starts its own server because HTTPS has to be chosen before the start.
TEST(TransportTls, HttpsWithAThrowawayCertificate)
{
    TServerFixture server;
    TServerFixture::TOptions options;
    options.Https = true;
    QString error;
    ASSERT_TRUE(server.Start(options, error)) << error.toStdString();
    ASSERT_GT(server.HttpsPort(), 0);
    EXPECT_EQ(server.HttpsUrl(),
              QStringLiteral("https://127.0.0.1:%1/rpc").arg(server.HttpsPort()));

    httplib::SSLClient trusting("127.0.0.1", server.HttpsPort());
    trusting.set_default_headers(AddinHeaders);
    // The test server's own CA is what this client trusts; with verification on, the request
    // succeeds only if the certificate leads back to it.
    trusting.set_ca_cert_path(server.CaCertificate().toStdString().c_str());
    trusting.enable_server_certificate_verification(true);
    TTestReply reply;
    ASSERT_TRUE(ReadHttpReply(trusting.Post("/rpc", LogonBody().toStdString(), AddinType), reply));
    EXPECT_TRUE(reply.Accepted()) << reply.Error().toStdString();
    EXPECT_FALSE(reply.Table.FieldValue("Uid").toString().isEmpty());

    // Without the test certificate in its trust store a client refuses the server.
    httplib::SSLClient strict("127.0.0.1", server.HttpsPort());
    // A file without any certificate in it, so this client has nothing to trust.
    strict.set_ca_cert_path(QDir(server.DataDir()).filePath("users.json").toStdString().c_str());
    strict.enable_server_certificate_verification(true);
    // The handshake fails, so there is no HTTP response at all and the result itself is false.
    EXPECT_FALSE(strict.Post("/rpc", LogonBody().toStdString(), AddinType));

    // Plain HTTP goes on beside it.
    TTestClient plain(server);
    EXPECT_TRUE(plain.Logon());
}

// Each request carries a valid logon body, which leaves the method or the path as the only ground
// for the 404. "/rpc/" is in the list because a trailing slash makes it a different path.
TEST_F(Transport, OnlyPostToRpcIsServed)
{
    httplib::Client client("127.0.0.1", FServer.Port());
    struct TCase
    {
        const char *Method;
        const char *Path;
    };
    const TCase cases[] = { { "GET", "/rpc" },    { "POST", "/other" }, { "PUT", "/rpc" },
                            { "DELETE", "/rpc" }, { "POST", "/rpc/" },  { "GET", "/" } };
    for (const TCase &row : cases) {
        SCOPED_TRACE(std::string(row.Method) + " " + row.Path);
        // Built by hand since send() takes any method with any path, where the client's usual
        // calls have one function for each method.
        httplib::Request request;
        request.method = row.Method;
        request.path = row.Path;
        request.body = LogonBody().toStdString();
        request.set_header("Content-Type", AddinType);
        const httplib::Result result = client.send(request);
        // The server has to answer, not just drop the connection; the fields below may be read
        // only if it did.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404);
        EXPECT_TRUE(result->body.empty());
    }
}

TEST_F(Transport, RequestLogKeepsTheExchangeAndMasksPasswords)
{
    // Removes what the set-up logged, so that the logon below is the only entry.
    ASSERT_TRUE(FServer.ClearLog());
    httplib::Client client("127.0.0.1", FServer.Port());
    const httplib::Headers headers { { "User-Agent", "Windows Console" },
                                     { "Accept", "application/octet-stream" } };
    ASSERT_TRUE(client.Post("/rpc",
                            headers,
                            "CONNECT\r\nUSER=Designer\r\nPASSWORD=design\r\nDATABASE=Demo\r\n",
                            "text/plain; charset=utf-8"));
    QJsonArray log = FServer.RequestLog();
    ASSERT_EQ(log.size(), 1);
    QJsonObject entry = log.at(0).toObject();
    EXPECT_EQ(entry.value("Method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(entry.value("Path").toString(), QStringLiteral("/rpc"));
    EXPECT_EQ(entry.value("Command").toString(), QStringLiteral("CONNECT"));
    EXPECT_EQ(entry.value("User").toString(), QStringLiteral("Designer"));
    EXPECT_TRUE(entry.value("Accepted").toBool());
    // Only the value of the password is replaced; the other bytes stay as they were sent, line
    // endings included.
    EXPECT_EQ(JsonBase64(entry.value("Body")),
              QByteArray("CONNECT\r\nUSER=Designer\r\nPASSWORD=***\r\nDATABASE=Demo\r\n"));
    // Searches the entry's plain fields, as the body itself is base64. JSON writes a CR as a
    // backslash and an r, which is why the password is looked for with these two behind it. The
    // user name "Designer" does not match.
    EXPECT_FALSE(QJsonDocument(entry).toJson().contains("design\\r"));
    QStringList headerLines;
    // Headers are logged as pairs of name and value, in an array and not as an object.
    for (const QJsonValue &header : entry.value("Headers").toArray())
        headerLines.append(header.toArray().at(0).toString() + ": "
                           + header.toArray().at(1).toString());
    EXPECT_TRUE(headerLines.contains("User-Agent: Windows Console"))
        << headerLines.join(", ").toStdString();
    EXPECT_TRUE(headerLines.contains("Content-Type: text/plain; charset=utf-8"));
    TTestReply logged;
    ASSERT_TRUE(ReadReply(JsonBase64(entry.value("Reply")), logged));
    EXPECT_TRUE(logged.Accepted());

    // Masking off on request.
    ASSERT_TRUE(FServer.Control("log/mask", { { "Mask", false } }));
    ASSERT_TRUE(client.Post(
        "/rpc", "CONNECT\r\nUSER=Viewer\r\nPASSWORD=view\r\nDATABASE=Demo\r\n", AddinType));
    // Asks only for entries after the first logon's number. That entry is still in the log and
    // would otherwise make two.
    log = FServer.RequestLog("CONNECT", entry.value("Seq").toInteger());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(JsonBase64(log.at(0).toObject().value("Body")).contains("PASSWORD=view"));
}

TEST_F(Transport, ReplyRulesShapeTheAnswer)
{
    httplib::Client client("127.0.0.1", FServer.Port());
    client.set_default_headers(AddinHeaders);
    // The requests below bypass the test client but use its session, so they need its Uid.
    const std::string uid = "Uid=" + FClient.Uid().toStdString() + "\r\n";
    const std::string tables = "SHOW TABLES\r\n" + uid;

    // An error reply for the next request of one command only.
    ASSERT_TRUE(
        FServer.AddRule({ { "Command", "show tables" }, { "Count", 1 }, { "Refuse", true } }));
    TTestReply reply;
    // "show tables" in the rule matches "SHOW TABLES" in the request. With a Count of 1 the first
    // request uses the rule up and the second gets the normal reply.
    ASSERT_TRUE(ReadHttpReply(client.Post("/rpc", tables, AddinType), reply));
    EXPECT_EQ(reply.Output, (QStringList { "Error: Injected failure.", "Command: SHOW TABLES" }));
    ASSERT_TRUE(ReadHttpReply(client.Post("/rpc", tables, AddinType), reply));
    EXPECT_TRUE(reply.Accepted());

    // A rule that matches a key value leaves the other requests alone.
    ASSERT_TRUE(
        FServer.AddRule({ { "Command", "SHOW ITEMS" },
                          { "Key", "DIMENSION" },
                          { "Value", "[Region]" },
                          { "Refuse", QJsonArray { "Error: Region is down.", "Second line" } } }));
    ASSERT_TRUE(ReadHttpReply(
        client.Post("/rpc", "SHOW ITEMS\r\nDIMENSION=[Product]\r\n" + uid, AddinType), reply));
    EXPECT_TRUE(reply.Accepted());
    ASSERT_TRUE(ReadHttpReply(
        client.Post("/rpc", "SHOW ITEMS\r\nDIMENSION=[Region]\r\n" + uid, AddinType), reply));
    // A list under "Refuse" becomes the output lines as it stands; the "Command: " line that the
    // plain refusal adds is not appended.
    EXPECT_EQ(reply.Output, (QStringList { "Error: Region is down.", "Second line" }));
    // The rule above has no Count and would go on answering until it is cleared.
    ASSERT_TRUE(FServer.ClearRules());

    // Raw bytes exactly as given.
    ASSERT_TRUE(FServer.AddRule({ { "Count", 1 }, { "RawHex", "03 00 00 00 45 6e 64" } }));
    httplib::Result result = client.Post("/rpc", tables, AddinType);
    ASSERT_TRUE(result);
    // Four bytes and three letters make 7; the length is given because the text contains NULs. The
    // literal is split because the E of "End" would otherwise be read as part of the hex escape
    // before it.
    EXPECT_EQ(result->body,
              std::string("\x03\x00\x00\x00"
                          "End",
                          7));

    // gzip: the client decompresses and reads a normal reply.
    ASSERT_TRUE(FServer.AddRule({ { "Count", 1 }, { "Compression", "gzip" } }));
    result = client.Post("/rpc", tables, AddinType);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Content-Encoding"), "gzip");
    ASSERT_TRUE(ReadHttpReply(result, reply));
    EXPECT_EQ(reply.Column("Table"), (QStringList { "Sales", "Calls", "Plan" }));
    const QJsonObject gzipEntry = FServer.RequestLog("SHOW TABLES").last().toObject();
    // 1f 8b are the two bytes a gzip stream starts with, so the log holds the reply as it was
    // sent. The readable form is kept beside it under "ReplyUncompressed".
    EXPECT_TRUE(JsonBase64(gzipEntry.value("Reply")).startsWith("\x1f\x8b"));
    EXPECT_NE(gzipEntry.value("Reply"), gzipEntry.value("ReplyUncompressed"));

    // A chosen status with the normal body; a redirect that the client does not follow.
    ASSERT_TRUE(FServer.AddRule({ { "Count", 1 }, { "Status", 500 } }));
    result = client.Post("/rpc", tables, AddinType);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    // The status changes nothing in the body, which is still a complete, accepted reply.
    ASSERT_TRUE(ReadHttpReply(result, reply));
    EXPECT_TRUE(reply.Accepted());
    ASSERT_TRUE(FServer.AddRule({ { "Count", 1 },
                                  { "Status", 302 },
                                  { "Location", "http://127.0.0.1:1/elsewhere" },
                                  { "EmptyBody", true } }));
    result = client.Post("/rpc", tables, AddinType);
    ASSERT_TRUE(result);
    // httplib follows redirects only when told to, so the 302 itself comes back. Nothing is
    // requested from the address in it.
    EXPECT_EQ(result->status, 302);
    EXPECT_EQ(result->get_header_value("Location"), "http://127.0.0.1:1/elsewhere");
    EXPECT_TRUE(result->body.empty());

    // A delay before one command's reply.
    ASSERT_TRUE(
        FServer.AddRule({ { "Command", "SHOW TABLES" }, { "Count", 1 }, { "DelayMs", 400 } }));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(ReadHttpReply(client.Post("/rpc", tables, AddinType), reply));
    // Only a lower bound, since a busy machine may take longer. The timer starts before the
    // request, so the whole delay falls within it.
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_TRUE(reply.Accepted());

    QJsonObject answer;
    QString error;
    // A value that the server does not know is refused when the rule is added, with a text that
    // says why, and not when a later request would meet the rule.
    EXPECT_FALSE(FServer.Control("rules", { { "Compression", "brotli" } }, answer, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Transport, SessionsExpireAndResetRestoresTheDemo)
{
    ASSERT_TRUE(FServer.ExpireSessions());
    TTestReply reply;
    // Run succeeds because a reply was read. The client still sends its old Uid, which the server
    // no longer accepts.
    ASSERT_TRUE(FClient.Run({ "SHOW TABLES" }, reply));
    EXPECT_EQ(reply.Output.value(0), QStringLiteral("Error: Not logged on."));

    ASSERT_TRUE(FClient.Logon());
    // Changes both kinds of data before the reset, files here and table records in the next line,
    // so that the counts below show both restored.
    Accepted({ "DELETE DIRECTORY", "DIRECTORY=[Workspace]" });
    Accepted({ "CLEAR TABLE", "TABLE=[Sales]" });
    ASSERT_TRUE(FServer.Reset());
    ASSERT_TRUE(FClient.Logon());
    EXPECT_EQ(Accepted({ "SHOW RECORDS", "TABLE=[Sales]", "MAXRECORDS=100" }).Table.RecordCount(),
              12);
    EXPECT_EQ(Accepted({ "GET FILE", "FILE=[Workspace/Sales]" }).Table.RecordCount(), 216);

    ASSERT_TRUE(FServer.Control("sessions/sequential", { { "On", true } }));
    ASSERT_TRUE(FClient.Logon());
    // Counting starts at 1 with the first logon after the switch, whatever sessions were opened
    // before it.
    EXPECT_EQ(FClient.Uid(), QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
}

// Three things are compared: the saved text, the demo file before and after, and the data folder
// loaded again by the server's own loader.
TEST_F(Transport, SaveDatabaseWritesTheDataFolderOnly)
{
    const QString demoTables = QStringLiteral(MORVEX_DEMO_DIR "/tables.json");
    QFile demo(demoTables);
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    // Has to be read before the server saves, as it is the state the demo file must still have
    // afterwards.
    const QByteArray demoBefore = demo.readAll();
    Accepted({ "CLEAR TABLE", "TABLE=[Plan]" });
    Accepted({ "SAVE DATABASE" });
    QFile saved(QDir(FServer.DataDir()).filePath("tables.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("\"Name\": \"Plan\""));
    // One record of the cleared table, searched for as text, so it depends on how the file is laid
    // out. The record count after loading below does not.
    EXPECT_FALSE(text.contains("[\"DE\", \"A\", \"2024\", 500]"));
    // The first read left the position at the end, where a second one would return nothing.
    demo.seek(0);
    EXPECT_EQ(demo.readAll(), demoBefore);

    // The saved folder loads again, with the change.
    MorvexServer::TDbDatabase database;
    QString error;
    ASSERT_TRUE(MorvexServer::LoadDatabase(FServer.DataDir(), database, error))
        << error.toStdString();
    // Fatal, because the result is used as a pointer in the next check.
    ASSERT_TRUE(database.FindTable("Plan"));
    EXPECT_EQ(database.FindTable("Plan")->RecordCount, 0);
    EXPECT_EQ(database.FindTable("Sales")->RecordCount, 12);
}

// Without --test-controls there is no "/control/"; the demo folder itself is never the data
// folder, so that nothing can write into it.
TEST(TransportStart, ControlsNeedTheirFlagAndTheDemoIsNeverTheDataFolder)
{
    QTemporaryDir folder;
    QString error;
    const QString binary = QStringLiteral(MORVEX_BINARY_DIR "/server/morvex-server");
    QProcess server;
    // Runs the executable directly to choose its arguments, which here leave out the test
    // controls. Port 0 lets the system pick a free port, so the number has to be read from the
    // output.
    server.start(binary,
                 { "--port",
                   "0",
                   "--bind",
                   "127.0.0.1",
                   "--data",
                   folder.path() + "/data",
                   "--exit-with-parent" });
    ASSERT_TRUE(server.waitForStarted());
    QByteArray output;
    // Output can arrive in pieces and is collected until "ready" appears. The wait returns false
    // after 20 seconds without output or when the process ends, so the loop cannot hang.
    while (!output.contains("ready") && server.waitForReadyRead(20000))
        output += server.readAllStandardOutput();
    const QRegularExpression port(QStringLiteral("127\\.0\\.0\\.1:(\\d+)/rpc"));
    const auto match = port.match(QString::fromLocal8Bit(output));
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    httplib::Client client("127.0.0.1", match.captured(1).toInt());
    const httplib::Result result = client.Post("/control/ping", "{}", "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_TRUE(QFile::exists(folder.path() + "/data/files/Workspace/Sales"))
        << "an empty data folder gets the demo";
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(10000));

    // A copy of the demo stands in for the demo folder.
    const QString demo = folder.path() + "/demo";
    ASSERT_TRUE(QDir().mkpath(demo));
    // A copy into which the server could write without harm if it did start; the real demo stays
    // out of reach.
    for (const char *name :
         { "database.json", "dimensions.json", "tables.json", "users.json", "commands.json" })
        ASSERT_TRUE(QFile::copy(QStringLiteral(MORVEX_DEMO_DIR "/") + name, demo + '/' + name));
    QProcess refused;
    refused.start(binary, { "--port", "0", "--data", demo, "--demo", demo });
    // A server that accepted the arguments would keep running, and this wait would fail after 20
    // seconds. The exit code and the message then show that it ended for the expected reason.
    ASSERT_TRUE(refused.waitForFinished(20000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_TRUE(refused.readAllStandardError().contains("must not be the demo folder"));

    QProcess outside;
    // The data folder is the one the first server filled and used, which leaves the address as the
    // only thing to refuse.
    outside.start(binary,
                  { "--port", "0", "--bind", "0.0.0.0", "--data", folder.path() + "/data" });
    ASSERT_TRUE(outside.waitForFinished(20000));
    EXPECT_EQ(outside.exitCode(), 1);
    EXPECT_TRUE(outside.readAllStandardError().contains("is not a loopback address"));
}
