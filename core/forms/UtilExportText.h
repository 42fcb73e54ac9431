#pragma once

#include "core/forms/UtilExportTable.h"

#include <QByteArray>

// The text formats of an export: what each row shows, as text.

// UTF-8 with a byte-order mark, lines ended by CR LF; iSeparator "\t" (text) or "," (CSV).
QByteArray WriteDelimitedBytes(const TExportTable &iTable, QChar iSeparator);
QByteArray WriteXmlBytes(const TExportTable &iTable);
QByteArray WriteHtmlBytes(const TExportTable &iTable);
