#pragma once

#include "core/forms/UtilExportTable.h"

#include <QByteArray>

// The text formats of an export: what each row shows, as text.

// UTF-8 with a byte-order mark, lines ended by CR LF; iSeparator "\t" (text) or "," (CSV).
// Texts that a spreadsheet program would take for a formula start with an apostrophe.
QByteArray WriteDelimitedBytes(const TExportTable &iTable, QChar iSeparator);
QByteArray WriteXmlBytes(const TExportTable &iTable);
// Line breaks in a cell become <br>; a cell with tabs or runs of blanks keeps them.
QByteArray WriteHtmlBytes(const TExportTable &iTable);

// One field of a delimited line: a text holding the separator, a double quote, a CR or an LF
// in double quotes with its quotes doubled, any other text as it is.
QString DelimitedField(const QString &iText, QChar iSeparator);
