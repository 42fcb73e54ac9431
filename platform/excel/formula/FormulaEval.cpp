#include "platform/excel/formula/FormulaEval.h"

#include "platform/com/ComVariant.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// A value during evaluation: a scalar or a reference not yet read.
struct TValue
{
    enum TKind : quint8 { Empty, Number, Text, Bool, Error, Ref, Missing };
    TKind Kind = Empty;
    bool Flag = false;
    HRESULT Code = S_OK;
    double Num = 0;
    QString Str;
    TCellRect Rect;

    static TValue Of(double iNumber)
    {
        TValue value;
        value.Kind = Number;
        value.Num = iNumber;
        return value;
    }
    static TValue OfBool(bool iFlag)
    {
        TValue value;
        value.Kind = Bool;
        value.Flag = iFlag;
        return value;
    }
    static TValue OfText(QString iText)
    {
        TValue value;
        value.Kind = Text;
        value.Str = std::move(iText);
        return value;
    }
    static TValue OfError(HRESULT iCode)
    {
        TValue value;
        value.Kind = Error;
        value.Code = iCode;
        return value;
    }
};

// A number out of the calculation: infinities and NaN are #NUM!.
TValue NumberResult(double iNumber)
{
    return std::isfinite(iNumber) ? TValue::Of(iNumber) : TValue::OfError(XL_ERR_NUM);
}

TValue FromVariant(const QVariant &iValue)
{
    switch (iValue.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return TValue();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return NumberResult(iValue.toDouble());
    case QMetaType::QString:
        return TValue::OfText(iValue.toString());
    case QMetaType::Bool:
        return TValue::OfBool(iValue.toBool());
    default:
        break;
    }
    if (VarIsError(iValue))
        return TValue::OfError(VarErrorCode(iValue));
    return TValue::OfError(XL_ERR_VALUE);
}

// The spreadsheet's general number text: up to 15 significant digits.
QString NumberText(double iNumber)
{
    return QString::number(iNumber, 'G', 15);
}

// A text read as a number, as arithmetic reads it: invariant, blanks around allowed.
bool TextNumber(const QString &iText, double &oNumber)
{
    bool ok = false;
    oNumber = QStringView(iText).trimmed().toDouble(&ok);
    return ok && std::isfinite(oNumber);
}

HRESULT ToNumber(const TValue &iValue, double &oNumber)
{
    oNumber = 0;
    switch (iValue.Kind) {
    case TValue::Number:
        oNumber = iValue.Num;
        return S_OK;
    case TValue::Bool:
        oNumber = iValue.Flag ? 1 : 0;
        return S_OK;
    case TValue::Text:
        return TextNumber(iValue.Str, oNumber) ? S_OK : XL_ERR_VALUE;
    case TValue::Error:
        return iValue.Code;
    case TValue::Ref:
        return XL_ERR_VALUE;
    default:
        return S_OK;
    }
}

HRESULT ToText(const TValue &iValue, QString &oText)
{
    oText.clear();
    switch (iValue.Kind) {
    case TValue::Number:
        oText = NumberText(iValue.Num);
        return S_OK;
    case TValue::Bool:
        oText = iValue.Flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return S_OK;
    case TValue::Text:
        oText = iValue.Str;
        return S_OK;
    case TValue::Error:
        return iValue.Code;
    case TValue::Ref:
        return XL_ERR_VALUE;
    default:
        return S_OK;
    }
}

HRESULT ToBool(const TValue &iValue, bool &oFlag)
{
    oFlag = false;
    switch (iValue.Kind) {
    case TValue::Number:
        oFlag = iValue.Num != 0;
        return S_OK;
    case TValue::Bool:
        oFlag = iValue.Flag;
        return S_OK;
    case TValue::Text:
        if (iValue.Str.compare(QLatin1StringView("TRUE"), Qt::CaseInsensitive) == 0) {
            oFlag = true;
            return S_OK;
        }
        return iValue.Str.compare(QLatin1StringView("FALSE"), Qt::CaseInsensitive) == 0
            ? S_OK
            : XL_ERR_VALUE;
    case TValue::Error:
        return iValue.Code;
    case TValue::Ref:
        return XL_ERR_VALUE;
    default:
        return S_OK;
    }
}

