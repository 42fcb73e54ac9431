/*
 * Holds the cells of a sheet column by column and converts what passes in and out of them: values,
 * number formats and addresses. Each column is a list of cells in ascending row order, searched
 * from a remembered position first and by bisection after that. A cell reaches its formula through
 * an index into a shared pool of extra records, where 0 stands for none and emptied slots are used
 * again. Inserting or erasing moves the cells behind it in the column, so a cell pointer or
 * reference must not be kept across such a call. Refused values and addresses end in a
 * TExcelError, while the plain number test answers with false.
 */
#include "platform/excel/HostCells.h"

#include "platform/com/ComVariant.h"
#include "platform/excel/formula/FormulaEngine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// Serves the look-up in the format pool. Formats that compare equal must hash alike, so a field
// may be mixed in here only if the comparison looks at it too.
size_t qHash(const TCellFormat &iFormat, size_t iSeed)
{
    QtPrivate::QHashCombine combine;
    size_t seed = combine(iSeed, iFormat.Interior);
    seed = combine(seed, iFormat.FontColor);
    seed = combine(seed, iFormat.Bold);
    seed = combine(seed, iFormat.HorizontalAlignment);
    seed = combine(seed, iFormat.VerticalAlignment);
    seed = combine(seed, iFormat.NumberFormat);
    for (const TCellEdge &edge : iFormat.Edges) {
        seed = combine(seed, edge.Color);
        seed = combine(seed, edge.LineStyle);
        seed = combine(seed, edge.Weight);
    }
    return seed;
}

TFormatPool::TFormatPool()
{
    // The default format goes in first and so gets index 0.
    Intern(TCellFormat());
}

// Equal formats share one index, which is the position in FFormats. FFormats, FText and FIndex
// must grow together, as the same index is used for all three.
quint32 TFormatPool::Intern(const TCellFormat &iFormat)
{
    const auto found = FIndex.constFind(iFormat);
    if (found != FIndex.constEnd())
        return found.value();
    const auto index = quint32(FFormats.size());
    FFormats.push_back(iFormat);
    // Remembers per format whether it is the text format "@", which saves a string comparison
    // later.
    FText.push_back(iFormat.NumberFormat == QLatin1String("@"));
    FIndex.insert(iFormat, index);
    return index;
}

const TCellStore::TColumn &TCellStore::Column(int iColumn) const
{
    // A column outside the stored range reads as an empty one, so callers need no check of their
    // own.
    static const TColumn none;
    return iColumn >= 1 && iColumn <= ColumnCount() ? FColumns[size_t(iColumn - 1)] : none;
}

// Grows the store up to the column, which can move the other columns and leave references to them
// dangling. The column must be 1 or more.
TCellStore::TColumn &TCellStore::MutableColumn(int iColumn)
{
    if (iColumn > ColumnCount()) {
        FColumns.resize(size_t(iColumn));
        // Find indexes the hints by column without a check, so both lists must have the same
        // length.
        FHints.resize(size_t(iColumn));
    }
    return FColumns[size_t(iColumn - 1)];
}

// Gives the half-open index range of the cells in rows iTop to iBottom. With cells in rows 2, 5
// and 9, the rows 3 to 8 give { 1, 2 }; when there is no cell in between, both numbers are the
// place where one would be inserted.
std::pair<size_t, size_t> TCellStore::Span(const TColumn &iColumn, int iTop, int iBottom)
{
    const auto byRow = [](const TCell &iCell, int iRow) { return iCell.Row < iRow; };
    const auto first = std::lower_bound(iColumn.begin(), iColumn.end(), iTop, byRow);
    const auto last = std::lower_bound(first, iColumn.end(), iBottom + 1, byRow);
    return { size_t(first - iColumn.begin()), size_t(last - iColumn.begin()) };
}

