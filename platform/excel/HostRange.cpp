/*
 * Reads and changes the cells, formats, comments and row or column flags of one sheet through a
 * list of rectangular areas. A write checks its value, takes the area's old formulas out of the
 * engine, changes the cell store, hands over new formulas and then reports the area to the engine,
 * an order the value writers share. Block changes go through two helpers, one that visits and
 * creates cells over a whole block and one that visits stored cells only. The small fill, font and
 * border objects own no format: they call back into the range, which maps format numbers through
 * the application's shared pool. The range keeps positions, not cells, so it shows whatever stands
 * there when it is asked.
 */
#include "platform/excel/HostModel.h"

#include "platform/com/ComVariant.h"

#include <algorithm>

namespace {

// A read of more cells than this at once is refused rather than exhausting memory.
constexpr qint64 MaxReadCells = 16 * 1024 * 1024;

// Rewrites every cell of the area through iUpdate (cell, column), which sees a missing cell as
// a blank one; blank cells are dropped. Rows outer and columns inner, as matrices come, and one
// splice per column, so a block costs the length of its columns, not the square of it.
template<typename TUpdate>
void UpdateBlock(TCellStore &ioStore, const TXlArea &iArea, TUpdate iUpdate)
{
    // A reading position in one column and the new cells collected for it. The rows are walked
    // across all columns at once, so each column needs its own place to resume from.
    struct TCursor
    {
        TCellStore::TColumn *Cells = nullptr;
        // First and Last bound the block's stored cells as a half-open index range, fixed before
        // the walk; Next runs from First to Last as cells are taken out.
        size_t First = 0;
        size_t Last = 0;
        size_t Next = 0;
        // The cells that go back into the column, in row order because the rows are walked
        // downwards.
        TCellStore::TColumn Segment;
    };
    if (iArea.Top == iArea.Bottom) {
        // One row, as a row's formats come: each cell changed in its place.
        for (int c = iArea.Left; c <= iArea.Right; ++c) {
            TCellStore::TColumn &cells = ioStore.MutableColumn(c);
            // Found by the store's hint when rows come in order.
            if (TCell *stored = ioStore.Find(iArea.Top, c)) {
                // The callback may leave the cell blank, so blankness is tested after it. The
                // erase makes the pointer invalid, which is why nothing touches it afterwards.
                iUpdate(*stored, c);
                if (TCellStore::Blank(*stored))
                    cells.erase(cells.begin() + (stored - cells.data()));
                continue;
            }
            // A missing cell is built outside the column and inserted only if the callback gave it
            // content, at the index of the first stored cell not above the row, which keeps the
            // column sorted.
            TCell cell;
            cell.Row = iArea.Top;
            iUpdate(cell, c);
            if (!TCellStore::Blank(cell))
                cells.insert(cells.begin()
                                 + qsizetype(TCellStore::Span(cells, iArea.Top, iArea.Top).first),
                             std::move(cell));
        }
        return;
    }
    ioStore.MutableColumn(iArea.Right); // no column moves once the cursors point at them
    {
        // Every cell of the block stored already (a formatted block): each changed where it
        // stands, in the same order, and the blank ones dropped afterwards.
        std::vector<std::pair<TCellStore::TColumn *, size_t>> stored;
        stored.reserve(size_t(iArea.ColumnCount()));
        for (int c = iArea.Left; c <= iArea.Right; ++c) {
            TCellStore::TColumn &cells = ioStore.MutableColumn(c);
            const auto [first, last] = TCellStore::Span(cells, iArea.Top, iArea.Bottom);
            // A count equal to the number of rows means there is no gap. For rows 5 to 7 a column
            // must hold 3 cells; one column with 2 ends the loop early, and the size test below
            // then sends the whole block to the general path.
            if (last - first != size_t(iArea.RowCount()))
                break;
            stored.emplace_back(&cells, first);
        }
        if (stored.size() == size_t(iArea.ColumnCount())) {
            for (int row = iArea.Top; row <= iArea.Bottom; ++row)
                for (int c = iArea.Left; c <= iArea.Right; ++c) {
                    const auto &[cells, first] = stored[size_t(c - iArea.Left)];
                    // Without gaps a row is a plain offset: with the area's top at 5 and first at
                    // 2, row 7 is the cell at index 4. This holds only while nothing is erased, so
                    // blank cells stay until the loop is over.
                    iUpdate((*cells)[first + size_t(row - iArea.Top)], c);
                }
            for (const auto &[cells, first] : stored) {
                const auto begin = cells->begin() + qsizetype(first);
                const auto end = begin + iArea.RowCount();
                // One pass closes the gaps of the block and one erase moves the tail, instead of a
                // tail move for each blank cell.
                cells->erase(std::remove_if(begin, end, &TCellStore::Blank), end);
            }
            return;
        }
    }
    std::vector<TCursor> cursors(size_t(iArea.ColumnCount()));
    for (int c = iArea.Left; c <= iArea.Right; ++c) {
        TCursor &cursor = cursors[size_t(c - iArea.Left)];
        cursor.Cells = &ioStore.MutableColumn(c);
        std::tie(cursor.First, cursor.Last)
            = TCellStore::Span(*cursor.Cells, iArea.Top, iArea.Bottom);
        cursor.Next = cursor.First;
        // Room for a full column of the block, so that collecting does not reallocate; the surplus
        // is given back below when the segment becomes the column itself.
        cursor.Segment.reserve(size_t(iArea.RowCount()));
    }
    for (int row = iArea.Top; row <= iArea.Bottom; ++row) {
        for (int c = iArea.Left; c <= iArea.Right; ++c) {
            TCursor &cursor = cursors[size_t(c - iArea.Left)];
            TCell cell;
            // Stored cells come in row order, so a cell is either next in line or missing. The
            // moved-out cell leaves an empty shell in the column until the segment is put back.
            if (cursor.Next < cursor.Last && (*cursor.Cells)[cursor.Next].Row == row)
                cell = std::move((*cursor.Cells)[cursor.Next++]);
            else
                cell.Row = row;
            // At this point cells of the block are out of the store, so the callback must work on
            // the cell it is given and not look up others of the block. Row is set for a new cell
            // too; callbacks rely on it and must leave it unchanged.
            iUpdate(cell, c);
            if (!TCellStore::Blank(cell))
                cursor.Segment.push_back(std::move(cell));
        }
    }
    for (TCursor &cursor : cursors) {
        TCellStore::TColumn &cells = *cursor.Cells;
        TCellStore::TColumn &segment = cursor.Segment;
        // An empty column can take the segment as its whole storage. When less than half of the
        // reserved room is used, say 400 cells of 1000, it is shrunk first, since the column would
        // otherwise keep that memory.
        if (cells.empty()) {
            if (segment.size() < segment.capacity() / 2)
                segment.shrink_to_fit();
            cells = std::move(segment);
            continue;
        }
        // Cells rewritten in place; only a change in their number moves the column's tail, so
        // an edit of a stored cell costs the same on a long column as on a short one.
        const size_t common = std::min(cursor.Last - cursor.First, segment.size());
        // With 3 stored cells from index 2 and a segment of 5, common is 3: indexes 2 to 4 are
        // overwritten and two cells inserted at 5. With a segment of 1, index 2 is overwritten and
        // 3 and 4 are erased.
        std::move(segment.begin(),
                  segment.begin() + qsizetype(common),
                  cells.begin() + qsizetype(cursor.First));
        const auto at = cells.begin() + qsizetype(cursor.First + common);
        if (segment.size() > common)
            cells.insert(at,
                         std::make_move_iterator(segment.begin() + qsizetype(common)),
                         std::make_move_iterator(segment.end()));
        else
            cells.erase(at, cells.begin() + qsizetype(cursor.Last));
    }
}

// Calls iVisit for every stored cell of the area.
template<typename TVisit>
void ForStoredCells(TCellStore &ioStore, const TXlArea &iArea, TVisit iVisit)
{
    // Stops at the last column the store has, so entire rows cost no more than the stored columns.
    // The visitor must not add or remove cells, as the indexes were taken beforehand; callers that
    // blank cells call Prune afterwards.
    for (int c = iArea.Left; c <= std::min(iArea.Right, ioStore.ColumnCount()); ++c) {
        TCellStore::TColumn &cells = ioStore.MutableColumn(c);
        const auto [first, last] = TCellStore::Span(cells, iArea.Top, iArea.Bottom);
        for (size_t i = first; i < last; ++i)
            iVisit(cells[i], c);
    }
}

// The engine's rectangle runs top, left, bottom, right after the sheet, the same order as an
// area's own fields.
TCellRect EngineRect(TSheetId iSheet, const TXlArea &iArea)
{
    return { iSheet, iArea.Top, iArea.Left, iArea.Bottom, iArea.Right };
}

// Gives a pointer into the variant's own storage, without a copy, so it holds only while that
// variant lives unchanged. The type must match exactly: a QStringList is not taken for a list here
// and gives null.
const QVariantList *AsList(const QVariant &iValue)
{
    return iValue.metaType() == QMetaType::fromType<QVariantList>()
        ? static_cast<const QVariantList *>(iValue.constData())
        : nullptr;
}

// Tests for the string type first, so no other value is converted just to look at its first
// character. A leading blank makes the text a constant, and a lone "=" counts as a formula,
// leaving its refusal to the syntax check.
bool IsFormulaText(const QVariant &iValue)
{
    return iValue.metaType().id() == QMetaType::QString
        && static_cast<const QString *>(iValue.constData())->startsWith(u'=');
}

// The fill of a range. It shares ownership of the range, so it stays usable after the caller lets
// the range go. Reads ask the range's first cell, while writes go to all its areas.
class THostInterior final : public THostObject<IInterior>
{
public:
    explicit THostInterior(THostRange *iRange)
        : FRange(TComPtr<THostRange>::Share(iRange))
    {
    }
    int Color() override
    {
        const int color = FRange->ReadFormat().Interior;
        // A negative stored colour means no fill and is reported as white, so a reader cannot tell
        // an unfilled cell from one filled with white.
        return color < 0 ? XlColorWhite : color;
    }
    void SetColor(int iColor) override
    {
        // Negative colours are refused from outside, because a stored one would read as no fill.
        if (iColor < 0 || iColor > XlColorWhite)
            throw TExcelError(QStringLiteral("%1 is no colour.").arg(iColor));
        FRange->ChangeFormat([&](TCellFormat &ioFormat) { ioFormat.Interior = iColor; });
    }

private:
    TComPtr<THostRange> FRange;
};

// The font side of the same arrangement: it holds the range and changes one field of each format,
// leaving the rest as it was.
class THostFont final : public THostObject<IFont>
{
public:
    explicit THostFont(THostRange *iRange)
        : FRange(TComPtr<THostRange>::Share(iRange))
    {
    }
    int Color() override { return FRange->ReadFormat().FontColor; }
    void SetColor(int iColor) override
    {
        if (iColor < 0 || iColor > XlColorWhite)
            throw TExcelError(QStringLiteral("%1 is no colour.").arg(iColor));
        FRange->ChangeFormat([&](TCellFormat &ioFormat) { ioFormat.FontColor = iColor; });
    }
    bool Bold() override { return FRange->ReadFormat().Bold; }
    void SetBold(bool iBold) override
    {
        FRange->ChangeFormat([&](TCellFormat &ioFormat) { ioFormat.Bold = iBold; });
    }

private:
    TComPtr<THostRange> FRange;
};

// One edge of the range as a whole, not of each cell: the edge is passed on to ReadFormat and
// ChangeFormat, which pick the cells lying along it.
class THostBorder final : public THostObject<IBorder>
{
public:
    THostBorder(THostRange *iRange, int iEdge)
        : FRange(TComPtr<THostRange>::Share(iRange))
        , FEdge(iEdge)
    {
    }
    int Color() override { return Edge(FRange->ReadFormat(FEdge)).Color; }
    void SetColor(int iColor) override
    {
        if (iColor < 0 || iColor > XlColorWhite)
            throw TExcelError(QStringLiteral("%1 is no colour.").arg(iColor));
        // A colour on an edge without a line would not show, so such an edge becomes a continuous
        // line; one that has a style keeps it. SetWeight does the same.
        Change([&](TCellEdge &ioEdge) {
            ioEdge.Color = iColor;
            if (ioEdge.LineStyle == xlLineStyleNone)
                ioEdge.LineStyle = xlContinuous;
        });
    }
    int LineStyle() override { return Edge(FRange->ReadFormat(FEdge)).LineStyle; }
    void SetLineStyle(int iStyle) override
    {
        Change([&](TCellEdge &ioEdge) {
            // Removing the line resets the whole edge, so its colour and weight do not come back
            // when a style is set later. Other styles keep both.
            ioEdge = iStyle == xlLineStyleNone ? TCellEdge() : ioEdge;
            ioEdge.LineStyle = iStyle;
        });
    }
    int Weight() override { return Edge(FRange->ReadFormat(FEdge)).Weight; }
    void SetWeight(int iWeight) override
    {
        Change([&](TCellEdge &ioEdge) {
            ioEdge.Weight = iWeight;
            if (ioEdge.LineStyle == xlLineStyleNone)
                ioEdge.LineStyle = xlContinuous;
        });
    }

private:
    const TCellEdge &Edge(const TCellFormat &iFormat) const
    {
        // The edges are numbered from xlEdgeLeft on, so the subtraction turns 7 to 10 into the
        // indexes 0 to 3. Borders has checked the range before it makes this object.
        return iFormat.Edges[size_t(FEdge - xlEdgeLeft)];
    }
    template<typename TChange> void Change(TChange iChange)
    {
        // The edge is used twice: inside the callback to pick the field of the format, and as an
        // argument to narrow the areas to the cells along that edge.
        FRange->ChangeFormat(
            [&](TCellFormat &ioFormat) { iChange(ioFormat.Edges[size_t(FEdge - xlEdgeLeft)]); },
            FEdge);
    }