// Numbers before texts before Booleans; texts without regard to case; an empty cell compares
// as the other side's zero, "" or FALSE.
int Compare(TValue iLeft, TValue iRight)
{
    auto fill = [](TValue &ioValue, const TValue &iOther) {
        if (ioValue.Kind != TValue::Empty && ioValue.Kind != TValue::Missing)
            return;
        if (iOther.Kind == TValue::Text)
            ioValue = TValue::OfText(QString());
        else if (iOther.Kind == TValue::Bool)
            ioValue = TValue::OfBool(false);
        else
            ioValue = TValue::Of(0);
    };
    fill(iLeft, iRight);
    fill(iRight, iLeft);
    auto rank = [](const TValue &iValue) {
        return iValue.Kind == TValue::Number ? 0 : iValue.Kind == TValue::Text ? 1 : 2;
    };
    if (rank(iLeft) != rank(iRight))
        return rank(iLeft) < rank(iRight) ? -1 : 1;
    switch (iLeft.Kind) {
    case TValue::Number:
        return iLeft.Num < iRight.Num ? -1 : iLeft.Num > iRight.Num ? 1 : 0;
    case TValue::Text:
        return iLeft.Str.compare(iRight.Str, Qt::CaseInsensitive);
    default:
        return int(iLeft.Flag) - int(iRight.Flag);
    }
}

// Half away from zero at iDigits decimals; the product is read at 15 significant digits first,
// so that 2.675 rounds to 2.68 as it reads.
double RoundNumber(double iNumber, int iDigits)
{
    iDigits = std::clamp(iDigits, -308, 308);
    const double scale = std::pow(10.0, std::abs(iDigits));
    if (!std::isfinite(scale))
        return iDigits > 0 ? iNumber : 0;
    double scaled = iDigits >= 0 ? iNumber * scale : iNumber / scale;
    if (!std::isfinite(scaled))
        return iNumber;
    scaled = QString::number(scaled, 'g', 15).toDouble();
    const double rounded = std::round(scaled);
    return iDigits >= 0 ? rounded / scale : rounded * scale;
}

// One evaluation: the tree walk with the host, the add-in functions and the removed sheets.
class TEval
{
public:
    TEval(IFormulaHost &iHost,
          const TFormulaFunctions &iFunctions,
          const std::unordered_set<TSheetId> &iRemovedSheets)
        : FHost(iHost)
        , FFunctions(iFunctions)
        , FRemovedSheets(iRemovedSheets)
    {
    }

    QVariant Result(const TFormulaNode &iRoot)
    {
        const TValue value = Scalar(Eval(iRoot));
        switch (value.Kind) {
        case TValue::Number:
            return value.Num;
        case TValue::Text:
            return value.Str;
        case TValue::Bool:
            return value.Flag;
        case TValue::Error:
            return VarError(value.Code);
        default:
            return 0.0; // an empty cell or an omitted value reads as 0
        }
    }

private:
    bool SheetOk(TSheetId iSheet) const { return iSheet != 0 && !FRemovedSheets.count(iSheet); }

    TValue Read(const TCellPos &iCell) const
    {
        if (!SheetOk(iCell.Sheet))
            return TValue::OfError(XL_ERR_REF);
        return FromVariant(FHost.CellValue(iCell));
    }

    // A reference read as one value: a single cell's, else #VALUE!.
    TValue Scalar(TValue iValue) const
    {
        if (iValue.Kind != TValue::Ref)
            return iValue;
        const TCellRect &rect = iValue.Rect;
        if (!SheetOk(rect.Sheet))
            return TValue::OfError(XL_ERR_REF);
        if (rect.Top != rect.Bottom || rect.Left != rect.Right)
            return TValue::OfError(XL_ERR_VALUE);
        return Read({ rect.Sheet, rect.Top, rect.Left });
    }

    TValue Eval(const TFormulaNode &iNode)
    {
        switch (iNode.Kind) {
        case TNodeKind::Number:
            return TValue::Of(iNode.Number);
        case TNodeKind::Text:
            return TValue::OfText(iNode.Text);
        case TNodeKind::Bool:
            return TValue::OfBool(iNode.Bool);
        case TNodeKind::Error:
            return TValue::OfError(iNode.Error);
        case TNodeKind::Name:
            return TValue::OfError(XL_ERR_NAME);
        case TNodeKind::Missing: {
            TValue value;
            value.Kind = TValue::Missing;
            return value;
        }
        case TNodeKind::Ref: {
            TValue value;
            value.Kind = TValue::Ref;
            value.Rect = iNode.Rect;
            return value;
        }
        case TNodeKind::Negate: {
            double number = 0;
            if (const HRESULT error = ToNumber(Scalar(Eval(*iNode.Args[0])), number); error)
                return TValue::OfError(error);
            return TValue::Of(-number);
        }
        case TNodeKind::Binary:
            return Binary(iNode);
        case TNodeKind::Call:
            return iNode.Builtin != TBuiltin::None ? Builtin(iNode) : Addin(iNode);
        }
        return TValue::OfError(XL_ERR_VALUE);
    }

