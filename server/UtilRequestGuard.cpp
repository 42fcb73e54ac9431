#include "server/UtilRequestGuard.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <malloc.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace MorvexServer {

namespace {

using TClock = std::chrono::steady_clock;

// Waits are cut into slices so that a stopping server never waits for a slow client.
constexpr int WaitSliceMs = 100;

// 1 when the socket is ready for iEvents, 0 when iDeadline passed first, -1 when the server
// stops or the socket fails.
int WaitUntil(socket_t iSocket,
              short iEvents,
              TClock::time_point iDeadline,
              const std::atomic<socket_t> &iListener)
{
    for (;;) {
        if (iListener == INVALID_SOCKET)
            return -1;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(iDeadline - TClock::now());
        if (left.count() <= 0)
            return 0;
        pollfd descriptor { iSocket, iEvents, 0 };
        const int ready = ::poll(&descriptor, 1, int(qMin<qint64>(left.count(), WaitSliceMs)));
        if (ready > 0)
            return 1;
        if (ready < 0 && errno != EINTR)
            return -1;
    }
}

void SetNonBlocking(socket_t iSocket)
{
    const int flags = ::fcntl(iSocket, F_GETFL, 0);
    ::fcntl(iSocket, F_SETFL, flags | O_NONBLOCK);
}

void AddressOf(socket_t iSocket, bool iPeer, std::string &oIp, int &oPort)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    sockaddr *raw = reinterpret_cast<sockaddr *>(&address);
    if ((iPeer ? ::getpeername(iSocket, raw, &length) : ::getsockname(iSocket, raw, &length)) != 0)
        return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(raw,
                      length,
                      host,
                      sizeof host,
                      service,
                      sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV)
        == 0) {
        oIp = host;
        oPort = std::atoi(service);
    }
}

// One connection, plain or TLS over a non-blocking socket. Every byte that httplib reads is
// counted against the request's limits and waited for within its time-outs; a request starts
// in its head (request line and headers) until the pre-routing hook calls EndHead.
class TGuardedStream : public httplib::Stream
{
public:
    TGuardedStream(socket_t iSocket,
                   SSL *iSsl,
                   const TRequestLimits &iLimits,
                   const std::atomic<socket_t> &iListener)
        : FSocket(iSocket)
        , FSsl(iSsl)
        , FLimits(iLimits)
        , FListener(iListener)
    {
    }

    // True when the next request has begun to arrive (or the peer closed) within iTimeoutMs.
    bool WaitForRequest(int iTimeoutMs)
    {
        if (Buffered())
            return true;
        const auto deadline = TClock::now() + std::chrono::milliseconds(iTimeoutMs);
        return WaitUntil(FSocket, POLLIN, deadline, FListener) > 0;
    }

    // iStart: when the time to the end of the headers began.
    void BeginRequest(TClock::time_point iStart)
    {
        FHead = true;
        FHeadDeadline = iStart + std::chrono::milliseconds(FLimits.HeadTimeoutMs);
        FHeadBytes = 0;
        FRequestLineRead = false;
        FBodyBytes = 0;
        FWritten = 0;
        FFault = TRequestFault::None;
        FClose = false;
    }
    void EndHead() { FHead = false; }
    void Fail(TRequestFault iFault)
    {
        if (FFault == TRequestFault::None)
            FFault = iFault;
    }
    TRequestFault Fault() const { return FFault; }
    void CloseAfterReply() { FClose = true; }
    // The connection cannot carry another request: a fault, or a body left unread.
    bool MustClose() const { return FClose || FFault != TRequestFault::None; }

    // A plain refusal for a request whose head failed (time-out, or too large); httplib's own
    // answer was held back.
    void RefuseHead()
    {
        if (FWritten > 0)
            return;
        const char *status = FFault == TRequestFault::TimedOut ? "408 Request Timeout"
            : FRequestLineRead ? "431 Request Header Fields Too Large"
                               : "414 URI Too Long";
        const std::string reply = std::string("HTTP/1.1 ") + status
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        FHead = false; // lets the refusal through
        Send(reply.data(), reply.size());
    }

    bool is_readable() const override { return Buffered(); }
    bool is_writable() const override
    {
        pollfd descriptor { FSocket, POLLOUT, 0 };
        return ::poll(&descriptor, 1, 0) > 0;
    }