// Tries the hint first, which makes a walk down a column cheap, then bisects. A hint left stale by
// an insertion or erasure does no harm, as bounds and rows are checked again. Even this const
// look-up writes the hint, so concurrent readers need a lock.
const TCell *TCellStore::Find(int iRow, int iColumn) const
{
    if (iColumn < 1 || iColumn > ColumnCount())
        return nullptr;
    const TColumn &column = FColumns[size_t(iColumn - 1)];
    size_t &hint = FHints[size_t(iColumn - 1)];
    // The cell of the last look-up, one of the three after it, or a gap right there.
    for (size_t i = hint; i < std::min(hint + 4, column.size()); ++i) {
        if (column[i].Row == iRow) {
            hint = i;
            return &column[i];
        }
        if (column[i].Row > iRow) {
            // With cells in rows 2, 5 and 9 and the hint on 5, row 7 is known to be absent once 9
            // is reached, because the cell before it is 5. Without such a neighbour the row may
            // lie further up, and the bisection decides.
            if (i > 0 && column[i - 1].Row < iRow)
                return nullptr;
            break;
        }
    }
    const auto [first, last] = Span(column, iRow, iRow);
    // Also set on a miss: it may then equal the column's size, and a cell appended there is found
    // at once by the next look-up.
    hint = first;
    return first < last ? &column[first] : nullptr;
}

TCell *TCellStore::Find(int iRow, int iColumn)
{
    return const_cast<TCell *>(std::as_const(*this).Find(iRow, iColumn));
}

// Returns the cell, inserting an empty one where it is missing. The column is made first, so that
// the reference to it stays good for the insertion below.
TCell &TCellStore::Obtain(int iRow, int iColumn)
{
    TColumn &column = MutableColumn(iColumn);
    if (TCell *cell = Find(iRow, iColumn))
        return *cell;
    const auto [first, last] = Span(column, iRow, iRow);
    if (first < last)
        return column[first];
    TCell cell;
    cell.Row = iRow;
    // Inserting at the lower bound keeps the rows ascending, which every bisection relies on.
    return *column.insert(column.begin() + qsizetype(first), std::move(cell));
}

const TCellExtra *TCellStore::ExtraOf(const TCell &iCell) const
{
    return iCell.Extra ? &FExtras[iCell.Extra] : nullptr;
}

// Gives the cell a slot on first use, a freed one before a new one. A caller that leaves the
// record empty should call TrimExtra afterwards, as SetFormulaText does.
TCellExtra &TCellStore::ObtainExtra(TCell &iCell)
{
    if (!iCell.Extra) {
        if (!FFreeExtras.empty()) {
            iCell.Extra = FFreeExtras.back();
            FFreeExtras.pop_back();
        } else {
            iCell.Extra = quint32(FExtras.size());
            FExtras.emplace_back();
        }
    }
    return FExtras[iCell.Extra];
}

void TCellStore::TrimExtra(TCell &iCell)
{
    if (iCell.Extra && FExtras[iCell.Extra].Empty()) {
        // The slot is cleared before it is put on the free list, because ObtainExtra hands it out
        // as it finds it.
        FExtras[iCell.Extra] = TCellExtra();
        FFreeExtras.push_back(iCell.Extra);
        iCell.Extra = 0;
    }
}

QString TCellStore::FormulaOf(const TCell &iCell) const
{
    return iCell.Extra ? FExtras[iCell.Extra].Formula : QString();
}

bool TCellStore::HasFormula(const TCell &iCell) const
{
    return iCell.Extra && !FExtras[iCell.Extra].Formula.isEmpty();
}

// An empty text removes the formula, and the slot goes back to the pool if nothing else is left in
// it. A cell without a slot gets none just to store an empty text.
void TCellStore::SetFormulaText(TCell &iCell, const QString &iText)
{
    if (iText.isEmpty() && !iCell.Extra)
        return;
    ObtainExtra(iCell).Formula = iText;
    TrimExtra(iCell);
}

// Drops the blank cells of the area and keeps the rest in row order. No extra slot is released
// here, so Blank has to be false for a cell that owns one.
void TCellStore::Prune(const TXlArea &iArea)
{
    for (int c = iArea.Left; c <= std::min(iArea.Right, ColumnCount()); ++c) {
        TColumn &column = FColumns[size_t(c - 1)];
        const auto [first, last] = Span(column, iArea.Top, iArea.Bottom);
        column.erase(std::remove_if(column.begin() + qsizetype(first),
                                    column.begin() + qsizetype(last),
                                    [](const TCell &iCell) { return Blank(iCell); }),
                     column.begin() + qsizetype(last));
    }
}

