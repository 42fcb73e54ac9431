// The refresh walk and the saving of input cells on a workbook of the host model, each against
// the plain work it must not add much to. One program, ratios of one run:
//
//  - x_refresh: RefreshWorkbooks over a workbook holding one connected records consolidation
//    of 20,000 records of five columns under its marker and 100,000 further used cells of
//    plain values beside it (the result is given, so nothing is requested), over the same
//    rendering's WriteConsolidate alone plus a plain loop reading every used cell's Value once.
//    Target <= 1.3.
//  - x_save: SaveCellValues of a sheet with 2,000 input cells against the stand-in server, over
//    the same 2,000 commands run through one TCommand in a plain loop. Target <= 1.2.
//
// Both sides are timed several times, alternating; the medians count. The add-in module is not
// started, so the walk's closing recalculation (of a sheet without formulas) is left out.
//
// Run it after a build: build/bench/BenchExcelRefresh.

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "excel/ExcelCells.h"
#include "excel/ExcelConsolidate.h"
#include "excel/ExcelWorkbook.h"
#include "excel/UtilCell.h"
#include "platform/excel/HostModel.h"
#include "tests/support/ConnectedConsolidate.h"
#include "tests/support/ServerFixture.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/FieldCollection.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int RecordTotal = 20000;
constexpr int PlainRows = 20000;
constexpr int PlainColumns = 5;
// The plain values lie right of the block, one empty column between.
constexpr int PlainFirstColumn = 7;
constexpr int InputCells = 2000;
constexpr int Runs = 5;

const QString Marker = QStringLiteral("<<Consolidate#Bench=Values>>");

double Median(std::vector<double> iValues)
{
    std::sort(iValues.begin(), iValues.end());
    return iValues[iValues.size() / 2];
}

// The workspace "Bench", open in OpenWorkspaces, with the consolidation "Values" connected to
// a given result: RecordTotal records of a region, a product, a day and two numbers.
TConsolidate *Consolidation()
{
    auto *workspace = new TWorkspace;
    workspace->SetFileName(QStringLiteral("Bench"));
    if (!OpenWorkspaces->InsertWorkspace(workspace))
        qFatal("workspace not listed");
    auto *consolidate = new TConsolidateRecords(workspace);
    QString error;
    if (!consolidate->SetName(QStringLiteral("Values"), error))
        qFatal("%s", qPrintable(error));
    consolidate->SetParent(workspace);
    consolidate->SetTable(QStringLiteral("Sales"));
    TGivenResult result(consolidate);
    for (const auto &[name, kind] : { std::pair { "Region", fkDimension },
                                      std::pair { "Product", fkDimension },
                                      std::pair { "Day", fkDimension },
                                      std::pair { "Amount", fkDouble },
                                      std::pair { "Quantity", fkDouble } })
        result.Field(consolidate->AddFieldItem(
            QString::fromLatin1(name), QString::fromLatin1(name), kind, -1));
    for (int i = 0; i < RecordTotal; ++i)
        result.Row({ QStringLiteral("R%1").arg(i % 100),
                     QStringLiteral("P%1").arg(i / 100),
                     QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QChar(u'0')),
                     i + 0.5,
                     double(i % 17) });
    result.Connect();
    if (!consolidate->Connected())
        qFatal("the given result did not load");
    return consolidate;
}

struct THost
{
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->ActiveSheet();
    TExcelUpdate Updater;

    THost()
    {
        ExcelApplication = App.Get();
        ExcelUpdater = &Updater;
    }
    ~THost()
    {
        ExcelUpdater = nullptr;
        ExcelApplication = nullptr;
    }
};

// Runs iMeasured and iPlain Runs times each, alternating which goes first; their medians in
// seconds. iMeasured gives false to stop (nothing is then given).
template<typename TMeasured, typename TPlain>
bool Alternate(TMeasured iMeasured, TPlain iPlain, double &oMeasured, double &oPlain)
{
    std::vector<double> measured;
    std::vector<double> plain;
    for (int run = 0; run < Runs; ++run) {
        for (int pass = 0; pass < 2; ++pass) {
            QElapsedTimer timer;
            timer.start();
            if ((pass == 0) == (run % 2 == 0)) {
                if (!iMeasured())
                    return false;
                measured.push_back(timer.nsecsElapsed() / 1e9);
            } else {
                iPlain();
                plain.push_back(timer.nsecsElapsed() / 1e9);
            }
        }
    }
    oMeasured = Median(measured);
    oPlain = Median(plain);
    return true;
}

// Every used cell's value, read once; the count of texts, so that nothing is left out.
int ReadUsedCells(IWorksheet *iSheet)
{
    const TComPtr<IRange> used = iSheet->UsedRange();
    const int rows = int(used->Rows()->Count());
    const int columns = int(used->Columns()->Count());
    int texts = 0;
    for (int r = rows; r >= 1; --r)
        for (int c = columns; c >= 1; --c)
            texts += used->Cells(r, c)->Value().metaType().id() == QMetaType::QString ? 1 : 0;
    return texts;
}