    ssize_t read(char *iData, size_t iSize) override
    {
        if (FFault != TRequestFault::None)
            return -1;
        if (FPos == FEnd) {
            const ssize_t filled = Fill();
            if (filled <= 0)
                return filled;
        }
        const size_t size = qMin(iSize, size_t(FEnd - FPos));
        if (FHead) {
            FRequestLineRead = FRequestLineRead || std::memchr(FBuffer + FPos, '\n', size);
            FHeadBytes += qint64(size);
            if (FHeadBytes > FLimits.MaxHead) {
                Fail(TRequestFault::HeadTooLarge);
                return -1;
            }
        } else {
            FBodyBytes += qint64(size);
            if (FBodyBytes > FLimits.MaxBody + FLimits.MaxHead) {
                Fail(TRequestFault::BodyTooLarge);
                return -1;
            }
        }
        std::memcpy(iData, FBuffer + FPos, size);
        FPos += size;
        return ssize_t(size);
    }

    ssize_t write(const char *iData, size_t iSize) override
    {
        // While the head failed, httplib's "400" is held back for the plain refusal.
        if (FHead && FFault != TRequestFault::None)
            return ssize_t(iSize);
        return Send(iData, iSize);
    }

    void get_remote_ip_and_port(std::string &oIp, int &oPort) const override
    {
        AddressOf(FSocket, true, oIp, oPort);
    }
    void get_local_ip_and_port(std::string &oIp, int &oPort) const override
    {
        AddressOf(FSocket, false, oIp, oPort);
    }
    socket_t socket() const override { return FSocket; }

private:
    bool Buffered() const { return FPos < FEnd || (FSsl && SSL_pending(FSsl) > 0); }

    // Waits for the socket within the byte time-out and, in the head, the head's deadline.
    bool Wait(short iEvents, bool iReading)
    {
        auto deadline = TClock::now() + std::chrono::milliseconds(FLimits.ByteTimeoutMs);
        if (iReading && FHead && FHeadDeadline < deadline)
            deadline = FHeadDeadline;
        const int ready = WaitUntil(FSocket, iEvents, deadline, FListener);
        if (ready == 0)
            Fail(TRequestFault::TimedOut);
        return ready > 0;
    }

    // After an SSL call that did not complete: waits for what OpenSSL asks for. False when the
    // call failed or the wait ran out.
    bool RetrySsl(int iResult, bool iReading)
    {
        const int error = SSL_get_error(FSsl, iResult);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return false;
        return Wait(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, iReading);
    }

    // Refills the buffer: the bytes read, 0 at the end of the stream, -1 on a failure.
    ssize_t Fill()
    {
        FPos = FEnd = 0;
        for (;;) {
            if (FSsl) {
                const int got = SSL_read(FSsl, FBuffer, int(sizeof FBuffer));
                if (got > 0) {
                    FEnd = size_t(got);
                    return got;
                }
                if (SSL_get_error(FSsl, got) == SSL_ERROR_ZERO_RETURN)
                    return 0;
                if (!RetrySsl(got, true))
                    return -1;
            } else {
                const ssize_t got = ::recv(FSocket, FBuffer, sizeof FBuffer, 0);
                if (got >= 0) {
                    FEnd = size_t(got);
                    return got;
                }
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    return -1;
                if (!Wait(POLLIN, true))
                    return -1;
            }
        }
    }

    ssize_t Send(const char *iData, size_t iSize)
    {
        for (;;) {
            if (FSsl) {
                const int sent = SSL_write(FSsl, iData, int(qMin<size_t>(iSize, INT_MAX)));
                if (sent > 0) {
                    FWritten += sent;
                    return sent;
                }
                if (!RetrySsl(sent, false))
                    return -1;
            } else {
                const ssize_t sent = ::send(FSocket, iData, iSize, MSG_NOSIGNAL);
                if (sent >= 0) {
                    FWritten += sent;
                    return sent;
                }
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    return -1;
                if (!Wait(POLLOUT, false))
                    return -1;
            }
        }
    }

    const socket_t FSocket;
    SSL *const FSsl;
    const TRequestLimits &FLimits;
    const std::atomic<socket_t> &FListener;
    char FBuffer[16384];
    size_t FPos = 0;
    size_t FEnd = 0;
    bool FHead = true;
    TClock::time_point FHeadDeadline;
    qint64 FHeadBytes = 0;
    bool FRequestLineRead = false;
    qint64 FBodyBytes = 0;
    qint64 FWritten = 0;
    TRequestFault FFault = TRequestFault::None;
    bool FClose = false;
};

