// One registry write to a root of about 2 MB, against writing the same bytes through QSaveFile
// with the root's lock taken.
//
// The root holds 220 form keys, each with a window placement (binary), a grid layout (3 KB
// binary, written as hex) and a caption, as the add-in's windows leave them. Baseline: take
// the root's lock file, write the root file's bytes through QSaveFile (temporary file, sync,
// rename), release the lock. Write: TRegKey::WriteBinary of one form's placement, a new value
// each time. "x_baseline" is the write's time divided by the baseline's (target <= 3).

#include "platform/registry/Registry.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int FormCount = 220;
const QString FormsPath = QStringLiteral("Software\\MorvexAddin\\Forms");

double BaselineSeconds = 0;

QByteArray Bytes(int iSize, int iSeed)
{
    QByteArray bytes(iSize, Qt::Uninitialized);
    for (int i = 0; i < iSize; ++i)
        bytes[i] = char((i * 31 + iSeed * 17) & 0xff);
    return bytes;
}

bool FillRoot()
{
    for (int i = 0; i < FormCount; ++i) {
        TRegKey key;
        if (!key.Open(TRegRoot::CurrentUser, FormsPath + QStringLiteral("\\Form%1").arg(i), true)
            || !key.WriteBinary(QStringLiteral("Placement"), Bytes(44, i))
            || !key.WriteBinary(QStringLiteral("Layout"), Bytes(3000, i))
            || !key.WriteString(QStringLiteral("Caption"), QStringLiteral("Form number %1").arg(i)))
            return false;
    }
    return true;
}

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

void BM_SaveFileBaseline(benchmark::State &iState)
{
    const QString path = RegistryFilePath(TRegRoot::CurrentUser);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        iState.SkipWithError("no root file");
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ::flock(lock, LOCK_EX);
        QSaveFile save(path);
        const bool ok
            = save.open(QIODevice::WriteOnly) && save.write(bytes) == bytes.size() && save.commit();
        ::close(lock);
        seconds += Seconds(start);
        if (!ok)
            iState.SkipWithError("QSaveFile failed");
    }
    BaselineSeconds = seconds / double(iState.iterations());
    iState.counters["root_KB"] = double(bytes.size()) / 1024;
}

void BM_RegistryWrite(benchmark::State &iState)
{
    TRegKey key;
    if (!key.Open(TRegRoot::CurrentUser, FormsPath + QStringLiteral("\\Form7"), false)) {
        iState.SkipWithError("no form key");
        return;
    }
    int seed = 0;
    double seconds = 0;
    for (auto _ : iState) {
        const QByteArray placement = Bytes(44, ++seed);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = key.WriteBinary(QStringLiteral("Placement"), placement);
        seconds += Seconds(start);
        if (!ok)
            iState.SkipWithError(qPrintable(key.ErrorText()));
    }
    if (BaselineSeconds > 0)
        iState.counters["x_baseline"] = seconds / double(iState.iterations()) / BaselineSeconds;
}

} // namespace

// The baseline first: the write's ratio needs it.
BENCHMARK(BM_SaveFileBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RegistryWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    qputenv("MORVEX_REGISTRY_DIR", folder.path().toLocal8Bit());
    if (!FillRoot()) {
        std::fprintf(stderr, "cannot fill the registry root\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
