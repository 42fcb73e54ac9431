// The filter pane's tree refilling one filter node: a tree filter of 20,000 selected lines, its
// node emptied and filled again as every change notice of the filter does.
// Baseline: 20,000 nodes with the same three values and picture added below one node of an
// empty TTreeList, inside one update and all expanded, as the refill ends. Both rounds end
// when the view has laid out and painted what it shows.
// Measured, on trees shown at the pane's size:
// - x_baseline: the fastest of 50 refills of the same node against the fastest baseline round
//   (target <= 2);
// - x_first: the mean of refills 46 to 50 against the mean of refills 1 to 5 (target <= 1.2):
//   a node refilled again and again must not make the list slower.
//
// Run it after a build: build/bench/BenchFilterTree.

#include "core/forms/StyleModule.h"
#include "excel/FilterTree.h"
#include "workspace/TreeFilter.h"
#include "workspace/Workspace.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>

namespace {

constexpr int ChildCount = 20000;
constexpr int Refills = 50;

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

double BestBaseline = 0;

void BM_AddNodesToEmptyList(benchmark::State &iState)
{
    TTreeList tree;
    for (const char *name : { "Workspace", "Name", "Caption" }) {
        TGridColumn column;
        column.Name = QLatin1String(name);
        column.Caption = column.Name;
        column.Visible = QLatin1String(name) == QLatin1String("Caption");
        tree.AddColumn(column);
    }
    tree.SetEditable(false);
    tree.SetColumnAutoWidth(true);
    tree.SetHeadersVisible(false);
    SetSmallImages(&tree);
    tree.resize(198, 398);
    tree.show();
    const QString workspace = QStringLiteral("Workspace/Large");
    const QString filter = QStringLiteral("Big");
    double best = 1e9;
    for (auto _ : iState) {
        tree.Clear();
        const auto start = std::chrono::steady_clock::now();
        tree.BeginUpdate();
        const int top = tree.AddNode();
        for (int i = 0; i < ChildCount; ++i) {
            const int node = tree.AddNode(top);
            tree.SetValue(node, 0, workspace);
            tree.SetValue(node, 1, filter);
            tree.SetValue(node, 2, QStringLiteral("Item %1").arg(i));
            tree.SetImageIndex(node, 211);
        }
        tree.EndUpdate();
        tree.SetExpanded(top, true);
        // The view's delayed layout and paint.
        QApplication::processEvents();
        best = std::min(best, Seconds(start));
    }
    BestBaseline = best;
    iState.counters["best_ms"] = best * 1000;
}

void BM_RefillFilterNode(benchmark::State &iState)
{
    TOwned<TWorkspace> workspace { new TWorkspace };
    workspace->SetFileName(QStringLiteral("Workspace/Large"));
    auto *filter = new TTreeFilter(workspace.get());
    QString error;
    filter->SetName(QStringLiteral("Big"), error);
    QStringList lines;
    for (int i = 0; i < ChildCount; ++i)
        lines.append(QStringLiteral("%1:Item%2=Item %2")
                         .arg(i % 10 ? QStringLiteral("Item") : QStringLiteral("Sum"))
                         .arg(i));
    filter->Items() = lines;

    TFilterTree tree;
    tree.resize(198, 398);
    tree.show();
    tree.AddFilterNode(filter);
    int node = -1;
    if (!tree.FindFilterNode(filter, node)) {
        iState.SkipWithError("no filter node");
        return;
    }
    QList<double> rounds;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        tree.FillFilterNode(filter, node);
        QApplication::processEvents();
        rounds.append(Seconds(start));
    }
    if (tree.NodeChildren(node).size() != ChildCount)
        iState.SkipWithError("not every line listed");
    auto mean = [&](int iFrom, int iCount) {
        return std::accumulate(rounds.begin() + iFrom, rounds.begin() + iFrom + iCount, 0.0)
            / iCount;
    };
    if (BestBaseline > 0)
        iState.counters["x_baseline"] = *std::min_element(rounds.begin(), rounds.end())
            / BestBaseline;
    if (rounds.size() == Refills) {
        iState.counters["x_first"] = mean(Refills - 5, 5) / mean(0, 5);
        iState.counters["first_ms"] = rounds.first() * 1000;
        iState.counters["last_ms"] = rounds.last() * 1000;
        iState.counters["best_ms"] = *std::min_element(rounds.begin(), rounds.end()) * 1000;
    }
}

} // namespace

// The baseline first: the ratio needs it.
BENCHMARK(BM_AddNodesToEmptyList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RefillFilterNode)->Unit(benchmark::kMillisecond)->Iterations(Refills);

int main(int iArgc, char **iArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(iArgc, iArgv);
    TStyleModuleForm styles;
    benchmark::Initialize(&iArgc, iArgv);
    if (benchmark::ReportUnrecognizedArguments(iArgc, iArgv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
