#pragma once

// AGREED INTERFACE between the host model and the formula engine (platform/excel/formula/).
// The formula engineer implements it; the model engineer codes against it. Signatures may be
// ADDED to, never changed or removed. Put this file at platform/excel/formula/FormulaEngine.h.

#include "platform/com/ComTypes.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <stdexcept>

// A worksheet as the engine knows it: an id the model assigns, never reused while the engine
// lives. 0 is no sheet.
using TSheetId = std::uint32_t;

// 1-based, as the object model counts.
struct TCellPos
{
    TSheetId Sheet = 0;
    int Row = 0;
    int Column = 0;
    bool operator==(const TCellPos &) const = default;
};

struct TCellRect
{
    TSheetId Sheet = 0;
    int Top = 0;
    int Left = 0;
    int Bottom = 0;
    int Right = 0;
    bool operator==(const TCellRect &) const = default;
};

// The spreadsheet's error values, as COM carries them (VarError(code)).
constexpr HRESULT XL_ERR_NULL = ComCode(0x800A07D0);  // #NULL!
constexpr HRESULT XL_ERR_DIV0 = ComCode(0x800A07D7);  // #DIV/0!
constexpr HRESULT XL_ERR_VALUE = ComCode(0x800A07DF); // #VALUE!
constexpr HRESULT XL_ERR_REF = ComCode(0x800A07E7);   // #REF!
constexpr HRESULT XL_ERR_NAME = ComCode(0x800A07ED);  // #NAME?
constexpr HRESULT XL_ERR_NUM = ComCode(0x800A07E4);   // #NUM!
constexpr HRESULT XL_ERR_NA = ComCode(0x800A07FA);    // #N/A

// A formula text that does not parse. The model turns it into its own exception.
class TFormulaSyntaxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the engine needs of the cells. Implemented by the model.
class IFormulaHost
{
public:
    // The sheet named iName (without regard to case) in the workbook of iFrom; 0 when none.
    virtual TSheetId FindSheet(TSheetId iFrom, const QString &iName) const = 0;
    // A cell's value: Empty, double, QString, bool or VarError(code). Of a formula cell, its
    // last result.
    virtual QVariant CellValue(const TCellPos &iCell) const = 0;
    // Stores a formula's result in its cell. Never triggers a recalculation.
    virtual void SetFormulaResult(const TCellPos &iCell, const QVariant &iValue) = 0;
    // An object reference to the range (what an add-in function receives for a reference).
    virtual QVariant RangeObject(const TCellRect &iRange) = 0;
    // The smallest rectangle of iSheet that holds every cell with a value (Top 0 when none):
    // ranges in functions read no cells outside it. By default the whole sheet.
    virtual TCellRect UsedArea(TSheetId iSheet) const
    {
        return TCellRect { iSheet, 1, 1, 1048576, 16384 };
    }
    // Called when the outermost evaluation (with any recalculation queued during it) has
    // finished: the model runs its deferred calls from here or after it.
    virtual void EvaluationsDone() {}

protected:
    ~IFormulaHost() = default;
};

// Parsed formulas, their dependencies and calculation. One thread only.
class TFormulaEngine
{
public:
    explicit TFormulaEngine(IFormulaHost &iHost);
    ~TFormulaEngine();

    // Throws TFormulaSyntaxError when iText ("=" and an expression) does not parse.
    static void CheckSyntax(const QString &iText);
    // The formula as written in a cell iRows below and iColumns right of where iText stands:
    // relative references shifted, "$" parts kept; a reference pushed off the sheet becomes
    // #REF!. Throws TFormulaSyntaxError when iText does not parse.
    static QString ShiftFormula(const QString &iText, int iRows, int iColumns);

    // Puts a formula into a cell (replacing any), evaluates that cell at once (either mode),
    // then, in automatic mode, its dependents. Throws TFormulaSyntaxError and changes nothing
    // when iText does not parse.
    void SetFormula(const TCellPos &iCell, const QString &iText);
    // Many cells at once (a block fill): each parsed and stored first, then evaluated once
    // each in dependency order, then dependents (automatic). All or nothing on a syntax error.
    void SetFormulas(const QList<QPair<TCellPos, QString>> &iFormulas);
    // Puts a formula into a cell without evaluating it or its dependents: a workbook read from
    // a file keeps its stored results until the next calculation. False, changing nothing,
    // when iText does not parse.
    bool LoadFormula(const TCellPos &iCell, const QString &iText);
    // The cell holds no formula any more (a constant was written, the cell was cleared).
    void RemoveFormula(const TCellPos &iCell);
    void RemoveFormulas(const TCellRect &iRange);
    bool HasFormula(const TCellPos &iCell) const;
    // A formula moves with its cell (insert, delete); its references are not adjusted and it is
    // not evaluated.
    void MoveFormula(const TCellPos &iFrom, const TCellPos &iTo);
    // The values of these cells changed (constants written or cleared): in automatic mode
    // their dependents are evaluated, each once, in dependency order. Inside an evaluation the
    // recalculation is queued and runs after it.
    void CellsChanged(const TCellRect &iRange);
    // The sheet is gone: its formulas are dropped; references to it give #REF!.
    void RemoveSheet(TSheetId iSheet);

    // Automatic (true) or manual (false).
    void SetAutomatic(bool iAutomatic);
    bool Automatic() const;
    // Every formula of every sheet evaluated once, in either mode.
    void CalculateFull();
    // True while an evaluation runs (including one that waits in a modal dialog's loop).
    bool Evaluating() const;

    // Add-in functions: the methods of the object's dispatch interface (its type info), matched
    // without regard to case after the built-ins. The engine holds a reference.
    void AddFunctionLibrary(IDispatch *iObject);
    void RemoveFunctionLibrary(IDispatch *iObject);

private:
    struct TData;
    std::unique_ptr<TData> FData;
};
