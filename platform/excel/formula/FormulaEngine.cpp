#include "platform/excel/formula/FormulaEngine.h"

#include "platform/com/ComTypeInfo.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/formula/FormulaParser.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A circular reference evaluates to this.
constexpr HRESULT CircularError = XL_ERR_REF;

// Ranges are indexed in buckets of 1,024 rows by 64 columns; a range that would fill more
// buckets than this goes to its sheet's list of wide ranges, which every change looks at.
constexpr int BucketRowShift = 10;
constexpr int BucketColumnShift = 6;
constexpr qint64 MaxBucketsPerRange = 256;

struct TCellHash
{
    size_t operator()(const TCellPos &iPos) const noexcept
    {
        const quint64 key
            = (quint64(iPos.Sheet) << 34) ^ (quint64(iPos.Row) << 14) ^ quint64(iPos.Column);
        return size_t(key * 0x9E3779B97F4A7C15ull >> 16);
    }
};

struct TKeyHash
{
    size_t operator()(quint64 iKey) const noexcept
    {
        return size_t(iKey * 0x9E3779B97F4A7C15ull >> 16);
    }
};

quint64 BucketKey(TSheetId iSheet, int iRowBlock, int iColumnBlock)
{
    return (quint64(iSheet) << 24) | (quint64(iColumnBlock) << 12) | quint64(iRowBlock);
}

bool Contains(const TCellRect &iRect, const TCellPos &iPos)
{
    return iRect.Sheet == iPos.Sheet && iPos.Row >= iRect.Top && iPos.Row <= iRect.Bottom
        && iPos.Column >= iRect.Left && iPos.Column <= iRect.Right;
}

bool Intersects(const TCellRect &iLeft, const TCellRect &iRight)
{
    return iLeft.Sheet == iRight.Sheet && iLeft.Top <= iRight.Bottom && iRight.Top <= iLeft.Bottom
        && iLeft.Left <= iRight.Right && iRight.Left <= iLeft.Right;
}

qint64 Area(const TCellRect &iRect)
{
    return qint64(iRect.Bottom - iRect.Top + 1) * qint64(iRect.Right - iRect.Left + 1);
}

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

struct TAddinFunction
{
    TComPtr<IDispatch> Object;
    TComMethodInfo Method;
};

} // namespace

struct TFormulaEngine::TData
{
    explicit TData(IFormulaHost &iHost)
        : Host(iHost)
    {
    }

    struct TFormula
    {
        TCellPos Cell;
        std::shared_ptr<TFormulaNode> Root;
        std::vector<TCellPos> Cells; // single-cell precedents
        std::vector<TCellRect> Ranges; // range precedents
        quint32 Serial = 0;
        bool Alive = false;
        bool Unresolved = false; // names a sheet that was not found
        // Scratch of one recalculation pass.
        quint32 Mark = 0;
        int Visit = 0;
    };

    struct TRangeDep
    {
        TCellRect Rect;
        int Id;
    };

    // Work for one recalculation pass.
    struct TWork
    {
        std::vector<TCellPos> Formulas; // evaluated themselves
        std::vector<TCellRect> Changed; // their dependents evaluated
        bool Dependents = true; // also every dependent of the formulas
        bool Full = false;
    };

    IFormulaHost &Host;
    bool Automatic = true;
    bool Evaluating = false;

    std::vector<TFormula> Formulas;
    std::vector<int> Free;
    quint32 NextSerial = 1;
    std::unordered_map<TCellPos, int, TCellHash> ByCell;

    std::unordered_map<TCellPos, std::vector<int>, TCellHash> CellDeps;
    std::unordered_map<quint64, std::vector<TRangeDep>, TKeyHash> Buckets;
    std::unordered_map<TSheetId, std::vector<TRangeDep>> Wide;
    std::unordered_set<TSheetId> RemovedSheets;

    TWork Pending; // what writes during an evaluation asked for
    bool HasPending = false;
    quint32 Epoch = 0;

    std::vector<TComPtr<IDispatch>> Libraries;
    std::unordered_map<QString, TAddinFunction> Functions;

    // ---- storage and index

    int FindFormula(const TCellPos &iCell) const
    {
        const auto found = ByCell.find(iCell);
        return found == ByCell.end() ? -1 : found->second;
    }

    template<typename TVisit> static void ForEachBucket(const TCellRect &iRect, TVisit iVisit)
    {
        for (int column = (iRect.Left - 1) >> BucketColumnShift;
             column <= (iRect.Right - 1) >> BucketColumnShift;
             ++column)
            for (int row = (iRect.Top - 1) >> BucketRowShift;
                 row <= (iRect.Bottom - 1) >> BucketRowShift;
                 ++row)
                iVisit(BucketKey(iRect.Sheet, row, column));
    }

