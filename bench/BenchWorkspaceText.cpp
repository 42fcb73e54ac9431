// The workspace text against splitting the same text into lines and joining them again.
//
// Workspace: 9,000 objects (a test class with one property of every kind: a wrapped caption,
// ten list lines, three collection items, a float, colours, a nested object each tenth), about
// 10,000,000 characters of text. Baseline: QString::split of the text at CR LF and join of the
// lines. Write: SaveWorkspaceToText from the objects. Read: LoadWorkspaceFromText into a new
// workspace, freeing it included. Every designer or inspector change snapshots the whole
// workspace, so both run on every edit. Targets: write <= 5x, read <= 20x ("x_baseline").

#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int ObjectTotal = 9000;

TWorkspace *Objects()
{
    static TWorkspace *workspace = [] {
        TProbeObject::Register();
        auto *result = new TWorkspace;
        TProbeObject *previous = nullptr;
        for (int i = 0; i < ObjectTotal; ++i) {
            auto *probe = new TProbeObject(result);
            QString error;
            probe->SetName(QStringLiteral("Probe%1").arg(i), error);
            probe->SetParent(i % 10 == 9 && previous ? static_cast<TWorkspaceControl *>(previous)
                                                     : result);
            probe->SetCaption(QStringLiteral("Caption of object %1 with a text long enough to "
                                             "wrap onto a second line, it's true")
                                  .arg(i));
            probe->SetCount(i);
            probe->SetRatio(i / 7.0);
            probe->SetShade(0x102030 + i);
            probe->SetColor(TMainColor(i % 9));
            QStringList lines;
            for (int line = 0; line < 10; ++line)
                lines.append(
                    QStringLiteral("[Region].[Item %1]=Caption %2 \u00e4").arg(line).arg(i));
            probe->SetLines(lines);
            for (int item = 0; item < 3; ++item) {
                TProbeItem *entry = probe->Items()->Add();
                entry->SetCaption(QStringLiteral("Field %1").arg(item));
                entry->SetWidth(item * 10);
            }
            probe->Layout()->SetLevel(i % 5);
            previous = probe;
        }
        return result;
    }();
    return workspace;
}

const QString &Text()
{
    static const QString text = [] {
        QString result;
        QString error;
        SaveWorkspaceToText(Objects(), result, error);
        return result;
    }();
    return text;
}

double BaselineSeconds = 0;

void BM_SplitJoin(benchmark::State &iState)
{
    const QString &text = Text();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        const QString joined = lines.join(QStringLiteral("\r\n"));
        benchmark::DoNotOptimize(joined.size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    BaselineSeconds = seconds / double(iState.iterations());
    iState.counters["characters"] = double(text.size());
}

void Report(benchmark::State &iState, double iSeconds)
{
    if (BaselineSeconds > 0)
        iState.counters["x_baseline"] = iSeconds / double(iState.iterations()) / BaselineSeconds;
    iState.counters["characters"] = double(Text().size());
}

void BM_WriteText(benchmark::State &iState)
{
    const TWorkspace *workspace = Objects();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        QString text;
        QString error;
        if (!SaveWorkspaceToText(workspace, text, error) || text.size() != Text().size())
            iState.SkipWithError("write failed");
        benchmark::DoNotOptimize(text.size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(iState, seconds);
}

void BM_ReadText(benchmark::State &iState)
{
    const QString &text = Text();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        {
            TOwned<TWorkspace> workspace(new TWorkspace);
            QString error;
            if (!LoadWorkspaceFromText(workspace.get(), text, error)
                || workspace->ComponentCount() != ObjectTotal)
                iState.SkipWithError("read failed");
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(iState, seconds);
}

} // namespace

// The baseline first: the ratios need it.
BENCHMARK(BM_SplitJoin)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