void CloseSocket(socket_t iSocket)
{
    ::shutdown(iSocket, SHUT_RDWR);
    ::close(iSocket);
}

// After a refusal with the request unread: ends sending, then drops what still arrives for a
// moment, so that the close does not reset the connection before the client read the reply.
void DrainBeforeClose(socket_t iSocket, const std::atomic<socket_t> &iListener)
{
    constexpr int lingerMs = 1000;
    constexpr qint64 lingerBytes = 4 * 1024 * 1024;
    ::shutdown(iSocket, SHUT_WR);
    const auto deadline = TClock::now() + std::chrono::milliseconds(lingerMs);
    char buffer[16384];
    for (qint64 dropped = 0; dropped < lingerBytes;) {
        if (WaitUntil(iSocket, POLLIN, deadline, iListener) <= 0)
            break;
        const ssize_t got = ::recv(iSocket, buffer, sizeof buffer, 0);
        if (got <= 0 && !(got < 0 && (errno == EINTR || errno == EAGAIN)))
            break;
        dropped += qMax<ssize_t>(got, 0);
    }
}

// The stream the calling worker serves, for the hooks that httplib calls without it.
thread_local TGuardedStream *CurrentStream = nullptr;

using TProcess = std::function<bool(httplib::Stream &, bool, bool &)>;

// httplib's keep-alive loop with the limits: the first request must begin and end its head
// within the head time-out from the connection's start, later ones begin within the idle
// time-out.
bool ServeConnection(socket_t iSocket,
                     SSL *iSsl,
                     TClock::time_point iStart,
                     const TRequestLimits &iLimits,
                     const std::atomic<socket_t> &iListener,
                     const TProcess &iProcess)
{
    TGuardedStream stream(iSocket, iSsl, iLimits, iListener);
    CurrentStream = &stream;
    bool ok = false;
    bool linger = false;
    for (int left = iLimits.KeepAliveMax; left > 0; --left) {
        const bool first = left == iLimits.KeepAliveMax;
        const int waitMs = first ? iLimits.HeadTimeoutMs : iLimits.IdleTimeoutMs;
        if (!stream.WaitForRequest(waitMs))
            break;
        stream.BeginRequest(first ? iStart : TClock::now());
        bool closed = false;
        ok = iProcess(stream, left == 1, closed);
        if (stream.Fault() == TRequestFault::HeadTooLarge
            || stream.Fault() == TRequestFault::TimedOut)
            stream.RefuseHead();
        if (!ok || closed || stream.MustClose()) {
            linger = stream.MustClose();
            break;
        }
    }
    CurrentStream = nullptr;
    if (linger && !iSsl)
        DrainBeforeClose(iSocket, iListener);
    return ok;
}

bool RaiseBacklogOf(socket_t iListener, int iBacklog)
{
    // listen() again on a listening socket only changes its backlog.
    return iListener != INVALID_SOCKET && ::listen(iListener, iBacklog) == 0;
}

} // namespace

TRequestFault CurrentRequestFault()
{
    return CurrentStream ? CurrentStream->Fault() : TRequestFault::None;
}

bool ReadBoundedBody(const httplib::ContentReader &iReader, qint64 iLimit, QByteArray &oBody)
{
    oBody.clear();
    bool over = false;
    const bool read = iReader([&](const char *iData, size_t iSize) {
        if (qint64(oBody.size()) + qint64(iSize) > iLimit) {
            over = true;
            return false; // stops reading at once
        }
        oBody.append(iData, qsizetype(iSize));
        return true;
    });
    if (over && CurrentStream)
        CurrentStream->Fail(TRequestFault::BodyTooLarge);
    if (!read && CurrentStream)
        CurrentStream->CloseAfterReply();
    return read && !over;
}

