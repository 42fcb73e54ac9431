#pragma once

// A host worksheet as text lines, so that tests compare whole blocks and a failure reads as a
// diff. The first line is the outline's summary row; then one line per stored cell, row by row,
// left to right; then one line per row and per column with an outline level or hidden. A cell's
// line holds only what differs from an untouched cell, always in this order:
//
//   B3 "0012"               a text (a number: B3 12.5, TRUE/FALSE, an error: B3 #N/A)
//      {=A1+1}              the formula text of a formula cell (its value before it)
//      fmt="#,##0.00"       the number format, in invariant separators
//      fill=49407           an interior colour (white set explicitly prints fill=16777215)
//      font=255 bold        font colour, bold
//      h=-4131 v=-4108      horizontal and vertical alignment
//      top=65793/1/2        an edge with colour/line style/weight (top, left, bottom, right)
//      comment="..."        a comment, with line breaks as \n
//
//   row 5 level=2 hidden
//   column C level=1 hidden

#include "platform/com/ComVariant.h"
#include "platform/excel/HostCells.h"
#include "platform/excel/HostModel.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <ostream>
#include <utility>

// Line lists print one line each, so that GoogleTest's diff of two snapshots goes by lines.
inline void PrintTo(const QStringList &iLines, std::ostream *iStream)
{
    *iStream << "{\n";
    for (const QString &line : iLines)
        *iStream << "  " << line.toStdString() << '\n';
    *iStream << '}';
}

namespace SheetSnapshotDetail {

inline QString Quoted(const QString &iText)
{
    QString text = iText;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QStringLiteral("\"%1\"").arg(text);
}

inline QString ValueText(const QVariant &iValue)
{
    if (VarIsClear(iValue))
        return QString();
    if (iValue.metaType().id() == QMetaType::QString)
        return Quoted(iValue.toString());
    return CellConstantText(iValue);
}

inline QString CellLine(const THostWorksheet &iSheet, const TCell &iCell, int iColumn)
{
    const TCellStore &store = iSheet.Store();
    QStringList parts { ColumnLetters(iColumn) + QString::number(iCell.Row) };
    const QString value = ValueText(iCell.Value);
    if (!value.isEmpty())
        parts << value;
    if (store.HasFormula(iCell))
        parts << QStringLiteral("{%1}").arg(store.FormulaOf(iCell));

    const TCellFormat &format = iSheet.Application().Formats().At(iCell.Format);
    const TCellFormat plain;
    if (format.NumberFormat != plain.NumberFormat)
        parts << QStringLiteral("fmt=") + Quoted(format.NumberFormat);
    if (format.Interior != plain.Interior)
        parts << QStringLiteral("fill=%1").arg(format.Interior);
    if (format.FontColor != plain.FontColor)
        parts << QStringLiteral("font=%1").arg(format.FontColor);
    if (format.Bold)
        parts << QStringLiteral("bold");
    if (format.HorizontalAlignment != plain.HorizontalAlignment)
        parts << QStringLiteral("h=%1").arg(format.HorizontalAlignment);
    if (format.VerticalAlignment != plain.VerticalAlignment)
        parts << QStringLiteral("v=%1").arg(format.VerticalAlignment);
    // Stored xlEdgeLeft .. xlEdgeRight; printed top, left, bottom, right.
    const std::pair<int, const char *> edges[] = { { xlEdgeTop, "top" },
                                                   { xlEdgeLeft, "left" },
                                                   { xlEdgeBottom, "bottom" },
                                                   { xlEdgeRight, "right" } };
    for (const auto &[edge, name] : edges) {
        const TCellEdge &line = format.Edges[size_t(edge - xlEdgeLeft)];
        if (line != TCellEdge())
            parts << QStringLiteral("%1=%2/%3/%4")
                         .arg(QLatin1StringView(name))
                         .arg(line.Color)
                         .arg(line.LineStyle)
                         .arg(line.Weight);
    }
    if (const TCellExtra *extra = store.ExtraOf(iCell); extra && extra->HasComment)
        parts << QStringLiteral("comment=") + Quoted(extra->Comment);
    return parts.join(QLatin1Char(' '));
}

inline QStringList
FlagLines(const char *iWhat, const QHash<int, THostWorksheet::TLineFlags> &iFlags, bool iLetters)
{
    std::map<int, THostWorksheet::TLineFlags> sorted;
    for (auto it = iFlags.begin(); it != iFlags.end(); ++it)
        if (it.value().Level != 0 || it.value().Hidden)
            sorted.emplace(it.key(), it.value());
    QStringList lines;
    for (const auto &[line, flags] : sorted) {
        QString text = QStringLiteral("%1 %2").arg(
            QLatin1StringView(iWhat), iLetters ? ColumnLetters(line) : QString::number(line));
        if (flags.Level != 0)
            text += QStringLiteral(" level=%1").arg(flags.Level);
        if (flags.Hidden)
            text += QStringLiteral(" hidden");
        lines << text;
    }
    return lines;
}

} // namespace SheetSnapshotDetail

// The whole sheet; see above.
inline QStringList SheetSnapshot(const THostWorksheet &iSheet)
{
    using namespace SheetSnapshotDetail;
    QStringList lines { QStringLiteral("SummaryRow %1").arg(iSheet.SummaryRow()) };
    const TCellStore &store = iSheet.Store();
    std::vector<std::pair<int, int>> cells; // row, column
    for (int column = 1; column <= store.ColumnCount(); ++column)
        for (const TCell &cell : store.Column(column))
            if (!TCellStore::Blank(cell))
                cells.emplace_back(cell.Row, column);
    std::sort(cells.begin(), cells.end());
    for (const auto &[row, column] : cells)
        lines << CellLine(iSheet, *store.Find(row, column), column);
    lines << FlagLines("row", iSheet.RowFlagMap(), false);
    lines << FlagLines("column", iSheet.ColumnFlagMap(), true);
    return lines;
}

// The host's sheet behind a worksheet of the model.
inline THostWorksheet &HostSheetOf(IWorksheet *iSheet)
{
    return THostRange::Of(iSheet->Cells(1, 1).Get()).Sheet();
}

inline QStringList SheetSnapshot(IWorksheet *iSheet)
{
    return SheetSnapshot(HostSheetOf(iSheet));
}

// Only the lines of the cells within rows iTop..iBottom and columns iLeft..iRight (the
// summary-row, row and column lines are left out).
inline QStringList SheetSnapshot(IWorksheet *iSheet, int iTop, int iLeft, int iBottom, int iRight)
{
    const THostWorksheet &sheet = HostSheetOf(iSheet);
    const TCellStore &store = sheet.Store();
    QStringList lines;
    for (int row = iTop; row <= iBottom; ++row)
        for (int column = iLeft; column <= iRight; ++column)
            if (const TCell *cell = store.Find(row, column); cell && !TCellStore::Blank(*cell))
                lines << SheetSnapshotDetail::CellLine(sheet, *cell, column);
    return lines;
}