    TComPtr<THostRange> FRange;
    int FEdge;
};

// The comment of one cell, found by its position when read.
class THostComment final : public THostObject<IComment>
{
public:
    // Row and column are kept as plain numbers and do not follow a later Insert or Delete.
    THostComment(THostWorksheet *iSheet, int iRow, int iColumn)
        : FSheet(TComPtr<THostWorksheet>::Share(iSheet))
        , FRow(iRow)
        , FColumn(iColumn)
    {
    }
    QString Text() override
    {
        // Shared ownership keeps the sheet object in memory but does not say that it is still
        // usable, so that is checked before the store is read.
        FSheet->CheckAlive();
        const TCell *cell = FSheet->Store().Find(FRow, FColumn);
        const TCellExtra *extra = cell ? FSheet->Store().ExtraOf(*cell) : nullptr;
        // A cell may have extra data without a comment, so the flag decides. An empty text with
        // the flag set is still a comment.
        if (!extra || !extra->HasComment)
            throw TExcelError(QStringLiteral("The comment is gone."));
        return extra->Comment;
    }

private:
    TComPtr<THostWorksheet> FSheet;
    int FRow;
    int FColumn;
};

// The areas of a range as separate ranges, counted from 1. The list is read from the held range,
// which refuses to be made without areas, so there is at least one.
class THostAreas final : public THostObject<IAreas>
{
public:
    explicit THostAreas(THostRange *iRange)
        : FRange(TComPtr<THostRange>::Share(iRange))
    {
    }
    int Count() override { return int(FRange->AreaList().size()); }
    TComPtr<IRange> Item(int iIndex) override
    {
        if (iIndex < 1 || iIndex > Count())
            throw TExcelError(QStringLiteral("There is no area %1.").arg(iIndex));
        // The new range holds this single area, so members that look at the first area only, such
        // as Value or Row, then speak of this one.
        return THostRange::Make(&FRange->Sheet(), { FRange->AreaList()[iIndex - 1] });
    }

private:
    TComPtr<THostRange> FRange;
};

} // namespace