void TCellStore::Erase(const TXlArea &iArea)
{
    for (int c = iArea.Left; c <= std::min(iArea.Right, ColumnCount()); ++c) {
        TColumn &column = FColumns[size_t(c - 1)];
        const auto [first, last] = Span(column, iArea.Top, iArea.Bottom);
        for (size_t i = first; i < last; ++i) {
            if (column[i].Extra) {
                // Emptying the record first makes TrimExtra release the slot; erasing the cell
                // alone would leave the slot taken for good.
                FExtras[column[i].Extra] = TCellExtra();
                TrimExtra(column[i]);
            }
        }
        column.erase(column.begin() + qsizetype(first), column.begin() + qsizetype(last));
    }
}

// The columns are sorted by row, so the first and last cell of each give its extent, and going
// left to right makes the last column with cells the right edge. Blank cells count until they are
// pruned; a store without cells gives no area.
std::optional<TXlArea> TCellStore::Bounds() const
{
    std::optional<TXlArea> result;
    for (int c = 1; c <= ColumnCount(); ++c) {
        const TColumn &column = FColumns[size_t(c - 1)];
        if (column.empty())
            continue;
        if (!result) {
            result = TXlArea { column.front().Row, c, column.back().Row, c };
            continue;
        }
        result->Top = std::min(result->Top, column.front().Row);
        result->Bottom = std::max(result->Bottom, column.back().Row);
        result->Right = c;
    }
    return result;
}

// Renumbers the cells from row iFrom down without sorting them. The target rows must therefore be
// free beforehand: moving up by 2 from row 5 needs rows 3 and 4 cleared, and moving down needs as
// many free rows at the sheet's bottom.
void TCellStore::ShiftRows(int iLeft, int iRight, int iFrom, int iRows)
{
    for (int c = iLeft; c <= std::min(iRight, ColumnCount()); ++c) {
        TColumn &column = FColumns[size_t(c - 1)];
        const auto [first, last] = Span(column, iFrom, XlMaxRows);
        for (size_t i = first; i < last; ++i)
            column[i].Row += iRows;
    }
}

void TCellStore::Reset()
{
    FColumns = {};
    FHints = {};
    // Slot 0 is a placeholder that no cell owns, so that index 0 can mean "no extra".
    FExtras = { TCellExtra() };
    FFreeExtras = {};
}

bool TextToNumber(const QString &iText, double &oNumber)
{
    // [+-] digits [. digits] [e [+-] digits], with digits on at least one side of the point;
    // checked by hand, as a regular expression costs more than the whole cell write.
    const qsizetype size = iText.size();
    // The limit keeps the copy within the buffer; a longer run of digits stays text.
    if (size == 0 || size > 64)
        return false;
    char buffer[65];
    qsizetype i = 0;
    const auto at
        = [&](qsizetype iIndex) { return iIndex < size ? iText[iIndex].unicode() : char16_t(0); };
    const auto digits = [&] {
        const qsizetype start = i;
        while (at(i) >= u'0' && at(i) <= u'9')
            ++i;
        return i - start;
    };
    if (at(i) == u'+' || at(i) == u'-')
        ++i;
    qsizetype mantissa = digits();
    if (at(i) == u'.') {
        ++i;
        mantissa += digits();
    }
    // Accepts "5." and ".5" but not a lone "." or a sign by itself.
    if (mantissa == 0)
        return false;
    if (at(i) == u'e' || at(i) == u'E') {
        ++i;
        if (at(i) == u'+' || at(i) == u'-')
            ++i;
        if (digits() == 0)
            return false;
    }
    // The whole text must be used up, so "12 kg" fails. It also proves that the text is plain
    // ASCII, which the narrowing to char below needs.
    if (i != size)
        return false;
    // from_chars takes no leading "+".
    const qsizetype skip = iText[0] == u'+' ? 1 : 0;
    for (qsizetype k = skip; k < size; ++k)
        buffer[k - skip] = char(iText[k].unicode());
    const auto result = std::from_chars(buffer, buffer + (size - skip), oNumber);
    // A number beyond the range of a double, such as "1e999", is refused here and so remains text.
    return result.ec == std::errc() && std::isfinite(oNumber);
}

// Throws for a value that no cell can hold and changes nothing, so it can be run over a whole
// block before the first cell is written.
void CheckCellValue(const QVariant &iValue)
{
    switch (iValue.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(iValue.toDouble()))
            throw TExcelError(
                QStringLiteral("A cell cannot hold the number %1.").arg(iValue.toDouble()));
        return;
    default:
        break;
    }
    // Error values have none of the types listed above and are recognised only here.
    if (!VarIsError(iValue))
        throw TExcelError(
            QStringLiteral("A cell cannot hold a value of type %1.").arg(iValue.typeName()));
}

