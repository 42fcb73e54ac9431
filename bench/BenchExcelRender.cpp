// Consolidations rendered by WriteConsolidate from a connected result (no server) into a fresh
// sheet of the host model, against a plain loop that writes the same 100,000 texts (20,000
// records of five fields: two dimensions and three numbers) cell by cell through
// Cells(r, c).Value2 into a fresh sheet. From the same run:
//   x_records  (a) the records kind, alternating record colours, one record colour field
//              (target <= 1);
//   x_tree     (b) the tree kind with Grouping, ShowLevel, Indent, sums below and a sum row
//              every ten rows: the tree column and four fields, so the same 100,000 cells
//              (target <= 1.5);
//   x_again    (c) a second rendering of (a) over its own block, against the first (target
//              <= 1.2);
//   x_input    (d) (a) with one number field taking input: 20,000 input comments (no target).
// The order of the runs turns between rounds and the fastest round of each counts: the machine
// is shared.
//
// Run it after a build: build/bench/BenchExcelRender.

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilNames.h"
#include "excel/ExcelConsolidate.h"
#include "platform/excel/HostModel.h"
#include "tests/support/ConnectedConsolidate.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/Workspace.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

constexpr int RecordTotal = 20000;
constexpr int FieldTotal = 5;
// The block's start cell: under a marker in B3.
constexpr int StartRow = 4;
constexpr int StartColumn = 2;

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

// The five texts of record k as CellValueToText gives them: two item names, three numbers.
QStringList RecordTexts(int iRecord)
{
    return { QStringLiteral("R%1").arg(iRecord % 40, 2, 10, QLatin1Char('0')),
             QStringLiteral("P%1").arg(iRecord % 500, 3, 10, QLatin1Char('0')),
             QString::number(iRecord * 1.25, 'g', 15),
             QString::number(iRecord % 97),
             QString::number(10.0 + (iRecord % 13) * 0.5, 'g', 15) };
}

TComPtr<IWorksheet> FreshSheet(THostApplication *iApplication)
{
    return iApplication->Workbooks()->Add()->ActiveSheet();
}

double PlainLoop(THostApplication *iApplication)
{
    const TComPtr<IWorksheet> sheet = FreshSheet(iApplication);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < RecordTotal; ++k) {
        const QStringList texts = RecordTexts(k);
        for (int c = 0; c < FieldTotal; ++c)
            sheet->Cells(StartRow + 1 + k, StartColumn + c)->SetValue2(texts.at(c));
    }
    return Seconds(start);
}

// The three consolidations connected to their results, for one run of the bench.
struct TRenderings
{
    TRenderings()
        : Workspace(new TWorkspace)
    {
        Records = MakeRecords(Workspace.get(), false);
        Input = MakeRecords(Workspace.get(), true);
        Tree = MakeTree(Workspace.get());
    }

    static QList<TFieldItem *> AddFields(TConsolidate *iConsolidate, bool iTwoDimensions)
    {
        QList<TFieldItem *> fields;
        const char *names[] = { "Region", "Product", "Amount", "Quantity", "Price" };
        for (int i = iTwoDimensions ? 0 : 1; i < FieldTotal; ++i)
            fields << iConsolidate->AddFieldItem(QString::fromLatin1(names[i]),
                                                 QString::fromLatin1(names[i]),
                                                 i < 2 ? fkDimension : fkDouble,
                                                 -1);
        fields.last()->SetDecimalPlaces(2);
        return fields;
    }

    // Alternating record colours and a fill from the Amount field above a threshold.
    static TConsolidateRecords *MakeRecords(TWorkspace *iWorkspace, bool iInput)
    {
        auto *consolidate = new TConsolidateRecords(iWorkspace);
        consolidate->SetTable(QStringLiteral("Sales"));
        const QList<TFieldItem *> fields = AddFields(consolidate, true);
        if (iInput) {
            fields.at(2)->SetInputKind(ikRecord);
            fields.at(2)->SetInputPart(ipRecord);
        }
        TConsolidateLayout *layout = consolidate->Layout();
        layout->SetRecordSecondFillColor(TConsolidateLayout::RecordSecondFillColorDefault);
        layout->SetFillColorField(QStringLiteral("Amount"));
        layout->SetFillGreaterColor(13434828);
        layout->SetFillGreaterValue(RecordTotal * 0.6);
        TGivenResult result(consolidate);
        for (TFieldItem *field : fields)
            result.Field(field);
        for (int k = 0; k < RecordTotal; ++k) {
            QVariantList row;
            const QStringList texts = RecordTexts(k);
            for (int c = 0; c < FieldTotal; ++c)
                row << (c < 2 ? QVariant(texts.at(c)) : QVariant(texts.at(c).toDouble()));
            result.Row(row);
        }
        result.Connect();
        return consolidate;
    }

