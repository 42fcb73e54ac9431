// The console's records grid over a result table of 1,000,000 records, against parsing the
// reply that holds them.
//
// Reply: "Output", "Statistic", "Fields" (Int64, Double, String, String, Boolean) and 1,000,000
// records. Baseline: TConnectionStream::Load of that reply into a TCommandTable. Grid: from the
// parsed table to the first painted view (offscreen): the records model over the table, best
// fit of every column (the page's default), and one paint of an 1000 x 700 grid. Its
// "x_parse" counter is its time per view divided by the baseline's time per reply (target
// <= 0.5). "x_table_memory" is the heap the grid adds, measured after the paint, divided by the
// heap the parsed table takes (target <= 1.5).

#include "console/UtilGrid.h"
#include "console/UtilResultModel.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <memory>

namespace {

constexpr qint32 RecordTotal = 1000000;

const QByteArray &Reply()
{
    static const QByteArray reply = [] {
        TReplyWriter writer;
        writer.WriteOutput({ QStringLiteral("OK") });
        writer.WriteStatistic({ QStringLiteral("Server Milliseconds=12") });
        writer.WriteFields({ { QStringLiteral("Id"), QStringLiteral("Int64") },
                             { QStringLiteral("Amount"), QStringLiteral("Double") },
                             { QStringLiteral("Item"), QStringLiteral("String") },
                             { QStringLiteral("Caption"), QStringLiteral("String") },
                             { QStringLiteral("Active"), QStringLiteral("Boolean") } });
        writer.BeginRecords(RecordTotal);
        for (qint32 i = 0; i < RecordTotal; ++i) {
            const QString number = QString::number(i).rightJustified(7, u'0');
            writer.WriteInt64(1000000000LL + i);
            writer.WriteDouble((i % 2 ? -1 : 1) * i * 0.25);
            writer.WriteString(QStringLiteral("Item ") + number);
            writer.WriteString(QStringLiteral("Caption of the item ") + number);
            writer.WriteByte(i % 3 == 0 ? 1 : 0);
        }
        writer.WriteEnd();
        return writer.Take();
    }();
    return reply;
}

std::shared_ptr<TCommandTable> Parse()
{
    TConnectionStream stream;
    stream.Write(Reply().constData(), Reply().size());
    auto table = std::make_shared<TCommandTable>();
    QStringList output;
    QStringList statistic;
    QString error;
    if (!stream.Load(output, statistic, *table, error) || table->RecordCount() != RecordTotal)
        return nullptr;
    return table;
}

size_t HeapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// What the page does when a result arrives, up to the first paint.
struct TShownGrid
{
    explicit TShownGrid(std::shared_ptr<const TCommandTable> iTable)
    {
        Grid.resize(1000, 700);
        Grid.SetGridModel(&Model);
        Model.Load(std::move(iTable), 2);
        BestFitColumns(&Grid, true);
        Image = QImage(Grid.size(), QImage::Format_ARGB32_Premultiplied);
        Grid.render(&Image);
    }
    TRecordsGridModel Model;
    TStringGrid Grid;
    QImage Image;
};

double BaselineSeconds = 0;

void BM_ParseReply(benchmark::State &iState)
{
    Reply();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        {
            std::shared_ptr<TCommandTable> table = Parse();
            if (!table)
                iState.SkipWithError("parse failed");
            benchmark::DoNotOptimize(table.get());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    BaselineSeconds = seconds / double(iState.iterations());
    iState.SetItemsProcessed(iState.iterations() * RecordTotal);
}

void BM_ShowRecordsGrid(benchmark::State &iState)
{
    const size_t before = HeapInUse();
    std::shared_ptr<TCommandTable> table = Parse();
    if (!table) {
        iState.SkipWithError("parse failed");
        return;
    }
    const size_t tableBytes = HeapInUse() - before;
    double memoryRatio = 0;
    {
        const size_t beforeGrid = HeapInUse();
        TShownGrid shown(table);
        shown.Image = QImage(); // the paint target is not the grid's
        const size_t gridBytes = HeapInUse() - beforeGrid;
        memoryRatio = double(gridBytes) / double(tableBytes);
        iState.counters["grid_MB"] = double(gridBytes) / 1e6;
        iState.counters["table_MB"] = double(tableBytes) / 1e6;
    }

    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        {
            TShownGrid shown(table);
            benchmark::DoNotOptimize(shown.Image.constBits());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perView = seconds / double(iState.iterations());
    if (BaselineSeconds > 0)
        iState.counters["x_parse"] = perView / BaselineSeconds;
    iState.counters["x_table_memory"] = memoryRatio;
}

} // namespace

// The baseline first: the grid's ratio needs it.
BENCHMARK(BM_ParseReply)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ShowRecordsGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int iArgc, char **iArgv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(iArgc, iArgv);
    benchmark::Initialize(&iArgc, iArgv);
    if (benchmark::ReportUnrecognizedArguments(iArgc, iArgv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