// Puts every area in order and checks it, so the other methods can rely on Top <= Bottom, Left <=
// Right and positions within the sheet. Overlapping areas are kept as given, and their shared
// cells count more than once.
THostRange::THostRange(THostWorksheet *iSheet, QList<TXlArea> iAreas, TCounting iCounting)
    : FSheet(TComPtr<THostWorksheet>::Share(iSheet))
    , FAreas(std::move(iAreas))
    , FCounting(iCounting)
{
    if (FAreas.isEmpty())
        throw TExcelError(QStringLiteral("A range needs cells."));
    for (TXlArea &area : FAreas) {
        // Corners may come in either order: row 5, column 3 to row 2, column 1 becomes row 2,
        // column 1 to row 5, column 3. After that, one comparison per side is enough for the
        // bounds.
        area = { std::min(area.Top, area.Bottom),
                 std::min(area.Left, area.Right),
                 std::max(area.Top, area.Bottom),
                 std::max(area.Left, area.Right) };
        if (area.Top < 1 || area.Bottom > XlMaxRows || area.Left < 1 || area.Right > XlMaxColumns)
            throw TExcelError(QStringLiteral("Row %1, column %2 to row %3, column %4 lies beyond "
                                             "the sheet.")
                                  .arg(area.Top)
                                  .arg(area.Left)
                                  .arg(area.Bottom)
                                  .arg(area.Right));
    }
}

TComPtr<IRange> THostRange::Make(THostWorksheet *iSheet, QList<TXlArea> iAreas, TCounting iCounting)
{
    return HostAdopt<IRange>(new THostRange(iSheet, std::move(iAreas), iCounting));
}

// Gets from the interface back to this class by asking for a private interface id. An object of
// another implementation does not know the id and ends in the exception instead of a wrong cast.
THostRange &THostRange::Of(IRange *iRange)
{
    void *object = nullptr;
    if (!iRange || Failed(iRange->QueryInterface(HostRangeIid, &object)))
        throw TExcelError(QStringLiteral("The range is none of this host's."));
    auto *range = static_cast<THostRange *>(object);
    // The caller holds the range.
    range->Release();
    return *range;
}

// Answers the ids this class adds. The pointer goes out as void*, so each branch must return
// exactly the type the asker casts back to: the IRangeConstants base for its id, the THostRange
// itself for the private one, as Of expects.
void *THostRange::QueryOther(const TGuid &iIid)
{
    if (iIid == IRangeConstants::Iid)
        return static_cast<IRangeConstants *>(this);
    return iIid == HostRangeIid ? this : nullptr;
}

// The way to the sheet for the range's members, with the check that it is still alive. Members
// that need no sheet still call it for that check, so a range of a dead sheet does not answer from
// its own numbers.
THostWorksheet &THostRange::Sheet() const
{
    FSheet->CheckAlive();
    return *FSheet.Get();
}

TComPtr<IWorksheet> THostRange::Worksheet()
{
    return TComPtr<IWorksheet>::Share(&Sheet());
}

// Late-bound access serves one thing, reading the default value; other members and calls without
// the property-get flag are answered as not found. A TExcelError becomes a failure code here, its
// message going into oExcepInfo when the caller gave one.
HRESULT THostRange::Invoke(TDispId iDispId,
                           const TGuid &,
                           std::uint32_t,
                           std::uint16_t iFlags,
                           TDispParams *,
                           QVariant *oResult,
                           TExcepInfo *oExcepInfo,
                           std::uint32_t *)
{
    if (iDispId != DISPID_VALUE || !(iFlags & DISPATCH_PROPERTYGET))
        return DISP_E_MEMBERNOTFOUND;
    try {
        // Read before oResult is looked at, so a failing read is reported even to a caller that
        // wants no result.
        const QVariant value = Value();
        if (oResult)
            *oResult = value;
        return S_OK;
    } catch (const TExcelError &iError) {
        if (oExcepInfo)
            oExcepInfo->Description = iError.Message();
        return E_FAIL;
    }
}

