// Save Cell Values of a sheet of the host model against the stand-in server. One program,
// ratios of one run:
//
//  - BM_SaveCellValues: SaveCellValues of a sheet with 2,000 input cells (1,000 rows of two
//    columns), each sending one SPREAD RECORDS, against the same 2,000 commands sent through
//    one TCommand in a plain loop. Both are timed several times, alternating; x_command =
//    median of the saves / median of the loops, target <= 1.2.
//
// Run it after a full build: build/bench/BenchExcelSaveCells.

#include "excel/ExcelCells.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "excel/UtilCell.h"
#include "platform/excel/HostModel.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 1000;
constexpr int Columns = 2;
constexpr int Runs = 5;

// The write-back lines of a cell of column iColumn, iValue in place of "<<Value>>".
QStringList CommandLines(int iColumn, const QString &iValue)
{
    static const char *regions[] = { "DE", "FR" };
    return { QStringLiteral("SPREAD RECORDS"),
             QStringLiteral("TABLE=[Sales]"),
             QStringLiteral("DISTRIBUTION=[Amount].[%1]").arg(iValue),
             QStringLiteral("CREATE=False"),
             QStringLiteral("NEEDALLDIMENSIONS=False"),
             QStringLiteral("FILTER=[Region].[%1]").arg(QLatin1StringView(regions[iColumn - 1])) };
}

QString ValueOf(int iRow, int iColumn)
{
    return QString::number(iRow * 10 + iColumn);
}

// The input comment of a cell of column iColumn as the renderer writes it.
QString InputComment(int iColumn)
{
    QString text = QStringLiteral("<<MorvexAddinInput>>\r\n");
    for (const QString &line : CommandLines(iColumn, QStringLiteral("<<Value>>")))
        text += QStringLiteral("COMMAND=") + line + QStringLiteral("\r\n");
    return text
        + QStringLiteral("CONSOLIDATENAME=SalesByRegion\r\nCONSOLIDATEFIELDNAME=Amount\r\n"
                         "CONSOLIDATEFIELDCAPTION=Amount\r\nCONSOLIDATERECORD=%1\r\n"
                         "INPUTCOLOR=255\r\nOLDVALUE=1\r\n")
              .arg(iColumn - 1);
}

double Median(std::vector<double> iValues)
{
    std::sort(iValues.begin(), iValues.end());
    return iValues[iValues.size() / 2];
}

void BM_SaveCellValues(benchmark::State &iState)
{
    TComPtr<THostApplication> app = TComPtr<THostApplication>::Adopt(new THostApplication);
    ExcelApplication = app.Get();
    THostWorkbook *book = app->AddWorkbook();
    const TComPtr<IWorksheet> sheet = book->Worksheets()->Item(1);
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            const TComPtr<IRange> cell = sheet->Cells(row, column);
            cell->SetValue(ValueOf(row, column).toDouble());
            SetCellComment(cell.Get(), InputComment(column));
        }
    }
    std::vector<double> saves;
    std::vector<double> loops;
    for (auto _ : iState) {
        for (int run = 0; run < Runs; ++run) {
            for (int pass = 0; pass < 2; ++pass) {
                QElapsedTimer timer;
                timer.start();
                if ((pass == 0) == (run % 2 == 0)) {
                    int count = 0;
                    if (!SaveCellValues(sheet.Get(), count) || count != Rows * Columns) {
                        iState.SkipWithError("the cells were not saved");
                        return;
                    }
                    saves.push_back(timer.nsecsElapsed() / 1e9);
                } else {
                    TCommand command(true);
                    for (int row = 1; row <= Rows; ++row) {
                        for (int column = 1; column <= Columns; ++column) {
                            command.Input() = CommandLines(column, ValueOf(row, column));
                            QString error;
                            if (!command.Run(false, error))
                                qFatal("%s", qPrintable(error));
                        }
                    }
                    loops.push_back(timer.nsecsElapsed() / 1e9);
                }
            }
        }
    }
    ExcelApplication = nullptr;
    iState.counters["saves_ms"] = Median(saves) * 1000;
    iState.counters["commands_ms"] = Median(loops) * 1000;
    iState.counters["x_command"] = Median(saves) / Median(loops);
}

} // namespace

BENCHMARK(BM_SaveCellValues)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int iArgc, char **iArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(iArgc, iArgv);
    benchmark::Initialize(&iArgc, iArgv);
    TExcelUpdate updater;
    ExcelUpdater = &updater;

    TServerFixture server;
    QString error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "morvex-server: %s\n", qPrintable(error));
        return 1;
    }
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
    ExcelUpdater = nullptr;
    return 0;
}