// Brings a written value to the forms a cell stores: empty, Bool, text, error or Double. An empty
// string counts as empty, even in a text cell.
QVariant CellValueFromWrite(const QVariant &iValue, bool iTextCell)
{
    CheckCellValue(iValue);
    switch (iValue.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QVariant();
    case QMetaType::Bool:
        return iValue.toBool();
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(iValue.constData());
        if (text.isEmpty())
            return QVariant();
        double number = 0;
        // "007" becomes the number 7 in an ordinary cell but stays "007" in a text cell.
        if (!iTextCell && TextToNumber(text, number))
            return number;
        return iValue;
    }
    default:
        break;
    }
    if (VarIsError(iValue))
        return iValue;
    // Integers of every width end up as Double, so those beyond 2^53 can lose their last digits.
    return iValue.toDouble();
}

namespace {

struct TErrorText
{
    HRESULT Code;
    const char *Text;
};

// Read in both directions, by CellConstantText and CellErrorFromText, so that codes and texts
// match.
constexpr TErrorText ErrorTexts[] = {
    { XL_ERR_NULL, "#NULL!" }, { XL_ERR_DIV0, "#DIV/0!" }, { XL_ERR_VALUE, "#VALUE!" },
    { XL_ERR_REF, "#REF!" },   { XL_ERR_NAME, "#NAME?" },  { XL_ERR_NUM, "#NUM!" },
    { XL_ERR_NA, "#N/A" },
};

} // namespace

QString CellConstantText(const QVariant &iValue)
{
    if (VarIsClear(iValue))
        return QString();
    if (VarIsError(iValue)) {
        const HRESULT code = VarErrorCode(iValue);
        for (const TErrorText &error : ErrorTexts)
            if (error.Code == code)
                return QString::fromLatin1(error.Text);
        return QStringLiteral("#VALUE!");
    }
    switch (iValue.metaType().id()) {
    case QMetaType::Bool:
        return iValue.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". The upper case
        // is for the exponent, as in "1E+20".
        return QString::number(iValue.toDouble(), 'g', 15).toUpper();
    default:
        return iValue.toString();
    }
}

// The comparison is exact, including letter case; any other text yields the #VALUE! error.
QVariant CellErrorFromText(const QString &iText)
{
    for (const TErrorText &error : ErrorTexts)
        if (iText == QLatin1String(error.Text))
            return VarError(error.Code);
    return VarError(XL_ERR_VALUE);
}

namespace {

// Maps the separators of a number format, leaving quoted texts, escaped characters and
// bracketed sections as they are.
QString MapSeparators(const QString &iFormat,
                      QChar iDecimalFrom,
                      QChar iDecimalTo,
                      QChar iThousandsFrom,
                      QChar iThousandsTo)
{
    QString result;
    result.reserve(iFormat.size());
    bool quoted = false;
    bool bracketed = false;
    // A single pass maps each character once. Two replacements in a row would mix up the
    // separators when they trade places, as in "#.##0,00" to "#,##0.00".
    for (qsizetype i = 0; i < iFormat.size(); ++i) {
        const QChar c = iFormat[i];
        if (quoted) {
            // The closing quote ends the state and is still copied below; a quote left open
            // protects the rest of the format.
            quoted = c != u'"';
        } else if (bracketed) {
            bracketed = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            // Bracketed sections such as colours and conditions keep their characters.
            bracketed = true;
        } else if (c == u'\\' && i + 1 < iFormat.size()) {
            // The escaped character is copied together with its backslash, so an escaped separator
            // or quote has no effect.
            result += c;
            result += iFormat[++i];
            continue;
        } else if (c == iDecimalFrom) {
            result += iDecimalTo;
            continue;
        } else if (c == iThousandsFrom) {
            result += iThousandsTo;
            continue;
        }
        result += c;
    }
    return result;
}

} // namespace

QString NumberFormatToInvariant(const QString &iLocal, QChar iDecimal, QChar iThousands)
{
    return MapSeparators(iLocal, iDecimal, u'.', iThousands, u',');
}

QString NumberFormatToLocal(const QString &iInvariant, QChar iDecimal, QChar iThousands)
{
    return MapSeparators(iInvariant, u'.', iDecimal, u',', iThousands);
}

