// A 1,000,000-record "SHOW RECORDS" run by the Console in batch mode, against a bare libcurl
// fetch of the same reply.
//
// The program makes a data folder with the demo and a table of 1,000,000 records and starts
// morvex-server on it. Each iteration runs "Console BATCH" on a one-command script as a child
// process (private registry, data and log folders) and, alternately before or after it, a
// bare libcurl client that logs on, fetches the same reply and logs off (no parsing). The
// fastest of each counts (the machine is shared).
//  - "x_reply_memory": the Console's maximum resident size divided by the reply's size
//    (target <= 2);
//  - "x_fetch_time": the Console run's wall time divided by the bare fetch's (target <= 1.5).
//
// Run it after a full build: build/bench/BenchBatchRecords.

#include "bench/BenchServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

QString Folder;
TBenchServer *Server = nullptr;

// Runs the Console and waits for it; its wall time and maximum resident size.
bool RunConsole(const QString &iScript, double &oSeconds, qint64 &oMaxResident)
{
    const QByteArray program = MORVEX_BINARY_DIR "/console/Console";
    const QList<QByteArray> arguments { program,
                                        "BATCH",
                                        "FILE=" + iScript.toLocal8Bit(),
                                        "HOST=127.0.0.1",
                                        "PORT=" + QByteArray::number(Server->Port()),
                                        "USER=Sys",
                                        "PASSWORD=",
                                        "DATABASE=Demo" };
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    oSeconds = timer.nsecsElapsed() / 1e9;
    oMaxResident = qint64(usage.ru_maxrss) * 1024;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool BareFetch(double &oSeconds, qint64 &oReplyBytes)
{
    QElapsedTimer timer;
    timer.start();
    TBareClient client(Server->Url());
    if (!client.Logon())
        return false;
    const QString uid = QStringLiteral("Uid=") + QString::fromUtf8(client.Uid());
    if (!client.Post(ScriptBody({ QStringLiteral("SHOW RECORDS"), "TABLE=" + LargeTable, uid })))
        return false;
    oReplyBytes = client.Reply().size();
    if (!client.Post(ScriptBody({ QStringLiteral("DISCONNECT"), uid })))
        return false;
    oSeconds = timer.nsecsElapsed() / 1e9;
    return true;
}

void BM_ConsoleBatchShowRecords(benchmark::State &iState)
{
    const QString script = Folder + QStringLiteral("/records.txt");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(("SHOW RECORDS\r\nTABLE=" + LargeTable + "\r\n").toUtf8()) <= 0) {
        iState.SkipWithError("cannot write the script");
        return;
    }
    file.close();

    double consoleSeconds = 1e9;
    double bareSeconds = 1e9;
    qint64 maxResident = 0;
    qint64 replyBytes = 0;
    bool consoleFirst = true;
    for (auto _ : iState) {
        for (int pass = 0; pass < 2; ++pass) {
            double seconds = 0;
            if ((pass == 0) == consoleFirst) {
                qint64 resident = 0;
                if (!RunConsole(script, seconds, resident)) {
                    iState.SkipWithError("the Console run failed");
                    return;
                }
                consoleSeconds = std::min(consoleSeconds, seconds);
                maxResident = std::max(maxResident, resident);
            } else {
                if (!BareFetch(seconds, replyBytes)) {
                    iState.SkipWithError("the bare fetch failed");
                    return;
                }
                bareSeconds = std::min(bareSeconds, seconds);
            }
        }
        consoleFirst = !consoleFirst;
    }
    iState.counters["reply_MB"] = double(replyBytes) / 1e6;
    iState.counters["console_max_rss_MB"] = double(maxResident) / 1e6;
    iState.counters["x_reply_memory"] = double(maxResident) / double(replyBytes);
    iState.counters["console_s"] = consoleSeconds;
    iState.counters["bare_s"] = bareSeconds;
    iState.counters["x_fetch_time"] = consoleSeconds / bareSeconds;
}

BENCHMARK(BM_ConsoleBatchShowRecords)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    Folder = folder.path();
    UsePrivateFolders(Folder);
    QString error;
    if (!MakeLargeDataFolder(Folder + QStringLiteral("/data"), LargeRecordTotal, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TBenchServer server;
    if (!server.Start(Folder + QStringLiteral("/data"), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Server = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
