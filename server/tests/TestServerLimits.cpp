// Requests that never end or never stop growing: floods of body, compressed body, headers and
// request line, slow clients and idle connections. The server's peak memory is read from its
// own accounting in /proc; waits on the server carry a time limit of the test's own.

#include "ServerTestClient.h"

#include <QFile>
#include <QRegularExpression>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// How long any wait on the server may take in these tests.
constexpr int TestLimitMs = 20000;

const QByteArray LogonBody = "CONNECT\r\nUSER=Sys\r\nPASSWORD=\r\nDATABASE=Demo\r\n";

qint64 StatusKiB(qint64 iPid, const char *iField)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(iPid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(iField),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Sets the process's peak resident size back to its present size.
bool ResetPeak(qint64 iPid)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(iPid));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A plain TCP client that sends raw bytes and reads whatever comes back.
class TRawClient
{
public:
    explicit TRawClient(int iPort)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout { TestLimitMs / 1000, 0 };
        setsockopt(FSocket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(iPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FConnected
            = ::connect(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~TRawClient() { ::close(FSocket); }
    TRawClient(const TRawClient &) = delete;
    TRawClient &operator=(const TRawClient &) = delete;

    bool Connected() const { return FConnected; }
    // False once the server takes no more (it closed or reset the connection).
    bool Send(QByteArrayView iBytes)
    {
        for (qsizetype sent = 0; sent < iBytes.size();) {
            const ssize_t n
                = ::send(FSocket, iBytes.data() + sent, size_t(iBytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    // True when something (or the end) can be read within iMs.
    bool Readable(int iMs) const
    {
        pollfd descriptor { FSocket, POLLIN, 0 };
        return ::poll(&descriptor, 1, iMs) > 0;
    }
    // Reads until the server closes; false when it has not closed within the test's limit.
    bool ReadToClose(QByteArray &oData)
    {
        const auto deadline = TClock::now() + std::chrono::milliseconds(TestLimitMs);
        char buffer[65536];
        while (TClock::now() < deadline) {
            if (!Readable(100))
                continue;
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true; // closed, or reset after the reply
            oData.append(buffer, n);
        }
        return false;
    }

private:
    int FSocket = -1;
    bool FConnected = false;
};

QByteArray PostHead(const QByteArray &iHeaders)
{
    return "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\n" + iHeaders + "\r\n";
}

// 96 MiB of "a", gzip-compressed (about 100 KB).
QByteArray GzipBomb()
{
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray block(1 << 20, 'a');
    QByteArray out;
    char buffer[65536];
    for (int i = 0; i < 96; ++i) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
        stream.avail_in = uInt(block.size());
        const int flush = i == 95 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

bool Answered(int iPort, const QByteArray &iRequest, QByteArray &oReply)
{
    TRawClient client(iPort);
    return client.Connected() && client.Send(iRequest) && client.ReadToClose(oReply)
        && oReply.startsWith("HTTP/1.1 200") && oReply.contains("OK");
}

QByteArray LogonRequest()
{
    return PostHead("Connection: close\r\nContent-Length: " + QByteArray::number(LogonBody.size())
                    + "\r\n")
        + LogonBody;
}

} // namespace

// Each flood is 96 MiB against a 1 MiB body limit: the server stops reading when the limit or
// the head cap is passed, its peak memory stays far below the flood, and it goes on serving.
TEST(Limits, FloodsAreCutShortAndTheServerStaysSmall)
{
    TServerFixture server;
    TServerFixture::TOptions options;
    options.Arguments = QStringList { "--max-body", "1048576" };
    QString error;
    ASSERT_TRUE(server.Start(options, error)) << error.toStdString();
    const qint64 pid = server.ProcessId();
    ASSERT_GT(StatusKiB(pid, "VmHWM"), 0);

    const QByteArray chunk = "10000\r\n" + QByteArray(65536, 'a') + "\r\n";
    const QByteArray bomb = GzipBomb();
    const QByteArray refusal = "Error: The request is larger than 1048576 bytes.";
    const struct
    {
        const char *Name;
        QByteArray Head;
        std::function<QByteArray(int)> Part; // part i of the flood, empty at its end
        QByteArray Reply; // what the reply holds, when the client can still read it
        bool ReplyCertain; // the flood is sent whole before the server answers
    } cases[] = {
        { "a chunked body",
          PostHead("Transfer-Encoding: chunked\r\n"),
          [&](int i) { return i < 1536 ? chunk : QByteArray(); },
          refusal,
          false },
        { "a gzip body that inflates to 96 MiB",
          PostHead("Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(bomb.size())
                   + "\r\n"),
          [&](int i) { return i == 0 ? bomb : QByteArray(); },
          refusal,
          true },
        { "a declared length over the limit",
          PostHead("Content-Length: 100663296\r\n"),
          [&](int i) { return i < 1536 ? QByteArray(65536, 'a') : QByteArray(); },
          refusal,
          false },
        { "header lines without end",
          "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\n",
          [](int i) {
              return i < 24576 ? "X-Filler: " + QByteArray(4086, 'b') + "\r\n" : QByteArray();
          },
          "HTTP/1.1 431 ",
          false },
        { "a request line without end",
          "POST /rpc?",
          [](int i) { return i < 1536 ? QByteArray(65536, 'c') : QByteArray(); },
          "HTTP/1.1 414 ",
          false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const qint64 resident = StatusKiB(pid, "VmRSS");
        ASSERT_TRUE(ResetPeak(pid));
        {
            TRawClient client(server.Port());
            ASSERT_TRUE(client.Connected());
            bool sent = client.Send(c.Head);
            for (int i = 0; sent; ++i) {
                const QByteArray part = c.Part(i);
                if (part.isEmpty())
                    break;
                sent = client.Send(part);
            }
            QByteArray reply;
            EXPECT_TRUE(client.ReadToClose(reply)) << "the server closes the connection";
            if (c.ReplyCertain || !reply.isEmpty()) {
                EXPECT_TRUE(reply.contains(c.Reply)) << reply.left(200).toStdString();
            }
        }
        const qint64 peak = StatusKiB(pid, "VmHWM");
        EXPECT_LT(peak - resident, 32 * 1024) << "peak " << peak << " kB, before " << resident;
        QByteArray reply;
        EXPECT_TRUE(Answered(server.Port(), LogonRequest(), reply)) << reply.toStdString();
    }
}

// 33 clients that send a header byte now and then hold a worker each, one more than a fixed
// pool of 32 would have; a normal client is still answered at once.
TEST(Limits, SlowClientsLeaveTheServerAnswering)
{
    TServerFixture server;
    QString error;
    ASSERT_TRUE(server.Start(error)) << error.toStdString();

    std::vector<std::unique_ptr<TRawClient>> slow;
    for (int i = 0; i < 33; ++i) {
        slow.push_back(std::make_unique<TRawClient>(server.Port()));
        ASSERT_TRUE(slow.back()->Connected());
        ASSERT_TRUE(slow.back()->Send("POST /rpc HTTP/1.1\r\nX-Slow: "));
    }
    TRawClient normal(server.Port());
    ASSERT_TRUE(normal.Connected());
    ASSERT_TRUE(normal.Send(LogonRequest()));
    // The slow clients go on dripping, as an attacker would, until the normal client has its
    // answer or the test's limit passes.
    const auto deadline = TClock::now() + std::chrono::milliseconds(TestLimitMs);
    bool answered = false;
    while (!answered && TClock::now() < deadline) {
        answered = normal.Readable(1000);
        for (const auto &client : slow)
            client->Send("s");
    }
    ASSERT_TRUE(answered);
    QByteArray reply;
    EXPECT_TRUE(normal.ReadToClose(reply));
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200") && reply.contains("OK")) << reply.toStdString();
}

// The time-outs: to the end of the headers however the bytes drip, between two bytes of the
// body but not for the whole body, and for an idle kept-alive connection.
TEST(Limits, RequestsMustArriveInTime)
{
    TServerFixture server;
    TServerFixture::TOptions options;
    options.Arguments = QStringList { "--head-timeout", "400", "--byte-timeout", "10000",
                                      "--idle-timeout", "300" };
    QString error;
    ASSERT_TRUE(server.Start(options, error)) << error.toStdString();

    {
        SCOPED_TRACE("headers dripping a byte every 50 ms are cut at the head time-out");
        TRawClient client(server.Port());
        ASSERT_TRUE(client.Send("POST /rpc HTTP/1.1\r\n"));
        const auto deadline = TClock::now() + std::chrono::milliseconds(TestLimitMs);
        while (!client.Readable(50) && TClock::now() < deadline)
            client.Send("x");
        QByteArray reply;
        EXPECT_TRUE(client.ReadToClose(reply));
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 408 ")) << reply.toStdString();
    }
    {
        SCOPED_TRACE("a body arriving in pieces over longer than the head time-out is read");
        TRawClient client(server.Port());
        ASSERT_TRUE(client.Send(PostHead("Connection: close\r\nContent-Length: "
                                         + QByteArray::number(LogonBody.size()) + "\r\n")));
        for (qsizetype i = 0; i < LogonBody.size(); i += 12) {
            EXPECT_FALSE(client.Readable(150)) << "no answer before the body is whole";
            client.Send(LogonBody.mid(i, 12));
        }
        QByteArray reply;
        EXPECT_TRUE(client.ReadToClose(reply));
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200") && reply.contains("OK"))
            << reply.toStdString();
    }
    {
        SCOPED_TRACE("an idle kept-alive connection is closed");
        TRawClient client(server.Port());
        ASSERT_TRUE(
            client.Send(PostHead("Content-Length: " + QByteArray::number(LogonBody.size()) + "\r\n")
                        + LogonBody));
        QByteArray reply;
        EXPECT_TRUE(client.ReadToClose(reply));
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.toStdString();
        EXPECT_FALSE(reply.contains("Connection: close")) << "kept alive until idle";
    }
}
