#pragma once

#include "platform/com/ComTypeInfo.h"
#include "platform/excel/formula/FormulaEngine.h"
#include "platform/excel/formula/FormulaParser.h"

#include <QString>
#include <QVariant>

#include <unordered_map>
#include <unordered_set>

// Evaluation of one parsed formula against the host's cells. Internal to the formula engine.

struct TAddinFunction
{
    TComPtr<IDispatch> Object;
    TComMethodInfo Method;
};

// Add-in functions by upper-case name.
using TFormulaFunctions = std::unordered_map<QString, TAddinFunction>;

class TFormulaEvaluator
{
public:
    TFormulaEvaluator(IFormulaHost &iHost,
                      const TFormulaFunctions &iFunctions,
                      const std::unordered_set<TSheetId> &iRemovedSheets)
        : FHost(iHost)
        , FFunctions(iFunctions)
        , FRemovedSheets(iRemovedSheets)
    {
    }

    // The formula's value as its cell holds it: a double, a text, a Boolean or an error.
    QVariant Evaluate(const TFormulaNode &iRoot);

private:
    IFormulaHost &FHost;
    const TFormulaFunctions &FFunctions;
    const std::unordered_set<TSheetId> &FRemovedSheets;
};

// Gives every reference of the tree the sheet it names, seen from a cell of iSheet, and
// collects the precedents (single cells and ranges). False when a sheet was not found; such
// references give #REF!.
bool ResolveReferences(TFormulaNode &ioRoot,
                       TSheetId iSheet,
                       const IFormulaHost &iHost,
                       std::vector<TCellPos> *oCells = nullptr,
                       std::vector<TCellRect> *oRanges = nullptr);