// Reads the first area only. One cell gives its bare value; a larger area gives a list of rows,
// each a list of values, even when there is just one row. Cells not stored come as invalid
// variants, which keeps the matrix rectangular.
QVariant THostRange::Value()
{
    const TCellStore &store = Sheet().Store();
    const TXlArea &area = FAreas.first();
    if (area.CellCount() == 1) {
        const TCell *cell = store.Find(area.Top, area.Left);
        return cell ? cell->Value : QVariant();
    }
    // The limit is inclusive: 4096 rows by 4096 columns are exactly 16,777,216 cells and are still
    // read, one row more is refused. The test precedes the first allocation.
    if (area.CellCount() > MaxReadCells)
        throw TExcelError(QStringLiteral("Too many cells to read at once: %1.").arg(Address()));
    QVariantList rows;
    rows.reserve(area.RowCount());
    for (int r = area.Top; r <= area.Bottom; ++r) {
        QVariantList row;
        row.reserve(area.ColumnCount());
        for (int c = area.Left; c <= area.Right; ++c) {
            const TCell *cell = store.Find(r, c);
            row.append(cell ? cell->Value : QVariant());
        }
        // Wrapped in a QVariant on purpose: appending the bare list would choose QList's overload
        // for lists and join its values to the outer list, losing the rows.
        rows.append(QVariant(std::move(row)));
    }
    return rows;
}

// Speaks for the top left cell of the first area. A cell without a formula gives its constant as
// text, and a cell not stored an empty string.
QString THostRange::Formula()
{
    const TCellStore &store = Sheet().Store();
    const TCell *cell = store.Find(FAreas.first().Top, FAreas.first().Left);
    if (!cell)
        return QString();
    return store.HasFormula(*cell) ? store.FormulaOf(*cell) : CellConstantText(cell->Value);
}

// Sorts a written value by kind. A list is spread over the cells, a text starting with "=" becomes
// a formula unless iConstants is set, and the rest is one constant for all cells. Write permission
// is checked for all areas first, and Changed is reached only if nothing threw.
void THostRange::Write(const QVariant &iValue, bool iConstants)
{
    Sheet().CheckWrite(FAreas);
    if (const QVariantList *rows = AsList(iValue))
        WriteMatrix(*rows, iConstants);
    else if (!iConstants && IsFormulaText(iValue))
        WriteFormula(iValue.toString());
    else
        WriteConstant(iValue);
    Sheet().Changed();
}

// The checks of an entry without the writing, so a caller can ask in advance. The engine's syntax
// error is turned into TExcelError, the kind the range's other members throw and Invoke catches.
void THostRange::CheckEntry(const QVariant &iValue)
{
    Sheet().CheckWrite(FAreas);
    CheckCellValue(iValue);
    if (IsFormulaText(iValue)) {
        try {
            TFormulaEngine::CheckSyntax(iValue.toString());
        } catch (const TFormulaSyntaxError &iError) {
            throw TExcelError(QString::fromStdString(iError.what()));
        }
    }
}

// Writes one value as an entry. Unlike Write it does not spread lists, and it passes true for
// keeping texts, so both forms that WriteConstant prepares are the same.
void THostRange::WriteEntry(const QVariant &iValue)
{
    CheckEntry(iValue);
    if (IsFormulaText(iValue))
        WriteFormula(iValue.toString());
    else
        WriteConstant(iValue, true);
    Sheet().Changed();
}

// Puts one value into every cell of every area. It prepares two forms of the value, because the
// cell's own format decides which one it takes: cells formatted as text get the text form, the
// others the form iKeepTexts asks for.
void THostRange::WriteConstant(const QVariant &iValue, bool iKeepTexts)
{
    // Checked once here, so that no cell is half written when the value is refused.
    const QVariant asNumber = CellValueFromWrite(iValue, iKeepTexts);
    const QVariant asText = CellValueFromWrite(iValue, true);
    THostWorksheet &sheet = Sheet();
    TCellStore &store = sheet.Store();
    const TFormatPool &formats = sheet.Application().Formats();
    TFormulaEngine &engine = sheet.Application().Engine();
    for (const TXlArea &area : FAreas) {
        // The old formulas leave the engine before their texts leave the store, so the engine
        // keeps none for a cell that now holds a constant. CellsChanged comes last, when the store
        // already has the new values.
        engine.RemoveFormulas(EngineRect(sheet.Id(), area));
        if (!asNumber.isValid()) {
            // Emptying: only the stored cells matter, however large the area.
            ForStoredCells(store, area, [&](TCell &ioCell, int) {
                store.SetFormulaText(ioCell, QString());
                ioCell.Value = QVariant();
            });
            // The emptied cells could not be removed while they were visited. A cell that still
            // carries something else, such as a format, is not touched by the emptying.
            store.Prune(area);
        } else {
            UpdateBlock(store, area, [&](TCell &ioCell, int) {
                store.SetFormulaText(ioCell, QString());
                // The format is looked up for each cell, since one area can mix text cells with
                // others.
                ioCell.Value = formats.IsText(ioCell.Format) ? asText : asNumber;
            });
        }
        engine.CellsChanged(EngineRect(sheet.Id(), area));
    }
}

// Spreads a matrix over each area, starting again at its top left corner. Values beyond the area
// are dropped and cells beyond the matrix get #N/A: 2 by 2 values in 3 by 3 cells leave the third
// row and third column #N/A. An empty list makes every cell #N/A.
void THostRange::WriteMatrix(const QVariantList &iRows, bool iConstants)
{
    // A list of scalars is one row.
    std::vector<const QVariantList *> rows;
    // The first item alone decides between one row and a list of rows; in the second case each
    // further item must be a list too. The pointers collected here point into iRows and are used
    // only during this call.
    const bool flat = !iRows.isEmpty() && !AsList(iRows.first());
    if (flat) {
        rows.push_back(&iRows);
    } else {
        rows.reserve(size_t(iRows.size()));
        for (const QVariant &row : iRows) {
            const QVariantList *items = AsList(row);
            if (!items)
                throw TExcelError(QStringLiteral("A matrix of values holds a row that is none."));
            rows.push_back(items);
        }
    }
    // Every value checked before the first cell changes.
    for (const QVariantList *row : rows)
        for (const QVariant &value : *row) {
            CheckCellValue(value);
            // Formats are not looked at yet, so a formula text must parse even where it will land
            // in a text cell and be stored as a constant.
            if (!iConstants && IsFormulaText(value)) {
                try {
                    TFormulaEngine::CheckSyntax(value.toString());
                } catch (const TFormulaSyntaxError &iError) {
                    throw TExcelError(QString::fromStdString(iError.what()));
                }
            }
        }

    THostWorksheet &sheet = Sheet();
    TCellStore &store = sheet.Store();
    const TFormatPool &formats = sheet.Application().Formats();
    TFormulaEngine &engine = sheet.Application().Engine();
    const QVariant missing = VarError(XL_ERR_NA);
    for (const TXlArea &area : FAreas) {
        engine.RemoveFormulas(EngineRect(sheet.Id(), area));
        // Formulas are collected while the block is rewritten and given to the engine afterwards,
        // because during UpdateBlock parts of the columns may be moved out of the store.
        QList<QPair<TCellPos, QString>> formulas;
        UpdateBlock(store, area, [&](TCell &ioCell, int iColumn) {
            const size_t i = size_t(ioCell.Row - area.Top);
            const qsizetype j = iColumn - area.Left;
            // Offsets from the area's corner, with the row's own length tested as well, so rows of
            // unequal length are allowed and the short ones are filled up with #N/A.
            const QVariant &value
                = i < rows.size() && j < rows[i]->size() ? rows[i]->at(j) : missing;
            const bool text = formats.IsText(ioCell.Format);
            // A text format wins over the "=": such a cell stores the formula's text as its value
            // and the engine does not hear of it.
            if (!text && !iConstants && IsFormulaText(value)) {
                store.SetFormulaText(ioCell, value.toString());
                formulas.append({ TCellPos { sheet.Id(), ioCell.Row, iColumn }, value.toString() });
                return;
            }
            store.SetFormulaText(ioCell, QString());
            ioCell.Value = CellValueFromWrite(value, text);
        });
        if (!formulas.isEmpty()) {
            try {
                engine.SetFormulas(formulas);
            } catch (const TFormulaSyntaxError &iError) {
                throw TExcelError(QString::fromStdString(iError.what()));
            }
        }
        engine.CellsChanged(EngineRect(sheet.Id(), area));
    }
}

