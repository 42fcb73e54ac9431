#pragma once

#include "server/TypeServer.h"
#include "server/UtilRequestGuard.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <thread>
#include <vector>

// The HTTP and HTTPS front end: POST "/rpc" runs a request script; with the test controls
// "/control/..." takes JSON control requests; everything else is 404 with an empty body.
namespace MorvexServer {

class TServerControls;

struct THttpOptions
{
    // Loopback addresses only. The first one must bind; the others are taken when they can
    // be (no IPv6 on the machine, for example).
    QStringList Bind { QStringLiteral("127.0.0.1"), QStringLiteral("::1") };
    int Port = 8700; // 0: any free port
    QString TlsCertificate;
    QString TlsKey;
    int TlsPort = 0; // 0: any free port
    bool TestControls = false;
    // Sizes and time-outs of a request; the body limit is the one of the option --max-body.
    TRequestLimits Limits;
};

class TServerHttp
{
public:
    explicit TServerHttp(TMorvexServer &iServer);
    ~TServerHttp();

    // Binds every listener and starts serving.
    bool Start(const THttpOptions &iOptions, QString &oError);
    void Stop();

    int Port() const { return FPort; }
    int TlsPort() const { return FTlsPort; }
    // "http://127.0.0.1:8700/rpc" and the like, one per listener.
    QStringList Urls() const { return FUrls; }

private:
    bool Listen(bool iTls, int &ioPort, QString &oError);
    void Configure(httplib::Server &ioServer);

    TMorvexServer &FServer;
    std::unique_ptr<TServerControls> FControls;
    THttpOptions FOptions;
    std::vector<std::unique_ptr<httplib::Server>> FListeners;
    std::vector<std::thread> FThreads;
    int FPort = 0;
    int FTlsPort = 0;
    QStringList FUrls;
};

// True for 127.x.x.x, ::1 and "localhost".
bool IsLoopbackAddress(const QString &iAddress);

} // namespace MorvexServer