// Letters count from 1 with no zero digit, hence the n - 1. For 28, 27 % 26 gives B and 27 / 26
// leaves 1, which gives A: "AB". Zero and negative numbers give an empty text.
QString ColumnLetters(int iColumn)
{
    QString letters;
    for (int n = iColumn; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString AreaAddress(const TXlArea &iArea)
{
    // Rows are tested first, so an area that spans both all rows and all columns is written as
    // rows.
    if (iArea.EntireRows())
        return QStringLiteral("$%1:$%2").arg(iArea.Top).arg(iArea.Bottom);
    if (iArea.EntireColumns())
        return QStringLiteral("$%1:$%2").arg(ColumnLetters(iArea.Left), ColumnLetters(iArea.Right));
    const QString first = QStringLiteral("$%1$%2").arg(ColumnLetters(iArea.Left)).arg(iArea.Top);
    if (iArea.Top == iArea.Bottom && iArea.Left == iArea.Right)
        return first;
    return first + QStringLiteral(":$%1$%2").arg(ColumnLetters(iArea.Right)).arg(iArea.Bottom);
}

namespace {

struct TAddressPart
{
    int Row = 0; // 0: none
    int Column = 0; // 0: none
};

// "B7", "$B$7", "B", "7" (only the letters or only the digits for whole columns or rows).
bool ParseAddressPart(QStringView iText, TAddressPart &oPart)
{
    qsizetype i = 0;
    if (i < iText.size() && iText[i] == u'$')
        ++i;
    qint64 column = 0;
    while (i < iText.size() && iText[i].isLetter() && iText[i].unicode() < 128) {
        column = column * 26 + (iText[i].toUpper().unicode() - u'A' + 1);
        // Checked at each letter, so a long text cannot overflow the number; the row below is
        // guarded alike.
        if (column > XlMaxColumns)
            return false;
        ++i;
    }
    if (column && i < iText.size() && iText[i] == u'$')
        ++i;
    qint64 row = 0;
    const qsizetype digits = i;
    while (i < iText.size() && iText[i].isDigit() && iText[i].unicode() < 128) {
        row = row * 10 + (iText[i].unicode() - u'0');
        if (row > XlMaxRows)
            return false;
        ++i;
    }
    // Refuses leftover characters, a row 0 as in "B0", and a part with neither letters nor digits.
    if (i != iText.size() || (i > digits && row == 0) || (!column && !row))
        return false;
    oPart = { int(row), int(column) };
    return true;
}

} // namespace

// Takes a cell, a block of cells, or whole rows or columns, with or without "$", and gives the
// area with its corners in order. Anything else throws.
TXlArea ParseAreaAddress(const QString &iAddress)
{
    const QString text = iAddress.trimmed();
    const qsizetype colon = text.indexOf(u':');
    TAddressPart first;
    TAddressPart second;
    // A single part serves as both corners. A second colon lands in the second part and fails
    // there.
    const bool ok = colon < 0 ? ParseAddressPart(text, first) && (second = first, true)
                              : ParseAddressPart(QStringView(text).left(colon), first)
            && ParseAddressPart(QStringView(text).mid(colon + 1), second);
    // Both sides must be of the same kind: "B7:C" fits none of the three. Whole rows and columns
    // need the colon, so "B" alone is refused while "B:B" is a column.
    const bool cells = first.Row && first.Column && second.Row && second.Column;
    const bool rows = colon >= 0 && !first.Column && !second.Column;
    const bool columns = colon >= 0 && !first.Row && !second.Row;
    if (!ok || !(cells || rows || columns))
        throw TExcelError(QStringLiteral("\"%1\" is no cell address on the sheet.").arg(iAddress));
    if (rows)
        return {
            std::min(first.Row, second.Row), 1, std::max(first.Row, second.Row), XlMaxColumns
        };
    if (columns)
        return { 1,
                 std::min(first.Column, second.Column),
                 XlMaxRows,
                 std::max(first.Column, second.Column) };
    // The corners may come in any order: "C9:B2" gives rows 2 to 9 and columns 2 to 3.
    return { std::min(first.Row, second.Row),
             std::min(first.Column, second.Column),
             std::max(first.Row, second.Row),
             std::max(first.Column, second.Column) };
}
