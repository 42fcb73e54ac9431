// The output-side test controls: held replies, slow, chunked and close-delimited bodies, reply
// reshaping, other data folders, and the raw responder's connection faults.

#include "ServerTestClient.h"

#include "core/logic/UtilReplyWriter.h"
#include "tests/support/RawResponder.h"

#include <QJsonArray>
#include <QSet>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

namespace {

QString HeaderValue(const TServerFixture::THeaders &iHeaders, const QByteArray &iName)
{
    for (const auto &[name, value] : iHeaders) {
        if (name == iName)
            return QString::fromLatin1(value);
    }
    return QStringLiteral("<none>");
}

} // namespace

class Controls : public TServerTest
{
protected:
    // A failed run is recorded with EXPECT, not ASSERT, so the reply is handed back either way and
    // the caller's own checks still run on it. CONNECT is run with iSession false, since it is the
    // request that yields the Uid.
    TTestReply Run(const QStringList &iLines, bool iSession = true)
    {
        TTestReply reply;
        EXPECT_TRUE(FClient.Run(iLines, reply, iSession)) << reply.ReadError.toStdString();
        return reply;
    }
};

TEST_F(Controls, AStalledReplyWaitsForTheRelease)
{
    ASSERT_TRUE(
        FServer.AddRule({ { "Command", "SHOW TABLES" }, { "Stall", true }, { "Count", 1 } }));
    // Filled by the request thread, so it is read only after join().
    TTestReply held;
    // The held request blocks its caller, so it gets a client of its own and FClient stays free
    // for the main thread. Taking over the Uid puts both clients in the same session, which shows
    // that a held reply does not block even that session.
    TTestClient other(FServer);
    other.SetUid(FClient.Uid());
    std::thread request([&] { other.Run({ "SHOW TABLES" }, held); });
    // Without this wait the log could be empty merely because the request had not arrived yet, and
    // the next check would prove nothing.
    ASSERT_TRUE(FServer.WaitStalled(1));
    // Nothing was answered while the reply is held; other requests go on.
    EXPECT_TRUE(FServer.RequestLog("SHOW TABLES").isEmpty());
    EXPECT_TRUE(Run({ "SHOW DIMENSIONS" }).Accepted());
    // The release has to come before join(): the thread returns only once its reply has been sent.
    ASSERT_TRUE(FServer.ReleaseStalled());
    request.join();
    EXPECT_TRUE(held.Accepted()) << held.Error().toStdString();
    EXPECT_EQ(held.Table.RecordCount(), 3);
}

