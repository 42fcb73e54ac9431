// Calculation of a sheet shaped like a rendered block with user formulas ("=C5*D5" and
// "=IF(E5>0,E5/F5,0)" per row, a SUM over each 1,000 rows), in one run:
//  - one value edit with three dependents on a sheet of 200,000 formulas against the same edit
//    on a sheet of 2,000 formulas (x_sheet: the cost follows the dependents, not the sheet);
//  - CalculateFull of the large sheet against evaluating the same parsed formulas once each in
//    a plain loop: x_loop with the evaluation order kept from the last full calculation,
//    x_loop_first right after a formula write, when the order is found again.
// No main of its own: the host model's bench program links these functions.

#include "platform/com/ComVariant.h"
#include "platform/excel/formula/FormulaEngine.h"
#include "platform/excel/formula/FormulaEval.h"
#include "platform/excel/formula/FormulaParser.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int FirstRow = 5;
constexpr int BlockRows = 1000;
constexpr int Columns = 8; // A to H

// Cells of one sheet in a dense table, as little as a host can be.
class TBenchHost : public IFormulaHost
{
public:
    explicit TBenchHost(int iRows)
        : FRows(iRows)
        , FCells(size_t(iRows) * Columns)
    {
    }

    QVariant &At(int iRow, int iColumn) { return FCells[Index(iRow, iColumn)]; }

    TSheetId FindSheet(TSheetId, const QString &) const override { return 0; }
    QVariant CellValue(const TCellPos &iCell) const override
    {
        if (iCell.Row > FRows || iCell.Column > Columns)
            return QVariant();
        return FCells[Index(iCell.Row, iCell.Column)];
    }
    void SetFormulaResult(const TCellPos &iCell, const QVariant &iValue) override
    {
        FCells[Index(iCell.Row, iCell.Column)] = iValue;
    }
    QVariant RangeObject(const TCellRect &) override { return VarDispatch(nullptr); }
    TCellRect UsedArea(TSheetId iSheet) const override { return { iSheet, 1, 1, FRows, Columns }; }

private:
    static size_t Index(int iRow, int iColumn)
    {
        return size_t(iRow - 1) * Columns + size_t(iColumn - 1);
    }

    int FRows;
    std::vector<QVariant> FCells;
};

// A rendered block of iBlocks times 1,000 rows: values in C, D and F, formulas in E and G, a
// SUM of E at the end of every 1,000 rows in H.
struct TBenchSheet
{
    explicit TBenchSheet(int iBlocks)
        : Rows(iBlocks * BlockRows)
        , Host(FirstRow + Rows)
        , Engine(Host)
    {
        for (int row = FirstRow; row < FirstRow + Rows; ++row) {
            Host.At(row, 3) = double(row % 7 + 1);
            Host.At(row, 4) = 2.0;
            Host.At(row, 6) = double(row % 5 + 1);
            const QString r = QString::number(row);
            Formulas.append({ { 1, row, 5 }, "=C" + r + "*D" + r });
            Formulas.append({ { 1, row, 7 }, "=IF(E" + r + ">0,E" + r + "/F" + r + ",0)" });
            if ((row - FirstRow + 1) % BlockRows == 0)
                Formulas.append(
                    { { 1, row, 8 },
                      "=SUM(E" + QString::number(row - BlockRows + 1) + ":E" + r + ")" });
        }
        Engine.SetFormulas(Formulas);
    }

    int Rows;
    TBenchHost Host;
    TFormulaEngine Engine;
    QList<QPair<TCellPos, QString>> Formulas;
};

TBenchSheet &Sheet(int iBlocks)
{
    static std::unique_ptr<TBenchSheet> large;
    static std::unique_ptr<TBenchSheet> small;
    std::unique_ptr<TBenchSheet> &sheet = iBlocks > 1 ? large : small;
    if (!sheet)
        sheet = std::make_unique<TBenchSheet>(iBlocks);
    return *sheet;
}