// Writes one formula to all cells, its references read as seen from the top left cell of the first
// area. It works in stages: limit, parsing and shifting of all texts, storing with a backup, and
// the engine last. "=A1" written to B2:B3 gives B2 "=A1" and B3 "=A2".
void THostRange::WriteFormula(const QString &iText)
{
    THostWorksheet &sheet = Sheet();
    TCellStore &store = sheet.Store();
    const TFormatPool &formats = sheet.Application().Formats();
    TFormulaEngine &engine = sheet.Application().Engine();
    const TXlArea &origin = FAreas.first();
    // Summed in 64 bits over all areas, since the target list below holds an entry for each cell.
    qint64 total = 0;
    for (const TXlArea &area : FAreas)
        total += area.CellCount();
    if (total > MaxReadCells)
        throw TExcelError(QStringLiteral("Too many cells for one formula: %1.").arg(Address()));

    // Each cell's text first; a text that does not parse changes nothing.
    struct TTarget
    {
        TCellPos Pos;
        QString Formula;
        bool Text = false; // formatted "@": the text is a constant
    };
    std::vector<TTarget> targets;
    targets.reserve(size_t(total));
    try {
        TFormulaEngine::CheckSyntax(iText);
        for (const TXlArea &area : FAreas)
            for (int r = area.Top; r <= area.Bottom; ++r)
                for (int c = area.Left; c <= area.Right; ++c) {
                    const TCell *cell = store.Find(r, c);
                    TTarget target { { sheet.Id(), r, c }, iText };
                    target.Text = cell && formats.IsText(cell->Format);
                    // The origin keeps the text exactly as written, and text cells need no
                    // shifting because they store it as a constant. The offsets count from the
                    // first area's corner, for cells of later areas too, and may be negative.
                    if (!target.Text && (r != origin.Top || c != origin.Left))
                        target.Formula
                            = TFormulaEngine::ShiftFormula(iText, r - origin.Top, c - origin.Left);
                    targets.push_back(std::move(target));
                }
    } catch (const TFormulaSyntaxError &iError) {
        throw TExcelError(QString::fromStdString(iError.what()));
    }

    // What a formula cell held before, for the case that the engine refuses. It names the cell by
    // position, as Obtain may add cells to a column and move the ones already there.
    struct TBackup
    {
        TCellPos Pos;
        QString Formula;
        QVariant Value;
    };
    std::vector<TBackup> backups;
    QList<QPair<TCellPos, QString>> formulas;
    for (const TTarget &target : targets) {
        if (target.Text) {
            engine.RemoveFormula(target.Pos);
            // Text cells take the formula as it was typed, one by one, and add nothing to the
            // batch.
            TCell &cell = store.Obtain(target.Pos.Row, target.Pos.Column);
            store.SetFormulaText(cell, QString());
            cell.Value = iText;
            engine.CellsChanged(EngineRect(
                sheet.Id(),
                { target.Pos.Row, target.Pos.Column, target.Pos.Row, target.Pos.Column }));
            continue;
        }
        TCell &cell = store.Obtain(target.Pos.Row, target.Pos.Column);
        // Taken before SetFormulaText, which would overwrite the old formula. The value is kept as
        // well, to be put back with it.
        backups.push_back({ target.Pos, store.FormulaOf(cell), cell.Value });
        store.SetFormulaText(cell, target.Formula);
        formulas.append({ target.Pos, target.Formula });
    }
    // Reached when all cells were formatted as text; the engine has been told of them already.
    if (formulas.isEmpty())
        return;
    try {
        if (formulas.size() == 1)
            engine.SetFormula(formulas.first().first, formulas.first().second);
        else
            engine.SetFormulas(formulas);
    } catch (const TFormulaSyntaxError &iError) {
        for (const TBackup &backup : backups) {
            TCell &cell = store.Obtain(backup.Pos.Row, backup.Pos.Column);
            store.SetFormulaText(cell, backup.Formula);
            cell.Value = backup.Value;
        }
        // Obtain may have created cells for positions that held nothing. Restored to their former
        // emptiness they are blank, and Prune drops them.
        for (const TXlArea &area : FAreas)
            store.Prune(area);
        throw TExcelError(QString::fromStdString(iError.what()));
    }
}

int THostRange::Row()
{
    // Called for its check alone.
    Sheet();
    return FAreas.first().Top;
}

int THostRange::Column()
{
    Sheet();
    return FAreas.first().Left;
}

// The same cells with another way of counting: only Count takes notice of it, reading and writing
// work as before.
TComPtr<IRange> THostRange::Rows()
{
    return Make(&Sheet(), FAreas, TCounting::Rows);
}

TComPtr<IRange> THostRange::Columns()
{
    return Make(&Sheet(), FAreas, TCounting::Columns);
}

// Rows and columns are counted in the first area only, cells over all areas. For A1:B3,D1:D2 that
// is 3 rows, 2 columns, or 6 + 2 = 8 cells.
qint64 THostRange::Count()
{
    Sheet();
    switch (FCounting) {
    case TCounting::Rows:
        return FAreas.first().RowCount();
    case TCounting::Columns:
        return FAreas.first().ColumnCount();
    case TCounting::Cells:
        break;
    }
    qint64 count = 0;
    for (const TXlArea &area : FAreas)
        count += area.CellCount();
    return count;
}

