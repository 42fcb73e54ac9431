// A rendered block's operations on a sheet of the host model, against the plain way of writing
// the same values: 100,000 texts (20,000 rows of five columns: a name, an item, three numbers)
// written cell by cell through Cells(r, c).Value2 into a fresh sheet.
//
// "x_write": WriteValueMatrix of the same texts into a fresh sheet, over the plain loop
// (target <= 0.5).
// "x_cycle": one whole rendering's block work over an existing block of a header and 20,000
// record rows with 1,000 rows of data below it in its columns (FindOutputArea, the chart scan,
// ClearOutputArea, InsertOutputRows, the column formats, the header and the alternating record
// rows, WriteValueMatrix, RepointConsolidationCharts), over the plain loop (target <= 1).
// Both from the same run; the order alternates between rounds and the fastest round counts.
//
// Run it after a build: build/bench/BenchExcelOutput.

#include "core/forms/UtilGlobals.h"
#include "excel/ExcelOutput.h"
#include "excel/ExcelStyle.h"
#include "platform/excel/HostModel.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/FieldCollection.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int RowTotal = 20000;
constexpr int ColumnTotal = 5;
constexpr int RowsBelow = 1000;
// The block's header row; its marker stands above it.
constexpr int StartRow = 2;

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

QString Text(int iRow, int iColumn)
{
    static const QString regions[] = { QStringLiteral("North"),
                                       QStringLiteral("South"),
                                       QStringLiteral("East"),
                                       QStringLiteral("West") };
    switch (iColumn) {
    case 0:
        return regions[iRow % 4];
    case 1:
        return QStringLiteral("Item %1").arg(iRow);
    case 2:
        return QString::number(iRow);
    case 3:
        return QString::number(iRow * 0.25, 'f', 2);
    default:
        return QString::number(double(iRow) * 1e3, 'g', 12);
    }
}

TValueMatrix Texts()
{
    TValueMatrix matrix = CreateValueMatrix(RowTotal, 1, ColumnTotal);
    for (int r = 0; r < RowTotal; ++r)
        for (int c = 0; c < ColumnTotal; ++c)
            matrix.At(r, c) = Text(r, c);
    return matrix;
}

TComPtr<IWorksheet> FreshSheet(THostApplication *iApp)
{
    return iApp->Workbooks()->Add()->ActiveSheet();
}

void PlainWrite(IWorksheet *iSheet)
{
    for (int r = 0; r < RowTotal; ++r)
        for (int c = 0; c < ColumnTotal; ++c)
            iSheet->Cells(r + 1, c + 1)->SetValue2(Text(r, c));
}

// A consolidation of two text columns and three double fields, with alternating record colours.
struct TOutput
{
    TOutput()
        : Workspace(new TWorkspace)
        , Consolidate(new TConsolidateRecords(Workspace.get()))
    {
        Consolidate->SetParent(Workspace.get());
        for (int i = 0; i < 3; ++i) {
            TFieldItem *field = Consolidate->Fields()->Add();
            field->SetKind(fkDouble);
            field->SetDecimalPlaces(i);
            Fields[i] = field;
        }
        TConsolidateLayout *layout = Consolidate->Layout();
        layout->SetRecordFirstFillColor(16777215);
        layout->SetRecordSecondFillColor(15917529);
    }

    // One rendering over the block at StartRow: what the renderer does around the values.
    void Render(IWorkbook *iBook, IWorksheet *iSheet, TValueMatrix &ioMatrix)
    {
        const int lastRow = StartRow + RowTotal;
        int oldLastRow = 0;
        int oldLastColumn = 0;
        TConsolidateChartArray charts;
        const bool found = FindOutputArea(iSheet, StartRow, 1, oldLastRow, oldLastColumn);
        if (found) {
            CollectConsolidationCharts(
                iBook, iSheet, Consolidate, StartRow, oldLastRow, 1, oldLastColumn, charts);
            ClearOutputArea(iSheet, Consolidate, StartRow, oldLastRow, 1, oldLastColumn);
        }
        InsertOutputRows(iSheet, StartRow, lastRow, 1, ColumnTotal, found);
        SetColumnTextFormat(iSheet, StartRow, lastRow, 1);
        SetColumnTextFormat(iSheet, StartRow, lastRow, 2);
        for (int i = 0; i < 3; ++i)
            FormatFieldColumn(iSheet, Fields[i], StartRow, lastRow, 3 + i);
        FormatHeaderRow(iSheet, Consolidate, StartRow, 1, ColumnTotal);
        FormatRecordRows(iSheet, Consolidate, StartRow + 1, lastRow, 1, ColumnTotal);
        WriteValueMatrix(iSheet, RowTotal, StartRow + 1, 1, ColumnTotal, ioMatrix);
        RepointConsolidationCharts(
            iBook,
            iSheet
                ->Range(iSheet->Cells(StartRow, 1).Get(), iSheet->Cells(lastRow, ColumnTotal).Get())
                .Get(),
            charts);
    }

