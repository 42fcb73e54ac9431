// The exchange of worksheet functions for their values and back on a sheet of the host model:
// 100,000 used cells (20,000 rows of five columns), one column of which holds "=MVX_TEST(An)"
// formulas answered by the add-in object. ReplaceFunctionsWorksheet with the comment flag set,
// then RestoreFunctionsWorksheet, each against a plain loop that makes the same model calls on
// the same cells (the update guard around it, each cell's Formula, the value written back and
// the comment set; the comment read, the formula written and the comment cleared).
// "x_replace" and "x_restore" are the walks' times over the loops' (target <= 1.5 each), from
// the same run; the order alternates between rounds and the fastest round of each counts.
//
// Run it after a build: build/bench/BenchFunctionExchange.

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "excel/UtilCell.h"
#include "excel/tests/support/AddinObject.h"
#include "platform/excel/HostModel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int RowTotal = 20000;
constexpr int ColumnTotal = 5;
constexpr int FunctionColumn = 3;

const QString Header = QStringLiteral("<<MorvexAddinFunction>>\r\n");

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

struct TFunctionSheet
{
    TFunctionSheet()
    {
        Addin = CreateAddinObject();
        if (!Addin)
            qFatal("The add-in object cannot be made.");
        App->Engine().AddFunctionLibrary(Addin.Get());
        Sheet = App->Workbooks()->Add()->ActiveSheet();
        QVariantList rows;
        rows.reserve(RowTotal);
        for (int r = 1; r <= RowTotal; ++r)
            rows.append(QVariant(QVariantList { double(r),
                                                QStringLiteral("Item %1").arg(r),
                                                QVariant(),
                                                double(r) * 0.5,
                                                QStringLiteral("North") }));
        Sheet->Range(Sheet->Cells(1, 1).Get(), Sheet->Cells(RowTotal, ColumnTotal).Get())
            ->SetValue2(rows);
        Sheet
            ->Range(Sheet->Cells(1, FunctionColumn).Get(),
                    Sheet->Cells(RowTotal, FunctionColumn).Get())
            ->SetFormula(QStringLiteral("=MVX_TEST(A1)"));
    }
    ~TFunctionSheet() { App->Engine().RemoveFunctionLibrary(Addin.Get()); }

    bool HoldsFunctions()
    {
        return Sheet->Cells(RowTotal, FunctionColumn)->Formula()
            == QStringLiteral("=MVX_TEST(A%1)").arg(RowTotal)
            && Sheet->Cells(RowTotal, FunctionColumn)->Value()
            == QVariant(QStringLiteral("Test:%1").arg(RowTotal));
    }

    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IDispatch> Addin;
    TComPtr<IWorksheet> Sheet;
};

int PlainReplace(IWorksheet *iSheet)
{
    int count = 0;
    ExcelUpdater->BeginUpdate();
    const TComPtr<IRange> used = iSheet->UsedRange();
    const int columns = used->Columns()->Count();
    const int rows = used->Rows()->Count();
    for (int c = 1; c <= columns; ++c)
        for (int r = 1; r <= rows; ++r) {
            const TComPtr<IRange> cell = used->Cells(r, c);
            const QString formula = cell->Formula();
            if (!formula.contains(u"MVX_TEST"))
                continue;
            cell->SetFormula(cell->Value());
            cell->ClearComments();
            cell->AddComment(Header + formula);
            ++count;
        }
    ExcelUpdater->EndUpdate();
    return count;
}

int PlainRestore(IWorksheet *iSheet)
{
    int count = 0;
    ExcelUpdater->BeginUpdate();
    const TComPtr<IRange> used = iSheet->UsedRange();
    const int columns = used->Columns()->Count();
    const int rows = used->Rows()->Count();
    for (int c = 1; c <= columns; ++c)
        for (int r = 1; r <= rows; ++r) {
            const TComPtr<IRange> cell = used->Cells(r, c);
            const TComPtr<IComment> comment = cell->Comment();
            if (!comment)
                continue;
            cell->SetFormula(comment->Text().mid(Header.size()));
            cell->ClearComments();
            ++count;
        }
    ExcelUpdater->EndUpdate();
    return count;
}

void BM_FunctionExchange(benchmark::State &iState)
{
    TFunctionSheet sheet;
    ExcelApplication = sheet.App.Get();
    TExcelUpdate updater;
    ExcelUpdater = &updater;
    if (!sheet.HoldsFunctions()) {
        iState.SkipWithError("the sheet holds no function values");
        return;
    }
    double best[4] = { 1e9, 1e9, 1e9, 1e9 }; // Plain replace, plain restore, replace, restore.
    int round = 0;
    for (auto _ : iState) {
        ++round;
        for (int pass = 0; pass < 2; ++pass) {
            const bool plain = (pass == 0) == (round % 2 == 0);
            auto start = std::chrono::steady_clock::now();
            const int replaced = plain ? PlainReplace(sheet.Sheet.Get())
                                       : ReplaceFunctionsWorksheet(sheet.Sheet.Get(), true);
            const double replace = Seconds(start);
            start = std::chrono::steady_clock::now();
            const int restored = plain ? PlainRestore(sheet.Sheet.Get())
                                       : RestoreFunctionsWorksheet(sheet.Sheet.Get());
            const double restore = Seconds(start);
            if (replaced != RowTotal || restored != RowTotal || !sheet.HoldsFunctions()) {
                iState.SkipWithError("the exchange lost cells");
                return;
            }
            double *times = plain ? best : best + 2;
            times[0] = std::min(times[0], replace);
            times[1] = std::min(times[1], restore);
        }
    }
    ExcelUpdater = nullptr;
    ExcelApplication = nullptr;
    iState.counters["plain_replace_ms"] = best[0] * 1e3;
    iState.counters["plain_restore_ms"] = best[1] * 1e3;
    iState.counters["replace_ms"] = best[2] * 1e3;
    iState.counters["restore_ms"] = best[3] * 1e3;
    iState.counters["x_replace"] = best[2] / best[0];
    iState.counters["x_restore"] = best[3] / best[1];
}

} // namespace

BENCHMARK(BM_FunctionExchange)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int iArgc, char **iArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(iArgc, iArgv);
    benchmark::Initialize(&iArgc, iArgv);
    if (benchmark::ReportUnrecognizedArguments(iArgc, iArgv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