    static qint64 BucketCount(const TCellRect &iRect)
    {
        return qint64(((iRect.Bottom - 1) >> BucketRowShift) - ((iRect.Top - 1) >> BucketRowShift)
                      + 1)
            * qint64(((iRect.Right - 1) >> BucketColumnShift)
                     - ((iRect.Left - 1) >> BucketColumnShift) + 1);
    }

    void Index(int iId)
    {
        const TFormula &formula = Formulas[size_t(iId)];
        for (const TCellPos &cell : formula.Cells)
            CellDeps[cell].push_back(iId);
        for (const TCellRect &rect : formula.Ranges) {
            if (BucketCount(rect) > MaxBucketsPerRange)
                Wide[rect.Sheet].push_back({ rect, iId });
            else
                ForEachBucket(rect, [&](quint64 iKey) { Buckets[iKey].push_back({ rect, iId }); });
        }
    }

    void Unindex(int iId)
    {
        const TFormula &formula = Formulas[size_t(iId)];
        auto dropId = [iId](std::vector<int> &ioIds) {
            ioIds.erase(std::remove(ioIds.begin(), ioIds.end(), iId), ioIds.end());
        };
        auto dropDep = [iId](std::vector<TRangeDep> &ioDeps) {
            ioDeps.erase(std::remove_if(ioDeps.begin(),
                                        ioDeps.end(),
                                        [iId](const TRangeDep &iDep) { return iDep.Id == iId; }),
                         ioDeps.end());
        };
        for (const TCellPos &cell : formula.Cells) {
            const auto found = CellDeps.find(cell);
            if (found == CellDeps.end())
                continue;
            dropId(found->second);
            if (found->second.empty())
                CellDeps.erase(found);
        }
        for (const TCellRect &rect : formula.Ranges) {
            if (BucketCount(rect) > MaxBucketsPerRange) {
                const auto found = Wide.find(rect.Sheet);
                if (found != Wide.end()) {
                    dropDep(found->second);
                    if (found->second.empty())
                        Wide.erase(found);
                }
                continue;
            }
            ForEachBucket(rect, [&](quint64 iKey) {
                const auto found = Buckets.find(iKey);
                if (found == Buckets.end())
                    return;
                dropDep(found->second);
                if (found->second.empty())
                    Buckets.erase(found);
            });
        }
    }

    // Gives every reference of the tree its sheet and collects the precedents.
    void Resolve(TFormula &ioFormula)
    {
        ioFormula.Cells.clear();
        ioFormula.Ranges.clear();
        ioFormula.Unresolved = false;
        std::vector<TFormulaNode *> stack { ioFormula.Root.get() };
        while (!stack.empty()) {
            TFormulaNode *node = stack.back();
            stack.pop_back();
            for (const auto &arg : node->Args)
                stack.push_back(arg.get());
            if (node->Kind != TNodeKind::Ref)
                continue;
            node->Rect.Sheet = node->HasSheet
                ? Host.FindSheet(ioFormula.Cell.Sheet, node->SheetName)
                : ioFormula.Cell.Sheet;
            if (node->Rect.Sheet == 0) {
                ioFormula.Unresolved = true;
                continue;
            }
            const TCellRect &rect = node->Rect;
            if (rect.Top == rect.Bottom && rect.Left == rect.Right)
                ioFormula.Cells.push_back({ rect.Sheet, rect.Top, rect.Left });
            else
                ioFormula.Ranges.push_back(rect);
        }
        auto cellLess = [](const TCellPos &a, const TCellPos &b) {
            return std::tie(a.Sheet, a.Row, a.Column) < std::tie(b.Sheet, b.Row, b.Column);
        };
        std::sort(ioFormula.Cells.begin(), ioFormula.Cells.end(), cellLess);
        ioFormula.Cells.erase(std::unique(ioFormula.Cells.begin(), ioFormula.Cells.end()),
                              ioFormula.Cells.end());
    }

    void Place(const TCellPos &iCell, std::unique_ptr<TFormulaNode> iRoot)
    {
        Remove(iCell);
        int id;
        if (!Free.empty()) {
            id = Free.back();
            Free.pop_back();
        } else {
            id = int(Formulas.size());
            Formulas.emplace_back();
        }
        TFormula &formula = Formulas[size_t(id)];
        formula.Cell = iCell;
        formula.Root = std::shared_ptr<TFormulaNode>(std::move(iRoot));
        formula.Serial = NextSerial++;
        formula.Alive = true;
        Resolve(formula);
        Index(id);
        ByCell.emplace(iCell, id);
    }