void BM_Refresh(benchmark::State &iState)
{
    THost host;
    TConsolidate *consolidate = Consolidation();
    // Each repetition lists its own workspace "Bench" and removes it at its end.
    const auto unlist
        = qScopeGuard([consolidate] { OpenWorkspaces->DeleteWorkspace(consolidate->Workspace()); });
    host.Sheet->Cells(1, 1)->SetValue(Marker);
    for (int r = 1; r <= PlainRows; ++r)
        for (int c = 0; c < PlainColumns; ++c)
            host.Sheet->Cells(r, PlainFirstColumn + c)->SetValue(double(r * PlainColumns + c));
    if (!RefreshWorkbooks(false, QStringLiteral("Bench"))
        || host.Sheet->Cells(RecordTotal + 2, 4)->Value().toString()
            != QString::number(RecordTotal - 0.5)) {
        iState.SkipWithError("the block was not rendered");
        return;
    }
    double refresh = 0;
    double plain = 0;
    for (auto _ : iState)
        Alternate([] { return RefreshWorkbooks(false, QStringLiteral("Bench")); },
                  [&] {
                      host.Updater.BeginUpdate();
                      WriteConsolidate(
                          consolidate, Marker, host.Book.Get(), host.Sheet.Get(), 2, 1);
                      benchmark::DoNotOptimize(ReadUsedCells(host.Sheet.Get()));
                      host.Updater.EndUpdate();
                  },
                  refresh,
                  plain);
    if (host.Sheet->UsedRange()->Address() != QStringLiteral("$A$1:$K$20002"))
        iState.SkipWithError("the sheet changed its shape");
    iState.counters["refresh_ms"] = refresh * 1000;
    iState.counters["plain_ms"] = plain * 1000;
    iState.counters["x_refresh"] = refresh / plain;
}

// The write-back of input cell iCell: region "DE" or "FR", value 100 + iCell.
QStringList SaveLines(int iCell)
{
    return { QStringLiteral("SPREAD RECORDS"),
             QStringLiteral("TABLE=[Sales]"),
             QStringLiteral("DISTRIBUTION=[Amount].[%1]").arg(100 + iCell),
             QStringLiteral("CREATE=False"),
             QStringLiteral("NEEDALLDIMENSIONS=False"),
             QStringLiteral("FILTER=[Region].[%1]").arg(iCell % 2 ? "FR" : "DE") };
}

QString InputComment(int iCell)
{
    QString text = QStringLiteral("<<MorvexAddinInput>>\r\n");
    QStringList lines = SaveLines(iCell);
    lines[2] = QStringLiteral("DISTRIBUTION=[Amount].[<<Value>>]");
    for (const QString &line : std::as_const(lines))
        text += QStringLiteral("COMMAND=") + line + QStringLiteral("\r\n");
    return text + QStringLiteral("INPUTCOLOR=255\r\nOLDVALUE=1\r\n");
}

void BM_SaveCellValues(benchmark::State &iState)
{
    THost host;
    for (int cell = 0; cell < InputCells; ++cell) {
        const TComPtr<IRange> range = host.Sheet->Cells(cell + 1, 1);
        range->SetValue(double(100 + cell));
        SetCellComment(range.Get(), InputComment(cell));
    }
    double save = 0;
    double commands = 0;
    for (auto _ : iState) {
        const bool saved = Alternate(
            [&] {
                int count = 0;
                return SaveCellValues(host.Sheet.Get(), count) && count == InputCells;
            },
            [] {
                TCommand command(true);
                for (int cell = 0; cell < InputCells; ++cell) {
                    command.Input() = SaveLines(cell);
                    QString error;
                    if (!command.Run(false, error))
                        qFatal("%s", qPrintable(error));
                }
            },
            save,
            commands);
        if (!saved) {
            iState.SkipWithError("not every input cell was saved");
            return;
        }
    }
    iState.counters["save_ms"] = save * 1000;
    iState.counters["commands_ms"] = commands * 1000;
    iState.counters["x_save"] = save / commands;
}

} // namespace

BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveCellValues)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    TConnection connection;
    connection.SetHost(server.Host());
    connection.SetPort(server.Port());
    QStringList output;
    QStringList statistic;
    TCommandTable table;
    QStringList logon { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" };
    if (!connection.Send(logon, output, statistic, table, false, error)) {
        std::fprintf(stderr, "logon: %s\n", qPrintable(error));
        return 1;
    }
    AddinConnection = &connection;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AddinConnection = nullptr;
    workspaces.Clear();
    OpenWorkspaces = nullptr;
    return 0;
}