    TValue Binary(const TFormulaNode &iNode)
    {
        const TValue left = Scalar(Eval(*iNode.Args[0]));
        const TValue right = Scalar(Eval(*iNode.Args[1]));
        switch (iNode.Op) {
        case TBinaryOp::Concat: {
            QString a;
            QString b;
            if (const HRESULT error = ToText(left, a); error)
                return TValue::OfError(error);
            if (const HRESULT error = ToText(right, b); error)
                return TValue::OfError(error);
            return TValue::OfText(a + b);
        }
        case TBinaryOp::Eq:
        case TBinaryOp::Ne:
        case TBinaryOp::Lt:
        case TBinaryOp::Gt:
        case TBinaryOp::Le:
        case TBinaryOp::Ge: {
            if (left.Kind == TValue::Error)
                return left;
            if (right.Kind == TValue::Error)
                return right;
            const int order = Compare(left, right);
            switch (iNode.Op) {
            case TBinaryOp::Eq:
                return TValue::OfBool(order == 0);
            case TBinaryOp::Ne:
                return TValue::OfBool(order != 0);
            case TBinaryOp::Lt:
                return TValue::OfBool(order < 0);
            case TBinaryOp::Gt:
                return TValue::OfBool(order > 0);
            case TBinaryOp::Le:
                return TValue::OfBool(order <= 0);
            default:
                return TValue::OfBool(order >= 0);
            }
        }
        default:
            break;
        }
        double a = 0;
        double b = 0;
        if (const HRESULT error = ToNumber(left, a); error)
            return TValue::OfError(error);
        if (const HRESULT error = ToNumber(right, b); error)
            return TValue::OfError(error);
        switch (iNode.Op) {
        case TBinaryOp::Add:
            return NumberResult(a + b);
        case TBinaryOp::Sub:
            return NumberResult(a - b);
        case TBinaryOp::Mul:
            return NumberResult(a * b);
        case TBinaryOp::Div:
            return b == 0 ? TValue::OfError(XL_ERR_DIV0) : NumberResult(a / b);
        default:
            return a == 0 && b <= 0 ? TValue::OfError(b == 0 ? XL_ERR_NUM : XL_ERR_DIV0)
                                    : NumberResult(std::pow(a, b));
        }
    }

