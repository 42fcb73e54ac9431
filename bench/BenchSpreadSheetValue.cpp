// One worksheet value read out of a kept consolidation answer: the first read, which builds the
// consolidation's index of the answer, against a plain scan of the same cells, and a repeated
// read, answered from that index, against a plain loop over the records it finds.
//
// Answer: 1,000,000 records of Region (8 items, some with "=" and a display text), Product
// (50 items) and Amount, read into the consolidation's result table as a reply is. Value:
// LoadSpreadSheetValue of the sum of Amount with two filters, Region one item and Product
// three items.
//  - x_first: the first read after the answer arrived (the index dropped before each one), over
//    a loop that reads the same cells from the same table, cuts at "=", compares trimmed
//    upper-cased texts with the items upper-cased once and sums: the scan the first worksheet
//    formula on a consolidation costs, which also builds the index. Target <= 3.
//  - x_again: the same read repeated, over a loop that sums Amount of the records the filters
//    pass, their numbers known beforehand: what every further formula costs. Target <= 3.

#include "workspace/ConsolidateKinds.h"
#include "workspace/Workspace.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "core/logic/UtilString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr qint32 RecordTotal = 1000000;

const QByteArray &Reply()
{
    static const QByteArray reply = [] {
        const QStringList regions
            = { "DE=Deutschland", "FR=Frankreich", "US", "X", "IT=Italien", "ES", "NL",
                "AT=Österreich" };
        TReplyWriter writer;
        writer.WriteOutput({ QStringLiteral("OK") });
        writer.WriteStatistic({ QStringLiteral("Server Milliseconds=12") });
        writer.WriteFields({ { QStringLiteral("Region"), QStringLiteral("String") },
                             { QStringLiteral("Product"), QStringLiteral("String") },
                             { QStringLiteral("Amount"), QStringLiteral("Double") } });
        writer.BeginRecords(RecordTotal);
        for (qint32 i = 0; i < RecordTotal; ++i) {
            writer.WriteString(regions.at(i % regions.size()));
            writer.WriteString(QStringLiteral("Product %1").arg(i % 50));
            writer.WriteDouble(i * 0.25);
        }
        writer.WriteEnd();
        return writer.Take();
    }();
    return reply;
}

struct TSetup
{
    TConsolidateRecords *Consolidate;
    TFieldItem *Amount;
    TSpreadSheetFilterArray Filters;
};

// A records consolidation whose last command gave Region, Product and Amount, holding the
// answer above.
TSetup &Setup()
{
    static TSetup setup = [] {
        auto *workspace = new TWorkspace;
        auto *consolidate = new TConsolidateRecords(workspace);
        consolidate->SetTable(QStringLiteral("Sales"));
        TFieldItem *region = consolidate->AddFieldItem(
            QStringLiteral("Region"), QStringLiteral("Region"), fkDimension, -1);
        TFieldItem *product = consolidate->AddFieldItem(
            QStringLiteral("Product"), QStringLiteral("Product"), fkDimension, -1);
        TFieldItem *amount = consolidate->AddFieldItem(
            QStringLiteral("Amount"), QStringLiteral("Amount"), fkDouble, -1);
        int column = 0;
        for (TFieldItem *field : { region, product, amount }) {
            field->SetCommandIndex(column++);
            consolidate->AddLoadedFieldItem(field);
        }
        TConnectionStream stream;
        stream.Write(Reply().constData(), Reply().size());
        QStringList output;
        QStringList statistic;
        QString error;
        if (!stream.Load(output, statistic, consolidate->Command()->Table(), error))
            qFatal("reply not read: %s", qPrintable(error));
        TSpreadSheetPairs pairs;
        pairs[0] = { QStringLiteral("Region"), QStringLiteral("de") };
        pairs[1] = { QStringLiteral("Product"), QStringLiteral("Product 1") };
        pairs[2] = { QStringLiteral("Product"), QStringLiteral("Product 2") };
        pairs[3] = { QStringLiteral("Product"), QStringLiteral("product 3") };
        TSpreadSheetFilterArray filters;
        if (!consolidate->LoadSpreadSheetFilters(pairs, filters, error))
            qFatal("filters not loaded: %s", qPrintable(error));
        return TSetup { consolidate, amount, filters };
    }();
    return setup;
}

