#pragma once

#include "platform/excel/formula/FormulaEngine.h"

#include <QString>

#include <memory>
#include <vector>

// The formula text as tokens and as a tree. Internal to the formula engine.

constexpr int FormulaMaxRow = 1048576;
constexpr int FormulaMaxColumn = 16384;

// One end of a reference as written: "$" marks keep their place when a formula is copied.
struct TRefEnd
{
    int Row = 0;
    int Column = 0;
    bool AbsRow = false;
    bool AbsColumn = false;
};

enum class TTokenKind {
    Number,
    Text,
    Error,
    Name, // a function name, TRUE, FALSE or an unknown name
    Ref, // a cell or a range, with its sheet prefix
    Op, // + - * / ^ & = <> < > <= >=
    Open,
    Close,
    Comma,
    End
};

struct TToken
{
    TTokenKind Kind = TTokenKind::End;
    int Start = 0; // position in the text
    int Length = 0;
    double Number = 0;
    QString Text; // the text literal, the name, the operator or the sheet name
    HRESULT Error = S_OK;
    bool HasSheet = false;
    TRefEnd First;
    TRefEnd Last; // equals First for a single cell
    bool IsRange = false;
    int RefStart = 0; // where the reference proper starts (after "Sheet!")
};

// Splits iText (without the leading "=") into tokens; throws TFormulaSyntaxError.
std::vector<TToken> FormulaTokens(const QString &iText, int iOffset);

enum class TNodeKind { Number, Text, Bool, Error, Ref, Missing, Negate, Binary, Call, Name };

enum class TBinaryOp { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Gt, Le, Ge };

enum class TBuiltin { None, Sum, Average, Min, Max, Count, If, Round, Abs, And, Or, Not };

struct TFormulaNode
{
    TNodeKind Kind = TNodeKind::Number;
    TBinaryOp Op = TBinaryOp::Add;
    TBuiltin Builtin = TBuiltin::None;
    bool Bool = false;
    double Number = 0;
    HRESULT Error = S_OK;
    QString Text; // text literal; upper-case name of a call
    QString SheetName; // of a reference with a sheet prefix
    bool HasSheet = false;
    TCellRect Rect; // of a reference; Sheet set when the formula is placed
    std::vector<std::unique_ptr<TFormulaNode>> Args;
};

// Parses iText ("=" and an expression); throws TFormulaSyntaxError.
std::unique_ptr<TFormulaNode> ParseFormula(const QString &iText);
