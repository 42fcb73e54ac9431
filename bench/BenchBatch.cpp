// A batch run of 2,000 small commands through the script runner and the daily log, against a
// bare libcurl loop posting the same bodies to the same server.
//
// The program starts morvex-server on a copy of the demo (no test controls) and sets the
// console's globals up as its main does in batch mode (private registry, data and log
// folders). Each iteration runs RunBatch on a script of 2,000 "SHOW DIMENSIONS" commands
// (logon, the commands, each logged, and the log-off of FinalizeVariables) and, alternately
// before or after it, a bare loop that POSTs the same 2,002 bodies with one reused handle. The
// fastest of each counts (the machine is shared). "x_baseline" is the batch run's time divided
// by the bare loop's (target <= 1.5).
//
// Run it after a full build: build/bench/BenchBatch.

#include "bench/BenchServer.h"
#include "console/UtilBatch.h"
#include "console/UtilProgramStart.h"
#include "console/UtilVariable.h"
#include "core/logic/UtilConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int CommandCount = 2000;
const QString Command = QStringLiteral("SHOW DIMENSIONS");

QString Folder;
TBenchServer *Server = nullptr;

QStringList BatchArguments(const QString &iScript)
{
    return {
        QStringLiteral("BATCH"),          QStringLiteral("FILE=") + iScript,
        QStringLiteral("HOST=127.0.0.1"), QStringLiteral("PORT=") + QString::number(Server->Port()),
        QStringLiteral("USER=Sys"),       QStringLiteral("PASSWORD="),
        QStringLiteral("DATABASE=Demo")
    };
}

bool RunBatchOnce(const QString &iScript)
{
    InitVariables();
    ReadCommandLine(BatchArguments(iScript));
    const TBatchExitCode code = RunBatch();
    FinalizeVariables();
    return code == beOk;
}

bool BareLoop()
{
    TBareClient client(Server->Url());
    if (!client.Logon())
        return false;
    const QString uid = QStringLiteral("Uid=") + QString::fromUtf8(client.Uid());
    const QByteArray body = ScriptBody({ Command, uid });
    for (int i = 0; i < CommandCount; ++i)
        if (!client.Post(body))
            return false;
    return client.Post(ScriptBody({ QStringLiteral("DISCONNECT"), uid }));
}

void BM_BatchAgainstBareCurl(benchmark::State &iState)
{
    const QString script = Folder + QStringLiteral("/commands.txt");
    QFile file(script);
    QByteArray text;
    for (int i = 0; i < CommandCount; ++i)
        text += Command.toUtf8() + "\r\n--\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        iState.SkipWithError("cannot write the script");
        return;
    }
    file.close();

    double batchSeconds = 1e9;
    double bareSeconds = 1e9;
    bool batchFirst = false;
    for (auto _ : iState) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool batch = (pass == 0) == batchFirst;
            QElapsedTimer timer;
            timer.start();
            if (!(batch ? RunBatchOnce(script) : BareLoop())) {
                iState.SkipWithError(batch ? "the batch run failed" : "the bare loop failed");
                return;
            }
            double &best = batch ? batchSeconds : bareSeconds;
            best = std::min(best, timer.nsecsElapsed() / 1e9);
        }
        batchFirst = !batchFirst;
    }
    iState.counters["bare_ms"] = bareSeconds * 1000;
    iState.counters["batch_ms"] = batchSeconds * 1000;
    iState.counters["x_baseline"] = batchSeconds / bareSeconds;
}

BENCHMARK(BM_BatchAgainstBareCurl)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    StartConsoleCore();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    Folder = folder.path();
    UsePrivateFolders(Folder);
    QString error;
    TBenchServer server;
    if (!MakeLargeDataFolder(Folder + QStringLiteral("/data"), 0, error)
        || !server.Start(Folder + QStringLiteral("/data"), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Server = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
