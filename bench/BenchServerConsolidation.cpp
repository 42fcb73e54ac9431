// One records consolidation over a million records in the stand-in server.
//
// A table "Big" of 1,000,000 records (dimension fields of 50, 200 and 731 items, two Double
// fields) is put into the demo database through TMorvexServer::Database(). The request has two
// DIMENSION lines, SUM, COUNT and a FILTER set that selects half of the first dimension; it
// runs from TMorvexServer::Execute to the reply bytes. The baseline is a plain loop over the
// same columns that filters, groups in a hash map keyed by the two item numbers, sums, counts
// and sorts by item order. "x_baseline" is the fastest Execute divided by the fastest loop
// (target: at most 2).
//
// BM_HttpRoundTrip reports the same request over HTTP against a morvex-server started on a data
// folder that holds the big table (no target; it adds parsing and transport).
//
// Run it after a full build: build/bench/BenchServerConsolidation.

#include "server/TypeServer.h"
#include "server/UtilDatabaseStore.h"
#include "server/UtilServerFiles.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_map>

using namespace MorvexServer;

namespace {

constexpr qsizetype RecordTotal = 1000000;
constexpr int FirstItems = 50;
constexpr int SecondItems = 200;

TMorvexServer *Server = nullptr;
QString DataFolder;
QByteArray Request;

void AddDimension(TDbDatabase &ioDatabase, const QString &iName, int iCount)
{
    TDbDimension dimension;
    dimension.Name = iName;
    dimension.OriginalName = iName;
    dimension.CaptionTexts = NormalizedCaptions({});
    for (int i = 0; i < iCount; ++i)
        dimension.AddItem(
            { QStringLiteral("%1%2").arg(iName).arg(i, 3, 10, QLatin1Char('0')), {}, {} });
    ioDatabase.Dimensions.append(dimension);
}

void AddBigTable(TDbDatabase &ioDatabase)
{
    AddDimension(ioDatabase, QStringLiteral("First"), FirstItems);
    AddDimension(ioDatabase, QStringLiteral("Second"), SecondItems);
    TDbTable table;
    table.Name = QStringLiteral("Big");
    table.Fields
        = { { QStringLiteral("First"), TDbFieldKind::Dimension, QStringLiteral("First") },
            { QStringLiteral("Second"), TDbFieldKind::Dimension, QStringLiteral("Second") },
            { QStringLiteral("Day"), TDbFieldKind::Dimension, QStringLiteral("Day") },
            { QStringLiteral("Value"), TDbFieldKind::Double, {} },
            { QStringLiteral("Weight"), TDbFieldKind::Double, {} } };
    table.ShapeColumns();
    std::mt19937 random(19);
    for (qsizetype r = 0; r < RecordTotal; ++r) {
        const qsizetype record = table.AppendRecord();
        table.Columns[0].Items[record] = qint32(random() % FirstItems);
        table.Columns[1].Items[record] = qint32(random() % SecondItems);
        table.Columns[2].Items[record] = qint32(random() % 731);
        table.Columns[3].Numbers[record] = double(random() % 100000) / 100;
        table.Columns[4].Numbers[record] = double(random() % 1000);
    }
    ioDatabase.Tables.append(std::move(table));
}

QByteArray RequestBody(const QString &iUid)
{
    QStringList lines { "CONSOLIDATE RECORDS",
                        "TABLE=[Big]",
                        "GROUPSTOFILTERS=False",
                        "MAXRECORDS=500000",
                        "NULLFACTOR=True",
                        "NULLS=False",
                        "PARALLEL=True",
                        "DIMENSION=[First].[First].[]",
                        "DIMENSION=[Second].[Second].[]",
                        "SUM=[Value].[Value].[None]",
                        "COUNT=[Weight].[Count].[None]" };
    for (int i = 0; i < FirstItems; i += 2)
        lines.append(QStringLiteral("FILTER=[First].[First%1]").arg(i, 3, 10, QLatin1Char('0')));
    lines.append("Uid=" + iUid);
    return TServerFixture::Script(lines);
}

// "OK" as the reply's only output line.
bool IsAccepted(const QByteArray &iReply)
{
    static const QByteArray prefix("\x06\0\0\0Output\x01\0\0\0\x02\0\0\0OK", 20);
    return iReply.startsWith(prefix);
}

struct TGroup
{
    double Sum = 0;
    double Count = 0;
};

// The plain loop: filter, group by the two item numbers, sum, count, sort by item order.
size_t PlainLoop(const TDbTable &iTable)
{
    std::vector<char> selected(FirstItems, 0);
    for (int i = 0; i < FirstItems; i += 2)
        selected[size_t(i)] = 1;
    const QList<qint32> &first = iTable.Columns.at(0).Items;
    const QList<qint32> &second = iTable.Columns.at(1).Items;
    const QList<double> &values = iTable.Columns.at(3).Numbers;
    std::unordered_map<quint32, TGroup> groups;
    for (qsizetype r = 0; r < iTable.RecordCount; ++r) {
        if (!selected[size_t(first.at(r))])
            continue;
        TGroup &group = groups[quint32(first.at(r)) * SecondItems + quint32(second.at(r))];
        group.Sum += values.at(r);
        group.Count += 1;
    }
    std::vector<std::pair<quint32, TGroup>> rows(groups.begin(), groups.end());
    std::sort(rows.begin(), rows.end(), [](const auto &iA, const auto &iB) {
        return iA.first < iB.first;
    });
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

void BM_ExecuteAgainstPlainLoop(benchmark::State &iState)
{
    const TDbTable &table = *Server->Database().FindTable(QStringLiteral("Big"));
    double fastestServer = 1e9;
    double fastestPlain = 1e9;
    for (auto _ : iState) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray reply = Server->Execute(Request);
        const double server = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        const size_t rows = PlainLoop(table);
        const double plain = double(timer.nsecsElapsed()) / 1e9;
        if (rows != size_t(FirstItems / 2 * SecondItems) || !IsAccepted(reply))
            iState.SkipWithError("unexpected result");
        fastestServer = std::min(fastestServer, server);
        fastestPlain = std::min(fastestPlain, plain);
    }
    iState.counters["execute_ms"] = fastestServer * 1000;
    iState.counters["plain_ms"] = fastestPlain * 1000;
    iState.counters["x_baseline"] = fastestServer / fastestPlain;
}

size_t Collect(char *iData, size_t iSize, size_t iCount, void *iBuffer)
{
    static_cast<QByteArray *>(iBuffer)->append(iData, qsizetype(iSize * iCount));
    return iSize * iCount;
}

void BM_HttpRoundTrip(benchmark::State &iState)
{
    TServerFixture fixture;
    QString error;
    TServerFixture::TOptions options;
    options.Arguments = { QStringLiteral("--data"), DataFolder };
    if (!fixture.Start(options, error)) {
        iState.SkipWithError(qPrintable(error));
        return;
    }
    CURL *curl = curl_easy_init();
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Accept: application/octet-stream");
    headers = curl_slist_append(headers, "Content-Type: text/plain; charset=utf-8");
    headers = curl_slist_append(headers, "User-Agent: Windows Manager");
    headers = curl_slist_append(headers, "Expect:");
    const QByteArray url = fixture.Url().toUtf8();
    QByteArray reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    const auto post = [&](const QByteArray &iBody) {
        reply.clear();
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, iBody.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(iBody.size()));
        return curl_easy_perform(curl) == CURLE_OK;
    };
    QByteArray body;
    if (post(TServerFixture::Script({ "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" }))) {
        // The session id is the "Uid" record's text: "{" to "}".
        const qsizetype begin = reply.indexOf('{');
        body = RequestBody(
            QString::fromUtf8(reply.mid(begin, reply.indexOf('}', begin) - begin + 1)));
    }
    double fastest = 1e9;
    for (auto _ : iState) {
        QElapsedTimer timer;
        timer.start();
        if (body.isEmpty() || !post(body) || !IsAccepted(reply))
            iState.SkipWithError("the request failed");
        fastest = std::min(fastest, double(timer.nsecsElapsed()) / 1e9);
    }
    iState.counters["http_ms"] = fastest * 1000;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

BENCHMARK(BM_ExecuteAgainstPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HttpRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    TServerOptions options;
    options.DataFolder = folder.path();
    options.DataConfigured = false;
    QString error;
    TMorvexServer server;
    if (!CopyFolder(QStringLiteral(MORVEX_SOURCE_DIR "/server/demo"), folder.path(), error)
        || !server.Open(options, error)) {
        std::fprintf(stderr, "morvex-server: %s\n", qPrintable(error));
        return 1;
    }
    AddBigTable(server.Database());
    // The same database on disk, for the HTTP round trip.
    QTemporaryDir data;
    DataFolder = data.path();
    if (!CopyFolder(QStringLiteral(MORVEX_SOURCE_DIR "/server/demo"), DataFolder, error)
        || !SaveDatabase(DataFolder, server.Database(), error)) {
        std::fprintf(stderr, "morvex-server: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray logon = server.Execute(
        TServerFixture::Script({ "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" }));
    const qsizetype begin = logon.indexOf('{');
    Request
        = RequestBody(QString::fromUtf8(logon.mid(begin, logon.indexOf('}', begin) - begin + 1)));
    Server = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