// Counts from 1 at the first area's top left corner and may leave the range: from C5, Cells(2, 3)
// is E6 and Cells(0, 0) is B4. The sum is made in 64 bits, so extreme arguments fail the bounds
// test instead of overflowing.
TComPtr<IRange> THostRange::Cells(int iRow, int iColumn)
{
    const qint64 row = qint64(FAreas.first().Top) + iRow - 1;
    const qint64 column = qint64(FAreas.first().Left) + iColumn - 1;
    if (row < 1 || row > XlMaxRows || column < 1 || column > XlMaxColumns)
        throw TExcelError(QStringLiteral("Cells(%1, %2) of %3 lies beyond the sheet.")
                              .arg(iRow)
                              .arg(iColumn)
                              .arg(Address()));
    return Make(&Sheet(), { TXlArea { int(row), int(column), int(row), int(column) } });
}

TComPtr<IAreas> THostRange::Areas()
{
    Sheet();
    return HostAdopt<IAreas>(new THostAreas(this));
}

QString THostRange::Address()
{
    Sheet();
    QStringList parts;
    for (const TXlArea &area : FAreas)
        parts.append(AreaAddress(area));
    return parts.join(u',');
}

// Widens each area to the full width of the sheet. Areas sharing rows are not merged, and the
// result counts cells again, whatever this range counted.
TComPtr<IRange> THostRange::EntireRow()
{
    QList<TXlArea> areas;
    for (const TXlArea &area : FAreas)
        areas.append({ area.Top, 1, area.Bottom, XlMaxColumns });
    return Make(&Sheet(), areas);
}

TComPtr<IRange> THostRange::EntireColumn()
{
    QList<TXlArea> areas;
    for (const TXlArea &area : FAreas)
        areas.append({ 1, area.Left, XlMaxRows, area.Right });
    return Make(&Sheet(), areas);
}

void THostRange::Select()
{
    THostWorksheet &sheet = Sheet();
    // Stored before the sheet is activated and the selection announced, so whatever these set off
    // already finds the new selection.
    sheet.SetSelection(FAreas);
    sheet.Activate();
    sheet.Application().RaiseSelect(&sheet);
}

// One cell stands for the whole range; mixed formats are not reported. The bottom edge is read at
// the bottom left cell, the right edge at the top right one, anything else at the top left. A cell
// not stored has format 0, the same number ClearFormats sets.
const TCellFormat &THostRange::ReadFormat(int iEdge) const
{
    const THostWorksheet &sheet = Sheet();
    const TXlArea &area = FAreas.first();
    const int row = iEdge == xlEdgeBottom ? area.Bottom : area.Top;
    const int column = iEdge == xlEdgeRight ? area.Right : area.Left;
    const TCell *cell = sheet.Store().Find(row, column);
    return sheet.Application().Formats().At(cell ? cell->Format : 0);
}

// The areas a format change touches. Entire rows and columns are cut to the used part of the
// sheet, so that formatting a column does not create a cell in each of its rows: with rows 2 to 10
// in use, column C becomes C2:C10. Other areas stay whole, including their empty cells.
QList<TXlArea> THostRange::FormatAreas(int iEdge) const
{
    const std::optional<TXlArea> used = Sheet().Store().Bounds();
    QList<TXlArea> result;
    for (TXlArea area : FAreas) {
        if (area.EntireRows() || area.EntireColumns()) {
            if (!used)
                continue;
            area = { std::max(area.Top, used->Top),
                     std::max(area.Left, used->Left),
                     std::min(area.Bottom, used->Bottom),
                     std::min(area.Right, used->Right) };
            // Nothing is left when the rows or columns lie outside the used part, and such an area
            // is skipped.
            if (area.Top > area.Bottom || area.Left > area.Right)
                continue;
        }
        // An edge narrows the area to one line of cells: the bottom edge of A1:C3 is A3:C3. Other
        // values leave the area whole. This comes after the cut, so the edge is that of the cut
        // area.
        switch (iEdge) {
        case xlEdgeLeft:
            area.Right = area.Left;
            break;
        case xlEdgeRight:
            area.Left = area.Right;
            break;
        case xlEdgeTop:
            area.Bottom = area.Top;
            break;
        case xlEdgeBottom:
            area.Top = area.Bottom;
            break;
        default:
            break;
        }
        result.append(area);
    }
    return result;
}

// Applies a change to the format of each cell concerned, through the pool of shared formats. The
// callback runs once per distinct format, not per cell, so its result must depend on the format
// alone. The template is defined here, which ties its users to this source file.
template<typename TChange> void THostRange::ChangeFormat(TChange iChange, int iEdge)
{
    THostWorksheet &sheet = Sheet();
    TFormatPool &formats = sheet.Application().Formats();
    sheet.Changed();
    // Cells that shared a format share the changed one too. Neighbours mostly share one: the
    // last pair is kept apart from the table.
    QHash<quint32, quint32> changed;
    quint32 lastFrom = 0;
    quint32 lastTo = 0;
    // Tells whether the pair is filled yet. Format 0 is a valid number, so lastFrom alone could
    // not say so.
    bool last = false;
    const auto change = [&](quint32 iFormat) {
        if (last && iFormat == lastFrom)
            return lastTo;
        const auto found = changed.constFind(iFormat);
        quint32 result = 0;
        if (found != changed.constEnd()) {
            result = found.value();
        } else {
            // A copy, because the pooled format is shared by other cells; changing it in place
            // would change them as well. Intern then gives the number for the changed copy.
            TCellFormat format = formats.At(iFormat);
            iChange(format);
            result = formats.Intern(format);
            changed.insert(iFormat, result);
        }
        last = true;
        lastFrom = iFormat;
        lastTo = result;
        return result;
    };
    for (const TXlArea &area : FormatAreas(iEdge))
        UpdateBlock(sheet.Store(), area, [&](TCell &ioCell, int) {
            ioCell.Format = change(ioCell.Format);
        });
}

TComPtr<IInterior> THostRange::Interior()
{
    Sheet();
    return HostAdopt<IInterior>(new THostInterior(this));
}

TComPtr<IFont> THostRange::Font()
{
    Sheet();
    return HostAdopt<IFont>(new THostFont(this));
}

TComPtr<IBorder> THostRange::Borders(int iEdge)
{
    Sheet();
    // Checked here because THostBorder uses the edge as an index without a test of its own.
    if (iEdge < xlEdgeLeft || iEdge > xlEdgeRight)
        throw TExcelError(QStringLiteral("Borders: %1 is none of the edges 7 to 10.").arg(iEdge));
    return HostAdopt<IBorder>(new THostBorder(this, iEdge));
}

int THostRange::HorizontalAlignment()
{
    return ReadFormat().HorizontalAlignment;
}

void THostRange::SetHorizontalAlignment(int iAlignment)
{
    // Refused before ChangeFormat, so an unknown alignment reaches no cell. The setter below does
    // the same with its own set of values.
    if (iAlignment != xlGeneral && iAlignment != xlLeft && iAlignment != xlCenter
        && iAlignment != xlRight)
        throw TExcelError(QStringLiteral("%1 is no horizontal alignment.").arg(iAlignment));
    ChangeFormat([&](TCellFormat &ioFormat) { ioFormat.HorizontalAlignment = iAlignment; });
}

