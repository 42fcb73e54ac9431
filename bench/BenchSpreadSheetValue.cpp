// One worksheet value read out of a kept consolidation answer, against a plain loop over the
// same cells.
//
// Answer: 1,000,000 records of Region (8 items, some with "=" and a display text), Product
// (50 items) and Amount, read into the consolidation's result table as a reply is. Value:
// LoadSpreadSheetValue of the sum of Amount with two filters, Region one item and Product
// three items. Baseline: a loop that reads the same cells from the same table, cuts at "=",
// compares trimmed upper-cased texts with the items upper-cased once and sums. Every
// worksheet formula on a consolidation costs one such scan. Target: <= 2x ("x_baseline").

#include "workspace/ConsolidateKinds.h"
#include "workspace/Workspace.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "core/logic/UtilString.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

double BaselineSeconds = 0;
double Expected = 0;

QString ItemKey(const QString &iValue)
{
    const qsizetype mark = iValue.indexOf(u'=');
    return TrimText(mark < 0 ? iValue : iValue.first(mark)).toUpper();
}

void BM_PlainLoop(benchmark::State &iState)
{
    const TSetup &setup = Setup();
    const TCommandTable &table = setup.Consolidate->Command()->Table();
    const QString region = QStringLiteral("DE");
    const QStringList products
        = { QStringLiteral("PRODUCT 1"), QStringLiteral("PRODUCT 2"), QStringLiteral("PRODUCT 3") };
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (qint32 record = 0; record < RecordTotal; ++record) {
            if (ItemKey(table.GetValue(record, 0).toString()) != region)
                continue;
            if (!products.contains(ItemKey(table.GetValue(record, 1).toString())))
                continue;
            sum += table.GetValue(record, 2).toDouble();
        }
        benchmark::DoNotOptimize(sum);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Expected = sum;
    }
    BaselineSeconds = seconds / double(iState.iterations());
    iState.SetItemsProcessed(iState.iterations() * RecordTotal);
}

void BM_LoadSpreadSheetValue(benchmark::State &iState)
{
    const TSetup &setup = Setup();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        const QVariant value
            = setup.Consolidate->LoadSpreadSheetValue(setup.Amount, setup.Filters, saSum);
        benchmark::DoNotOptimize(value);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (value.toDouble() != Expected)
            iState.SkipWithError("the value differs from the plain loop's");
    }
    const double perValue = seconds / double(iState.iterations());
    if (BaselineSeconds > 0)
        iState.counters["x_baseline"] = perValue / BaselineSeconds;
    iState.SetItemsProcessed(iState.iterations() * RecordTotal);
}

} // namespace

// The baseline first: the ratio needs it.
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadSpreadSheetValue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
