#pragma once

#include "platform/grid/GridTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What the export writers write: a grid's or tree list's columns and rows, taken from the view
// before any file is touched, and the cell rules the spreadsheet writers share.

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

// A display format such as "#,##0.00 KB" as a spreadsheet number format ("#,##0.00\" KB\"");
// empty for the general format.
QString SpreadsheetNumberFormat(const QString &iDisplayFormat);
// The value as a spreadsheet number (numbers that are not image-combo codes), else false.
bool SpreadsheetNumber(const QVariant &iValue, const TExportColumn &iColumn, double &oNumber);
// A check box's Boolean value, written as a spreadsheet Boolean.
bool SpreadsheetBoolean(const QVariant &iValue, const TExportColumn &iColumn);
