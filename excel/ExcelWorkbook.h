#pragma once

// Workbook-level routines of the add-in: workbooks kept on the server, opened from a local
// copy in the working folder, and the file marker, the comments line that remembers the
// server path a workbook came from.

#include <QString>

class IWorkbook;

// Checks that the server file iPath exists, downloads it into the working folder under its
// bare file name (replacing an earlier download of that name) and opens it, marked with
// iPath and not saved. Every failure is shown; true when the workbook is open.
bool OpenServerWorkbook(const QString &iPath);

// True when iWorkbook's comments hold a marker line; oPath is then the path of the lowest
// one, else empty.
bool GetWorkbookFileMarker(IWorkbook *iWorkbook, QString &oPath);
// Replaces every marker line of iWorkbook's comments by one for iPath at the end; the user's
// lines stay in their order.
void SetWorkbookFileMarker(IWorkbook *iWorkbook, const QString &iPath);

// True when the host has an active workbook (an object, not an empty reference). Shows
// nothing; false also outside the add-in's start and end.
bool HasActiveWorkbook();
