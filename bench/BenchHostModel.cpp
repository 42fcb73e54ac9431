// The spreadsheet host's cell storage under a rendering-sized write: one Value2 write of a
// 500,000 x 6 matrix of texts (two name columns and four number columns, as a rendered block
// writes them) into a fresh sheet, against converting the same texts by the same rule
// (CellValueFromWrite) into a plain std::vector of variants. "x_time" is the write's time over
// the baseline's (target <= 2), "x_memory" the heap the sheet keeps over the heap the vector
// keeps (target <= 2); both from the same run.
//
// Run it after a build: build/bench/BenchHostModel.

#include "platform/excel/HostModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <vector>

namespace {

constexpr int RowTotal = 500000;
constexpr int ColumnTotal = 6;

const QVariantList &Matrix()
{
    static const QVariantList matrix = [] {
        const QStringList regions = { QStringLiteral("North"),
                                      QStringLiteral("South"),
                                      QStringLiteral("East"),
                                      QStringLiteral("West") };
        QVariantList rows;
        rows.reserve(RowTotal);
        for (int r = 0; r < RowTotal; ++r) {
            const int level = r % 3;
            rows.append(QVariant(QVariantList {
                QStringLiteral("[%1]%2%3")
                    .arg(level)
                    .arg(QString(level * 2, u' '), regions.at(r % regions.size())),
                QStringLiteral("Item %1").arg(r),
                QString::number(r),
                QString::number(r * 0.25, 'f', 2),
                QString::number(-r % 977),
                QString::number(double(r) * 1e3, 'g', 12),
            }));
        }
        return rows;
    }();
    return matrix;
}

size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped by themselves and counted apart.
    return info.uordblks + info.hblkhd;
}

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

double BaselineSeconds = 0;
size_t BaselineBytes = 0;

void BM_ConvertIntoVector(benchmark::State &iState)
{
    const QVariantList &matrix = Matrix();
    double seconds = 0;
    for (auto _ : iState) {
        const size_t before = HeapInUse();
        const auto start = std::chrono::steady_clock::now();
        std::vector<QVariant> cells;
        cells.reserve(size_t(RowTotal) * ColumnTotal);
        for (const QVariant &row : matrix)
            for (const QVariant &value : *static_cast<const QVariantList *>(row.constData()))
                cells.push_back(CellValueFromWrite(value, false));
        seconds += Seconds(start);
        BaselineBytes = HeapInUse() - before;
        benchmark::DoNotOptimize(cells.data());
    }
    BaselineSeconds = seconds / double(iState.iterations());
    iState.counters["MB"] = double(BaselineBytes) / 1e6;
}

void BM_Value2MatrixWrite(benchmark::State &iState)
{
    const QVariantList &matrix = Matrix();
    double seconds = 0;
    size_t bytes = 0;
    for (auto _ : iState) {
        auto application = TComPtr<THostApplication>::Adopt(new THostApplication);
        const TComPtr<IWorksheet> sheet = application->Workbooks()->Add()->ActiveSheet();
        const TComPtr<IRange> block = sheet->Range(
            sheet->Cells(3, 2).Get(), sheet->Cells(3 + RowTotal - 1, 1 + ColumnTotal).Get());
        const size_t before = HeapInUse();
        const auto start = std::chrono::steady_clock::now();
        block->SetValue2(matrix);
        seconds += Seconds(start);
        bytes = HeapInUse() - before;
        if (sheet->Cells(RowTotal + 2, 4)->Value() != QVariant(double(RowTotal - 1)))
            iState.SkipWithError("the write lost cells");
    }
    const double perWrite = seconds / double(iState.iterations());
    iState.counters["MB"] = double(bytes) / 1e6;
    if (BaselineSeconds > 0)
        iState.counters["x_time"] = perWrite / BaselineSeconds;
    if (BaselineBytes > 0)
        iState.counters["x_memory"] = double(bytes) / double(BaselineBytes);
}

} // namespace

// The baseline first: the ratios need it.
BENCHMARK(BM_ConvertIntoVector)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Value2MatrixWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int iArgc, char **iArgv)
{
    QCoreApplication application(iArgc, iArgv);
    benchmark::Initialize(&iArgc, iArgv);
    if (benchmark::ReportUnrecognizedArguments(iArgc, iArgv))
        return 1;
    Matrix();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
