/*
 * Serves one connection at a time on a background thread, which sleeps in poll until either a
 * client connects or Stop writes to a pipe. Start opens the sockets and launches the thread; Stop
 * ends it and closes them, and both may be called repeatedly. The fault and the reply are set only
 * while no thread runs, so they need no lock, whereas the request counter is atomic because tests
 * read it meanwhile.
 */
#include "tests/support/RawResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TRawResponder::~TRawResponder()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    Stop();
}

QString TRawResponder::Url() const
{
    return QStringLiteral("http://127.0.0.1:%1/rpc").arg(FPort);
}

bool TRawResponder::Start(TFault iFault, const QByteArray &iReply, QString &oError)
{
    Stop();
    FFault = iFault;
    FReply = iReply;
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so the system picks a free one and getsockname reads it back into
    // address.
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(FListener, 8) != 0
        || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe(FWake) != 0) {
        oError = QStringLiteral("The raw responder cannot listen.");
        // Closes whatever was opened before the failing step; handles not yet opened are still -1.
        Stop();
        return false;
    }
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
    return true;
}

void TRawResponder::Stop()
{
    if (FThread.joinable()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(FWake[1], &wake, 1);
        // Joined before the handles are closed, so the thread cannot poll a closed or reused
        // descriptor. This waits for an answer in progress.
        FThread.join();
    }
    for (int *handle : { &FListener, &FWake[0], &FWake[1] }) {
        if (*handle >= 0)
            ::close(*handle);
        *handle = -1;
    }
    FPort = 0;
}

void TRawResponder::Serve()
{
    for (;;) {
        pollfd handles[2] = { { FListener, POLLIN, 0 }, { FWake[0], POLLIN, 0 } };
        if (::poll(handles, 2, -1) < 0 || (handles[1].revents & POLLIN))
            return;
        const int socket = ::accept(FListener, nullptr, nullptr);
        if (socket >= 0)
            Answer(socket);
    }
}

void TRawResponder::Answer(int iSocket)
{
    timeval timeout { 10, 0 };
    // Limits each recv to ten seconds, so a client that stalls cannot hold the thread, and with it
    // Stop, forever.
    setsockopt(iSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    QByteArray request;
    qsizetype needed = -1;
    char buffer[65536];
    while (needed < 0 || request.size() < needed) {
        const ssize_t n = ::recv(iSocket, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(iSocket);
            return;
        }
        request.append(buffer, n);
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (needed < 0 && headerEnd >= 0) {
            qsizetype body = 0;
            for (const QByteArray &line : request.left(headerEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    body = line.mid(15).trimmed().toLongLong();
            }
            // Headers ending at offset 120 with a Content-Length of 50 need 120 + 4 + 50 = 174
            // bytes. Without that header the body counts as empty.
            needed = headerEnd + 4 + body;
        }
    }
    // Counted before the answer goes out, so a client that has seen the reply also finds its
    // request counted.
    ++FRequests;
    if (FFault == TFault::ResetAfterRequest) {
        // Closing with a zero linger time sends RST instead of FIN.
        linger reset { 1, 0 };
        setsockopt(iSocket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else {
        const bool whole = FFault == TFault::GzipReply;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            + QByteArray(whole ? "Content-Encoding: gzip\r\n" : "") + "Content-Length: "
            + QByteArray::number(FReply.size()) + "\r\nConnection: close\r\n\r\n";
        // A reply of 101 bytes is announced as 101, but only the first 50 follow.
        const QByteArray sent = head + (whole ? FReply : FReply.left(FReply.size() / 2));
        for (qsizetype at = 0; at < sent.size();) {
            // May accept only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
            // has gone into an error instead of a SIGPIPE that would end the test program.
            const ssize_t n = ::send(
                iSocket, sent.constData() + at, size_t(sent.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += n;
        }
        ::shutdown(iSocket, SHUT_WR);
    }
    ::close(iSocket);
}
