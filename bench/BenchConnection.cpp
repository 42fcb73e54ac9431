// The connection's overhead on one small command against the stand-in server.
//
// The program starts morvex-server itself (the test fixture, on a free loopback port) and logs
// on once. Each iteration sends "SHOW DIMENSIONS" with the session line 2,000 times through
// TConnection::Send and POSTs the same bytes 2,000 times with a bare libcurl loop (one reused
// handle, the same headers, the reply only collected), alternating which goes first so that
// both see the same server. The "x_baseline" counter is the fastest Send loop's time divided by
// the fastest bare loop's; bare_ms and send_ms are those fastest loops of 2,000 exchanges.
//
// Run it after a full build: build/bench/BenchConnection.

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int SendCount = 2000;

TServerFixture *Server = nullptr;

double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

size_t Collect(char *iData, size_t iSize, size_t iCount, void *iBuffer)
{
    static_cast<QByteArray *>(iBuffer)->append(iData, qsizetype(iSize * iCount));
    return iSize * iCount;
}

// POSTs iBody iCount times with one handle; false on the first failure.
bool BareLoop(const QByteArray &iBody, int iCount)
{
    CURL *curl = curl_easy_init();
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Accept: application/octet-stream");
    headers = curl_slist_append(headers, "Content-Type: text/plain; charset=utf-8");
    headers = curl_slist_append(headers, "User-Agent: Windows Manager");
    headers = curl_slist_append(headers, "Expect:");
    const QByteArray url = Server->Url().toUtf8();
    QByteArray reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, iBody.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(iBody.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    bool ok = true;
    for (int i = 0; i < iCount && ok; ++i) {
        reply.clear();
        ok = curl_easy_perform(curl) == CURLE_OK && !reply.isEmpty();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

bool SendLoop(TConnection &iConnection, int iCount)
{
    QStringList input { QStringLiteral("SHOW DIMENSIONS") };
    QStringList output;
    QStringList statistic;
    TCommandTable table;
    QString error;
    bool ok = true;
    for (int i = 0; i < iCount && ok; ++i)
        ok = iConnection.Send(input, output, statistic, table, true, error);
    if (!ok)
        std::fprintf(stderr, "Send failed: %s\n", qPrintable(error));
    return ok;
}

void BM_SendAgainstBareCurl(benchmark::State &iState)
{
    TConnection connection;
    connection.SetHost(Server->Host());
    connection.SetPort(Server->Port());
    QStringList logon { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" };
    QStringList output;
    QStringList statistic;
    TCommandTable table;
    QString error;
    if (!connection.Send(logon, output, statistic, table, false, error)) {
        iState.SkipWithError(qPrintable(error));
        return;
    }
    // The very bytes Send posts.
    const QByteArray body = "SHOW DIMENSIONS\r\nUid=" + connection.Uid().toUtf8() + "\r\n";

    // The machine is shared: the order alternates, and the fastest loop of each kind counts.
    double bareSeconds = 1e9;
    double sendSeconds = 1e9;
    double bareCpu = 1e9;
    double sendCpu = 1e9;
    bool sendFirst = false;
    for (auto _ : iState) {
        bool ok = true;
        for (int pass = 0; pass < 2 && ok; ++pass) {
            const bool send = (pass == 0) == sendFirst;
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = ThreadCpuSeconds();
            ok = send ? SendLoop(connection, SendCount) : BareLoop(body, SendCount);
            double &best = send ? sendSeconds : bareSeconds;
            best = std::min(best, timer.nsecsElapsed() / 1e9);
            double &bestCpu = send ? sendCpu : bareCpu;
            bestCpu = std::min(bestCpu, ThreadCpuSeconds() - cpuStart);
        }
        if (!ok) {
            iState.SkipWithError("an exchange failed");
            return;
        }
        sendFirst = !sendFirst;
    }
    iState.counters["bare_ms"] = bareSeconds * 1000;
    iState.counters["send_ms"] = sendSeconds * 1000;
    iState.counters["x_baseline"] = sendSeconds / bareSeconds;
    // The client's own processor time per exchange, free of the server and of other load.
    iState.counters["bare_cpu_us"] = bareCpu / SendCount * 1e6;
    iState.counters["send_cpu_us"] = sendCpu / SendCount * 1e6;
}

BENCHMARK(BM_SendAgainstBareCurl)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TServerFixture server;
    QString error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "morvex-server: %s\n", qPrintable(error));
        return 1;
    }
    Server = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
