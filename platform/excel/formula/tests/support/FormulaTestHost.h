#pragma once

#include "platform/com/ComVariant.h"
#include "platform/excel/formula/FormulaEngine.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <map>
#include <tuple>

// An in-memory host for the engine: sheets by name, cells in a map, and range objects whose
// default value is the cell's value (a list of rows for several cells), as the model gives.
class TFormulaTestHost : public IFormulaHost
{
public:
    TFormulaTestHost();

    // Adds a sheet; its id counts from 1.
    TSheetId AddSheet(const QString &iName);
    // Sets a constant and tells the engine (when one is attached).
    void SetValue(const TCellPos &iCell, const QVariant &iValue);
    QVariant Value(const TCellPos &iCell) const { return CellValue(iCell); }
    void Attach(TFormulaEngine *iEngine) { FEngine = iEngine; }

    TSheetId FindSheet(TSheetId iFrom, const QString &iName) const override;
    QVariant CellValue(const TCellPos &iCell) const override;
    void SetFormulaResult(const TCellPos &iCell, const QVariant &iValue) override;
    QVariant RangeObject(const TCellRect &iRange) override;
    TCellRect UsedArea(TSheetId iSheet) const override;
    void EvaluationsDone() override;

    int ResultWrites = 0;
    int DoneCalls = 0;
    // Whether the engine said it was evaluating when EvaluationsDone came.
    bool EvaluatingAtDone = false;

private:
    struct TLess
    {
        bool operator()(const TCellPos &a, const TCellPos &b) const
        {
            return std::tie(a.Sheet, a.Row, a.Column) < std::tie(b.Sheet, b.Row, b.Column);
        }
    };

    QHash<TSheetId, QString> FSheets;
    std::map<TCellPos, QVariant, TLess> FCells;
    TFormulaEngine *FEngine = nullptr;
};

// The rectangle a range object from TFormulaTestHost::RangeObject stands for; Sheet 0 when
// iValue is no such object.
TCellRect TestRangeOf(const QVariant &iValue);

// "A1" of a cell of sheet 1, for short tables.
TCellPos TestCell(const char *iAddress, TSheetId iSheet = 1);
