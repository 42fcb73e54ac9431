// The stand-in server's resident memory under repeated large replies.
//
// The program makes a data folder with the demo and a table of 1,000,000 records, starts
// morvex-server on it (no test controls), logs on once and fetches "SHOW RECORDS" of that table
// twenty times, each over a new connection as separate client runs would. "x_first" is the
// server's resident memory after the twentieth reply divided by that after the first (target
// <= 1.2); the MB counters are the resident sizes after loading, after the first and after the
// last reply, and the size of one reply.
//
// Run it after a full build: build/bench/BenchServerMemory.

#include "bench/BenchServer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int ReplyCount = 20;

QString DataFolder;

void BM_ServerMemoryOverRepeatedReplies(benchmark::State &iState)
{
    for (auto _ : iState) {
        TBenchServer server;
        QString error;
        if (!server.Start(DataFolder, error)) {
            iState.SkipWithError(qPrintable(error));
            return;
        }
        const qint64 loaded = ResidentBytes(server.Pid());
        QByteArray uid;
        {
            TBareClient client(server.Url());
            if (!client.Logon()) {
                iState.SkipWithError("logon failed");
                return;
            }
            uid = client.Uid();
        }
        const QByteArray body = ScriptBody(
            { QStringLiteral("SHOW RECORDS"), "TABLE=" + LargeTable, "Uid=" + QString(uid) });
        qint64 first = 0;
        qint64 replyBytes = 0;
        for (int i = 0; i < ReplyCount; ++i) {
            TBareClient client(server.Url());
            if (!client.Post(body) || client.Reply().size() < LargeRecordTotal) {
                iState.SkipWithError("SHOW RECORDS failed");
                return;
            }
            replyBytes = client.Reply().size();
            if (i == 0)
                first = ResidentBytes(server.Pid());
        }
        const qint64 last = ResidentBytes(server.Pid());
        iState.counters["loaded_MB"] = double(loaded) / 1e6;
        iState.counters["first_MB"] = double(first) / 1e6;
        iState.counters["last_MB"] = double(last) / 1e6;
        iState.counters["reply_MB"] = double(replyBytes) / 1e6;
        iState.counters["x_first"] = double(last) / double(first);
    }
}

BENCHMARK(BM_ServerMemoryOverRepeatedReplies)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    QString error;
    DataFolder = folder.path() + QStringLiteral("/data");
    if (!MakeLargeDataFolder(DataFolder, LargeRecordTotal, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
