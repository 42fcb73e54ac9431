// The spreadsheet host's cell storage under a rendering-sized write: one Value2 write of a
// 500,000 x 6 matrix of texts (two name columns and four number columns, as a rendered block
// writes them) into a fresh sheet, against converting the same texts by the same rule
// (CellValueFromWrite) into a plain std::vector of variants. "x_time" is the write's time over
// the baseline's (target <= 2), "x_memory" the heap the sheet keeps over the heap the vector
// keeps (target <= 2); both from the same run.
//
// "x_model_sheet" repeats the calculation bench's edit (BenchHostCalc.cpp) through the object
// model: one value written with IRange::SetValue on a block of 200,000 formulas against the
// same on 2,000 (target <= 1.5: the cost follows the dependents, not the sheet).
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

// A rendered block of iBlocks times 1,000 rows written through the model: values in C, D and
// F, "=C5*D5" in E and "=IF(E5>0,E5/F5,0)" in G filled down, a SUM of E after every 1,000 rows
// in H.
struct TModelSheet
{
    static constexpr int FirstRow = 5;

    explicit TModelSheet(int iBlocks)
        : Rows(iBlocks * 1000)
    {
        Sheet = Application->Workbooks()->Add()->ActiveSheet();
        const int last = FirstRow + Rows - 1;
        QVariantList values;
        values.reserve(Rows);
        for (int row = FirstRow; row <= last; ++row)
            values.append(QVariant(
                QVariantList { double(row % 7 + 1), 2.0, QVariant(), double(row % 5 + 1) }));
        Sheet->Range(Sheet->Cells(FirstRow, 3).Get(), Sheet->Cells(last, 6).Get())
            ->SetValue2(values);
        Sheet->Range(Sheet->Cells(FirstRow, 5).Get(), Sheet->Cells(last, 5).Get())
            ->SetFormula(QStringLiteral("=C5*D5"));
        Sheet->Range(Sheet->Cells(FirstRow, 7).Get(), Sheet->Cells(last, 7).Get())
            ->SetFormula(QStringLiteral("=IF(E5>0,E5/F5,0)"));
        for (int end = FirstRow + 999; end <= last; end += 1000)
            Sheet->Cells(end, 8)->SetFormula(
                QStringLiteral("=SUM(E%1:E%2)").arg(end - 999).arg(end));
    }

    int Rows;
    TComPtr<THostApplication> Application = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorksheet> Sheet;
};

// iCount edits of C in rows spread over the sheet; seconds.
double ModelEditLoop(TModelSheet &iSheet, int iCount, int iRound)
{
    const auto start = std::chrono::steady_clock::now();
    quint32 state = 12345u + quint32(iRound);
    for (int i = 0; i < iCount; ++i) {
        state = state * 1664525u + 1013904223u;
        const int row = TModelSheet::FirstRow + int((state >> 8) % quint32(iSheet.Rows));
        iSheet.Sheet->Cells(row, 3)->SetValue(double(i % 9 + iRound));
    }
    return Seconds(start);
}

void BM_ModelEditOnLargeAgainstSmallSheet(benchmark::State &iState)
{
    TModelSheet large(100);
    TModelSheet small(1);
    const int edits = 5000;
    // The machine is shared: the order alternates, and the fastest loop of each kind counts.
    double largeSeconds = 1e9;
    double smallSeconds = 1e9;
    int round = 0;
    for (auto _ : iState) {
        ++round;
        for (int pass = 0; pass < 2; ++pass) {
            const bool largeNow = (pass == 0) == (round % 2 == 0);
            const double seconds = ModelEditLoop(largeNow ? large : small, edits, round);
            double &best = largeNow ? largeSeconds : smallSeconds;
            best = std::min(best, seconds);
        }
    }
    if (large.Sheet->Cells(TModelSheet::FirstRow, 7)->Value().toDouble() <= 0)
        iState.SkipWithError("the formulas were not evaluated");
    iState.counters["edit_large_us"] = largeSeconds / edits * 1e6;
    iState.counters["edit_small_us"] = smallSeconds / edits * 1e6;
    iState.counters["x_model_sheet"] = largeSeconds / smallSeconds;
}

} // namespace

// The baseline first: the ratios need it.
BENCHMARK(BM_ConvertIntoVector)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Value2MatrixWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ModelEditOnLargeAgainstSmallSheet)->Unit(benchmark::kMillisecond)->Iterations(6);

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
