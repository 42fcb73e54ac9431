// Throw-away stand-in for the formula engine until it is merged: stores formulas, evaluates
// nothing.

#include "platform/excel/formula/FormulaEngine.h"

#include <QHash>

struct TFormulaEngine::TData
{
    IFormulaHost *Host = nullptr;
    // Maps the text made by Key to the whole formula text, the leading "=" included.
    QHash<QString, QString> Formulas;
    bool Automatic = true;
};

namespace {
// The slashes keep the three numbers apart: sheet 1, row 12, column 3 gives "1/12/3", while sheet
// 1, row 1, column 23 gives "1/1/23"; run together, both would read "1123".
QString Key(const TCellPos &iCell)
{
    return QStringLiteral("%1/%2/%3").arg(iCell.Sheet).arg(iCell.Row).arg(iCell.Column);
}
} // namespace

TFormulaEngine::TFormulaEngine(IFormulaHost &iHost)
    : FData(std::make_unique<TData>())
{
    FData->Host = &iHost;
}

TFormulaEngine::~TFormulaEngine() = default;

void TFormulaEngine::CheckSyntax(const QString &iText)
{
    // Three tests: a leading "=", something after it, and as many "(" as ")". "=SUM(A1" has one
    // against none and throws; "=" alone has size 1 and throws.
    if (!iText.startsWith(u'=') || iText.size() < 2 || iText.count(u'(') != iText.count(u')'))
        throw TFormulaSyntaxError("The formula does not parse.");
}

QString TFormulaEngine::ShiftFormula(const QString &iText, int, int)
{
    CheckSyntax(iText);
    return iText;
}

void TFormulaEngine::SetFormula(const TCellPos &iCell, const QString &iText)
{
    // Checked before the insert, so a text that throws leaves the cell's earlier formula in place.
    CheckSyntax(iText);
    FData->Formulas.insert(Key(iCell), iText);
}

void TFormulaEngine::SetFormulas(const QList<QPair<TCellPos, QString>> &iFormulas)
{
    // A pass of its own before anything is stored: one bad text throws with no formula of the list
    // written. When a cell occurs twice in the list, its last text stays.
    for (const auto &item : iFormulas)
        CheckSyntax(item.second);
    for (const auto &item : iFormulas)
        FData->Formulas.insert(Key(item.first), item.second);
}

void TFormulaEngine::RemoveFormula(const TCellPos &iCell)
{
    FData->Formulas.remove(Key(iCell));
}

void TFormulaEngine::RemoveFormulas(const TCellRect &) { }

bool TFormulaEngine::HasFormula(const TCellPos &iCell) const
{
    return FData->Formulas.contains(Key(iCell));
}

void TFormulaEngine::MoveFormula(const TCellPos &iFrom, const TCellPos &iTo)
{
    FData->Formulas.insert(Key(iTo), FData->Formulas.take(Key(iFrom)));
}

void TFormulaEngine::CellsChanged(const TCellRect &) { }
void TFormulaEngine::RemoveSheet(TSheetId) { }
void TFormulaEngine::SetAutomatic(bool iAutomatic)
{
    FData->Automatic = iAutomatic;
}
bool TFormulaEngine::Automatic() const
{
    return FData->Automatic;
}
void TFormulaEngine::CalculateFull() { }
bool TFormulaEngine::Evaluating() const
{
    return false;
}
void TFormulaEngine::AddFunctionLibrary(IDispatch *) { }
void TFormulaEngine::RemoveFunctionLibrary(IDispatch *) { }
