#pragma once

#include <QString>

#include <functional>

class TAddinTaskPane;

// Routines of the add-in that other units build: the refresh walk, the filter pane and the
// placing of objects into cells. Callers go through the Call functions: an unset entry does
// nothing, gives false and writes one line naming the routine to the host's log.
struct TAddinHooks
{
    // Refresh walk: the guarded refresh (automatic flag, info text) and the unguarded one.
    std::function<bool(bool iAutomatic, const QString &iInfo)> RefreshWorkbooks;
    std::function<void(const QString &iTag)> RefreshWorkbookCells;
    // Filter pane (item 0's instances): rebuilds its filters; hands over a pending cell edit.
    std::function<void(TAddinTaskPane *iPane)> UpdateFilters;
    std::function<void(TAddinTaskPane *iPane)> InputComment;
    std::function<void(TAddinTaskPane *iPane)> InputFormula;
    // Places a consolidation or a filter of an open workspace into the active cell.
    std::function<bool(const QString &iWorkspace,
                       const QString &iObject,
                       bool iCustomize,
                       bool iFilterSelectionInCell)>
        InsertObjectInCell;
};
TAddinHooks &AddinHooks();

// The routine's result; false when its entry is unset.
bool CallRefreshWorkbooks(bool iAutomatic, const QString &iInfo);
bool CallInsertObjectInCell(const QString &iWorkspace,
                            const QString &iObject,
                            bool iCustomize,
                            bool iFilterSelectionInCell);
// True when the entry was set and ran.
bool CallRefreshWorkbookCells(const QString &iTag);
bool CallUpdateFilters(TAddinTaskPane *iPane);
bool CallInputComment(TAddinTaskPane *iPane);
bool CallInputFormula(TAddinTaskPane *iPane);