void InstallRequestGuard(
    httplib::Server &ioServer,
    const TRequestLimits &iLimits,
    const std::string &iInflatingPath,
    std::function<void(const httplib::Request &, httplib::Response &)> iOversize)
{
    const qint64 maxBody = iLimits.MaxBody;
    ioServer.set_pre_routing_handler([maxBody, iInflatingPath, iOversize](
                                         const httplib::Request &iRequest,
                                         httplib::Response &oResponse) {
        TGuardedStream *stream = CurrentStream;
        if (stream)
            stream->EndHead();
        const bool declared = iRequest.has_header("Content-Length");
        if (declared && iRequest.get_header_value<uint64_t>("Content-Length") > uint64_t(maxBody)) {
            if (stream)
                stream->Fail(TRequestFault::BodyTooLarge);
            iOversize(iRequest, oResponse);
            return httplib::Server::HandlerResponse::Handled;
        }
        const bool body = declared || iRequest.has_header("Transfer-Encoding");
        if (body && iRequest.has_header("Content-Encoding") && iRequest.path != iInflatingPath) {
            if (stream)
                stream->CloseAfterReply();
            oResponse.status = 415;
            oResponse.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

TConnectionPool::TConnectionPool(int iMaxWorkers)
    : FMaxWorkers(size_t(qMax(1, iMaxWorkers)))
{
}

TConnectionPool::~TConnectionPool()
{
    shutdown();
}

void TConnectionPool::enqueue(std::function<void()> iJob)
{
    std::lock_guard lock(FMutex);
    FJobs.push_back(std::move(iJob));
    if (FJobs.size() > FIdle && FWorkers.size() < FMaxWorkers)
        FWorkers.emplace_back([this] { Work(); });
    else
        FWake.notify_one();
}

void TConnectionPool::shutdown()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread &worker : FWorkers) {
        if (worker.joinable())
            worker.join();
    }
    FWorkers.clear();
}

// Set by NoteLargeReply on the worker's thread, read when its connection ends.
thread_local bool ConnectionSentLargeReply = false;

void NoteLargeReply()
{
    ConnectionSentLargeReply = true;
}

void TConnectionPool::Work()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        ++FIdle;
        FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
        --FIdle;
        if (FJobs.empty())
            return; // stopping
        std::function<void()> job = std::move(FJobs.front());
        FJobs.pop_front();
        lock.unlock();
        job();
        // A large reply's buffers are freed by now, but their pages stay with the process
        // wherever other blocks of the worker's heap still lie around them; each reply built on
        // another thread's heap would add its size for good.
        if (ConnectionSentLargeReply) {
            ConnectionSentLargeReply = false;
            malloc_trim(0);
        }
        lock.lock();
    }
}

TGuardedServer::TGuardedServer(const TRequestLimits &iLimits)
    : FLimits(iLimits)
{
}

bool TGuardedServer::RaiseBacklog()
{
    return RaiseBacklogOf(svr_sock_, FLimits.Backlog);
}

bool TGuardedServer::process_and_close_socket(socket_t iSocket)
{
    const auto start = TClock::now();
    SetNonBlocking(iSocket);
    const bool ok = ServeConnection(iSocket,
                                    nullptr,
                                    start,
                                    FLimits,
                                    svr_sock_,
                                    [this](httplib::Stream &ioStream, bool iClose, bool &oClosed) {
                                        return process_request(ioStream, iClose, oClosed, nullptr);
                                    });
    CloseSocket(iSocket);
    return ok;
}

TGuardedSslServer::TGuardedSslServer(const TRequestLimits &iLimits,
                                     const std::function<bool(SSL_CTX &)> &iSetupContext)
    : httplib::SSLServer(iSetupContext)
    , FLimits(iLimits)
{
}

bool TGuardedSslServer::RaiseBacklog()
{
    return RaiseBacklogOf(svr_sock_, FLimits.Backlog);
}

bool TGuardedSslServer::process_and_close_socket(socket_t iSocket)
{
    const auto start = TClock::now();
    SetNonBlocking(iSocket);
    bool ok = false;
    SSL *ssl = SSL_new(ssl_context());
    if (ssl && SSL_set_fd(ssl, int(iSocket)) == 1) {
        // The handshake counts against the time to the end of the first request's headers.
        const auto deadline = start + std::chrono::milliseconds(FLimits.HeadTimeoutMs);
        bool shaken = false;
        for (;;) {
            const int result = SSL_accept(ssl);
            if (result == 1) {
                shaken = true;
                break;
            }
            const int error = SSL_get_error(ssl, result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                break;
            if (WaitUntil(
                    iSocket, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, svr_sock_)
                <= 0)
                break;
        }
        if (shaken) {
            ok = ServeConnection(
                iSocket,
                ssl,
                start,
                FLimits,
                svr_sock_,
                [this, ssl](httplib::Stream &ioStream, bool iClose, bool &oClosed) {
                    return process_request(
                        ioStream, iClose, oClosed, [ssl](httplib::Request &ioRequest) {
                            ioRequest.ssl = ssl;
                        });
                });
            if (ok)
                SSL_shutdown(ssl);
        }
    }
    if (ssl)
        SSL_free(ssl);
    CloseSocket(iSocket);
    return ok;
}

} // namespace MorvexServer
