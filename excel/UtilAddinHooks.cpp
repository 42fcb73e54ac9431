/*
 * Routes calls from the rest of the add-in through a table of replaceable functions, so that a
 * caller needs no link to the unit that does the work. The constructor fills the entries whose
 * routines are at hand, and other code can set or replace entries through AddinHooks(). Each Call
 * function reads its entry at the moment of the call, so a change counts from the next call on. An
 * empty entry leads to a log line and false, never to a call of an empty function.
 */
#include "excel/UtilAddinHooks.h"

#include "core/forms/UtilGlobals.h"
#include "excel/ExcelCells.h"
#include "excel/ExcelStyle.h"
#include "excel/ExcelWorkbook.h"
#include "excel/FilterTaskPane.h"
#include "excel/MorvexAddin_IMPL.h"

namespace {

// One log line for a routine that no unit has filled yet.
bool Unset(const char *iRoutine)
{
    // Without a module or a site there is nowhere to log, and the call just gives false. The
    // constant result lets callers write "return Unset(...)".
    if (AddinModule && AddinModule->Site())
        AddinModule->Site()->Log(
            QStringLiteral("%1 is not available yet.").arg(QLatin1StringView(iRoutine)));
    return false;
}

// The filter pane behind an add-in pane of item 0; null for another pane.
TadxExcelTaskPane1 *FilterPane(TAddinTaskPane *iPane)
{
    return dynamic_cast<TadxExcelTaskPane1 *>(iPane);
}

// The entry's own result, false when unset.
template<typename THook, typename... TArgs>
bool CallBool(const THook &iHook, const char *iRoutine, TArgs &&...iArgs)
{
    // False has two meanings here: the entry is empty, which leaves a log line, or the entry ran
    // and returned false itself. Forwarding keeps references intact, so an entry can write to a
    // caller's variable.
    return iHook ? iHook(std::forward<TArgs>(iArgs)...) : Unset(iRoutine);
}

// For entries whose result does not matter. True says only that the entry was set and ran, not
// that it changed anything.
template<typename THook, typename... TArgs>
bool CallVoid(const THook &iHook, const char *iRoutine, TArgs &&...iArgs)
{
    if (!iHook)
        return Unset(iRoutine);
    iHook(std::forward<TArgs>(iArgs)...);
    return true;
}

} // namespace

// The leading :: picks the global function, because inside the constructor the plain name would
// mean the member of the same name. The pane entries take the general pane type and narrow it with
// FilterPane, so a null pane or one of another class is passed over without a log line.
TAddinHooks::TAddinHooks()
    : RefreshWorkbooks(::RefreshWorkbooks)
    , RefreshWorkbookCells(::RefreshWorkbookCells)
    , UpdateFilters([](TAddinTaskPane *iPane) {
        if (TadxExcelTaskPane1 *pane = FilterPane(iPane))
            pane->UpdateFilters();
    })
    , ReceiveNotice([](TAddinTaskPane *iPane,
                       TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo) {
        if (TadxExcelTaskPane1 *pane = FilterPane(iPane))
            pane->ReceiveNotice(iKind, iSender, iParameter1, iParameter2, iNoticeInfo);
    })
    , InputComment([](TAddinTaskPane *iPane) {
        if (TadxExcelTaskPane1 *pane = FilterPane(iPane))
            pane->InputComment();
    })
    , InputFormula([](TAddinTaskPane *iPane) {
        if (TadxExcelTaskPane1 *pane = FilterPane(iPane))
            pane->InputFormula();
    })
    , ApplyCellStyle(
          [](IRange *iRange, int iStyle) { ::ApplyCellStyle(iRange, TCellStyle(iStyle)); })
    , ApplyCellStyleToSelection([](int iStyle) { ::ApplyCellStyleToSelection(TCellStyle(iStyle)); })
    , MarkSelectionToHide(::MarkSelectionToHide)
    , ShowHideMarkedCells(::ShowHideMarkedCells)
    , ClearSelectedCells(::ClearSelectedCells)
    , SaveCellValues(::SaveCellValues)
{
}

