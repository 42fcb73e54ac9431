// Worksheet function cells calculated by the host model through the add-in object, which is
// joined to the formula engine as the host's loader joins it. One program, ratios of one run:
//
//  - BM_WorkspaceCells/100000: CalculateFull of 100,000 MVX_WS_GETCONSVALUE cells with two
//    pairs (Region, Product) over a connected consolidation of 100,000 records, each cell
//    matching one record. Baseline (BM_HashLoop): a loop that builds a QHash from the same two
//    columns (name part, trimmed, upper-cased), then trims and upper-cases every cell's items
//    and sums the Amount of the records it finds. x_hash = cells / loop, target <= 10.
//  - BM_WorkspaceCells/1000: the same sheet over 1,000 records, each cell again matching one
//    record. x_records on the 100,000 run = its time / the 1,000 run's, target <= 1.5: a cell
//    costs what it matches, not the table.
//  - BM_DatabaseCells: CalculateFull of 1,000 MVX_DB_GETTABLEVALUE cells against the stand-in
//    server, against 1,000 bare TCommand runs of the same lines. Both are timed several times,
//    alternating; x_command = median of the cells / median of the commands, target <= 1.2.
//
// Run it after a full build: build/bench/BenchWorksheetFunctions.

#include "excel/MorvexAddin_IMPL.h"
#include "excel/tests/support/AddinObject.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "core/logic/UtilString.h"
#include "platform/com/ComServer.h"
#include "platform/excel/HostModel.h"
#include "tests/support/ServerFixture.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int CellCount = 100000;
constexpr int RegionCount = 1000;
const QString WorkspaceName = QStringLiteral("Bench");

// A records consolidation whose result is given, not queried: connected from the start.
class TGivenConsolidate : public TConsolidateRecords
{
public:
    using TConsolidateRecords::TConsolidateRecords;
    void MarkConnected() { SetConnected(true); }
};

// Record i: Region "R<i % 1000>" (every third with a display text), Product "P<i / 1000>",
// Amount i + 0.5. Every record is one combination of the two.
QString RegionOf(int iRecord)
{
    const int region = iRecord % RegionCount;
    return region % 3 == 0 ? QStringLiteral("R%1=Region %1").arg(region)
                           : QStringLiteral("R%1").arg(region);
}
QString ProductOf(int iRecord)
{
    return QStringLiteral("P%1").arg(iRecord / RegionCount);
}

QByteArray Reply(int iRecords)
{
    TReplyWriter writer;
    writer.WriteOutput({ QStringLiteral("OK") });
    writer.WriteStatistic({ QStringLiteral("Server Milliseconds=1") });
    writer.WriteFields({ { QStringLiteral("Region"), QStringLiteral("String") },
                         { QStringLiteral("Product"), QStringLiteral("String") },
                         { QStringLiteral("Amount"), QStringLiteral("Double") } });
    writer.BeginRecords(iRecords);
    for (int i = 0; i < iRecords; ++i) {
        writer.WriteString(RegionOf(i));
        writer.WriteString(ProductOf(i));
        writer.WriteDouble(i + 0.5);
    }
    writer.WriteEnd();
    return writer.Take();
}

// The workspace "Bench" with one consolidation per record count, "Values<n>", open in
// OpenWorkspaces.
TConsolidateRecords *Consolidation(int iRecords)
{
    static std::map<int, TConsolidateRecords *> made;
    if (TConsolidateRecords *found = made[iRecords])
        return found;
    static TWorkspace *workspace = [] {
        auto *bench = new TWorkspace;
        bench->SetFileName(WorkspaceName);
        if (!OpenWorkspaces->InsertWorkspace(bench))
            qFatal("workspace not listed");
        return bench;
    }();
    auto *consolidate = new TGivenConsolidate(workspace);
    QString error;
    if (!consolidate->SetName(QStringLiteral("Values%1").arg(iRecords), error))
        qFatal("%s", qPrintable(error));
    consolidate->SetParent(workspace);
    consolidate->SetTable(QStringLiteral("Sales"));
    int column = 0;
    for (const auto &[name, kind] : { std::pair { "Region", fkDimension },
                                      std::pair { "Product", fkDimension },
                                      std::pair { "Amount", fkDouble } }) {
        TFieldItem *field = consolidate->AddFieldItem(
            QString::fromLatin1(name), QString::fromLatin1(name), kind, -1);
        field->SetCommandIndex(column++);
        consolidate->AddLoadedFieldItem(field);
    }
    const QByteArray reply = Reply(iRecords);
    TConnectionStream stream;
    stream.Write(reply.constData(), reply.size());
    QStringList output;
    QStringList statistic;
    if (!stream.Load(output, statistic, consolidate->Command()->Table(), error))
        qFatal("reply not read: %s", qPrintable(error));
    consolidate->MarkConnected();
    made[iRecords] = consolidate;
    return consolidate;
}