    TOwned<TWorkspace> Workspace;
    TConsolidate *Consolidate; // Owned by the workspace.
    TFieldItem *Fields[3] = {};
};

void BM_OutputBlock(benchmark::State &iState)
{
    const auto app = TComPtr<THostApplication>::Adopt(new THostApplication);
    // The field formats read the separators from the application.
    ExcelApplication = app.Get();
    TOutput output;
    const TValueMatrix texts = Texts();

    // The block rendered once, then 1,000 rows of data below it.
    const TComPtr<IWorkbook> book = app->Workbooks()->Add();
    const TComPtr<IWorksheet> blockSheet = book->ActiveSheet();
    TValueMatrix matrix = texts;
    output.Render(book.Get(), blockSheet.Get(), matrix);
    QVariantList below;
    for (int r = 0; r < RowsBelow; ++r)
        below.append(QVariant(QVariantList { QStringLiteral("below"), double(r), 1.0, 2.0, 3.0 }));
    const int belowRow = StartRow + RowTotal + 2;
    blockSheet
        ->Range(blockSheet->Cells(belowRow, 1).Get(),
                blockSheet->Cells(belowRow + RowsBelow - 1, ColumnTotal).Get())
        ->SetValue2(below);

    double best[3] = { 1e9, 1e9, 1e9 }; // Plain loop, matrix write, block cycle.
    int round = 0;
    for (auto _ : iState) {
        ++round;
        for (int pass = 0; pass < 3; ++pass) {
            const int which = (pass + round) % 3;
            const TComPtr<IWorksheet> sheet = which == 2 ? blockSheet : FreshSheet(app.Get());
            matrix = texts;
            const auto start = std::chrono::steady_clock::now();
            if (which == 0)
                PlainWrite(sheet.Get());
            else if (which == 1)
                WriteValueMatrix(sheet.Get(), RowTotal, 1, 1, ColumnTotal, matrix);
            else
                output.Render(book.Get(), sheet.Get(), matrix);
            best[which] = std::min(best[which], Seconds(start));
            if (which != 2)
                sheet->Parent()->Close();
        }
        // Every round leaves the same sheet: the block found again, the rows below in place.
        int lastRow = 0;
        int lastColumn = 0;
        if (!FindOutputArea(blockSheet.Get(), StartRow, 1, lastRow, lastColumn)
            || lastRow != StartRow + RowTotal || lastColumn != ColumnTotal
            || blockSheet->Cells(belowRow, 1)->Value2() != QVariant(QStringLiteral("below"))
            || blockSheet->Cells(StartRow + RowTotal, 2)->Value2()
                != QVariant(Text(RowTotal - 1, 1))) {
            iState.SkipWithError("the block cycle lost its block");
            return;
        }
    }
    ExcelApplication = nullptr;
    iState.counters["plain_ms"] = best[0] * 1e3;
    iState.counters["write_ms"] = best[1] * 1e3;
    iState.counters["cycle_ms"] = best[2] * 1e3;
    iState.counters["x_write"] = best[1] / best[0];
    iState.counters["x_cycle"] = best[2] / best[0];
}

} // namespace

BENCHMARK(BM_OutputBlock)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int iArgc, char **iArgv)
{
    QCoreApplication application(iArgc, iArgv);
    benchmark::Initialize(&iArgc, iArgv);
    if (benchmark::ReportUnrecognizedArguments(iArgc, iArgv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