// The single table for the whole process, built on first use. It is returned as a modifiable
// reference, which is how entries are set or replaced.
TAddinHooks &AddinHooks()
{
    static TAddinHooks hooks;
    return hooks;
}

bool CallRefreshWorkbooks(bool iAutomatic, const QString &iInfo)
{
    return CallBool(AddinHooks().RefreshWorkbooks, "RefreshWorkbooks", iAutomatic, iInfo);
}

// The constructor's list does not name this entry, so a caller has to be ready for false. The
// object tree passes its file name and object name cells here, with iCustomize false.
bool CallInsertObjectInCell(const QString &iWorkspace,
                            const QString &iObject,
                            bool iCustomize,
                            bool iFilterSelectionInCell)
{
    return CallBool(AddinHooks().InsertObjectInCell,
                    "InsertObjectInCell",
                    iWorkspace,
                    iObject,
                    iCustomize,
                    iFilterSelectionInCell);
}

// True means that the refresh entry ran; it says nothing about how many cells were refreshed.
bool CallRefreshWorkbookCells(const QString &iTag)
{
    return CallVoid(AddinHooks().RefreshWorkbookCells, "RefreshWorkbookCells", iTag);
}

// UpdatePanes calls this for each filter pane it finds. With the constructor's entry, a pane of
// another class still gives true, although nothing was updated.
bool CallUpdateFilters(TAddinTaskPane *iPane)
{
    return CallVoid(AddinHooks().UpdateFilters, "UpdateFilters", iPane);
}

// The arguments reach the entry unchanged and in the same order; iSender and iPane are not checked
// for null here.
bool CallReceiveNotice(TAddinTaskPane *iPane,
                       TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo)
{
    return CallVoid(AddinHooks().ReceiveNotice,
                    "ReceiveNotice",
                    iPane,
                    iKind,
                    iSender,
                    iParameter1,
                    iParameter2,
                    iNoticeInfo);
}

// With the constructor's entry this acts on a filter pane only; the result is true for another
// pane too.
bool CallInputComment(TAddinTaskPane *iPane)
{
    return CallVoid(AddinHooks().InputComment, "InputComment", iPane);
}

bool CallInputFormula(TAddinTaskPane *iPane)
{
    return CallVoid(AddinHooks().InputFormula, "InputFormula", iPane);
}

// iParent goes to the entry as given, null included. False can mean an empty entry as well as the
// entry's own refusal, and only the first leaves a log line from here.
bool CallShowNewItemsFilterForm(TWorkspace *iWorkspace,
                                TTableFilter *iParent,
                                bool iSelectWorkspace,
                                bool iInsertInCell)
{
    return CallBool(AddinHooks().ShowNewItemsFilterForm,
                    "ShowNewItemsFilterForm",
                    iWorkspace,
                    iParent,
                    iSelectWorkspace,
                    iInsertInCell);
}

bool CallShowNewTreeFilterForm(TWorkspace *iWorkspace,
                               TTableFilter *iParent,
                               bool iSelectWorkspace,
                               bool iInsertInCell)
{
    return CallBool(AddinHooks().ShowNewTreeFilterForm,
                    "ShowNewTreeFilterForm",
                    iWorkspace,
                    iParent,
                    iSelectWorkspace,
                    iInsertInCell);
}

// Unlike the items and tree filter calls, this one takes no parent filter.
bool CallShowNewTableFilterForm(TWorkspace *iWorkspace, bool iSelectWorkspace, bool iInsertInCell)
{
    return CallBool(AddinHooks().ShowNewTableFilterForm,
                    "ShowNewTableFilterForm",
                    iWorkspace,
                    iSelectWorkspace,
                    iInsertInCell);
}

// The two flags travel in the order workspace choice, then cell insertion. Both are bool, so
// swapping them would compile without an error.
bool CallShowNewConsolidateFormulaForm(TWorkspace *iWorkspace,
                                       bool iSelectWorkspace,
                                       bool iInsertInCell)
{
    return CallBool(AddinHooks().ShowNewConsolidateFormulaForm,
                    "ShowNewConsolidateFormulaForm",
                    iWorkspace,
                    iSelectWorkspace,
                    iInsertInCell);
}