TEST_F(Controls, TransferVariantsCarryTheSameReply)
{
    // The baseline is fetched before any rule is added, so it shows the reply in its ordinary
    // transfer form.
    QByteArray plain;
    QString error;
    const QByteArray body = FServer.Script({ "SHOW DIMENSIONS", "Uid=" + FClient.Uid() });
    ASSERT_TRUE(FServer.Post(body, plain, error)) << error.toStdString();
    // The first statistic line holds the elapsed time, which may differ between two requests, so
    // it is removed before comparing. What remains is joined into one list: output lines, other
    // statistic lines such as "Records=7", then the dimension names.
    const auto withoutMilliseconds = [](QByteArray iReply) {
        TTestReply reply;
        ReadReply(iReply, reply);
        reply.Statistic.removeFirst();
        return reply.Output + reply.Statistic + reply.Column("Dimension");
    };

    struct TCase
    {
        const char *Name;
        QJsonObject Rule;
        const char *ContentLength;
        const char *TransferEncoding;
        const char *Connection;
    };
    const TCase cases[] = {
        { "slow body",
          { { "SlowBody", QJsonObject { { "Bytes", 7 }, { "PauseMs", 1 } } } },
          "",
          "<none>",
          "close" },
        { "chunked", { { "Chunked", true } }, "<none>", "chunked", "close" },
        { "chunked and slow",
          { { "Chunked", true }, { "SlowBody", QJsonObject { { "Bytes", 5 } } } },
          "<none>",
          "chunked",
          "close" },
        { "close-delimited", { { "CloseDelimited", true } }, "<none>", "<none>", "close" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // A copy, because the table is const and each row lists only its transfer setting; the
        // command and the count are the same for all rows.
        QJsonObject rule = row.Rule;
        rule.insert("Command", "SHOW DIMENSIONS");
        rule.insert("Count", 1);
        ASSERT_TRUE(FServer.AddRule(rule));
        QByteArray reply;
        TServerFixture::THeaders headers;
        ASSERT_TRUE(
            FServer.PostWith(FServer.ClientHeaders(), body, reply, error, nullptr, &headers))
            << error.toStdString();
        EXPECT_EQ(withoutMilliseconds(reply), withoutMilliseconds(plain));
        const QString length = *row.ContentLength ? QString::fromLatin1(row.ContentLength)
                                                  : QString::number(reply.size());
        EXPECT_EQ(HeaderValue(headers, "content-length"), length);
        EXPECT_EQ(HeaderValue(headers, "transfer-encoding"), row.TransferEncoding);
        EXPECT_EQ(HeaderValue(headers, "connection"), row.Connection);
    }
}

TEST_F(Controls, ReshapingRewritesTheReplyAsTheClientReadsIt)
{
    struct TCase
    {
        const char *Name;
        QStringList Request;
        QJsonObject Shape;
        // Gets the parsed reply. An ASSERT inside it leaves only this function, so the loop still
        // goes on to the next case.
        std::function<void(const TTestReply &)> Check;
    };
    const QStringList dimensions { "SHOW DIMENSIONS" };
    const QStringList connect { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" };
    const TCase cases[] = {
        { "names in other letter case",
          dimensions,
          { { "RenameFields",
              QJsonObject { { "Dimension", "DIMENSION" }, { "Fixed", "fixed" } } } },
          [](const TTestReply &iReply) {
              // Renamed fields keep their places. The lookup by "Dimension" still finds
              // "DIMENSION", so names are matched without regard to case.
              EXPECT_EQ(iReply.FieldNames(),
                        (QStringList { "DIMENSION", "fixed", "Group", "OriginalName" }));
              EXPECT_EQ(iReply.Value(0, "Dimension").toString(), "Region");
          } },
        { "two names differing only in case",
          dimensions,
          { { "AddFields",
              QJsonArray { QJsonObject { { "Name", "FIXED" },
                                         { "Type", "Boolean" },
                                         { "Value", true },
                                         { "At", 2 } } } } },
          [](const TTestReply &iReply) {
              // "At" counts from zero: position 2 puts FIXED between Fixed and Group.
              EXPECT_EQ(iReply.FieldNames(),
                        (QStringList { "Dimension", "Fixed", "FIXED", "Group", "OriginalName" }));
              // A lookup finds the first of the two.
              EXPECT_EQ(iReply.Value(0, "fixed").toBool(), false);
              // Read by index, because a lookup by name stops at the field in position 1.
              EXPECT_EQ(iReply.Table.GetValue(0, 2).toBool(), true);
          } },
        { "an extra field with values per record",
          dimensions,
          { { "AddFields",
              QJsonArray { QJsonObject { { "Name", "Extra" },
                                         { "Type", "Integer" },
                                         { "Values", QJsonArray { 1, 2 } } } } } },
          [](const TTestReply &iReply) {
              // With no "At", the new field goes to the end.
              EXPECT_EQ(iReply.FieldNames().last(), "Extra");
              // Two values are given for seven records; the third record, which has none, reads as
              // 0.
              EXPECT_EQ(iReply.Column("Extra").mid(0, 3), (QStringList { "1", "2", "0" }));
          } },
        { "one field dropped",
          dimensions,
          { { "DropFields", QJsonArray { "Fixed" } } },
          [](const TTestReply &iReply) {
              EXPECT_EQ(iReply.FieldNames(),
                        (QStringList { "Dimension", "Group", "OriginalName" }));
          } },
        { "fields reordered",
          dimensions,
          { { "OrderFields", QJsonArray { "OriginalName", "Group" } } },
          [](const TTestReply &iReply) {
              // Only two fields are named. They come first in the given order, and the rest follow
              // in the order they had before.
              EXPECT_EQ(iReply.FieldNames(),
                        (QStringList { "OriginalName", "Group", "Dimension", "Fixed" }));
              // The values move along with their fields: record 3 is still Day.
              EXPECT_EQ(iReply.Value(3, "Dimension").toString(), "Day");
          } },
        { "a field as another type",
          dimensions,
          { { "RetypeFields", QJsonObject { { "Fixed", "String" }, { "Group", "Float" } } } },
          [](const TTestReply &iReply) {
              // Group is sent as Float, but its type is expected to read as None. OriginalName
              // stands after it, so finding Day there shows that the reader keeps its place past
              // such a column.
              EXPECT_EQ(iReply.FieldTypes(),
                        (QStringList { "String", "String", "None", "String" }));
              EXPECT_EQ(iReply.Column("Fixed").mid(2, 2), (QStringList { "True", "True" }));
              EXPECT_EQ(iReply.Column("OriginalName").value(3), "Day");
          } },
        { "a field with given values",
          dimensions,
          { { "SetValues",
              QJsonObject { { "Group", "date" }, { "Dimension", QJsonArray { "Tag" } } } } },
          [](const TTestReply &iReply) {
              const QStringList groups = iReply.Column("Group");
              // A single value fills the column in every record, so the set shrinks to one entry.
              // An array replaces values from the first record on: one entry changes record 0 to
              // Tag and leaves Product in record 1.
              EXPECT_EQ(QSet<QString>(groups.begin(), groups.end()), (QSet<QString> { "date" }));
              EXPECT_EQ(iReply.Column("Dimension").mid(0, 2), (QStringList { "Tag", "Product" }));
          } },
        { "CONNECT without Uid",
          connect,
          { { "DropFields", QJsonArray { "Uid" } } },
          [](const TTestReply &iReply) {
              EXPECT_TRUE(iReply.Accepted());
              EXPECT_EQ(iReply.FieldNames(),
                        (QStringList { "Sys", "Admin", "Designer", "Domain" }));
          } },
        { "CONNECT without one rights field",
          connect,
          { { "DropFields", QJsonArray { "Designer" } } },
          [](const TTestReply &iReply) {
              EXPECT_EQ(iReply.FieldNames(), (QStringList { "Uid", "Sys", "Admin", "Domain" }));
          } },
        { "CONNECT with two records",
          connect,
          { { "AddRecords",
              QJsonArray {
                  QJsonObject { { "Uid", "{SECOND}" }, { "Sys", false }, { "Admin", false } } } } },
          [](const TTestReply &iReply) {
              // Fatal, because the checks below read record 1.
              ASSERT_EQ(iReply.Table.RecordCount(), 2);
              EXPECT_EQ(iReply.Value(1, "Uid").toString(), "{SECOND}");
              EXPECT_EQ(iReply.Value(1, "Sys").toBool(), false);
              // The added record names neither Designer nor Domain, yet they are expected as true
              // and DEMO, not as false and empty.
              EXPECT_EQ(iReply.Value(1, "Designer").toBool(), true);
              EXPECT_EQ(iReply.Value(1, "Domain").toString(), "DEMO");
              EXPECT_NE(iReply.Value(0, "Uid").toString(), "{SECOND}");
          } },
        { "statistics without Server Milliseconds",
          dimensions,
          { { "ServerMilliseconds", "Drop" } },
          [](const TTestReply &iReply) {
              EXPECT_EQ(iReply.Statistic, (QStringList { "Records=7" }));
          } },
        { "Server Milliseconds last with a fixed value",
          dimensions,
          { { "ServerMilliseconds", "Last" }, { "FixedMilliseconds", 42 } },
          [](const TTestReply &iReply) {
              EXPECT_EQ(iReply.Statistic, (QStringList { "Records=7", "Server Milliseconds=42" }));
          } },
        { "Server Milliseconds in the middle",
          dimensions,
          { { "AddStatistic", QJsonArray { "Extra=1" } },
            { "ServerMilliseconds", "Middle" },
            { "FixedMilliseconds", 5 } },
          [](const TTestReply &iReply) {
              // The extra line is needed here: with Records=7 alone there would be no middle to
              // put the time in.
              EXPECT_EQ(iReply.Statistic,
                        (QStringList { "Records=7", "Server Milliseconds=5", "Extra=1" }));
          } },
        { "Server Milliseconds first",
          dimensions,
          { { "AddStatistic", QJsonArray { "Extra=1" } },
            { "ServerMilliseconds", "First" },
            { "FixedMilliseconds", 0 } },
          [](const TTestReply &iReply) {
              // Zero counts as a fixed value like any other, not as "not set".
              EXPECT_EQ(iReply.Statistic,
                        (QStringList { "Server Milliseconds=0", "Records=7", "Extra=1" }));
          } },
        { "no output line",
          dimensions,
          { { "Output", QJsonArray {} } },
          [](const TTestReply &iReply) {
              // A reply with no output lines is still well formed, and its table is read in full.
              EXPECT_TRUE(iReply.Read);
              EXPECT_TRUE(iReply.Output.isEmpty());
              EXPECT_EQ(iReply.Table.RecordCount(), 7);
          } },
        { "GET FILE without a Text field",
          { "GET FILE", "FILE=[Workspace/Sales]" },
          { { "DropFields", QJsonArray { "Text" } } },
          [](const TTestReply &iReply) {
              EXPECT_TRUE(iReply.Accepted());
              // -1 stands for a field that is not there. The record count stays at 216, as
              // dropping a field removes no records.
              EXPECT_EQ(iReply.Table.FindFieldIndex("Text"), -1);
              EXPECT_EQ(iReply.Table.RecordCount(), 216);
          } },
        { "GET FILE with undecodable base64",
          { "GET FILE", "BASE64=True", "FILE=[Workspace/Sales]" },
          { { "SetValues", QJsonObject { { "Text", "!!not base64!!" } } } },
          [](const TTestReply &iReply) {
              // Decoding has to be strict: by default Qt skips characters outside the base64
              // alphabet and would return bytes for this text. With the abort option the result
              // converts to false.
              const QString text = iReply.Column("Text").join(QString());
              EXPECT_FALSE(QByteArray::fromBase64Encoding(text.toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors));
          } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // The first request line doubles as the command the rule applies to. A count of 1 keeps a
        // row's shape from carrying over to the next row with the same command.
        ASSERT_TRUE(FServer.AddRule(
            { { "Command", row.Request.first() }, { "Count", 1 }, { "Shape", row.Shape } }));
        const bool session = row.Request.first() != QLatin1String("CONNECT");
        row.Check(Run(row.Request, session));
    }
    // An unknown shape key and an unknown position are both refused when the rule is added, so a
    // misspelt rule cannot pass unnoticed.
    EXPECT_FALSE(FServer.AddRule({ { "Shape", QJsonObject { { "Sideways", true } } } }));
    EXPECT_FALSE(FServer.AddRule({ { "Shape", QJsonObject { { "ServerMilliseconds", "Top" } } } }));
}

TEST(ControlsData, AnotherDataFolderReplacesTheDemoUntilTheEnd)
{
    // Logs on with a new client at each call, so no session has to outlive a Reset or a second
    // Start. Each record becomes Dimension|Group|OriginalName; an empty group leaves two bars
    // together, as in "Region||Region".
    const auto dimensions = [](TServerFixture &ioServer) {
        TTestClient client(ioServer);
        EXPECT_TRUE(client.Logon());
        TTestReply reply;
        EXPECT_TRUE(client.Run({ "SHOW DIMENSIONS" }, reply));
        QStringList rows;
        for (qint32 r = 0; r < reply.Table.RecordCount(); ++r)
            rows.append(QStringList { reply.Value(r, "Dimension").toString(),
                                      reply.Value(r, "Group").toString(),
                                      reply.Value(r, "OriginalName").toString() }
                            .join(QLatin1Char('|')));
        return rows;
    };
    TServerFixture server;
    TServerFixture::TOptions options;
    options.DataFolder = TServerFixture::TestDataFolder("tag-day");
    QString error;
    ASSERT_TRUE(server.Start(options, error)) << error.toStdString();
    const QStringList tagDay { "Region||Region", "Tag|date|Day" };
    EXPECT_EQ(dimensions(server), tagDay);
    // Reset must keep the chosen data folder and not fall back to the demo data.
    ASSERT_TRUE(server.Reset());
    EXPECT_EQ(dimensions(server), tagDay);

    options.DataFolder = TServerFixture::TestDataFolder("no-dates");
    // The same fixture is started again with other options, and the new folder takes the place of
    // the first.
    ASSERT_TRUE(server.Start(options, error)) << error.toStdString();
    EXPECT_EQ(dimensions(server), (QStringList { "Region||Region", "Product||Product" }));
}

TEST(ControlsRaw, ResetAfterTheRequestAndCloseAfterHalfTheReply)
{
    const QByteArray reply = MakeOutputReply({ "OK" }, { "Server Milliseconds=0" });
    // Speaks HTTP over a bare socket, so that a reset and a cut-off body are seen as the system
    // reports them. Returns 0 when the peer closes in order and the errno of recv otherwise.
    // Received bytes are appended to oResponse, so the caller clears it between exchanges.
    const auto exchange = [](int iPort, QByteArray &oResponse) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(iPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        const QByteArray body = TServerFixture::Script({ "SHOW TABLES", "Uid={S}" });
        const QByteArray request = "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process.
        EXPECT_EQ(::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL),
                  ssize_t(request.size()));
        char buffer[4096];
        ssize_t n = 0;
        // recv gives 0 at an orderly close and -1 on an error; both end the loop, and n tells them
        // apart afterwards.
        while ((n = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            oResponse.append(buffer, n);
        // Taken before close(), which may overwrite errno.
        const int fault = n < 0 ? errno : 0;
        ::close(socket);
        return fault;
    };

    TRawResponder reset;
    QString error;
    ASSERT_TRUE(reset.Start(TRawResponder::TFault::ResetAfterRequest, reply, error))
        << error.toStdString();
    QByteArray response;
    EXPECT_EQ(exchange(reset.Port(), response), ECONNRESET);
    EXPECT_TRUE(response.isEmpty());
    EXPECT_EQ(reset.Requests(), 1);

    TRawResponder half;
    ASSERT_TRUE(half.Start(TRawResponder::TFault::CloseAfterHalfReply, reply, error))
        << error.toStdString();
    response.clear();
    EXPECT_EQ(exchange(half.Port(), response), 0);
    const qsizetype headerEnd = response.indexOf("\r\n\r\n");
    // indexOf gives -1 when the blank line is missing, and the body could not be cut out below.
    ASSERT_GT(headerEnd, 0);
    // The header announces the whole reply although only half of it follows; the mismatch is how a
    // client can tell that the body was cut short.
    EXPECT_TRUE(response.contains("Content-Length: " + QByteArray::number(reply.size())));
    // The 4 skips the blank line's own bytes. The half is rounded down: a reply of 101 bytes would
    // give 50.
    EXPECT_EQ(response.mid(headerEnd + 4), reply.left(reply.size() / 2));
    // The client's reader takes the half reply as malformed.
    TTestReply read;
    EXPECT_FALSE(ReadReply(response.mid(headerEnd + 4), read));
}