    // Calls iVisit(value, fromRange) for each value of the arguments: the cells of a reference
    // (within the sheet's used area) and every other argument as it is. Stops early when iVisit
    // gives an error, and returns it.
    template<typename TVisit> HRESULT ForEachValue(const TFormulaNode &iNode, TVisit iVisit)
    {
        for (const auto &arg : iNode.Args) {
            const TValue value = Eval(*arg);
            if (value.Kind != TValue::Ref) {
                if (const HRESULT error = iVisit(value, false); error)
                    return error;
                continue;
            }
            if (!SheetOk(value.Rect.Sheet))
                return XL_ERR_REF;
            const TCellRect used = FHost.UsedArea(value.Rect.Sheet);
            if (used.Top <= 0)
                continue;
            const int top = std::max(value.Rect.Top, used.Top);
            const int bottom = std::min(value.Rect.Bottom, used.Bottom);
            const int left = std::max(value.Rect.Left, used.Left);
            const int right = std::min(value.Rect.Right, used.Right);
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column)
                    if (const HRESULT error = iVisit(Read({ value.Rect.Sheet, row, column }), true);
                        error)
                        return error;
        }
        return S_OK;
    }

    TValue Builtin(const TFormulaNode &iNode)
    {
        const size_t count = iNode.Args.size();
        switch (iNode.Builtin) {
        case TBuiltin::Sum:
        case TBuiltin::Average:
        case TBuiltin::Min:
        case TBuiltin::Max:
        case TBuiltin::Count:
            return Aggregate(iNode);
        case TBuiltin::If: {
            if (count < 1 || count > 3)
                return TValue::OfError(XL_ERR_VALUE);
            bool condition = false;
            if (const HRESULT error = ToBool(Scalar(Eval(*iNode.Args[0])), condition); error)
                return TValue::OfError(error);
            const size_t branch = condition ? 1 : 2;
            if (branch >= count)
                return TValue::OfBool(condition);
            const TValue value = Eval(*iNode.Args[branch]);
            return value.Kind == TValue::Missing ? TValue::Of(0) : value;
        }
        case TBuiltin::Round: {
            if (count < 1 || count > 2)
                return TValue::OfError(XL_ERR_VALUE);
            double number = 0;
            double digits = 0;
            if (const HRESULT error = ToNumber(Scalar(Eval(*iNode.Args[0])), number); error)
                return TValue::OfError(error);
            if (count == 2)
                if (const HRESULT error = ToNumber(Scalar(Eval(*iNode.Args[1])), digits); error)
                    return TValue::OfError(error);
            return NumberResult(RoundNumber(number, int(std::clamp(digits, -400.0, 400.0))));
        }
        case TBuiltin::Abs: {
            double number = 0;
            if (count != 1)
                return TValue::OfError(XL_ERR_VALUE);
            if (const HRESULT error = ToNumber(Scalar(Eval(*iNode.Args[0])), number); error)
                return TValue::OfError(error);
            return TValue::Of(std::abs(number));
        }
        case TBuiltin::Not: {
            bool flag = false;
            if (count != 1)
                return TValue::OfError(XL_ERR_VALUE);
            if (const HRESULT error = ToBool(Scalar(Eval(*iNode.Args[0])), flag); error)
                return TValue::OfError(error);
            return TValue::OfBool(!flag);
        }
        case TBuiltin::And:
        case TBuiltin::Or: {
            const bool isAnd = iNode.Builtin == TBuiltin::And;
            bool result = isAnd;
            bool any = false;
            const HRESULT error = ForEachValue(iNode, [&](const TValue &iValue, bool iFromRange) {
                if (iValue.Kind == TValue::Error)
                    return iValue.Code;
                if (iValue.Kind == TValue::Missing || iValue.Kind == TValue::Empty
                    || (iFromRange && iValue.Kind == TValue::Text))
                    return S_OK;
                bool flag = false;
                if (const HRESULT failed = ToBool(iValue, flag); failed)
                    return failed;
                any = true;
                result = isAnd ? result && flag : result || flag;
                return S_OK;
            });
            if (error)
                return TValue::OfError(error);
            return any ? TValue::OfBool(result) : TValue::OfError(XL_ERR_VALUE);
        }
        case TBuiltin::None:
            break;
        }
        return TValue::OfError(XL_ERR_NAME);
    }

    // SUM, AVERAGE, MIN, MAX, COUNT: numbers of ranges (other cell values ignored), and
    // arguments given directly read as numbers.
    TValue Aggregate(const TFormulaNode &iNode)
    {
        const bool counting = iNode.Builtin == TBuiltin::Count;
        double sum = 0;
        double low = 0;
        double high = 0;
        qint64 count = 0;
        const HRESULT error = ForEachValue(iNode, [&](const TValue &iValue, bool iFromRange) {
            double number = 0;
            if (iValue.Kind == TValue::Missing)
                return S_OK;
            if (iFromRange) {
                if (iValue.Kind == TValue::Error)
                    return counting ? S_OK : iValue.Code;
                if (iValue.Kind != TValue::Number)
                    return S_OK;
                number = iValue.Num;
            } else if (const HRESULT failed = ToNumber(iValue, number); failed) {
                return counting ? S_OK : failed;
            }
            sum += number;
            low = count == 0 ? number : std::min(low, number);
            high = count == 0 ? number : std::max(high, number);
            ++count;
            return S_OK;
        });
        if (error)
            return TValue::OfError(error);
        switch (iNode.Builtin) {
        case TBuiltin::Sum:
            return NumberResult(sum);
        case TBuiltin::Average:
            return count == 0 ? TValue::OfError(XL_ERR_DIV0) : NumberResult(sum / double(count));
        case TBuiltin::Min:
            return TValue::Of(low);
        case TBuiltin::Max:
            return TValue::Of(high);
        default:
            return TValue::Of(double(count));
        }
    }

    // An add-in function: references go as range objects, omitted arguments as the declared
    // defaults; a failure of any kind is #VALUE!.
    TValue Addin(const TFormulaNode &iNode)
    {
        const auto found = FFunctions.find(iNode.Text);
        if (found == FFunctions.end())
            return TValue::OfError(XL_ERR_NAME);
        const TAddinFunction function = found->second; // holds the object through the call
        const QList<TComArgInfo> &declared = function.Method.Args;
        if (qsizetype(iNode.Args.size()) > declared.size())
            return TValue::OfError(XL_ERR_VALUE);

        auto defaultOf = [](const TComArgInfo &iInfo) {
            return iInfo.HasDefault ? QVariant(iInfo.Default) : VarMissing();
        };
        std::vector<QVariant> args(size_t(declared.size()));
        for (qsizetype i = 0; i < declared.size(); ++i) {
            QVariant &arg = args[size_t(declared.size() - 1 - i)]; // COM's order: last first
            if (i >= qsizetype(iNode.Args.size())) {
                arg = defaultOf(declared.at(i));
                continue;
            }
            const TValue value = Eval(*iNode.Args[size_t(i)]);
            switch (value.Kind) {
            case TValue::Missing:
                arg = defaultOf(declared.at(i));
                break;
            case TValue::Ref:
                arg = SheetOk(value.Rect.Sheet) ? FHost.RangeObject(value.Rect)
                                                : VarError(XL_ERR_REF);
                break;
            case TValue::Number:
                arg = value.Num;
                break;
            case TValue::Text:
                arg = value.Str;
                break;
            case TValue::Bool:
                arg = value.Flag;
                break;
            case TValue::Error:
                arg = VarError(value.Code);
                break;
            case TValue::Empty:
                arg = VarEmpty();
                break;
            }
        }

        TDispParams params;
        params.Args = args.empty() ? nullptr : args.data();
        params.ArgCount = std::uint32_t(args.size());
        QVariant result;
        TExcepInfo excepInfo;
        std::uint32_t argError = 0;
        HRESULT outcome = E_FAIL;
        try {
            outcome = function.Object->Invoke(function.Method.DispId,
                                              IID_NULL,
                                              0,
                                              DISPATCH_METHOD,
                                              &params,
                                              &result,
                                              &excepInfo,
                                              &argError);
        } catch (...) {
            outcome = E_FAIL;
        }
        if (Failed(outcome))
            return TValue::OfError(XL_ERR_VALUE);
        if (VarIsDispatch(result) || VarIsMissing(result))
            return TValue::OfError(XL_ERR_VALUE);
        return FromVariant(result);
    }

    IFormulaHost &FHost;
    const TFormulaFunctions &FFunctions;
    const std::unordered_set<TSheetId> &FRemovedSheets;
};

} // namespace

