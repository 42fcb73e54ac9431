#pragma once

#include "core/forms/UtilExportTable.h"

#include <QByteArray>
#include <QString>

// The XLS export: BIFF8 records of one sheet in a compound document.

// Limits of the old binary spreadsheet format.
inline constexpr int XlsMaxRows = 65536;
inline constexpr int XlsMaxColumns = 256;

// False with the reason when the table does not fit the format.
bool WriteXlsBytes(const TExportTable &iTable, QByteArray &oBytes, QString &oError);
