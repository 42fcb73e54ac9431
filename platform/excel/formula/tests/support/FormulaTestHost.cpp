/*
 * Gives the engine a workbook in memory and lets tests feed and watch it. SetValue stores a
 * constant and reports the change; the engine then reads cells and ranges back through the host
 * and writes its results with SetFormulaResult, which goes into the same cell map without another
 * report. Range objects hold no values of their own but read that map whenever they are asked, so
 * the host must outlive them. TestRangeOf recovers the rectangle from such an object by way of an
 * interface id private to this code.
 */
#include "platform/excel/formula/tests/support/FormulaTestHost.h"

#include <QRegularExpression>

namespace {

// Asking an object for this id tells a TTestRange from other objects without a cast on trust.
constexpr TGuid IID_TestRange = ComGuid("{6B1D2E3F-4A5B-4C6D-8E7F-90A1B2C3D4E5}");

// A range as an object: its default value is what the cells hold.
class TTestRange final : public TComObject, public IDispatch
{
public:
    TTestRange(const TFormulaTestHost &iHost, const TCellRect &iRect)
        : FHost(iHost)
        , FRect(iRect)
    {
    }

    const TCellRect &Rect() const { return FRect; }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        // Hands out the TTestRange pointer itself, since TestRangeOf casts the void pointer
        // straight back to that type. A pointer to the IDispatch base may have another address.
        if (iIid == IID_TestRange) {
            *oObject = this;
            AddRef();
            return S_OK;
        }
        // Both ids give the same pointer, as COM requires for comparing the identity of objects.
        if (iIid != IID_IUnknown && iIid != IID_IDispatch)
            return E_NOINTERFACE;
        *oObject = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }
    HRESULT GetTypeInfoCount(std::uint32_t *oCount) override
    {
        *oCount = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT
    GetIDsOfNames(const TGuid &, const QString *, std::uint32_t, std::uint32_t, TDispId *) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(TDispId iDispId,
                   const TGuid &,
                   std::uint32_t,
                   std::uint16_t,
                   TDispParams *,
                   QVariant *oResult,
                   TExcepInfo *,
                   std::uint32_t *) override
    {
        if (iDispId != DISPID_VALUE)
            return DISP_E_MEMBERNOTFOUND;
        // One cell gives its bare value, not a list with one row.
        if (FRect.Top == FRect.Bottom && FRect.Left == FRect.Right) {
            *oResult = FHost.CellValue({ FRect.Sheet, FRect.Top, FRect.Left });
            return S_OK;
        }
        // A1:B2 gives two rows, (A1, B1) and (A2, B2). Empty cells stay in as invalid variants, so
        // positions hold.
        QVariantList rows;
        for (int row = FRect.Top; row <= FRect.Bottom; ++row) {
            QVariantList cells;
            for (int column = FRect.Left; column <= FRect.Right; ++column)
                cells.append(FHost.CellValue({ FRect.Sheet, row, column }));
            // Wrapped in a variant so that the row is added as one element; appending the bare
            // list would join its cells to the outer list.
            rows.append(QVariant(cells));
        }
        *oResult = QVariant(rows);
        return S_OK;
    }

private:
    const TFormulaTestHost &FHost;
    TCellRect FRect;
};

} // namespace

TFormulaTestHost::TFormulaTestHost() = default;

TSheetId TFormulaTestHost::AddSheet(const QString &iName)
{
    // Starting at 1 keeps 0 free as FindSheet's answer for an unknown name.
    const TSheetId id = TSheetId(FSheets.size() + 1);
    FSheets.insert(id, iName);
    return id;
}

void TFormulaTestHost::SetValue(const TCellPos &iCell, const QVariant &iValue)
{
    // The formula goes first, so that a later calculation cannot overwrite the constant. The value
    // must be stored before CellsChanged, because dependents read it back from the map.
    if (FEngine)
        FEngine->RemoveFormula(iCell);
    FCells[iCell] = iValue;
    if (FEngine)
        FEngine->CellsChanged({ iCell.Sheet, iCell.Row, iCell.Column, iCell.Row, iCell.Column });
}

// The asking sheet plays no part. Letter case is ignored, so "data!$B$2" finds Data.
TSheetId TFormulaTestHost::FindSheet(TSheetId, const QString &iName) const
{
    for (auto it = FSheets.cbegin(); it != FSheets.cend(); ++it)
        if (it.value().compare(iName, Qt::CaseInsensitive) == 0)
            return it.key();
    return 0;
}

QVariant TFormulaTestHost::CellValue(const TCellPos &iCell) const
{
    const auto found = FCells.find(iCell);
    // A cell never stored reads as an invalid variant, which stands for empty.
    return found == FCells.end() ? QVariant() : found->second;
}

void TFormulaTestHost::SetFormulaResult(const TCellPos &iCell, const QVariant &iValue)
{
    // Counts each write, even of an unchanged value, so tests can tell how often results were
    // stored.
    ++ResultWrites;
    FCells[iCell] = iValue;
}

QVariant TFormulaTestHost::RangeObject(const TCellRect &iRange)
{
    auto *range = new TTestRange(*this, iRange);
    QVariant result = VarDispatch(range);
    // Gives up the creator's own reference; the variant then keeps the range alive.
    range->Release();
    return result;
}

TCellRect TFormulaTestHost::UsedArea(TSheetId iSheet) const
{
    // Rows count from 1, so a Top of 0 marks that no cell was found yet and is also the answer for
    // an empty sheet.
    TCellRect used { iSheet, 0, 0, 0, 0 };
    for (const auto &[cell, value] : FCells) {
        if (cell.Sheet != iSheet)
            continue;
        // The first cell sets all four edges; otherwise the minimums below would stay at 0.
        if (used.Top == 0) {
            used = { iSheet, cell.Row, cell.Column, cell.Row, cell.Column };
            continue;
        }
        // With B1 and A3 filled, the area grows from B1:B1 to A1:B3.
        used.Top = std::min(used.Top, cell.Row);
        used.Bottom = std::max(used.Bottom, cell.Row);
        used.Left = std::min(used.Left, cell.Column);
        used.Right = std::max(used.Right, cell.Column);
    }
    return used;
}

void TFormulaTestHost::EvaluationsDone()
{
    ++DoneCalls;
    EvaluatingAtDone = FEngine && FEngine->Evaluating();
}

TCellRect TestRangeOf(const QVariant &iValue)
{
    IDispatch *object = VarToDispatch(iValue);
    void *range = nullptr;
    if (!object || Failed(object->QueryInterface(IID_TestRange, &range)))
        return {};
    auto *typed = static_cast<TTestRange *>(range);
    // Copied before Release, which may destroy the range.
    const TCellRect rect = typed->Rect();
    typed->Release();
    return rect;
}

TCellPos TestCell(const char *iAddress, TSheetId iSheet)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(iAddress));
    Q_ASSERT(match.hasMatch());
    // Letters are digits in base 26 with A as 1: Z is 26, AA is 26 + 1 = 27, and XFD is 24 * 676 +
    // 6 * 26 + 4 = 16384.
    int column = 0;
    for (QChar c : match.captured(1))
        column = column * 26 + (c.unicode() - 'A' + 1);
    return { iSheet, match.captured(2).toInt(), column };
}
