// The host window over a rendering-sized sheet: 500,000 rows x 6 columns of rendered values
// (two text columns, four number columns formatted "#,##0.00") in a workbook, and a window
// opened on it, from its construction to the first painted grid (offscreen). "x_open" is the
// window's time over the time of writing the values (one Value2 write) in the same run
// (target <= 0.5): opening must not walk the cells.
//
// Run it after a build: QT_QPA_PLATFORM=offscreen build/bench/BenchHostWindow.

#include "platform/excel/HostSheetView.h"
#include "platform/excel/HostWindow.h"

#include <QApplication>
#include <QEvent>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int RowTotal = 500000;
constexpr int ColumnTotal = 6;

const QVariantList &Matrix()
{
    static const QVariantList matrix = [] {
        QVariantList rows;
        rows.reserve(RowTotal);
        for (int r = 0; r < RowTotal; ++r)
            rows.append(QVariant(QVariantList { QStringLiteral("Region %1").arg(r % 40),
                                                QStringLiteral("Item %1").arg(r),
                                                double(r),
                                                r * 0.25,
                                                double(-r % 977),
                                                double(r) * 1e3 }));
        return rows;
    }();
    return matrix;
}

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

// Tells when the grid's cells were first painted.
class TPaintWatch final : public QObject
{
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject *iWatched, QEvent *iEvent) override
    {
        if (iEvent->type() == QEvent::Paint)
            Painted = true;
        return QObject::eventFilter(iWatched, iEvent);
    }
};

void BM_WriteAndOpenWindow(benchmark::State &iState)
{
    const QVariantList &matrix = Matrix();
    double writeSeconds = 0;
    double openSeconds = 0;
    for (auto _ : iState) {
        auto application = TComPtr<THostApplication>::Adopt(new THostApplication);
        THostWindowSet set(*application.Get());
        THostWorkbook *book = application->AddWorkbook();
        THostWorksheet *sheet = book->AddWorksheet();
        book->SetActiveSheet(sheet);
        const TComPtr<IRange> block
            = sheet->Range(sheet->Cells(1, 1).Get(), sheet->Cells(RowTotal, ColumnTotal).Get());

        auto start = std::chrono::steady_clock::now();
        block->SetValue2(matrix);
        writeSeconds += Seconds(start);
        sheet->Range(sheet->Cells(1, 3).Get(), sheet->Cells(RowTotal, ColumnTotal).Get())
            ->SetNumberFormatLocal(QStringLiteral("#,##0.00"));

        start = std::chrono::steady_clock::now();
        auto *window = new THostWindow(set, book);
        TPaintWatch watch;
        window->Grid()->viewport()->installEventFilter(&watch);
        window->show();
        while (!watch.Painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        openSeconds += Seconds(start);
        if (window->Model().rowCount() < RowTotal)
            iState.SkipWithError("the grid does not cover the sheet");
        delete window;
    }
    iState.counters["write_ms"] = writeSeconds / double(iState.iterations()) * 1e3;
    iState.counters["open_ms"] = openSeconds / double(iState.iterations()) * 1e3;
    iState.counters["x_open"] = openSeconds / writeSeconds;
}

} // namespace

BENCHMARK(BM_WriteAndOpenWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int iArgc, char **iArgv)
{
    QApplication application(iArgc, iArgv);
    benchmark::Initialize(&iArgc, iArgv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