    // Levels 1 and 2: a "Sum" row every ten records, the nine after it its items.
    static TConsolidateTree *MakeTree(TWorkspace *iWorkspace)
    {
        auto *tree = new TConsolidateTree(iWorkspace);
        tree->SetTable(QStringLiteral("Sales"));
        tree->SetDimension(QStringLiteral("Product"));
        tree->SetTree(QStringLiteral("Groups"));
        const QList<TFieldItem *> fields = AddFields(tree, false);
        TConsolidateLayout *layout = tree->Layout();
        layout->SetGrouping(true);
        layout->SetShowLevel(true);
        layout->SetIndent(true);
        layout->SetSumPosition(spBottom);
        layout->SetRecordSecondFillColor(TConsolidateLayout::RecordSecondFillColorDefault);
        TGivenResult result(tree);
        for (TFieldItem *field : fields)
            result.Field(field);
        for (int k = 0; k < RecordTotal; ++k) {
            const QStringList texts = RecordTexts(k);
            const bool sum = k % 10 == 0;
            result.Record(QLatin1StringView(sum ? "Sum" : "Item"),
                          sum ? 1 : 2,
                          QStringLiteral("N%1=Node %1").arg(k),
                          { texts.at(1),
                            texts.at(2).toDouble(),
                            texts.at(3).toDouble(),
                            texts.at(4).toDouble() });
        }
        result.Connect();
        return tree;
    }

    // Freed, with its consolidations, at the end of each repetition.
    TOwned<TWorkspace> Workspace;
    TConsolidateRecords *Records = nullptr;
    TConsolidateRecords *Input = nullptr;
    TConsolidateTree *Tree = nullptr;
};

double Render(TConsolidate *iConsolidate, IWorksheet *iSheet)
{
    const auto start = std::chrono::steady_clock::now();
    WriteConsolidate(
        iConsolidate, QString(), iSheet->Parent().Get(), iSheet, StartRow, StartColumn);
    return Seconds(start);
}

// The last record's last value landed as a number.
bool Rendered(IWorksheet *iSheet)
{
    return iSheet->Cells(StartRow + RecordTotal, StartColumn + FieldTotal - 1)->Value().typeId()
        == QMetaType::Double;
}

void BM_RenderAgainstPlainLoop(benchmark::State &iState)
{
    TRenderings renderings;
    auto application = TComPtr<THostApplication>::Adopt(new THostApplication);
    ExcelApplication = application.Get();
    TExcelUpdate updater;
    ExcelUpdater = &updater;
    enum { Plain, Records, Again, Tree, Input, RunTotal };
    double best[RunTotal];
    std::fill(std::begin(best), std::end(best), 1e9);
    const auto keep
        = [&](int iRun, double iSeconds) { best[iRun] = std::min(best[iRun], iSeconds); };
    // Each run on a fresh workbook, closed afterwards.
    const std::function<bool()> runs[] = {
        [&] {
            keep(Plain, PlainLoop(application.Get()));
            return true;
        },
        [&] {
            const TComPtr<IWorksheet> sheet = FreshSheet(application.Get());
            keep(Records, Render(renderings.Records, sheet.Get()));
            keep(Again, Render(renderings.Records, sheet.Get()));
            return Rendered(sheet.Get());
        },
        [&] {
            const TComPtr<IWorksheet> sheet = FreshSheet(application.Get());
            keep(Tree, Render(renderings.Tree, sheet.Get()));
            return Rendered(sheet.Get());
        },
        [&] {
            const TComPtr<IWorksheet> sheet = FreshSheet(application.Get());
            keep(Input, Render(renderings.Input, sheet.Get()));
            return Rendered(sheet.Get()) && sheet->Cells(StartRow + 1, StartColumn + 2)->Comment();
        },
    };
    const int runCount = int(std::size(runs));
    int round = 0;
    for (auto _ : iState) {
        for (int i = 0; i < runCount; ++i) {
            const int run = round % 2 ? runCount - 1 - i : i;
            if (!runs[run]()) {
                iState.SkipWithError("a rendering lost its values");
                return;
            }
            while (application->Workbooks()->Count() > 0)
                application->Workbooks()->Item(1)->Close();
        }
        ++round;
    }
    ExcelUpdater = nullptr;
    ExcelApplication = nullptr;
    iState.counters["plain_ms"] = best[Plain] * 1e3;
    iState.counters["records_ms"] = best[Records] * 1e3;
    iState.counters["again_ms"] = best[Again] * 1e3;
    iState.counters["tree_ms"] = best[Tree] * 1e3;
    iState.counters["input_ms"] = best[Input] * 1e3;
    iState.counters["x_records"] = best[Records] / best[Plain];
    iState.counters["x_tree"] = best[Tree] / best[Plain];
    iState.counters["x_again"] = best[Again] / best[Records];
    iState.counters["x_input"] = best[Input] / best[Plain];
}

} // namespace

BENCHMARK(BM_RenderAgainstPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(4);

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