// The record cell iCell matches in a table of iRecords records.
int RecordOf(int iCell, int iRecords)
{
    return iCell % iRecords;
}

// Items as a user types them: other letter case, blanks around some.
QString TypedItem(const QString &iValue, int iCell)
{
    const QString name = iValue.section(u'=', 0, 0);
    return iCell % 2 == 0 ? name.toLower() : u' ' + name + u' ';
}

struct THost
{
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->ActiveSheet();
    TComPtr<IDispatch> Addin;

    THost()
    {
        Addin = CreateAddinObject();
        if (!Addin)
            qFatal("add-in object not created");
        App->Engine().AddFunctionLibrary(Addin.Get());
    }
    ~THost() { App->Engine().RemoveFunctionLibrary(Addin.Get()); }
};

double HashLoopSeconds = 0;
double WorkspaceSeconds1k = 0;
double Expected = 0;

// The sum of every cell's value, as the cells give it.
double SheetSum(IWorksheet *iSheet, int iCells)
{
    double sum = 0;
    for (int row = 1; row <= iCells; ++row) {
        const QVariant value = iSheet->Cells(row, 1)->Value();
        if (value.metaType().id() != QMetaType::Double)
            qFatal("cell %d: %s", row, qPrintable(value.toString()));
        sum += value.toDouble();
    }
    return sum;
}

QString ItemKey(const QString &iValue)
{
    const qsizetype mark = iValue.indexOf(u'=');
    return TrimText(mark < 0 ? iValue : iValue.first(mark)).toUpper();
}

void BM_HashLoop(benchmark::State &iState)
{
    const TCommandTable &table = Consolidation(CellCount)->Command()->Table();
    std::vector<std::pair<QString, QString>> items;
    items.reserve(CellCount);
    for (int cell = 0; cell < CellCount; ++cell) {
        const int record = RecordOf(cell, CellCount);
        items.emplace_back(TypedItem(RegionOf(record), cell), TypedItem(ProductOf(record), cell));
    }
    double best = 1e9;
    for (auto _ : iState) {
        QElapsedTimer timer;
        timer.start();
        QHash<QString, QList<int>> index;
        index.reserve(table.RecordCount());
        for (int record = 0; record < table.RecordCount(); ++record) {
            index[ItemKey(table.GetValue(record, 0).toString()) + u'\x1f'
                  + ItemKey(table.GetValue(record, 1).toString())]
                .append(record);
        }
        double sum = 0;
        for (const auto &[region, product] : items) {
            const auto found = index.constFind(TrimText(region).toUpper() + u'\x1f'
                                               + TrimText(product).toUpper());
            if (found == index.cend())
                continue;
            for (int record : *found)
                sum += table.GetValue(record, 2).toDouble();
        }
        benchmark::DoNotOptimize(sum);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        Expected = sum;
    }
    HashLoopSeconds = best;
    iState.counters["best_ms"] = best * 1000;
}