QVariant TFormulaEvaluator::Evaluate(const TFormulaNode &iRoot)
{
    return TEval(FHost, FFunctions, FRemovedSheets).Result(iRoot);
}

bool ResolveReferences(TFormulaNode &ioRoot,
                       TSheetId iSheet,
                       const IFormulaHost &iHost,
                       std::vector<TCellPos> *oCells,
                       std::vector<TCellRect> *oRanges)
{
    bool resolved = true;
    std::vector<TFormulaNode *> stack { &ioRoot };
    while (!stack.empty()) {
        TFormulaNode *node = stack.back();
        stack.pop_back();
        for (const auto &arg : node->Args)
            stack.push_back(arg.get());
        if (node->Kind != TNodeKind::Ref)
            continue;
        node->Rect.Sheet = node->HasSheet ? iHost.FindSheet(iSheet, node->SheetName) : iSheet;
        if (node->Rect.Sheet == 0) {
            resolved = false;
            continue;
        }
        const TCellRect &rect = node->Rect;
        if (rect.Top == rect.Bottom && rect.Left == rect.Right) {
            if (oCells)
                oCells->push_back({ rect.Sheet, rect.Top, rect.Left });
        } else if (oRanges) {
            oRanges->push_back(rect);
        }
    }
    if (oCells) {
        auto less = [](const TCellPos &a, const TCellPos &b) {
            return std::tie(a.Sheet, a.Row, a.Column) < std::tie(b.Sheet, b.Row, b.Column);
        };
        std::sort(oCells->begin(), oCells->end(), less);
        oCells->erase(std::unique(oCells->begin(), oCells->end()), oCells->end());
    }
    return resolved;
}