int THostRange::VerticalAlignment()
{
    return ReadFormat().VerticalAlignment;
}

void THostRange::SetVerticalAlignment(int iAlignment)
{
    if (iAlignment != xlTop && iAlignment != xlCenter && iAlignment != xlBottom)
        throw TExcelError(QStringLiteral("%1 is no vertical alignment.").arg(iAlignment));
    ChangeFormat([&](TCellFormat &ioFormat) { ioFormat.VerticalAlignment = iAlignment; });
}

// Formats are stored with invariant separators and turned into the application's own on the way
// out; the setter turns them back, so the two must use the same pair of separators.
QString THostRange::NumberFormatLocal()
{
    const THostApplication &application = Sheet().Application();
    return NumberFormatToLocal(ReadFormat().NumberFormat,
                               application.DecimalSeparator(),
                               application.ThousandsSeparator());
}

void THostRange::SetNumberFormatLocal(const QString &iFormat)
{
    const THostApplication &application = Sheet().Application();
    // An empty format means "General". Converted once, before the cells are visited, so the
    // callback just assigns the finished text.
    const QString format = iFormat.isEmpty()
        ? QStringLiteral("General")
        : NumberFormatToInvariant(
            iFormat, application.DecimalSeparator(), application.ThousandsSeparator());
    ChangeFormat([&](TCellFormat &ioFormat) { ioFormat.NumberFormat = format; });
}

// Gives an empty pointer, not an exception, when the first cell has no comment. The object
// returned holds the position and reads the text later.
TComPtr<IComment> THostRange::Comment()
{
    THostWorksheet &sheet = Sheet();
    const TXlArea &area = FAreas.first();
    const TCell *cell = sheet.Store().Find(area.Top, area.Left);
    const TCellExtra *extra = cell ? sheet.Store().ExtraOf(*cell) : nullptr;
    if (!extra || !extra->HasComment)
        return {};
    return HostAdopt<IComment>(new THostComment(&sheet, area.Top, area.Left));
}

// Adds to the top left cell of the first area only, creating the cell and its extra data when they
// are missing. An existing comment is not replaced.
TComPtr<IComment> THostRange::AddComment(const QString &iText)
{
    THostWorksheet &sheet = Sheet();
    const TXlArea &area = FAreas.first();
    TCell &cell = sheet.Store().Obtain(area.Top, area.Left);
    TCellExtra &extra = sheet.Store().ObtainExtra(cell);
    if (extra.HasComment)
        throw TExcelError(QStringLiteral("The cell %1 has a comment already.")
                              .arg(AreaAddress({ area.Top, area.Left, area.Top, area.Left })));
    extra.Comment = iText;
    extra.HasComment = true;
    sheet.Changed();
    return HostAdopt<IComment>(new THostComment(&sheet, area.Top, area.Left));
}

void THostRange::ClearComments()
{
    THostWorksheet &sheet = Sheet();
    TCellStore &store = sheet.Store();
    for (const TXlArea &area : FAreas) {
        ForStoredCells(store, area, [&](TCell &ioCell, int) {
            // Cells without extra data are left alone, since ObtainExtra would otherwise create
            // some just to be cleared.
            if (!ioCell.Extra)
                return;
            TCellExtra &extra = store.ObtainExtra(ioCell);
            extra.Comment.clear();
            extra.HasComment = false;
            // Only the comment's own fields were reset, so TrimExtra decides whether the extra
            // data is still needed. It must come before Prune, which looks for blank cells.
            store.TrimExtra(ioCell);
        });
        store.Prune(area);
    }
    sheet.Changed();
}

// Removes the stored cells whole, where writing an empty value keeps their formats. The engine
// drops the formulas before the erase and hears of the change after it.
void THostRange::Clear()
{
    THostWorksheet &sheet = Sheet();
    sheet.CheckWrite(FAreas);
    TFormulaEngine &engine = sheet.Application().Engine();
    for (const TXlArea &area : FAreas) {
        engine.RemoveFormulas(EngineRect(sheet.Id(), area));
        sheet.Store().Erase(area);
        engine.CellsChanged(EngineRect(sheet.Id(), area));
    }
    sheet.Changed();
}

void THostRange::ClearFormats()
{
    THostWorksheet &sheet = Sheet();
    for (const TXlArea &area : FAreas) {
        // Visits stored cells only, as a cell not stored has format 0 anyway. Cells that held
        // nothing but a format are then left blank for Prune.
        ForStoredCells(sheet.Store(), area, [](TCell &ioCell, int) { ioCell.Format = 0; });
        sheet.Store().Prune(area);
    }
    sheet.Changed();
}

// Guards the members that shift cells, where one area's move would change the positions of the
// next. The name passed in goes into the message.
const TXlArea &THostRange::OneArea(const char *iMember) const
{
    if (FAreas.size() != 1)
        throw TExcelError(
            QStringLiteral("%1 works on one area, not %2.").arg(iMember).arg(FAreas.size()));
    return FAreas.first();
}

namespace {

// Moves the cells of columns iLeft..iRight from row iFrom on by iRows (up when negative), their
// formulas with them; the rows the move leaves or covers must hold nothing any more. Gives the
// last row that changed.
int MoveRows(THostWorksheet &ioSheet, int iLeft, int iRight, int iFrom, int iRows)
{
    TCellStore &store = ioSheet.Store();
    TFormulaEngine &engine = ioSheet.Application().Engine();
    // Columns past the stored ones have nothing to move.
    const int right = std::min(iRight, store.ColumnCount());
    int lastRow = iFrom;
    for (int c = iLeft; c <= right; ++c) {
        const TCellStore::TColumn &cells = store.Column(c);
        const auto [first, last] = TCellStore::Span(cells, iFrom, XlMaxRows);
        if (first == last)
            continue;
        // Moving down, the last change is where the last cell arrives; moving up, it is the row
        // that cell leaves. With the last cell in row 20, a move by 3 gives 23 and one by -3 gives
        // 20.
        lastRow = std::max(lastRow, cells[last - 1].Row + std::max(iRows, 0));
        // Against the direction of the move, so that every formula moves to a free cell.
        for (size_t k = 0; k < last - first; ++k) {
            // Moving down starts at the bottom: with formulas in rows 5 and 6 and a move by 1, row
            // 6 goes to 7 first and row 5 then finds 6 free. Moving up starts at the top for the
            // same reason.
            const size_t i = iRows > 0 ? last - 1 - k : first + k;
            if (store.HasFormula(cells[i]))
                engine.MoveFormula({ ioSheet.Id(), cells[i].Row, c },
                                   { ioSheet.Id(), cells[i].Row + iRows, c });
        }
    }
    // The store shifts after the engine, because the loop above reads the old row numbers from the
    // cells.
    store.ShiftRows(iLeft, right, iFrom, iRows);
    return lastRow;
}

} // namespace

