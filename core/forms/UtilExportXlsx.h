#pragma once

#include "core/forms/UtilExportTable.h"

#include <QString>

// The XLSX export: numbers with their formats, group rows and tree levels bold or indented.

// False with the reason when the table does not fit a sheet or the file cannot be written.
bool WriteXlsxFile(const TExportTable &iTable, const QString &iFile, QString &oError);
