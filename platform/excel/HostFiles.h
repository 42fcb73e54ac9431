#pragma once

// Workbooks as ".xlsx" files: written with libxlsxwriter, read by our own reader of the parts
// that writer makes (libzip and QXmlStreamReader). A file is untrusted input: every size the
// reader meets is checked against these limits, and a file that breaks one, or that does not
// read, throws TExcelError with a message.

#include "platform/excel/HostModel.h"

#include <QByteArray>
#include <QString>

struct TWorkbookFileLimits
{
    qint64 FileBytes = qint64(256) << 20; // the file itself
    qint64 EntryBytes = qint64(512) << 20; // each part, inflated
    qint64 TotalBytes = qint64(1) << 30; // all parts together, inflated
    int Entries = 10000;
    int Depth = 64; // nested XML elements
    qint64 Cells = 16 * 1024 * 1024; // stored cells of all sheets together
};

// Writes the workbook to iFile through a temporary file beside it, which then replaces iFile.
void WriteWorkbookFile(THostWorkbook &iWorkbook, const QString &iFile);

// Reads the bytes of an ".xlsx" file into ioWorkbook, which has no worksheets yet and is in
// no application's list. On a throw ioWorkbook holds whatever was read so far; the caller
// drops it.
void ReadWorkbookData(THostWorkbook &ioWorkbook,
                      const QByteArray &iData,
                      const TWorkbookFileLimits &iLimits = {});

// The OOXML escapes of a text: "_xHHHH_" for characters XML cannot carry and for a "_x"
// that would read as one; a CR stays raw (see ReadWorkbookData).
QString EscapeFileText(const QString &iText);
QString UnescapeFileText(const QString &iText);
