#pragma once

#include "platform/grid/GridTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What the export writers write: a grid's or tree list's columns and rows, taken from the view
// before any file is touched, and the cell rules the writers share.

struct TExportColumn
{
    QString Caption;
    TGridEditorProperties Editor; // display format, image-combo texts
    Qt::Alignment Alignment = Qt::AlignLeft;
    int Width = 100; // pixels
};

struct TExportRow
{
    bool Group = false; // a group row: GroupText across the row
    int Level = 0; // group depth of a data row, or tree level
    QString GroupText;
    QList<QVariant> Values; // per column: the stored value
    QStringList Texts; // per column: the text shown
};

struct TExportTable
{
    QString Title;
    bool Tree = false; // levels indent the first column
    QList<TExportColumn> Columns;
    QList<TExportRow> Rows;
};

// The longest text a spreadsheet cell holds, in UTF-16 code units.
inline constexpr int SpreadsheetMaxText = 32767;

// A display format such as "#,##0.00 KB" as a spreadsheet number format ("#,##0.00\" KB\"");
// empty for the general format.
QString SpreadsheetNumberFormat(const QString &iDisplayFormat);

// How a spreadsheet writer stores a data cell: a check box's Boolean; a number (not an
// image-combo code), except an integer beyond 2^53, which a double would change and which
// goes in as its decimal digits; otherwise the text shown, nothing when that is empty.
enum class TSpreadsheetCell { Empty, Boolean, Number, Text };
TSpreadsheetCell SpreadsheetCell(const TExportRow &iRow,
                                 qsizetype iColumn,
                                 const TExportColumn &iColumnInfo,
                                 double &oNumber,
                                 QString &oText);

// False with the reason (translated) when a caption, group text or text cell is longer than
// a spreadsheet cell holds: such a table is refused, never cut.
bool SpreadsheetTextsFit(const TExportTable &iTable, QString &oError);

// True when a spreadsheet program takes the cell as text: not a number, Boolean, date or
// time value (an image combo shows texts whatever its codes are).
bool ExportIsText(const QVariant &iValue, const TExportColumn &iColumn);
// A text that a spreadsheet program would start as a formula ("=", "+", "-", "@", a tab or a
// CR first) with a leading apostrophe; any other text as it is. For a reader that drops
// leading white space (Calc's HTML import), "=", "+", "-" or "@" after it counts as first.
QString NeutralizedText(const QString &iText, bool iLeadingSpaceDropped = false);
