/*
 * Serves request scripts over HTTP and HTTPS on loopback addresses. Start checks the addresses,
 * creates the test controls if asked and calls Listen once per scheme; Listen builds one server
 * per address, has Configure install the handlers, binds it and runs it on a thread of its own. A
 * POST to "/rpc" is read under the size limit, perhaps shaped by the test controls, executed,
 * logged and sent. The handlers on all listeners share the options, the controls and the executor,
 * so these must be in place before the first thread starts and stay until Stop has joined the last
 * one.
 */
#include "server/UtilServerHttp.h"

#include "core/logic/UtilReplyWriter.h"
#include "server/UtilTestControls.h"

#include <httplib.h>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <functional>
#include <set>

namespace MorvexServer {

namespace {

const char *const ReplyContentType = "application/octet-stream";
// From this size on a reply's connection gives the freed memory back when it ends.
constexpr qsizetype LargeReplyBytes = 16 * 1024 * 1024;

QString FromStd(const std::string &iText)
{
    return QString::fromUtf8(iText.data(), qsizetype(iText.size()));
}

// Copies by length and without decoding, so zero bytes and invalid UTF-8 in a body survive.
QByteArray BytesOf(const std::string &iText)
{
    return QByteArray(iText.data(), qsizetype(iText.size()));
}

// A header sent twice stays two entries here; nothing is merged, so a later check can still see
// the repetition.
THeaderList HeadersOf(const httplib::Headers &iHeaders)
{
    THeaderList headers;
    // httplib adds the socket's addresses as pseudo headers.
    static const std::set<std::string> pseudo {
        "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"
    };
    for (const auto &[name, value] : iHeaders) {
        if (!pseudo.count(name))
            headers.append({ FromStd(name), FromStd(value) });
    }
    return headers;
}

// Sends the reply body another way when a transfer rule asks: chunked, delimited by the end of
// the connection, or in pieces with pauses between them.
void SetReplyBody(httplib::Response &oResponse,
                  const QByteArray &iBody,
                  const TReplyTransfer &iTransfer)
{
    // A plain transfer keeps the body that set_content stored.
    if (iTransfer.IsPlain())
        return;
    // The provider setters below add a Content-Type of their own to a multimap; without the erase
    // the reply would carry it twice.
    oResponse.body.clear();
    oResponse.headers.erase("Content-Type");
    // Without a chunk size the whole body is one piece. With ChunkBytes 4 a body of 10 bytes goes
    // out as 4, 4 and 2.
    const size_t piece
        = iTransfer.ChunkBytes > 0 ? size_t(iTransfer.ChunkBytes) : size_t(iBody.size());
    const auto pause = std::chrono::milliseconds(iTransfer.PauseMs);
    // Writes the piece at iOffset; the pause comes between pieces, not after the last.
    // A provider without a length ends the body with done().
    const auto write
        = [iBody, piece, pause](size_t iOffset, httplib::DataSink &ioSink, bool iEnds) {
              // httplib calls the provider after the request handler has returned, so the lambda
              // holds its own QByteArray instead of a reference.
              const size_t size = size_t(iBody.size());
              if (iOffset > 0 && pause.count() > 0)
                  std::this_thread::sleep_for(pause);
              // The inner min keeps the unsigned subtraction from wrapping: for size 10 and piece
              // 4, offset 8 gives 2 and an offset past the end gives 0.
              const size_t length = std::min(piece, size - std::min(iOffset, size));
              if (length > 0 && !ioSink.write(iBody.constData() + iOffset, length))
                  return false;
              // An empty body gets here on the first call with length 0 and ends at once; without
              // done() httplib would go on asking for more.
              if (iEnds && iOffset + length >= size)
                  ioSink.done();
              return true;
          };
    const auto withoutLength = [write](size_t iOffset, httplib::DataSink &ioSink) {
        return write(iOffset, ioSink, true);
    };
    // Chunked wins when both flags are set.
    if (iTransfer.Chunked) {
        oResponse.set_chunked_content_provider(ReplyContentType, withoutLength);
    } else if (iTransfer.CloseDelimited) {
        // With neither a length nor chunks, the client knows the end of the body only by the
        // closing connection.
        oResponse.set_header("Connection", "close");
        oResponse.set_content_provider(ReplyContentType, withoutLength);
    } else {
        // The length is announced, so httplib stops by itself once that many bytes are written and
        // done() is not needed.
        oResponse.set_content_provider(size_t(iBody.size()),
                                       ReplyContentType,
                                       [write](size_t iOffset, size_t, httplib::DataSink &ioSink) {
                                           return write(iOffset, ioSink, false);
                                       });
    }
}

} // namespace

// Judges the text alone and resolves no names: "localhost" is the one name accepted, everything
// else must be a numeric address.
bool IsLoopbackAddress(const QString &iAddress)
{
    if (iAddress.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray address = iAddress.toLatin1();
    unsigned char buffer[16];
    if (inet_pton(AF_INET, address.constData(), buffer) == 1)
        return buffer[0] == 127;
    // Comparing the 16 parsed bytes instead of the text makes "::1" and "0:0:0:0:0:0:0:1" equal.
    if (inet_pton(AF_INET6, address.constData(), buffer) == 1) {
        static const unsigned char loopback[16]
            = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
        return std::equal(std::begin(buffer), std::end(buffer), std::begin(loopback));
    }
    return false;
}

TServerHttp::TServerHttp(TMorvexServer &iServer)
    : FServer(iServer)
{
}

TServerHttp::~TServerHttp()
{
    // Destroying a joinable std::thread ends the process, and the handlers still use this object,
    // so the threads must be joined before any member goes.
    Stop();
}

// Must run before the server is bound, since the socket options take effect when the socket is
// created. The handlers keep this object and the raw controls pointer, so both must outlive the
// listening threads.
void TServerHttp::Configure(httplib::Server &ioServer)
{
    const TRequestLimits limits = FOptions.Limits;
    // A worker per connection: slow clients hold only their own.
    ioServer.new_task_queue = [limits] { return new TConnectionPool(limits.MaxWorkers); };
    ioServer.set_keep_alive_max_count(size_t(limits.KeepAliveMax));
    // Bounds the bodies that httplib reads into the request itself, as for "/control/"; "/rpc"
    // reads its own through ReadBoundedBody.
    ioServer.set_payload_max_length(size_t(limits.MaxBody));
    // Headers and body go out in separate writes; without this each reply waits for the
    // client's delayed acknowledgement.
    ioServer.set_tcp_nodelay(true);
    // SO_REUSEADDR only: with SO_REUSEPORT a second server could bind the same port unnoticed.
    ioServer.set_socket_options([](int iSocket) {
        // Without this a restart could fail to bind while connections of the last run are still in
        // TIME_WAIT.
        int yes = 1;
        setsockopt(iSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    // Null without the test controls; then nothing is logged and no "/control/" path is installed.
    TServerControls *controls = FControls.get();
    const auto logExchange = [controls](const httplib::Request &iRequest,
                                        const QByteArray &iBody,
                                        const httplib::Response &iResponse,
                                        const QByteArray &iUncompressed,
                                        const TRpcInfo &iInfo,
                                        qint64 iMilliseconds) {
        if (!controls)
            return;
        TLogEntry entry;
        entry.Time = QDateTime::currentDateTime();
        entry.Client
            = QStringLiteral("%1:%2").arg(FromStd(iRequest.remote_addr)).arg(iRequest.remote_port);
        entry.Method = FromStd(iRequest.method);
        entry.Path = FromStd(iRequest.path);
        entry.Version = FromStd(iRequest.version);
        entry.Headers = HeadersOf(iRequest.headers);
        // Masked before it is parsed below, so Lines is built from the masked text too.
        entry.Body = controls->MaskPasswords(iBody);
        TRequestScript script;
        QString error;
        // The error is dropped on purpose of the log: a body that does not parse is still
        // recorded.
        script.Parse(entry.Body, error);
        entry.Lines = script.Lines();
        entry.Info = iInfo;
        entry.Status = iResponse.status;
        entry.ReplyHeaders = HeadersOf(iResponse.headers);
        entry.Reply = BytesOf(iResponse.body);
        entry.ReplyUncompressed = iUncompressed;
        entry.Milliseconds = iMilliseconds;
        controls->Log(std::move(entry));
    };

    // A body over the size limit: answered in the reply format, then the connection closes.
    const qint64 maxBody = limits.MaxBody;
    const auto refuseOversize
        = [logExchange, maxBody](const httplib::Request &iRequest, httplib::Response &oResponse) {
              // The rest of the body may be unread; on a kept connection it would be taken for the
              // next request.
              oResponse.set_header("Connection", "close");
              if (iRequest.path != "/rpc") {
                  oResponse.status = 413;
                  return;
              }
              // For "/rpc" the refusal is an ordinary reply with status 200 and the error in its
              // text; other paths get a bare 413.
              const QByteArray reply = TMorvexServer::Refusal(
                  QStringLiteral("The request is larger than %1 bytes.").arg(maxBody));
              oResponse.status = 200;
              oResponse.set_content(reply.constData(), size_t(reply.size()), ReplyContentType);
              logExchange(iRequest, {}, oResponse, reply, {}, 0);
          };
    InstallRequestGuard(ioServer, limits, "/rpc", refuseOversize);

    // The body is read here, bounded as it arrives and as it inflates.
    ioServer.Post(
        "/rpc",
        [this, controls, logExchange, refuseOversize](const httplib::Request &iRequest,
                                                      httplib::Response &oResponse,
                                                      const httplib::ContentReader &iReader) {
            // Started before the body is read, so the logged time includes receiving it and any
            // injected delay, but not the sending of the reply.
            QElapsedTimer timer;
            timer.start();
            QByteArray body;
            // On failure CurrentRequestFault tells the cause: too large gives the refusal above, a
            // time-out 408, anything else 400. Nothing is executed in these cases.
            if (!ReadBoundedBody(iReader, FOptions.Limits.MaxBody, body)) {
                if (CurrentRequestFault() == TRequestFault::BodyTooLarge) {
                    refuseOversize(iRequest, oResponse);
                } else {
                    oResponse.status = CurrentRequestFault() == TRequestFault::TimedOut ? 408 : 400;
                    oResponse.set_header("Connection", "close");
                }
                return;
            }
            TReplyShape shape;
            TRequestScript script;
            // Only the test controls need the script before execution, to pick a shape for it.
            // Without them the shape keeps its defaults; Execute gets the raw body either way.
            if (controls) {
                QString error;
                script.Parse(body, error);
                shape = controls->ShapeFor(script);
                if (shape.DelayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(shape.DelayMs));
                if (shape.Stall)
                    controls->Stall();
            }
            QByteArray reply;
            TRpcInfo info;
            // Filled in ahead, so that with the test controls the log names the command even when
            // Raw or Refuse skips the execution.
            info.Words = script.Words();
            info.Uid = script.Uid();
            // The first match wins: Raw, then Refuse, then the real execution. EmptyBody alone
            // leaves the reply empty, and in each case but the last the command does not run.
            if (shape.Raw) {
                reply = *shape.Raw;
            } else if (shape.Refuse) {
                QStringList lines = *shape.Refuse;
                // An empty list asks for the standard failure text.
                if (lines.isEmpty())
                    lines = QStringList { QStringLiteral("Error: Injected failure."),
                                          QStringLiteral("Command: ") + script.Words() };
                // The sections go out in the order of a normal reply, with no fields and zero
                // records.
                TReplyWriter writer;
                writer.WriteOutput(lines);
                writer.WriteStatistic({ QStringLiteral("Server Milliseconds=0") });
                writer.WriteFields({});
                writer.BeginRecords(0);
                writer.WriteEnd();
                reply = writer.Take();
            } else if (!shape.EmptyBody) {
                const THeaderList headers = HeadersOf(iRequest.headers);
                reply = FServer.Execute(body, &headers, &info);
            }
            // Receives the reason when reshaping fails; the reply is then replaced by a refusal
            // with that text.
            QString shapeError;
            // Raw bytes stay as given.
            if (shape.Shape && !shape.Raw && !shape.EmptyBody
                && !ReshapeReply(reply, *shape.Shape, reply, shapeError))
                reply = TMorvexServer::Refusal(shapeError, script.Words());
            // Stays the plain reply unless Compress succeeds; the header is set only then, so that
            // it matches the bytes sent.
            QByteArray sent = reply;
            if (!shape.Compression.isEmpty()
                && TServerControls::Compress(reply, shape.Compression, sent)) {
                oResponse.set_header("Content-Encoding",
                                     shape.Compression == QLatin1String("gzip") ? "gzip"
                                                                                : "deflate");
            }
            oResponse.status = shape.Status;
            if (!shape.Location.isEmpty())
                oResponse.set_header("Location", shape.Location.toStdString());
            oResponse.set_content(sent.constData(), size_t(sent.size()), ReplyContentType);
            // Measured before compression, because that is the memory used: a reply of 20 MiB
            // counts even if it shrinks to 1 MiB.
            if (reply.size() >= LargeReplyBytes)
                NoteLargeReply();
            // Must come before SetReplyBody, which may clear the response body that the log entry
            // copies.
            logExchange(iRequest, body, oResponse, reply, info, timer.elapsed());
            SetReplyBody(oResponse, sent, shape.Transfer);
        });

    if (controls) {
        const auto control = [controls](const httplib::Request &iRequest,
                                        httplib::Response &oResponse) {
            QByteArray reply;
            // The group takes everything after "/control/", slashes included: "/control/a/b" gives
            // "a/b".
            const QString command = FromStd(iRequest.matches[1]);
            oResponse.status = controls->Handle(command, BytesOf(iRequest.body), reply);
            oResponse.set_content(reply.constData(), size_t(reply.size()), "application/json");
        };
        ioServer.Get(R"(/control/(.+))", control);
        ioServer.Post(R"(/control/(.+))", control);
    }

    // Everything else: 404 with an empty body, logged like any exchange.
    const auto notFound
        = [logExchange](const httplib::Request &iRequest, httplib::Response &oResponse) {
              oResponse.status = 404;
              logExchange(iRequest, BytesOf(iRequest.body), oResponse, {}, {}, 0);
          };
    // Registered last, because httplib takes the first pattern that fits and ".*" would hide
    // "/control/". A GET of "/rpc" also ends here.
    ioServer.Get(".*", notFound);
    ioServer.Post(".*", notFound);
    ioServer.Put(".*", notFound);
    ioServer.Patch(".*", notFound);
    ioServer.Delete(".*", notFound);
    ioServer.Options(".*", notFound);
}

// Opens one listener per bind address. ioPort goes in as the wanted port and comes out as the
// bound one; on failure, listeners already started are left for the caller to stop.
bool TServerHttp::Listen(bool iTls, int &ioPort, QString &oError)
{
    for (qsizetype i = 0; i < FOptions.Bind.size(); ++i) {
        const QString address = FOptions.Bind.at(i);
        std::unique_ptr<httplib::Server> server;
        // RaiseBacklog belongs to the guarded types, not to httplib::Server. The raw pointer
        // captured below stays valid, since moving a unique_ptr does not move the object.
        std::function<bool()> raiseBacklog;
        if (iTls) {
            const std::string certificate = FOptions.TlsCertificate.toStdString();
            const std::string key = FOptions.TlsKey.toStdString();
            auto guarded = std::make_unique<TGuardedSslServer>(
                FOptions.Limits, [certificate, key](SSL_CTX &ioContext) {
                    // Allows TLS 1.2 and 1.3 only. The certificate is loaded before the key
                    // because the last check compares the two; one failure makes the whole set-up
                    // fail.
                    SSL_CTX_set_min_proto_version(&ioContext, TLS1_2_VERSION);
                    SSL_CTX_set_max_proto_version(&ioContext, TLS1_3_VERSION);
                    SSL_CTX_set_options(&ioContext, SSL_OP_NO_COMPRESSION);
                    return SSL_CTX_use_certificate_chain_file(&ioContext, certificate.c_str()) == 1
                        && SSL_CTX_use_PrivateKey_file(&ioContext, key.c_str(), SSL_FILETYPE_PEM)
                        == 1
                        && SSL_CTX_check_private_key(&ioContext) == 1;
                });
            raiseBacklog = [raw = guarded.get()] { return raw->RaiseBacklog(); };
            server = std::move(guarded);
            // All addresses use the same files, so this ends the start even for an address that
            // may otherwise be skipped.
            if (!server->is_valid()) {
                oError = QStringLiteral("The TLS certificate \"%1\" or key \"%2\" cannot be used.")
                             .arg(FOptions.TlsCertificate, FOptions.TlsKey);
                return false;
            }
        } else {
            auto guarded = std::make_unique<TGuardedServer>(FOptions.Limits);
            raiseBacklog = [raw = guarded.get()] { return raw->RaiseBacklog(); };
            server = std::move(guarded);
        }
        Configure(*server);
        const std::string host = address.toStdString();
        // With port 0 the first address gets a free port, say 40123, and ioPort then makes the
        // next address ask for 40123 too, so all share one number.
        int port = ioPort;
        if (port == 0)
            port = server->bind_to_any_port(host);
        else if (!server->bind_to_port(host, port))
            port = -1;
        // A listener whose backlog cannot be raised counts as not bound.
        if (port > 0 && !raiseBacklog())
            port = -1;
        if (port <= 0) {
            if (i == 0) {
                oError = QStringLiteral("Cannot listen on %1 port %2.").arg(address).arg(ioPort);
                return false;
            }
            continue; // a further address is taken only when it can be
        }
        ioPort = port;
        const QString host6
            = address.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(address) : address;
        FUrls.append(
            QStringLiteral("%1://%2:%3/rpc").arg(iTls ? "https" : "http", host6).arg(port));
        // Points to the heap object, so it stays valid when FListeners grows; the thread uses it
        // until Stop has joined it.
        httplib::Server *raw = server.get();
        FListeners.push_back(std::move(server));
        FThreads.emplace_back([raw] { raw->listen_after_bind(); });
    }
    return true;
}

bool TServerHttp::Start(const THttpOptions &iOptions, QString &oError)
{
    // Stored first, since Listen and Configure read their settings from FOptions.
    FOptions = iOptions;
    if (FOptions.Bind.isEmpty())
        FOptions.Bind = THttpOptions().Bind;
    // All addresses are checked before one is bound, so a refused address leaves nothing to undo.
    for (const QString &address : std::as_const(FOptions.Bind)) {
        if (!IsLoopbackAddress(address)) {
            oError = QStringLiteral("\"%1\" is not a loopback address.").arg(address);
            return false;
        }
    }
    // Must exist before Listen, because Configure takes the pointer and decides by it whether to
    // install "/control/".
    if (FOptions.TestControls)
        FControls = std::make_unique<TServerControls>(FServer);
    FPort = FOptions.Port;
    if (!Listen(false, FPort, oError)) {
        Stop();
        return false;
    }
    // One of the two paths is enough to ask for TLS, so half a setting ends in an error rather
    // than in plain HTTP alone.
    if (!FOptions.TlsCertificate.isEmpty() || !FOptions.TlsKey.isEmpty()) {
        FTlsPort = FOptions.TlsPort;
        if (!Listen(true, FTlsPort, oError)) {
            Stop();
            return false;
        }
    }
    return true;
}

// Can be called again: the lists are empty after the first time, as when the destructor follows an
// explicit Stop.
void TServerHttp::Stop()
{
    // Comes first, so that stalled requests can finish; otherwise the join below could wait for
    // them.
    if (FControls)
        FControls->ReleaseStalled(true);
    // The wait is bounded to 2000 steps of 1 ms, about two seconds per listener.
    for (const auto &listener : FListeners) {
        // stop() does nothing until the listening thread runs, which would then never end.
        for (int i = 0; i < 2000 && !listener->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        listener->stop();
    }
    for (std::thread &thread : FThreads) {
        if (thread.joinable())
            thread.join();
    }
    // The listeners go only after the joins, since each thread runs inside its listener.
    FThreads.clear();
    FListeners.clear();
    FUrls.clear();
}

} // namespace MorvexServer
