#pragma once

// Cell storage of the host: a worksheet keeps, per column, the cells that hold anything, sorted
// by row. Formats live once in a pool and cells name them by index; formula texts and comments
// live beside the cells and move with them.

#include "platform/excel/ExcelTypes.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

struct TCellEdge
{
    int Color = 0;
    int LineStyle = xlLineStyleNone;
    int Weight = xlThin;
    bool operator==(const TCellEdge &) const = default;
};

struct TCellFormat
{
    int Interior = -1; // no fill
    int FontColor = 0;
    bool Bold = false;
    int HorizontalAlignment = xlGeneral;
    int VerticalAlignment = xlBottom;
    QString NumberFormat = QStringLiteral("General"); // invariant separators
    std::array<TCellEdge, 4> Edges {}; // xlEdgeLeft .. xlEdgeRight

    bool operator==(const TCellFormat &) const = default;
};

size_t qHash(const TCellFormat &iFormat, size_t iSeed = 0);

// Every distinct format once; index 0 is the default format.
class TFormatPool
{
public:
    TFormatPool();

    const TCellFormat &At(quint32 iIndex) const { return FFormats[iIndex]; }
    quint32 Intern(const TCellFormat &iFormat);
    // Formatted "@": texts written into the cell stay texts.
    bool IsText(quint32 iIndex) const { return FText[iIndex]; }
    size_t Count() const { return FFormats.size(); }

private:
    std::vector<TCellFormat> FFormats;
    std::vector<bool> FText;
    QHash<TCellFormat, quint32> FIndex;
};

struct TCell
{
    int Row = 0;
    quint32 Format = 0;
    quint32 Extra = 0; // 0: no formula text and no comment
    QVariant Value; // of a formula cell its last result
};

struct TCellExtra
{
    QString Formula;
    QString Comment;
    bool HasComment = false;
    bool Empty() const { return Formula.isEmpty() && !HasComment; }
};

class TCellStore
{
public:
    using TColumn = std::vector<TCell>;

    int ColumnCount() const { return int(FColumns.size()); }
    // An empty column when iColumn holds nothing.
    const TColumn &Column(int iColumn) const;
    TColumn &MutableColumn(int iColumn);

    const TCell *Find(int iRow, int iColumn) const;
    TCell *Find(int iRow, int iColumn);
    // The cell, made when missing.
    TCell &Obtain(int iRow, int iColumn);

    const TCellExtra *ExtraOf(const TCell &iCell) const;
    TCellExtra &ObtainExtra(TCell &iCell);
    // Gives the extra slot back when it holds nothing any more.
    void TrimExtra(TCell &iCell);
    QString FormulaOf(const TCell &iCell) const;
    bool HasFormula(const TCell &iCell) const;
    void SetFormulaText(TCell &iCell, const QString &iText);

    static bool Blank(const TCell &iCell)
    {
        return iCell.Format == 0 && iCell.Extra == 0 && !iCell.Value.isValid();
    }
    // Drops the blank cells of the area's columns between its rows.
    void Prune(const TXlArea &iArea);
    // Drops every cell of the area, with its extras.
    void Erase(const TXlArea &iArea);

    // The bounding box of the stored cells; none when the sheet holds nothing.
    std::optional<TXlArea> Bounds() const;

    // Index range [first, last) of the cells of a column between two rows.
    static std::pair<size_t, size_t> Span(const TColumn &iColumn, int iTop, int iBottom);

    // Moves the cells of the columns iLeft..iRight from row iFrom on by iRows (up when
    // negative); cells in rows that the move covers must be gone already.
    void ShiftRows(int iLeft, int iRight, int iFrom, int iRows);

    // Drops everything, extras included.
    void Reset();

private:
    std::vector<TColumn> FColumns;
    // Per column, where the last look-up ended: ranges read their cells in row order, and the
    // next cell is then found without a search. Only a hint; checked before use.
    mutable std::vector<size_t> FHints;
    std::vector<TCellExtra> FExtras { TCellExtra() }; // slot 0 unused
    std::vector<quint32> FFreeExtras;
};

// Text that reads as an invariant number as a whole ("1234.5", "-3", "1E20") becomes a number;
// "0012 " or "1,5" stay texts.
bool TextToNumber(const QString &iText, double &oNumber);
// Throws unless a cell can hold the value (Empty, Null, a number, a text, a Boolean, an error).
void CheckCellValue(const QVariant &iValue);
// A value as a cell keeps it (Empty, double, QString, bool or an error); texts written into a
// cell not formatted "@" become numbers by TextToNumber. Throws on a value no cell holds.
QVariant CellValueFromWrite(const QVariant &iValue, bool iTextCell);
// The text that Formula gives for a constant.
QString CellConstantText(const QVariant &iValue);
// The error value of an error's text ("#N/A"); #VALUE! for a text that names none.
QVariant CellErrorFromText(const QString &iText);

// Number formats between the host's separators and the invariant ones (quoted texts, escaped
// characters and bracketed sections keep theirs).
QString NumberFormatToInvariant(const QString &iLocal, QChar iDecimal, QChar iThousands);
QString NumberFormatToLocal(const QString &iInvariant, QChar iDecimal, QChar iThousands);

// "A", "XFD".
QString ColumnLetters(int iColumn);
// "$B$7", "$A$2:$B$6", "$3:$4", "$C:$C".
QString AreaAddress(const TXlArea &iArea);
// "B7", "$a$2:b6", "3:4", "C:C", "A1:B2" read into an area; throws TExcelError on anything else
// and on addresses beyond the sheet.
TXlArea ParseAreaAddress(const QString &iAddress);