void BM_WorkspaceCells(benchmark::State &iState)
{
    const int records = int(iState.range(0));
    const QString name = Consolidation(records)->Name();
    THost host;
    double expected = 0;
    for (int cell = 0; cell < CellCount; ++cell) {
        const int record = RecordOf(cell, records);
        expected += record + 0.5;
        host.Sheet->Cells(cell + 1, 1)
            ->SetFormula(
                QStringLiteral(
                    R"(=MVX_WS_GETCONSVALUE("%1","%2","Amount",,"Region","%3","Product","%4"))")
                    .arg(WorkspaceName,
                         name,
                         TypedItem(RegionOf(record), cell),
                         TypedItem(ProductOf(record), cell)));
    }
    if (SheetSum(host.Sheet.Get(), CellCount) != expected) {
        iState.SkipWithError("the cells' values differ from the records'");
        return;
    }
    double best = 1e9;
    for (auto _ : iState) {
        QElapsedTimer timer;
        timer.start();
        host.App->CalculateFull();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    if (records == CellCount && SheetSum(host.Sheet.Get(), CellCount) != Expected)
        iState.SkipWithError("the cells' values differ from the hash loop's");
    iState.counters["best_ms"] = best * 1000;
    iState.counters["us_per_cell"] = best / CellCount * 1e6;
    if (records < CellCount) {
        WorkspaceSeconds1k = best;
        return;
    }
    if (HashLoopSeconds > 0)
        iState.counters["x_hash"] = best / HashLoopSeconds;
    if (WorkspaceSeconds1k > 0)
        iState.counters["x_records"] = best / WorkspaceSeconds1k;
}

// Database cells against the stand-in.
TServerFixture *Server = nullptr;
constexpr int DatabaseCells = 1000;
constexpr int DatabaseRuns = 7;

// The lines of database cell iCell and its formula.
QStringList DatabaseLines(int iCell)
{
    static const char *regions[] = { "DE", "FR", "US", "X" };
    const QString region = QString::fromLatin1(regions[iCell % 4]);
    return { QStringLiteral("CONSOLIDATE RECORDS"),
             QStringLiteral("TABLE=[Sales]"),
             QStringLiteral("SUM=[Amount]"),
             QStringLiteral("FILTER=[Region].")
                 + (region.size() < 2 ? region : '[' + region + ']') };
}
QString DatabaseFormula(int iCell)
{
    static const char *regions[] = { "DE", "FR", "US", "X" };
    return QStringLiteral(R"(=MVX_DB_GETTABLEVALUE("Sales","Amount",,"Region","%1"))")
        .arg(QString::fromLatin1(regions[iCell % 4]));
}

double Median(std::vector<double> iValues)
{
    std::sort(iValues.begin(), iValues.end());
    return iValues[iValues.size() / 2];
}

void BM_DatabaseCells(benchmark::State &iState)
{
    THost host;
    for (int cell = 0; cell < DatabaseCells; ++cell)
        host.Sheet->Cells(cell + 1, 1)->SetFormula(DatabaseFormula(cell));
    if (SheetSum(host.Sheet.Get(), DatabaseCells) != 1870.0 / 4 * DatabaseCells) {
        iState.SkipWithError("the database cells' values are wrong");
        return;
    }
    std::vector<double> cells;
    std::vector<double> commands;
    for (auto _ : iState) {
        for (int run = 0; run < DatabaseRuns; ++run) {
            for (int pass = 0; pass < 2; ++pass) {
                const bool cellsFirst = run % 2 == 0;
                QElapsedTimer timer;
                timer.start();
                if ((pass == 0) == cellsFirst) {
                    host.App->CalculateFull();
                    cells.push_back(timer.nsecsElapsed() / 1e9);
                } else {
                    for (int cell = 0; cell < DatabaseCells; ++cell) {
                        TCommand command(true);
                        command.Input() = DatabaseLines(cell);
                        QString error;
                        if (!command.Run(false, error))
                            qFatal("%s", qPrintable(error));
                        benchmark::DoNotOptimize(command.Table().GetValue(0, 0));
                    }
                    commands.push_back(timer.nsecsElapsed() / 1e9);
                }
            }
        }
    }
    if (SheetSum(host.Sheet.Get(), DatabaseCells) != 1870.0 / 4 * DatabaseCells)
        iState.SkipWithError("the database cells' values are wrong");
    iState.counters["cells_ms"] = Median(cells) * 1000;
    iState.counters["commands_ms"] = Median(commands) * 1000;
    iState.counters["x_command"] = Median(cells) / Median(commands);
}

} // namespace

// The baselines first: the ratios need them.
BENCHMARK(BM_HashLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WorkspaceCells)
    ->Arg(1000)
    ->Arg(CellCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_DatabaseCells)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int iArgc, char **iArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(iArgc, iArgv);
    benchmark::Initialize(&iArgc, iArgv);
    TWorkspaceList workspaces(1024);
    OpenWorkspaces = &workspaces;

    TServerFixture server;
    QString error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "morvex-server: %s\n", qPrintable(error));
        return 1;
    }
    Server = &server;
    TConnection connection;
    connection.SetHost(server.Host());
    connection.SetPort(server.Port());
    QStringList logon { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" };
    QStringList output;
    QStringList statistic;
    TCommandTable table;
    if (!connection.Send(logon, output, statistic, table, false, error)) {
        std::fprintf(stderr, "logon: %s\n", qPrintable(error));
        return 1;
    }
    AddinConnection = &connection;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AddinConnection = nullptr;
    workspaces.Clear();
    return 0;
}