double ScanSeconds = 0;
double RecordsSeconds = 0;
double Expected = 0;

QString ItemKey(const QString &iValue)
{
    const qsizetype mark = iValue.indexOf(u'=');
    return TrimText(mark < 0 ? iValue : iValue.first(mark)).toUpper();
}

const QString Region = QStringLiteral("DE");
const QStringList Products
    = { QStringLiteral("PRODUCT 1"), QStringLiteral("PRODUCT 2"), QStringLiteral("PRODUCT 3") };

bool Passes(const TCommandTable &iTable, qint32 iRecord)
{
    return ItemKey(iTable.GetValue(iRecord, 0).toString()) == Region
        && Products.contains(ItemKey(iTable.GetValue(iRecord, 1).toString()));
}

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

void BM_PlainScan(benchmark::State &iState)
{
    const TCommandTable &table = Setup().Consolidate->Command()->Table();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (qint32 record = 0; record < RecordTotal; ++record)
            if (Passes(table, record))
                sum += table.GetValue(record, 2).toDouble();
        benchmark::DoNotOptimize(sum);
        seconds += Seconds(start);
        Expected = sum;
    }
    ScanSeconds = seconds / double(iState.iterations());
    iState.SetItemsProcessed(iState.iterations() * RecordTotal);
}

// One LoadSpreadSheetValue, its seconds; a value other than the plain loops' stops the bench.
double TimedRead(benchmark::State &iState, const TSetup &iSetup)
{
    const auto start = std::chrono::steady_clock::now();
    const QVariant value
        = iSetup.Consolidate->LoadSpreadSheetValue(iSetup.Amount, iSetup.Filters, saSum);
    benchmark::DoNotOptimize(value);
    const double seconds = Seconds(start);
    if (value.toDouble() != Expected)
        iState.SkipWithError("the value differs from the plain loop's");
    return seconds;
}

// Each read on the answer as it arrived: the consolidation disconnected (which drops its
// index) and its table given the answer again, outside the timing.
void BM_FirstValue(benchmark::State &iState)
{
    const TSetup &setup = Setup();
    TCommandTable &table = setup.Consolidate->Command()->Table();
    const TCommandTable answer = table;
    double seconds = 0;
    for (auto _ : iState) {
        iState.PauseTiming();
        setup.Consolidate->Disconnect();
        table = answer;
        iState.ResumeTiming();
        seconds += TimedRead(iState, setup);
    }
    if (ScanSeconds > 0)
        iState.counters["x_first"] = seconds / double(iState.iterations()) / ScanSeconds;
    iState.SetItemsProcessed(iState.iterations() * RecordTotal);
}

void BM_PlainRecords(benchmark::State &iState)
{
    const TCommandTable &table = Setup().Consolidate->Command()->Table();
    std::vector<qint32> records;
    for (qint32 record = 0; record < RecordTotal; ++record)
        if (Passes(table, record))
            records.push_back(record);
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (const qint32 record : records)
            sum += table.GetValue(record, 2).toDouble();
        benchmark::DoNotOptimize(sum);
        seconds += Seconds(start);
    }
    RecordsSeconds = seconds / double(iState.iterations());
    iState.counters["records"] = double(records.size());
}

void BM_RepeatedValue(benchmark::State &iState)
{
    const TSetup &setup = Setup();
    // The first read builds the index; the timed ones find it.
    setup.Consolidate->LoadSpreadSheetValue(setup.Amount, setup.Filters, saSum);
    double seconds = 0;
    for (auto _ : iState)
        seconds += TimedRead(iState, setup);
    if (RecordsSeconds > 0)
        iState.counters["x_again"] = seconds / double(iState.iterations()) / RecordsSeconds;
}

} // namespace

// Each baseline before its ratio.
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstValue)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainRecords)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RepeatedValue)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK_MAIN();