    void Remove(const TCellPos &iCell)
    {
        const int id = FindFormula(iCell);
        if (id < 0)
            return;
        Unindex(id);
        ByCell.erase(iCell);
        TFormula &formula = Formulas[size_t(id)];
        formula = TFormula();
        Free.push_back(id);
    }

    // ---- dependents

    template<typename TVisit> void ForEachDependent(const TCellPos &iCell, TVisit &&iVisit) const
    {
        if (const auto found = CellDeps.find(iCell); found != CellDeps.end())
            for (int id : found->second)
                iVisit(id);
        const quint64 key = BucketKey(iCell.Sheet,
                                      (iCell.Row - 1) >> BucketRowShift,
                                      (iCell.Column - 1) >> BucketColumnShift);
        if (const auto found = Buckets.find(key); found != Buckets.end())
            for (const TRangeDep &dep : found->second)
                if (Contains(dep.Rect, iCell))
                    iVisit(dep.Id);
        if (Wide.empty())
            return;
        if (const auto found = Wide.find(iCell.Sheet); found != Wide.end())
            for (const TRangeDep &dep : found->second)
                if (Contains(dep.Rect, iCell))
                    iVisit(dep.Id);
    }

    // Every formula with a precedent inside iRect, at a cost bounded by the index, not the rect.
    template<typename TVisit> void ForEachDependent(const TCellRect &iRect, TVisit &&iVisit) const
    {
        if (Area(iRect) <= qint64(CellDeps.size())) {
            for (int row = iRect.Top; row <= iRect.Bottom; ++row)
                for (int column = iRect.Left; column <= iRect.Right; ++column)
                    if (const auto found = CellDeps.find({ iRect.Sheet, row, column });
                        found != CellDeps.end())
                        for (int id : found->second)
                            iVisit(id);
        } else {
            for (const auto &[cell, ids] : CellDeps)
                if (Contains(iRect, cell))
                    for (int id : ids)
                        iVisit(id);
        }
        auto visitDeps = [&](const std::vector<TRangeDep> &iDeps) {
            for (const TRangeDep &dep : iDeps)
                if (Intersects(dep.Rect, iRect))
                    iVisit(dep.Id);
        };
        if (BucketCount(iRect) <= qint64(Buckets.size())) {
            ForEachBucket(iRect, [&](quint64 iKey) {
                if (const auto found = Buckets.find(iKey); found != Buckets.end())
                    visitDeps(found->second);
            });
        } else {
            for (const auto &[key, deps] : Buckets)
                if (TSheetId(key >> 24) == iRect.Sheet)
                    visitDeps(deps);
        }
        if (const auto found = Wide.find(iRect.Sheet); found != Wide.end())
            visitDeps(found->second);
    }

    // ---- recalculation

    // Runs iWork now, or after the running evaluation when there is one.
    void Run(TWork iWork)
    {
        if (Evaluating) {
            // Everything queued meanwhile runs as one pass, so each formula is evaluated once.
            Pending.Formulas.insert(
                Pending.Formulas.end(), iWork.Formulas.begin(), iWork.Formulas.end());
            Pending.Changed.insert(
                Pending.Changed.end(), iWork.Changed.begin(), iWork.Changed.end());
            Pending.Dependents
                = HasPending ? Pending.Dependents || iWork.Dependents : iWork.Dependents;
            Pending.Full = Pending.Full || iWork.Full;
            HasPending = true;
            return;
        }
        struct TGuard
        {
            TData &Data;
            ~TGuard()
            {
                Data.Evaluating = false;
                Data.HasPending = false;
                Data.Pending = TWork();
            }
        } guard { *this };
        Evaluating = true;
        Pass(iWork);
        while (HasPending) {
            const TWork next = std::exchange(Pending, TWork());
            HasPending = false;
            Pass(next);
        }
        Evaluating = false;
        Host.EvaluationsDone();
    }

