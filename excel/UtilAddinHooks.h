#pragma once

#include "workspace/TypeNotice.h"

#include <QString>

#include <functional>

class IRange;
class IWorksheet;
class TAddinTaskPane;
class TComponent;
class TTableFilter;
class TWorkspace;

// Routines of the add-in that other units build: the refresh walk, the filter pane and the
// placing of objects into cells. Callers go through the Call functions: an unset entry does
// nothing, gives false and writes one line naming the routine to the host's log.
struct TAddinHooks
{
    // The entries of the units built so far filled, the others unset.
    TAddinHooks();

    // Refresh walk: the guarded refresh (automatic flag, info text) and the unguarded one.
    std::function<bool(bool iAutomatic, const QString &iInfo)> RefreshWorkbooks;
    std::function<void(const QString &iTag)> RefreshWorkbookCells;
    // Filter pane (item 0's instances, filled with the filter pane's own; another pane class
    // is passed over): rebuilds its filters; hands over a pending cell edit.
    std::function<void(TAddinTaskPane *iPane)> UpdateFilters;
    // Hands a workspace notice to the pane (kind, sender, two parameters, info text).
    std::function<void(TAddinTaskPane *iPane,
                       TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo)>
        ReceiveNotice;
    std::function<void(TAddinTaskPane *iPane)> InputComment;
    std::function<void(TAddinTaskPane *iPane)> InputFormula;
    // Places a consolidation or a filter of an open workspace into the active cell.
    std::function<bool(const QString &iWorkspace,
                       const QString &iObject,
                       bool iCustomize,
                       bool iFilterSelectionInCell)>
        InsertObjectInCell;

    // Windows of later units, each shown modally. The designer shows the selected workspace.
    std::function<void()> ShowWorkspaceForm;
    // The New wizards (workspace, parent table filter or none, choose workspace, insert in
    // cell): true when the wizard ended with OK.
    std::function<bool(
        TWorkspace *iWorkspace, TTableFilter *iParent, bool iSelectWorkspace, bool iInsertInCell)>
        ShowNewItemsFilterForm;
    std::function<bool(
        TWorkspace *iWorkspace, TTableFilter *iParent, bool iSelectWorkspace, bool iInsertInCell)>
        ShowNewTreeFilterForm;
    // The other wizards (workspace, choose workspace, insert in cell).
    using TNewObjectForm
        = std::function<bool(TWorkspace *iWorkspace, bool iSelectWorkspace, bool iInsertInCell)>;
    TNewObjectForm ShowNewTableFilterForm;
    TNewObjectForm ShowNewConsolidateFormulaForm;
    TNewObjectForm ShowNewConsolidateRecordsForm;
    TNewObjectForm ShowNewConsolidateRecordsWithTotalsForm;
    TNewObjectForm ShowNewConsolidateTreeForm;
    // The pickers: LoadCell, then shown.
    std::function<void(TWorkspace *iWorkspace, IRange *iCell)> ShowInsertWorkspaceFilterForm;
    std::function<void(TWorkspace *iWorkspace, IWorksheet *iSheet, IRange *iCell, bool iCustomize)>
        ShowInsertWorkspaceConsolidateForm;
    // The worksheet-function chooser.
    std::function<void()> ShowInsertFunctionForm;

    // Cell writer: styles 0 to 5 on a range or on every cell of the selection (filled by the
    // cell styles), hide marks, clearing the selection, saving a sheet's input cells (count of
    // cells saved).
    std::function<void(IRange *iRange, int iStyle)> ApplyCellStyle;
    std::function<void(int iStyle)> ApplyCellStyleToSelection;
    std::function<void()> MarkSelectionToHide;
    std::function<void(bool iHide)> ShowHideMarkedCells;
    std::function<void()> ClearSelectedCells;
    std::function<bool(IWorksheet *iSheet, int &oCount)> SaveCellValues;
};
TAddinHooks &AddinHooks();

// The routine's result; false when its entry is unset.
bool CallRefreshWorkbooks(bool iAutomatic, const QString &iInfo);
bool CallInsertObjectInCell(const QString &iWorkspace,
                            const QString &iObject,
                            bool iCustomize,
                            bool iFilterSelectionInCell);
// True when the wizard ended with OK; false also when its entry is unset.
bool CallShowNewItemsFilterForm(TWorkspace *iWorkspace,
                                TTableFilter *iParent,
                                bool iSelectWorkspace,
                                bool iInsertInCell);
bool CallShowNewTreeFilterForm(TWorkspace *iWorkspace,
                               TTableFilter *iParent,
                               bool iSelectWorkspace,
                               bool iInsertInCell);
bool CallShowNewTableFilterForm(TWorkspace *iWorkspace, bool iSelectWorkspace, bool iInsertInCell);
bool CallShowNewConsolidateFormulaForm(TWorkspace *iWorkspace,
                                       bool iSelectWorkspace,
                                       bool iInsertInCell);
bool CallShowNewConsolidateRecordsForm(TWorkspace *iWorkspace,
                                       bool iSelectWorkspace,
                                       bool iInsertInCell);
bool CallShowNewConsolidateRecordsWithTotalsForm(TWorkspace *iWorkspace,
                                                 bool iSelectWorkspace,
                                                 bool iInsertInCell);
bool CallShowNewConsolidateTreeForm(TWorkspace *iWorkspace,
                                    bool iSelectWorkspace,
                                    bool iInsertInCell);
bool CallSaveCellValues(IWorksheet *iSheet, int &oCount);
// True when the entry was set and ran.
bool CallRefreshWorkbookCells(const QString &iTag);
bool CallUpdateFilters(TAddinTaskPane *iPane);
bool CallReceiveNotice(TAddinTaskPane *iPane,
                       TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo);
bool CallInputComment(TAddinTaskPane *iPane);
bool CallInputFormula(TAddinTaskPane *iPane);
bool CallShowWorkspaceForm();
bool CallShowInsertWorkspaceFilterForm(TWorkspace *iWorkspace, IRange *iCell);
bool CallShowInsertWorkspaceConsolidateForm(TWorkspace *iWorkspace,
                                            IWorksheet *iSheet,
                                            IRange *iCell,
                                            bool iCustomize);
bool CallShowInsertFunctionForm();
bool CallApplyCellStyle(IRange *iRange, int iStyle);
bool CallApplyCellStyleToSelection(int iStyle);
bool CallMarkSelectionToHide();
bool CallShowHideMarkedCells(bool iHide);
bool CallClearSelectedCells();
