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

// The file in the working folder for a server path: its last part after "/" or "\". Without
// a working folder "The working folder is not available." is shown and the result is false,
// for the path would name the top of the file system.
bool WorkingFolderFile(const QString &iPath, QString &oFile);
// Opens the local file iFile with the host's open options, marks it with the server path
// iPath and leaves it not saved. The host's error is shown as it stands; true when open.
bool OpenMarkedWorkbook(const QString &iFile, const QString &iPath);

// True when iWorkbook's comments hold a marker line; oPath is then the path of the lowest
// one, else empty.
bool GetWorkbookFileMarker(IWorkbook *iWorkbook, QString &oPath);
// Replaces every marker line of iWorkbook's comments by one for iPath at the end; the user's
// lines stay in their order.
void SetWorkbookFileMarker(IWorkbook *iWorkbook, const QString &iPath);

// True when the host has an active workbook (an object, not an empty reference). Shows
// nothing; false also outside the add-in's start and end.
bool HasActiveWorkbook();

// The guarded refresh: false, doing nothing, when not logged on, when the workspace list is
// in update, or when iAutomatic and Automatic Refresh is off. Otherwise walks every open
// workbook with the list held in update and gives true. iInfo names what started it.
bool RefreshWorkbooks(bool iAutomatic, const QString &iInfo);
// The walk itself: every used cell of every worksheet of every open workbook, bottom-up and
// right to left; consolidation markers re-rendered, filter markers' texts rewritten, then one
// full recalculation. Nothing when not logged on; no error reaches the caller.
void RefreshWorkbookCells(const QString &iTag);

// Hides (iHide) or shows the rows and columns of the active workbook's worksheets whose
// column-A or row-1 cell holds the hide mark.
void ShowHideMarkedCells(bool iHide);
// Writes the hide mark into the first-column and first-row cells of every area of the
// selection; "First column or row not selected." when no area touches column A or row 1.
void MarkSelectionToHide();
// Clears contents and formats of every area of the selection.
void ClearSelectedCells();