    void Pass(const TWork &iWork)
    {
        const quint32 epoch = ++Epoch;
        std::vector<int> visit;
        std::vector<quint32> serials;
        auto add = [&](int iId) {
            TFormula &formula = Formulas[size_t(iId)];
            if (formula.Mark == epoch)
                return;
            formula.Mark = epoch;
            formula.Visit = int(visit.size());
            visit.push_back(iId);
            serials.push_back(formula.Serial);
        };

        if (iWork.Full) {
            visit.reserve(ByCell.size());
            serials.reserve(ByCell.size());
            for (int id = 0; id < int(Formulas.size()); ++id) {
                if (!Formulas[size_t(id)].Alive)
                    continue;
                if (Formulas[size_t(id)].Unresolved) {
                    Unindex(id);
                    Resolve(Formulas[size_t(id)]);
                    Index(id);
                }
                add(id);
            }
        }
        for (const TCellPos &cell : iWork.Formulas)
            if (const int id = FindFormula(cell); id >= 0)
                add(id);
        for (const TCellRect &rect : iWork.Changed)
            ForEachDependent(rect, add);

        // Edges from each visited formula to its visited dependents, as offsets into one list.
        std::vector<int> edgeStart;
        std::vector<int> edges;
        edgeStart.reserve(visit.size() + 1);
        edges.reserve(visit.size());
        for (size_t i = 0; i < visit.size(); ++i) {
            edgeStart.push_back(int(edges.size()));
            const TCellPos cell = Formulas[size_t(visit[i])].Cell;
            ForEachDependent(cell, [&](int iId) {
                if (iWork.Dependents)
                    add(iId);
                const TFormula &dependent = Formulas[size_t(iId)];
                if (dependent.Mark == epoch)
                    edges.push_back(dependent.Visit);
            });
        }
        edgeStart.push_back(int(edges.size()));

        // Each formula after all of its visited precedents; what a cycle holds up stays behind.
        std::vector<int> waiting(visit.size(), 0);
        for (int target : edges)
            ++waiting[size_t(target)];
        std::vector<int> order;
        order.reserve(visit.size());
        for (size_t i = 0; i < visit.size(); ++i)
            if (waiting[i] == 0)
                order.push_back(int(i));
        for (size_t next = 0; next < order.size(); ++next) {
            const int from = order[next];
            for (int e = edgeStart[size_t(from)]; e < edgeStart[size_t(from) + 1]; ++e)
                if (--waiting[size_t(edges[size_t(e)])] == 0)
                    order.push_back(edges[size_t(e)]);
        }

        for (int index : order)
            Evaluate(visit[size_t(index)], serials[size_t(index)]);
        if (order.size() == visit.size())
            return;
        for (size_t i = 0; i < visit.size(); ++i)
            if (waiting[i] > 0)
                StoreResult(visit[i], serials[i], VarError(CircularError));
    }

    void StoreResult(int iId, quint32 iSerial, const QVariant &iValue)
    {
        if (size_t(iId) >= Formulas.size())
            return;
        const TFormula &formula = Formulas[size_t(iId)];
        if (!formula.Alive || formula.Serial != iSerial)
            return;
        Host.SetFormulaResult(formula.Cell, iValue);
    }

    void Evaluate(int iId, quint32 iSerial)
    {
        const TFormula &formula = Formulas[size_t(iId)];
        if (!formula.Alive || formula.Serial != iSerial)
            return;
        // The tree stays alive even when a nested write replaces the formula meanwhile.
        const std::shared_ptr<TFormulaNode> root = formula.Root;
        const TValue value = Scalar(Eval(*root));
        QVariant result;
        switch (value.Kind) {
        case TValue::Number:
            result = value.Num;
            break;
        case TValue::Text:
            result = value.Str;
            break;
        case TValue::Bool:
            result = value.Flag;
            break;
        case TValue::Error:
            result = VarError(value.Code);
            break;
        default:
            result = 0.0;
            break;
        }
        StoreResult(iId, iSerial, result);
    }

    // ---- evaluation

    bool SheetOk(TSheetId iSheet) const { return iSheet != 0 && !RemovedSheets.count(iSheet); }

