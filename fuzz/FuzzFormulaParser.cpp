// Feeds arbitrary text to the formula parser. Beyond the sanitizers it checks that a text the
// syntax check refuses is refused by shifting too, that a shift by nothing gives the text back,
// that a shifted formula parses again, and that evaluating and recalculating it in a small
// sheet ends with a value of one of the cell kinds.

#include "platform/com/ComVariant.h"
#include "platform/excel/formula/FormulaEngine.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>

namespace {

class TFuzzHost : public IFormulaHost
{
public:
    TSheetId FindSheet(TSheetId, const QString &iName) const override
    {
        if (iName.compare(QLatin1StringView("Sheet1"), Qt::CaseInsensitive) == 0)
            return 1;
        return iName.compare(QLatin1StringView("My sheet"), Qt::CaseInsensitive) == 0 ? 2 : 0;
    }
    QVariant CellValue(const TCellPos &iCell) const override
    {
        const auto found = Cells.find(std::tie(iCell.Sheet, iCell.Row, iCell.Column));
        return found == Cells.end() ? QVariant() : found->second;
    }
    void SetFormulaResult(const TCellPos &iCell, const QVariant &iValue) override
    {
        if (!VarIsEmpty(iValue) && !VarIsError(iValue)
            && iValue.metaType().id() != QMetaType::Double
            && iValue.metaType().id() != QMetaType::QString
            && iValue.metaType().id() != QMetaType::Bool)
            std::abort();
        Cells[std::tie(iCell.Sheet, iCell.Row, iCell.Column)] = iValue;
    }
    QVariant RangeObject(const TCellRect &) override { return VarDispatch(nullptr); }
    TCellRect UsedArea(TSheetId iSheet) const override { return { iSheet, 1, 1, 4, 4 }; }

    std::map<std::tuple<TSheetId, int, int>, QVariant> Cells {
        { { 1, 1, 1 }, 2.0 },
        { { 1, 2, 1 }, QStringLiteral("12") },
        { { 1, 3, 3 }, true },
        { { 2, 1, 1 }, VarError(XL_ERR_NA) },
    };
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *iData, size_t iSize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(iData), qsizetype(iSize));
    const int rows = iSize > 0 ? int(iData[0] % 7) - 3 : 0;
    const int columns = iSize > 1 ? int(iData[1] % 7) - 3 : 0;
    try {
        TFormulaEngine::CheckSyntax(text);
    } catch (const TFormulaSyntaxError &) {
        try {
            TFormulaEngine::ShiftFormula(text, rows, columns);
        } catch (const TFormulaSyntaxError &) {
            return 0;
        }
        std::abort();
    }
    if (TFormulaEngine::ShiftFormula(text, 0, 0) != text)
        std::abort();
    const QString shifted = TFormulaEngine::ShiftFormula(text, rows, columns);
    TFormulaEngine::CheckSyntax(shifted); // throws, and so fails, when the shift broke it

    TFuzzHost host;
    TFormulaEngine engine(host);
    engine.SetFormula({ 1, 2, 2 }, text);
    engine.SetFormula({ 1, 4, 4 }, shifted);
    engine.SetAutomatic(false);
    engine.CalculateFull();
    engine.SetAutomatic(true);
    host.Cells[{ 1, 1, 1 }] = 5.0;
    engine.CellsChanged({ 1, 1, 1, 1, 1 });
    if (!engine.HasFormula({ 1, 2, 2 }) || engine.Evaluating())
        std::abort();
    return 0;
}
