// Grid view over 500,000 rows of three text columns: loading the rows into the view's model
// and filtering them through the find panel, each against a plain loop over the same strings
// in the same run (x_baseline = grid time / baseline time).

#include "platform/grid/GridView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// Times two pairs of benchmarks that draw on one string table and one grid view, both built on
// first use and kept until the program ends. In each pair the plain loop runs first and leaves its
// mean seconds per iteration in a global, and the grid benchmark divides its own mean by that
// number. The table is row by row, so row r, column c is at r * 3 + c. The ratios rest on the sums
// taken with Seconds, not on the library's own timing.
const int RowTotal = 500000;
const int ColumnTotal = 3;
// Lower k and upper Ö occur in no string in this form, so a hit on "Köln" needs case folding that
// also covers a non-ASCII letter.
const QString SearchText = QStringLiteral("kÖ");

const std::vector<QString> &Cells()
{
    static const std::vector<QString> cells = [] {
        const QStringList words
            = { QStringLiteral("Berlin"),  QStringLiteral("Köln"),    QStringLiteral("Aachen"),
                QStringLiteral("Bonn"),    QStringLiteral("Dresden"), QStringLiteral("Essen"),
                QStringLiteral("Hamburg"), QStringLiteral("Mainz") };
        std::vector<QString> result;
        result.reserve(size_t(RowTotal) * ColumnTotal);
        // Row 9 gives "Item 9", "Köln 9" and "Caption Köln 9". "Köln" stands in the second column
        // when r % 8 is 1 and in the third when (r / 8) % 8 is 1, which is 15 rows of every full
        // 64 and 117,191 rows in all.
        for (int r = 0; r < RowTotal; ++r) {
            result.push_back(QStringLiteral("Item %1").arg(r));
            result.push_back(words.at(r % words.size()) + QStringLiteral(" ")
                             + QString::number(r % 977));
            result.push_back(
                QStringLiteral("Caption %1 %2").arg(words.at((r / 8) % words.size())).arg(r));
        }
        return result;
    }();
    return cells;
}

TGridTableView &View()
{
    // Held by a pointer, so no destructor runs at exit, when the QApplication in main is already
    // gone. The first call has to come after that object is made.
    static TGridTableView *view = [] {
        auto *result = new TGridTableView;
        for (const char *caption : { "Item", "City", "Caption" }) {
            TGridColumn column;
            column.Caption = QString::fromLatin1(caption);
            result->AddColumn(column);
        }
        return result;
    }();
    return *view;
}

void Load(TGridTableView &iView)
{
    const std::vector<QString> &cells = Cells();
    iView.BeginUpdate();
    // Going through zero makes a repeated load start from no records, as the first one does.
    iView.SetRecordCount(0);
    iView.SetRecordCount(RowTotal);
    // Runs through the table in step with the two loops, which must stay row first, as Cells()
    // appends.
    size_t i = 0;
    for (int r = 0; r < RowTotal; ++r)
        for (int c = 0; c < ColumnTotal; ++c)
            iView.SetValue(r, c, cells[i++]);
    iView.EndUpdate();
}

// Zero means the baseline has not run, for example when a benchmark filter left it out; the ratio
// is then omitted.
double LoadBaselineSeconds = 0;
double FilterBaselineSeconds = 0;

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

// A plain loop that copies the same strings into one contiguous table, allocated once as the
// grid keeps its storage between loads.
void BM_LoadBaseline(benchmark::State &iState)
{
    const std::vector<QString> &cells = Cells();
    std::vector<QString> table(cells.size());
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        // Stands for the reset to zero records in Load, so both sides pay for emptying the old
        // cells. The copies that follow share the character data, as QString does, and cost a
        // reference count each.
        for (QString &cell : table)
            cell = QString();
        for (size_t i = 0; i < cells.size(); ++i)
            table[i] = cells[i];
        benchmark::DoNotOptimize(table.data());
        seconds += Seconds(start);
    }
    // The library may call this function several times while it looks for an iteration count; the
    // last call's mean is the one that stays.
    LoadBaselineSeconds = seconds / double(iState.iterations());
    iState.SetItemsProcessed(iState.iterations() * RowTotal);
}

void BM_GridLoad(benchmark::State &iState)
{
    TGridTableView &view = View();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        Load(view);
        seconds += Seconds(start);
        if (view.model()->rowCount() != RowTotal)
            iState.SkipWithError("load failed");
    }
    if (LoadBaselineSeconds > 0)
        iState.counters["x_baseline"] = seconds / double(iState.iterations()) / LoadBaselineSeconds;
    iState.SetItemsProcessed(iState.iterations() * RowTotal);
}

// A plain loop doing the same case-insensitive match over the same strings.
void BM_FilterBaseline(benchmark::State &iState)
{
    const std::vector<QString> &cells = Cells();
    double seconds = 0;
    size_t found = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<int> rows;
        rows.reserve(RowTotal);
        // The break counts a row once and skips its remaining columns: row 9 matches in the second
        // column, so its third is not tested.
        for (int r = 0; r < RowTotal; ++r)
            for (int c = 0; c < ColumnTotal; ++c)
                if (cells[size_t(r) * ColumnTotal + c].contains(SearchText, Qt::CaseInsensitive)) {
                    rows.push_back(r);
                    break;
                }
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
        seconds += Seconds(start);
    }
    FilterBaselineSeconds = seconds / double(iState.iterations());
    iState.counters["rows"] = double(found);
}

void BM_GridFindPanelFilter(benchmark::State &iState)
{
    TGridTableView &view = View();
    // Fills the view when BM_GridLoad has not done so, before any timing starts.
    if (view.RecordCount() != RowTotal)
        Load(view);
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        view.SetFindText(SearchText);
        seconds += Seconds(start);
        iState.counters["rows"] = double(view.ViewRecords().size());
        // Clearing the text stays out of both timings, and lets each pass filter from the
        // unfiltered view instead of setting the same text again.
        iState.PauseTiming();
        view.SetFindText(QString());
        iState.ResumeTiming();
    }
    if (FilterBaselineSeconds > 0)
        iState.counters["x_baseline"]
            = seconds / double(iState.iterations()) / FilterBaselineSeconds;
}

} // namespace

// Baselines first: the ratios need them.
BENCHMARK(BM_LoadBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GridLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GridFindPanelFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform plugin when constructed; a value
    // already set in the environment wins.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
