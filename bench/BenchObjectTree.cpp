// The object pane's tree rebuilt for a workspace of 10,000 objects: 5,000 consolidations and
// 5,000 filters (items and tree filters), named in shuffled order, beside the item lists the
// tree skips. Every workspace command rebuilds every open workbook's tree this way.
// Baseline: a plain QStandardItemModel filled with the same rows (two group rows, the objects
// below them, three text columns and an icon each) and sorted once. Measured:
// TObjectTree::UpdateObjects on a tree shown at the pane's size, each round from the same
// workspace. "x_baseline" is the fastest round of each, from the same run (target <= 3).
//
// Run it after a build: build/bench/BenchObjectTree.

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "excel/ObjectTree.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeSettings.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int ObjectTotal = 10000;

// The workspace, selected in its own list; kept for the whole run.
TWorkspaceList &Workspaces()
{
    static TWorkspaceList *list = [] {
        auto *result = new TWorkspaceList(16);
        auto *workspace = new TWorkspace;
        workspace->SetFileName(QStringLiteral("Large"));
        QString error;
        for (int i = 0; i < ObjectTotal; ++i) {
            // Shuffled names, so that the sort has work to do.
            const int number = int((qint64(i) * 7919) % ObjectTotal);
            TWorkspaceControl *control = nullptr;
            switch (i % 4) {
            case 0:
                control = new TConsolidateRecords(workspace);
                break;
            case 1:
                control = new TConsolidateFormula(workspace);
                break;
            case 2:
                control = new TItemsFilter(workspace);
                break;
            default:
                control = new TTreeFilter(workspace);
                break;
            }
            control->SetName(QStringLiteral("Object%1").arg(number, 5, 10, QLatin1Char('0')),
                             error);
            control->SetColor(TMainColor(i % 9));
            if (i % 10 == 0)
                (new TItems(workspace))->SetName(QStringLiteral("Items%1").arg(i), error);
        }
        result->InsertWorkspace(workspace);
        result->SetSelected(workspace);
        return result;
    }();
    return *list;
}

struct TRow
{
    bool Consolidate;
    QString Color;
    QString Name;
    int Image;
};

QList<TRow> Rows()
{
    QList<TRow> rows;
    TWorkspace *workspace = Workspaces().Selected();
    for (int i = 0; i < workspace->ComponentCount(); ++i) {
        auto *control = dynamic_cast<TWorkspaceControl *>(workspace->Components(i));
        const bool consolidate = dynamic_cast<TConsolidate *>(control);
        if (!consolidate && !dynamic_cast<TFilter *>(control))
            continue;
        rows.append({ consolidate,
                      MainColorToText(control->Color()),
                      control->Name(),
                      GetControlClassImageIndex(control->MetaObject()) });
    }
    return rows;
}

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

double BestBaseline = 0;

void BM_StandardItemModel(benchmark::State &iState)
{
    const QList<TRow> rows = Rows();
    const QString file = Workspaces().Selected()->FileName();
    const QList<QIcon> images = SmallImages();
    double best = 1e9;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        QStandardItemModel model;
        model.setColumnCount(3);
        auto group = [&](const QString &iTitle) {
            auto *item = new QStandardItem(images.value(178), iTitle);
            model.appendRow({ new QStandardItem(QString()), new QStandardItem("Default"), item });
            return item;
        };
        QStandardItem *consolidates = group(QStringLiteral("Consolidate"));
        QStandardItem *filters = group(QStringLiteral("Filter"));
        for (const TRow &row : rows)
            (row.Consolidate ? consolidates : filters)
                ->appendRow({ new QStandardItem(file),
                              new QStandardItem(row.Color),
                              new QStandardItem(images.value(row.Image), row.Name) });
        model.sort(2);
        benchmark::DoNotOptimize(model.rowCount());
        best = std::min(best, Seconds(start));
    }
    BestBaseline = best;
}

void BM_UpdateObjects(benchmark::State &iState)
{
    OpenWorkspaces = &Workspaces();
    TObjectTree tree;
    tree.resize(198, 398);
    tree.show();
    double best = 1e9;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        tree.UpdateObjects();
        best = std::min(best, Seconds(start));
    }
    if (tree.AllNodes().size() != ObjectTotal + 2)
        iState.SkipWithError("not every object listed");
    OpenWorkspaces = nullptr;
    if (BestBaseline > 0)
        iState.counters["x_baseline"] = best / BestBaseline;
}

} // namespace

// The baseline first: the ratio needs it.
BENCHMARK(BM_StandardItemModel)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateObjects)->Unit(benchmark::kMillisecond)->Iterations(5);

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
