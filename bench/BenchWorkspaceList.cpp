// Finding an open workspace by name, the first step of every worksheet function that names
// one, against a QHash look-up.
//
// 1,000 open workspaces ("Workspace 0000" .. "Workspace 0999"); every look-up names one in
// other letter case with blanks around it (" wORKSPACE 0042 "). Baseline: a QHash from the
// upper-cased, trimmed names, each asked name upper-cased and trimmed in the same loop.
// Measured: TWorkspaceList::FindOrLoad, which finds each in its hash list without a request.
// Target: <= 2x ("x_baseline").

#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include "core/logic/UtilString.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int WorkspaceTotal = 1000;

QString FileName(int iIndex)
{
    return QStringLiteral("Workspace %1").arg(iIndex, 4, 10, QLatin1Char('0'));
}

// The names as the look-ups give them.
const QStringList &Asked()
{
    static const QStringList names = [] {
        QStringList result;
        for (int i = 0; i < WorkspaceTotal; ++i) {
            QString name = FileName((i * 7919) % WorkspaceTotal); // spread over the list
            for (qsizetype c = 0; c < name.size(); ++c)
                name[c] = name.at(c).isUpper() ? name.at(c).toLower() : name.at(c).toUpper();
            result.append(u' ' + name + u'\t');
        }
        return result;
    }();
    return names;
}

TWorkspaceList &List()
{
    static TWorkspaceList *list = [] {
        auto *result = new TWorkspaceList(1024);
        for (int i = 0; i < WorkspaceTotal; ++i) {
            auto *workspace = new TWorkspace;
            workspace->SetFileName(FileName(i));
            result->InsertWorkspace(workspace);
        }
        return result;
    }();
    return *list;
}

double BaselineSeconds = 0;

void BM_QHashLookUp(benchmark::State &iState)
{
    QHash<QString, TWorkspace *> hash;
    for (int i = 0; i < List().Count(); ++i)
        hash.insert(TrimText(List().Workspace(i)->FileName().toUpper()), List().Workspace(i));
    const QStringList &asked = Asked();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        int found = 0;
        for (const QString &name : asked)
            found += hash.value(TrimText(name.toUpper())) != nullptr;
        if (found != WorkspaceTotal)
            iState.SkipWithError("not every name found");
        benchmark::DoNotOptimize(found);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    BaselineSeconds = seconds / double(iState.iterations());
}

void BM_FindOrLoad(benchmark::State &iState)
{
    TWorkspaceList &list = List();
    const QStringList &asked = Asked();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        int found = 0;
        for (const QString &name : asked) {
            TWorkspace *workspace = nullptr;
            QString error;
            found += list.FindOrLoad(name, workspace, error);
        }
        if (found != WorkspaceTotal)
            iState.SkipWithError("not every name found");
        benchmark::DoNotOptimize(found);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (BaselineSeconds > 0)
        iState.counters["x_baseline"] = seconds / double(iState.iterations()) / BaselineSeconds;
}

} // namespace

// The baseline first: the ratio needs it.
BENCHMARK(BM_QHashLookUp)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FindOrLoad)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK_MAIN();