bool CallShowNewConsolidateRecordsForm(TWorkspace *iWorkspace,
                                       bool iSelectWorkspace,
                                       bool iInsertInCell)
{
    return CallBool(AddinHooks().ShowNewConsolidateRecordsForm,
                    "ShowNewConsolidateRecordsForm",
                    iWorkspace,
                    iSelectWorkspace,
                    iInsertInCell);
}

// The quoted name is only the text of the log line; the entry is chosen by the member before it,
// so the two have to be kept in step by hand.
bool CallShowNewConsolidateRecordsWithTotalsForm(TWorkspace *iWorkspace,
                                                 bool iSelectWorkspace,
                                                 bool iInsertInCell)
{
    return CallBool(AddinHooks().ShowNewConsolidateRecordsWithTotalsForm,
                    "ShowNewConsolidateRecordsWithTotalsForm",
                    iWorkspace,
                    iSelectWorkspace,
                    iInsertInCell);
}

bool CallShowNewConsolidateTreeForm(TWorkspace *iWorkspace,
                                    bool iSelectWorkspace,
                                    bool iInsertInCell)
{
    return CallBool(AddinHooks().ShowNewConsolidateTreeForm,
                    "ShowNewConsolidateTreeForm",
                    iWorkspace,
                    iSelectWorkspace,
                    iInsertInCell);
}

bool CallSaveCellValues(IWorksheet *iSheet, int &oCount)
{
    // Set before the call, so the caller reads 0 even when the entry is empty. oCount is then
    // passed on as a reference, and an entry that counts 5 cells leaves 5 in the caller's
    // variable.
    oCount = 0;
    return CallBool(AddinHooks().SaveCellValues, "SaveCellValues", iSheet, oCount);
}

// Goes through CallVoid, so true means the entry was called, not that the user confirmed anything
// in a form.
bool CallShowWorkspaceForm()
{
    return CallVoid(AddinHooks().ShowWorkspaceForm, "ShowWorkspaceForm");
}

bool CallShowInsertWorkspaceFilterForm(TWorkspace *iWorkspace, IRange *iCell)
{
    return CallVoid(AddinHooks().ShowInsertWorkspaceFilterForm,
                    "ShowInsertWorkspaceFilterForm",
                    iWorkspace,
                    iCell);
}

// iSheet and iCell are handed over separately and are not compared here; a caller has to pass a
// pair that belongs together.
bool CallShowInsertWorkspaceConsolidateForm(TWorkspace *iWorkspace,
                                            IWorksheet *iSheet,
                                            IRange *iCell,
                                            bool iCustomize)
{
    return CallVoid(AddinHooks().ShowInsertWorkspaceConsolidateForm,
                    "ShowInsertWorkspaceConsolidateForm",
                    iWorkspace,
                    iSheet,
                    iCell,
                    iCustomize);
}

bool CallShowInsertFunctionForm()
{
    return CallVoid(AddinHooks().ShowInsertFunctionForm, "ShowInsertFunctionForm");
}

// The style travels as an int, and the constructor's entry casts it straight to TCellStyle. iStyle
// therefore has to be the number of a TCellStyle value; nothing on the way checks its range.
bool CallApplyCellStyle(IRange *iRange, int iStyle)
{
    return CallVoid(AddinHooks().ApplyCellStyle, "ApplyCellStyle", iRange, iStyle);
}

// The same rule for iStyle holds here; the target is the current selection instead of a given
// range.
bool CallApplyCellStyleToSelection(int iStyle)
{
    return CallVoid(AddinHooks().ApplyCellStyleToSelection, "ApplyCellStyleToSelection", iStyle);
}

bool CallMarkSelectionToHide()
{
    return CallVoid(AddinHooks().MarkSelectionToHide, "MarkSelectionToHide");
}

// One entry serves both directions, with iHide passed on unchanged.
bool CallShowHideMarkedCells(bool iHide)
{
    return CallVoid(AddinHooks().ShowHideMarkedCells, "ShowHideMarkedCells", iHide);
}

// Takes no range, so the entry has to find the selection itself at the time of the call.
bool CallClearSelectedCells()
{
    return CallVoid(AddinHooks().ClearSelectedCells, "ClearSelectedCells");
}