    TValue Read(const TCellPos &iCell) const
    {
        if (!SheetOk(iCell.Sheet))
            return TValue::OfError(XL_ERR_REF);
        return FromVariant(Host.CellValue(iCell));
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
            const TCellRect used = Host.UsedArea(value.Rect.Sheet);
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
        const auto found = Functions.find(iNode.Text);
        if (found == Functions.end())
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
                arg = SheetOk(value.Rect.Sheet) ? Host.RangeObject(value.Rect)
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

    // ---- add-in functions

    void RebuildFunctions()
    {
        Functions.clear();
        for (const TComPtr<IDispatch> &object : Libraries) {
            TComPtr<ITypeInfo> info;
            if (Failed(object->GetTypeInfo(0, 0, info.Receive())) || !info)
                continue;
            const TComInterfaceInfo *face = info->InterfaceInfo();
            if (!face)
                continue;
            for (const TComMethodInfo &method : face->Methods)
                Functions.try_emplace(method.Name.toUpper(), TAddinFunction { object, method });
        }
    }
};

TFormulaEngine::TFormulaEngine(IFormulaHost &iHost)
    : FData(std::make_unique<TData>(iHost))
{
}

TFormulaEngine::~TFormulaEngine() = default;

void TFormulaEngine::SetFormula(const TCellPos &iCell, const QString &iText)
{
    auto root = ParseFormula(iText);
    FData->Place(iCell, std::move(root));
    TData::TWork work;
    work.Formulas.push_back(iCell);
    work.Dependents = FData->Automatic;
    FData->Run(std::move(work));
}

void TFormulaEngine::SetFormulas(const QList<QPair<TCellPos, QString>> &iFormulas)
{
    std::vector<std::unique_ptr<TFormulaNode>> roots;
    roots.reserve(size_t(iFormulas.size()));
    for (const auto &entry : iFormulas)
        roots.push_back(ParseFormula(entry.second));
    TData::TWork work;
    work.Dependents = FData->Automatic;
    work.Formulas.reserve(roots.size());
    for (qsizetype i = 0; i < iFormulas.size(); ++i) {
        FData->Place(iFormulas.at(i).first, std::move(roots[size_t(i)]));
        work.Formulas.push_back(iFormulas.at(i).first);
    }
    FData->Run(std::move(work));
}

void TFormulaEngine::RemoveFormula(const TCellPos &iCell)
{
    FData->Remove(iCell);
}

void TFormulaEngine::RemoveFormulas(const TCellRect &iRange)
{
    std::vector<TCellPos> cells;
    if (Area(iRange) <= qint64(FData->ByCell.size())) {
        for (int row = iRange.Top; row <= iRange.Bottom; ++row)
            for (int column = iRange.Left; column <= iRange.Right; ++column)
                if (FData->ByCell.count({ iRange.Sheet, row, column }))
                    cells.push_back({ iRange.Sheet, row, column });
    } else {
        for (const auto &entry : FData->ByCell)
            if (Contains(iRange, entry.first))
                cells.push_back(entry.first);
    }
    for (const TCellPos &cell : cells)
        FData->Remove(cell);
}

bool TFormulaEngine::HasFormula(const TCellPos &iCell) const
{
    return FData->FindFormula(iCell) >= 0;
}

void TFormulaEngine::MoveFormula(const TCellPos &iFrom, const TCellPos &iTo)
{
    if (iFrom == iTo)
        return;
    const int id = FData->FindFormula(iFrom);
    if (id < 0)
        return;
    FData->Remove(iTo);
    FData->ByCell.erase(iFrom);
    FData->ByCell.emplace(iTo, id);
    FData->Formulas[size_t(id)].Cell = iTo;
}

void TFormulaEngine::CellsChanged(const TCellRect &iRange)
{
    if (!FData->Automatic)
        return;
    TData::TWork work;
    work.Changed.push_back(iRange);
    FData->Run(std::move(work));
}

void TFormulaEngine::RemoveSheet(TSheetId iSheet)
{
    if (iSheet == 0)
        return;
    RemoveFormulas({ iSheet, 1, 1, FormulaMaxRow, FormulaMaxColumn });
    FData->RemovedSheets.insert(iSheet);
    CellsChanged({ iSheet, 1, 1, FormulaMaxRow, FormulaMaxColumn });
}

void TFormulaEngine::SetAutomatic(bool iAutomatic)
{
    FData->Automatic = iAutomatic;
}

bool TFormulaEngine::Automatic() const
{
    return FData->Automatic;
}

void TFormulaEngine::CalculateFull()
{
    TData::TWork work;
    work.Full = true;
    FData->Run(std::move(work));
}

bool TFormulaEngine::Evaluating() const
{
    return FData->Evaluating;
}

void TFormulaEngine::AddFunctionLibrary(IDispatch *iObject)
{
    if (!iObject)
        return;
    for (const TComPtr<IDispatch> &object : FData->Libraries)
        if (object.Get() == iObject)
            return;
    FData->Libraries.push_back(TComPtr<IDispatch>::Share(iObject));
    FData->RebuildFunctions();
}

void TFormulaEngine::RemoveFunctionLibrary(IDispatch *iObject)
{
    auto &libraries = FData->Libraries;
    libraries.erase(std::remove_if(libraries.begin(),
                                   libraries.end(),
                                   [iObject](const TComPtr<IDispatch> &iHeld) {
                                       return iHeld.Get() == iObject;
                                   }),
                    libraries.end());
    FData->RebuildFunctions();
}
