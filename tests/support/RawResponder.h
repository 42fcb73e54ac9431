#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// Connection faults that an HTTP library will not make on purpose: a tiny server on a free
// loopback port that reads each request whole (headers and Content-Length body) and then
// either resets the connection or sends the status line, the headers and half of iReply's
// bytes (announced with the full Content-Length) and closes; or sends iReply whole as a gzip
// body ("Content-Encoding: gzip").
class TRawResponder
{
public:
    enum class TFault { ResetAfterRequest, CloseAfterHalfReply, GzipReply };

    TRawResponder() = default;
    ~TRawResponder();
    TRawResponder(const TRawResponder &) = delete;
    TRawResponder &operator=(const TRawResponder &) = delete;

    bool Start(TFault iFault, const QByteArray &iReply, QString &oError);
    void Stop();

    int Port() const { return FPort; }
    // "http://127.0.0.1:<port>/rpc"
    QString Url() const;
    // Requests read whole so far.
    int Requests() const { return FRequests; }

private:
    void Serve();
    void Answer(int iSocket);

    TFault FFault = TFault::ResetAfterRequest;
    QByteArray FReply;
    int FListener = -1;
    int FWake[2] = { -1, -1 };
    int FPort = 0;
    std::atomic<int> FRequests = 0;
    std::thread FThread;
};
