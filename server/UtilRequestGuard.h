#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include <httplib.h>

// The reading side of the HTTP front end under limits: every request arrives within bounded
// time and size whatever its framing, and slow clients hold only their own connection.
//
// httplib reads a connection with per-read time-outs only and without a cap on the request
// line, the headers, chunked bodies or inflated bodies. The listeners here read each
// connection through TGuardedStream instead, which counts and times every byte; the
// pre-routing hook that InstallRequestGuard sets marks where the headers end, and
// ReadBoundedBody caps the body as decoded.
namespace MorvexServer {

struct TRequestLimits
{
    // Body bytes after any decoding. Raw body bytes may exceed it by MaxHead (chunk framing).
    qint64 MaxBody = 32 * 1024 * 1024;
    // The request line and the headers together.
    qint64 MaxHead = 64 * 1024;
    // The longest pause between two bytes of a request, headers or body.
    int ByteTimeoutMs = 30000;
    // From the first byte of a request, or from the connection's start, to the end of its
    // headers.
    int HeadTimeoutMs = 30000;
    // How long a kept-alive connection may wait for its next request.
    int IdleTimeoutMs = 5000;
    // Requests on one connection.
    int KeepAliveMax = 1000;
    // Connections served at once, one worker each; further ones wait in the queue.
    int MaxWorkers = 1024;
    // Connections the kernel holds before they are accepted.
    int Backlog = 1024;
};

enum class TRequestFault {
    None,
    HeadTooLarge, // request line and headers over MaxHead
    BodyTooLarge, // body over MaxBody, raw or decoded, or a declared length over it
    TimedOut // a pause or the headers took too long
};

// The fault of the request that the calling worker reads, if any.
TRequestFault CurrentRequestFault();

// Reads a request's body through httplib's content reader (which inflates gzip and deflate
// bodies) and stops as soon as it passes the limit. False when the body could not be read
// whole: CurrentRequestFault() then tells why.
bool ReadBoundedBody(const httplib::ContentReader &iReader, qint64 iLimit, QByteArray &oBody);

// Sets the server's pre-routing hook: it marks the end of the headers for the stream's
// limits, refuses a declared length over the limit before any of it is read, and refuses
// compressed bodies on paths other than iInflatingPath (only that path reads its body bounded
// as decoded). iOversize answers a body over the limit; the connection closes afterwards.
void InstallRequestGuard(
    httplib::Server &ioServer,
    const TRequestLimits &iLimits,
    const std::string &iInflatingPath,
    std::function<void(const httplib::Request &, httplib::Response &)> iOversize);

// Marks the connection that the calling worker serves as one that sent a large reply: when the
// connection ends, the worker gives the memory the C library keeps free back to the system.
void NoteLargeReply();

// A worker per connection, up to MaxWorkers: a slow connection never waits for another.
class TConnectionPool : public httplib::TaskQueue
{
public:
    explicit TConnectionPool(int iMaxWorkers);
    ~TConnectionPool() override;

    void enqueue(std::function<void()> iJob) override;
    void shutdown() override;

private:
    void Work();

    const size_t FMaxWorkers;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    std::list<std::thread> FWorkers;
    size_t FIdle = 0;
    bool FStopping = false;
};

// Listeners whose connections are read under the limits.
class TGuardedServer : public httplib::Server
{
public:
    explicit TGuardedServer(const TRequestLimits &iLimits);
    // A listen backlog larger than httplib's fixed one; call after binding.
    bool RaiseBacklog();

private:
    bool process_and_close_socket(socket_t iSocket) override;

    TRequestLimits FLimits;
};

class TGuardedSslServer : public httplib::SSLServer
{
public:
    TGuardedSslServer(const TRequestLimits &iLimits,
                      const std::function<bool(SSL_CTX &)> &iSetupContext);
    bool RaiseBacklog();

private:
    bool process_and_close_socket(socket_t iSocket) override;

    TRequestLimits FLimits;
};

} // namespace MorvexServer
