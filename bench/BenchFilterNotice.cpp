// One filter change delivered to a workspace of consolidations, against a plain walk over
// their visual scripts.
//
// Workspace: 1,000 consolidations, each with 20 fields of 3 groups (one naming a filter), 5
// filter references and a 300-line visual script with Filter and Lookup items; none of them
// uses the filter that changes. Baseline: every line of those scripts split at its first "="
// and the key compared with "ITEMINPUT". Notice: the filter's format changes, which sends
// nkFilterChange through the workspace to every consolidation. Every filter change in a pane
// sends it, synchronously on the window's thread. Target: <= 3x ("x_baseline").

#include "workspace/ConsolidateKinds.h"
#include "workspace/ItemsFilter.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int ConsolidateTotal = 1000;
constexpr int FieldTotal = 20;
constexpr int ScriptLines = 300;

// Blocks of 15 lines: a group with a Filter item and a Lookup item.
QStringList Script(int iNumber)
{
    QStringList lines;
    for (int block = 0; lines.size() < ScriptLines; ++block) {
        lines << QStringLiteral("GROUP=Field%1").arg(block % FieldTotal)
              << QStringLiteral("GROUPINFOS=%1,%2").arg(iNumber).arg(block)
              << QStringLiteral("ITEM=Filter") << QStringLiteral("ITEMID=%1").arg(block)
              << QStringLiteral("ITEMINPUT=[Amount]") << QStringLiteral("ITEMINPUT=1")
              << QStringLiteral("ITEMINPUT=") << QStringLiteral("ITEMINPUT=Other%1").arg(block % 5)
              << QStringLiteral("ITEMX=%1").arg(block * 10) << QStringLiteral("ITEMY=20")
              << QStringLiteral("ITEM=Lookup") << QStringLiteral("ITEMID=%1").arg(block + 1000)
              << QStringLiteral("ITEMINPUT=[Region].[N]")
              << QStringLiteral("ITEMINPUT=[Other1],[Other2]") << QStringLiteral("ITEMCOLOR=255");
    }
    lines.resize(ScriptLines);
    return lines;
}

struct TSetup
{
    TWorkspace *Workspace;
    TItemsFilter *Filter;
};

TSetup &Setup()
{
    static TSetup setup = [] {
        auto *workspace = new TWorkspace;
        QString error;
        auto *filter = new TItemsFilter(workspace);
        filter->SetName(QStringLiteral("Changed"), error);
        filter->SetParent(workspace);
        for (int i = 0; i < ConsolidateTotal; ++i) {
            auto *consolidate = new TConsolidateRecords(workspace);
            consolidate->SetName(QStringLiteral("Consolidate%1").arg(i), error);
            consolidate->SetParent(workspace);
            consolidate->SetLoading(true);
            for (int f = 0; f < FieldTotal; ++f) {
                TFieldItem *field = consolidate->Fields()->Add();
                field->SetKind(fkDouble);
                field->SetCaption(QStringLiteral("Field%1").arg(f));
                for (int g = 0; g < 3; ++g) {
                    TGroupItem *group = field->Groups()->Add();
                    group->SetDimension(QStringLiteral("Region"));
                    if (g == 2)
                        group->SetFilter(QStringLiteral("Other%1").arg(f % 5));
                    else
                        group->SetItem(QStringLiteral("Item%1").arg(g));
                }
            }
            for (int r = 0; r < 5; ++r)
                consolidate->Filters()->Add()->SetName(QStringLiteral("Other%1").arg(r));
            consolidate->SetVisualScript(Script(i));
            consolidate->SetLoading(false);
        }
        return TSetup { workspace, filter };
    }();
    return setup;
}

double BaselineSeconds = 0;

void BM_SplitKeys(benchmark::State &iState)
{
    const TWorkspace *workspace = Setup().Workspace;
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        int inputs = 0;
        for (int i = 0; i < workspace->ComponentCount(); ++i) {
            const TComponent *component = workspace->Components(i);
            if (!component->InheritsFrom(&TConsolidate::staticMetaObject))
                continue;
            for (const QString &line :
                 static_cast<const TConsolidate *>(component)->VisualScript()) {
                const qsizetype mark = line.indexOf(u'=');
                if (mark > 0 && QStringView(line).first(mark) == u"ITEMINPUT")
                    ++inputs;
            }
        }
        benchmark::DoNotOptimize(inputs);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    BaselineSeconds = seconds / double(iState.iterations());
}

void BM_FilterChange(benchmark::State &iState)
{
    TItemsFilter *filter = Setup().Filter;
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        filter->SetFormat(filter->Format() == ffName ? ffCaption : ffName);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto *first = static_cast<const TConsolidate *>(Setup().Workspace->Components(1));
    if (!first->UsesFilter(QStringLiteral("Other1"))
        || first->UsesFilter(QStringLiteral("Changed")))
        iState.SkipWithError("the workspace does not use its filters as meant");
    if (BaselineSeconds > 0)
        iState.counters["x_baseline"] = seconds / double(iState.iterations()) / BaselineSeconds;
}

} // namespace

// The baseline first: the ratio needs it.
BENCHMARK(BM_SplitKeys)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