// iCount edits of C in rows spread over the sheet; seconds.
double EditLoop(TBenchSheet &iSheet, int iCount, int iRound)
{
    QElapsedTimer timer;
    timer.start();
    quint32 state = 12345u + quint32(iRound);
    for (int i = 0; i < iCount; ++i) {
        state = state * 1664525u + 1013904223u;
        const int row = FirstRow + int((state >> 8) % quint32(iSheet.Rows));
        iSheet.Host.At(row, 3) = double(i % 9 + iRound);
        iSheet.Engine.CellsChanged({ 1, row, 3, row, 3 });
    }
    return timer.nsecsElapsed() / 1e9;
}

void BM_EditOnLargeAgainstSmallSheet(benchmark::State &iState)
{
    TBenchSheet &large = Sheet(100);
    TBenchSheet &small = Sheet(1);
    const int edits = 20000;
    // The machine is shared: the order alternates, and the fastest loop of each kind counts.
    double largeSeconds = 1e9;
    double smallSeconds = 1e9;
    int round = 0;
    for (auto _ : iState) {
        ++round;
        for (int pass = 0; pass < 2; ++pass) {
            const bool largeNow = (pass == 0) == (round % 2 == 0);
            const double seconds = EditLoop(largeNow ? large : small, edits, round);
            double &best = largeNow ? largeSeconds : smallSeconds;
            best = std::min(best, seconds);
        }
    }
    iState.counters["formulas_large"] = double(large.Formulas.size());
    iState.counters["formulas_small"] = double(small.Formulas.size());
    iState.counters["edit_large_us"] = largeSeconds / edits * 1e6;
    iState.counters["edit_small_us"] = smallSeconds / edits * 1e6;
    iState.counters["x_sheet"] = largeSeconds / smallSeconds;
}

void BM_CalculateFullAgainstPlainLoop(benchmark::State &iState)
{
    TBenchSheet &sheet = Sheet(100);
    // The same formulas, parsed and resolved once, evaluated in a loop in cell order.
    std::vector<std::pair<TCellPos, std::unique_ptr<TFormulaNode>>> parsed;
    parsed.reserve(size_t(sheet.Formulas.size()));
    for (const auto &[cell, text] : sheet.Formulas) {
        auto root = ParseFormula(text);
        ResolveReferences(*root, cell.Sheet, sheet.Host);
        parsed.emplace_back(cell, std::move(root));
    }
    const TFormulaFunctions functions;
    const std::unordered_set<TSheetId> removed;
    auto plainLoop = [&] {
        TFormulaEvaluator evaluator(sheet.Host, functions, removed);
        for (const auto &[cell, root] : parsed)
            sheet.Host.SetFormulaResult(cell, evaluator.Evaluate(*root));
    };

    // Three kinds per round, in turn first: a full calculation with the order kept from the
    // last one, one right after a formula write (the order found again), the plain loop.
    double best[3] = { 1e9, 1e9, 1e9 };
    int round = 0;
    for (auto _ : iState) {
        ++round;
        for (int pass = 0; pass < 3; ++pass) {
            const int kind = (pass + round) % 3;
            if (kind == 1)
                sheet.Engine.SetFormula({ 1, 1, 1 }, QStringLiteral("=1"));
            QElapsedTimer timer;
            timer.start();
            if (kind == 2)
                plainLoop();
            else
                sheet.Engine.CalculateFull();
            best[kind] = std::min(best[kind], timer.nsecsElapsed() / 1e9);
        }
    }
    const double fullSeconds = best[0];
    const double firstSeconds = best[1];
    const double loopSeconds = best[2];
    iState.counters["formulas"] = double(parsed.size());
    iState.counters["full_ms"] = fullSeconds * 1000;
    iState.counters["loop_ms"] = loopSeconds * 1000;
    iState.counters["full_first_ms"] = firstSeconds * 1000;
    iState.counters["x_loop"] = fullSeconds / loopSeconds;
    iState.counters["x_loop_first"] = firstSeconds / loopSeconds;
}

BENCHMARK(BM_EditOnLargeAgainstSmallSheet)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_CalculateFullAgainstPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