// Makes room by moving the cells from the area's top row down by its height, in the area's columns
// only, and then gives the new cells the format of the row above.
void THostRange::Insert(int iShift, int iCopyOrigin)
{
    if (iShift != xlShiftDown)
        throw TExcelError(QStringLiteral("Insert shifts cells down only, not %1.").arg(iShift));
    if (iCopyOrigin != xlFormatFromLeftOrAbove)
        throw TExcelError(
            QStringLiteral("Insert takes formats from above only, not %1.").arg(iCopyOrigin));
    const TXlArea area = OneArea("Insert");
    THostWorksheet &sheet = Sheet();
    TCellStore &store = sheet.Store();
    // All columns are checked before one moves, so a refused Insert changes nothing. With a
    // column's last cell in row XlMaxRows - 1, one row can be inserted but not two; a column
    // ending above the area is unaffected and passes.
    for (int c = area.Left; c <= std::min(area.Right, store.ColumnCount()); ++c) {
        const TCellStore::TColumn &cells = store.Column(c);
        if (!cells.empty() && cells.back().Row >= area.Top
            && cells.back().Row + area.RowCount() > XlMaxRows)
            throw TExcelError(QStringLiteral("Insert would push cells off the sheet."));
    }
    sheet.Changed();
    const int lastRow = MoveRows(sheet, area.Left, area.Right, area.Top, area.RowCount());
    // An area starting in row 1 has nothing above it to take formats from.
    if (area.Top > 1) {
        for (int c = area.Left; c <= std::min(area.Right, store.ColumnCount()); ++c) {
            const TCell *above = store.Find(area.Top - 1, c);
            // Copied out first, since UpdateBlock may insert into this very column and make the
            // pointer invalid. Format 0 needs no writing, as a missing cell reads as that already.
            const quint32 format = above ? above->Format : 0;
            if (format)
                UpdateBlock(store, { area.Top, c, area.Bottom, c }, [&](TCell &ioCell, int) {
                    ioCell.Format = format;
                });
        }
    }
    // The report covers the new cells as well as the moved ones. MoveRows gives back the starting
    // row when nothing moved, hence the maximum with the area's bottom.
    sheet.Application().Engine().CellsChanged(
        { sheet.Id(), area.Top, area.Left, std::max(lastRow, area.Bottom), area.Right });
}

void THostRange::Delete(int iShift)
{
    if (iShift != xlShiftUp)
        throw TExcelError(QStringLiteral("Delete shifts cells up only, not %1.").arg(iShift));
    const TXlArea area = OneArea("Delete");
    THostWorksheet &sheet = Sheet();
    TFormulaEngine &engine = sheet.Application().Engine();
    sheet.Changed();
    // The area is emptied in the engine and in the store before the move, because MoveRows needs
    // free target cells. Deleting rows 3 to 5 brings row 8 to row 5.
    engine.RemoveFormulas(EngineRect(sheet.Id(), area));
    sheet.Store().Erase(area);
    const int lastRow = MoveRows(sheet, area.Left, area.Right, area.Bottom + 1, -area.RowCount());
    // Reaches down to the last row that held a moved cell: in that example rows 3 to 8, since the
    // rows left behind at the end changed too.
    engine.CellsChanged(
        { sheet.Id(), area.Top, area.Left, std::max(lastRow, area.Bottom), area.Right });
}

// Changes one flag of each row or column the areas cover. With iGroup set it changes the outline
// level and ignores iHidden, otherwise it sets Hidden and ignores iDelta. Of iDelta only the sign
// counts: positive adds one level, anything else resets to 0.
void THostRange::SetLines(bool iGroup, int iDelta, bool iHidden)
{
    THostWorksheet &sheet = Sheet();
    // Works on columns only if every area is made of entire columns. The whole sheet is entire
    // rows as well and is treated as rows, as in Hidden; plain cells stand for their rows.
    const bool columns = std::all_of(FAreas.begin(), FAreas.end(), [](const TXlArea &iArea) {
        return iArea.EntireColumns() && !iArea.EntireRows();
    });
    // Visits every row (or column) of the areas.
    const auto forLines = [&](auto iVisit) {
        for (const TXlArea &area : FAreas) {
            const int first = columns ? area.Left : area.Top;
            const int last = columns ? area.Right : area.Bottom;
            for (int line = first; line <= last; ++line)
                iVisit(line, columns ? sheet.ColumnFlags(line) : sheet.RowFlags(line));
        }
    };
    // A separate pass before any change, so that one line already at the deepest level refuses the
    // grouping as a whole and leaves the others as they were.
    if (iGroup && iDelta > 0)
        forLines([&](int iLine, const THostWorksheet::TLineFlags &iFlags) {
            if (iFlags.Level >= XlMaxOutlineLevel)
                throw TExcelError(
                    QStringLiteral("%1 %2 is grouped %3 levels deep already.")
                        .arg(columns ? QStringLiteral("Column") : QStringLiteral("Row"),
                             columns ? ColumnLetters(iLine) : QString::number(iLine))
                        .arg(XlMaxOutlineLevel));
        });
    sheet.Changed();
    // Takes the flags by value, changes one field and writes them back, so the other field keeps
    // its setting.
    forLines([&](int iLine, THostWorksheet::TLineFlags iFlags) {
        if (iGroup)
            iFlags.Level = iDelta > 0 ? iFlags.Level + 1 : 0;
        else
            iFlags.Hidden = iHidden;
        sheet.SetLineFlags(columns, iLine, iFlags);
    });
}

void THostRange::ClearOutline()
{
    // A delta that is not positive resets the level to 0 in one step, however deep the grouping
    // was.
    SetLines(true, -1, false);
}

void THostRange::Group()
{
    SetLines(true, 1, false);
}

// Answers for the first row or column of the first area. The sheet as a whole is asked as rows, in
// line with SetLines.
bool THostRange::Hidden()
{
    const TXlArea &area = FAreas.first();
    if (area.EntireColumns() && !area.EntireRows())
        return Sheet().ColumnFlags(area.Left).Hidden;
    if (area.EntireRows())
        return Sheet().RowFlags(area.Top).Hidden;
    throw TExcelError(QStringLiteral("Hidden needs entire rows or columns."));
}

void THostRange::SetHidden(bool iHidden)
{
    // All areas are checked before SetLines runs, which would itself accept plain cells and take
    // their rows.
    for (const TXlArea &area : FAreas)
        if (!area.EntireRows() && !area.EntireColumns())
            throw TExcelError(QStringLiteral("Hidden needs entire rows or columns."));
    SetLines(false, 0, iHidden);
}
