// The module's workspace buttons, new and inserted objects, server workbooks and navigation
// cells.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilExport.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinLoadFile.h"
#include "core/forms/WinMessage.h"
#include "core/forms/WinSaveFile.h"
#include "core/forms/WinServerFile.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "excel/ExcelWorkbook.h"
#include "excel/TaskPaneFinder.h"
#include "excel/UtilAddinHooks.h"
#include "excel/UtilRibbonGuard.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"
#include "workspace/WorkspaceList.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <exception>

namespace {

// The server folder of workbooks.
const QString SpreadSheetRoot = QStringLiteral("Workspace_SpreadSheet");

// Null while there is no workspace list. The wizards and pickers call this only after their
// Workspace guard has passed.
TWorkspace *SelectedWorkspace()
{
    return OpenWorkspaces ? OpenWorkspaces->Selected() : nullptr;
}

// The active workbook's file marker with "/" separators, the start path of the server file
// dialogs; empty without a workbook or a marker.
QString MarkerStartPath(IWorkbook *iWorkbook)
{
    // Stays empty unless the marker call succeeds. A marker "Reports\Plan.xlsx" comes back as
    // "Reports/Plan.xlsx".
    QString path;
    if (iWorkbook && GetWorkbookFileMarker(iWorkbook, path))
        return BackslashToSlash(path);
    return QString();
}

// Asks HasActiveWorkbook first, so the download button, which has no ribbon guard, also works
// while no workbook is open.
TComPtr<IWorkbook> ActiveWorkbook()
{
    return HasActiveWorkbook() ? ExcelApplication->ActiveWorkbook() : TComPtr<IWorkbook>();
}

// The server path's last part, after its last "/" or "\".
QString ServerFileName(const QString &iPath)
{
    // A missing separator gives -1, so the larger index is the last separator of either kind. In
    // "Reports\2020\Plan.xlsx" the indexes are -1 and 12, and the name starts at 13: "Plan.xlsx".
    // Without a separator the start is 0 and the whole text comes back; a path ending in one gives
    // an empty name.
    return iPath.mid(std::max(iPath.lastIndexOf(u'/'), iPath.lastIndexOf(u'\\')) + 1);
}

// The download dialog on the workbooks' folder; on OK the chosen server path ("\"
// separators, as the dialog gives it).
bool ChooseServerWorkbook(const QString &iStart, bool iInsert, QString &oPath)
{
    auto *form = new TWinLoadFileForm;
    form->LoadFile(iStart, SpreadSheetRoot, iInsert);
    if (ExecModal(form) != QDialog::Accepted)
        return false;
    // The result comes through DialogText, which the upload dialog uses too, so it is copied out
    // at once. On cancel oPath keeps what the caller had in it.
    oPath = DialogText;
    return true;
}

// The cell action into the active cell with the marker style, the caption into the cell below
// with the navigation blue style, and that cell selected. Nothing without an active cell.
void InsertNavigationCells(const QString &iAction, const QString &iCaption)
{
    // Needed here as well as in the callers, because the Quit button comes without a ribbon guard.
    if (!HasActiveWorkbook())
        return;
    RunInsideExcelUpdate(ExcelUpdater, [&] {
        const TComPtr<IRange> cell = ExcelApplication->ActiveCell();
        const TComPtr<IWorksheet> sheet = ExcelApplication->ActiveSheet();
        // An active sheet need not have an active cell, a chart sheet for instance. This return
        // leaves only the lambda, so RunInsideExcelUpdate still finishes normally.
        if (!cell || !sheet)
            return;
        cell->SetValue(iAction);
        CallApplyCellStyle(cell.Get(), 5);
        // Cells counts from the sheet's first row and column: with C7 active (row 7, column 3) the
        // caption goes to Cells(8, 3), which is C8. Whatever stood in that cell is overwritten.
        const TComPtr<IRange> below = sheet->Cells(cell->Row() + 1, cell->Column());
        CallApplyCellStyle(below.Get(), 3);
        below->SetValue(iCaption);
        below->Select();
    });
}

using TNewObjectWizard = bool (*)(TWorkspace *iWorkspace);

// A New wizard for the selected workspace, the workspace choice and the insert into the
// active cell both on; the object panes follow only after OK.
void ShowNewObjectWizard(TNewObjectWizard iWizard)
{
    if (!CheckRibbonGuards({ TRibbonGuard::Workspace }))
        return;
    // The wizard's result is its OK: after a cancel the panes are left as they are.
    if (iWizard(SelectedWorkspace()))
        UpdateAllObjectTaskPanes();
}

// A picker into the active cell (and sheet), then the object panes, whatever it ended with.
template<typename TPicker> void ShowObjectPicker(TPicker iPicker)
{
    // Stricter than the New wizards: a picker also needs a workbook and a connection before its
    // dialog may appear.
    if (!CheckRibbonGuards(
            { TRibbonGuard::Workbook, TRibbonGuard::Connected, TRibbonGuard::Workspace }))
        return;
    // Held for the whole run of the picker, which gets only the raw pointer.
    const TComPtr<IRange> cell = ExcelApplication->ActiveCell();
    iPicker(SelectedWorkspace(), cell.Get());
    UpdateAllObjectTaskPanes();
}

} // namespace

void TAddinModule::ButtonWorkspaceNewClick(TRibbonControl &)
{
    TWorkspace *workspace = nullptr;
    // A missing list or a false result from the dialog updates nothing. Here all task panes
    // follow, while opening a workspace updates only the object panes.
    if (OpenWorkspaces && OpenWorkspaces->NewDialog(workspace))
        UpdateAllTaskPanes(QStringLiteral("ButtonWorkspaceNew"));
}

void TAddinModule::ButtonWorkspaceOpenClick(TRibbonControl &)
{
    TWorkspace *workspace = nullptr;
    if (OpenWorkspaces && OpenWorkspaces->LoadDialog(workspace))
        UpdateAllObjectTaskPanes();
}

void TAddinModule::ButtonWorkspaceSaveAllClick(TRibbonControl &)
{
    // Saving changes no pane, so no update follows.
    if (OpenWorkspaces)
        OpenWorkspaces->SaveAll();
}

void TAddinModule::ButtonWorkspaceCustomizeClick(TRibbonControl &)
{
    if (!CheckRibbonGuards({ TRibbonGuard::Connected }))
        return;
    // The form's outcome is not looked at, so the panes are updated however it was closed.
    CallShowWorkspaceForm();
    UpdateAllTaskPanes(QStringLiteral("ButtonWorkspaceCustomize"));
}

void TAddinModule::ButtonWorkspaceNewItemsFilterClick(TRibbonControl &)
{
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // TNewObjectWizard. One that captured would not compile here.
    ShowNewObjectWizard([](TWorkspace *iWorkspace) {
        return CallShowNewItemsFilterForm(iWorkspace, nullptr, true, true);
    });
}

void TAddinModule::ButtonWorkspaceNewTreeFilterClick(TRibbonControl &)
{
    ShowNewObjectWizard([](TWorkspace *iWorkspace) {
        return CallShowNewTreeFilterForm(iWorkspace, nullptr, true, true);
    });
}

void TAddinModule::ButtonWorkspaceNewTableFilterClick(TRibbonControl &)
{
    ShowNewObjectWizard(
        [](TWorkspace *iWorkspace) { return CallShowNewTableFilterForm(iWorkspace, true, true); });
}

void TAddinModule::ButtonWorkspaceNewConsolidateFormulaClick(TRibbonControl &)
{
    ShowNewObjectWizard([](TWorkspace *iWorkspace) {
        return CallShowNewConsolidateFormulaForm(iWorkspace, true, true);
    });
}

void TAddinModule::ButtonWorkspaceNewConsolidateRecordsClick(TRibbonControl &)
{
    ShowNewObjectWizard([](TWorkspace *iWorkspace) {
        return CallShowNewConsolidateRecordsForm(iWorkspace, true, true);
    });
}

void TAddinModule::ButtonWorkspaceNewConsolidateRecordsWithTotalsClick(TRibbonControl &)
{
    ShowNewObjectWizard([](TWorkspace *iWorkspace) {
        return CallShowNewConsolidateRecordsWithTotalsForm(iWorkspace, true, true);
    });
}

void TAddinModule::ButtonWorkspaceNewConsolidateTreeClick(TRibbonControl &)
{
    ShowNewObjectWizard([](TWorkspace *iWorkspace) {
        return CallShowNewConsolidateTreeForm(iWorkspace, true, true);
    });
}

void TAddinModule::ButtonWorkspaceInsertFilterClick(TRibbonControl &)
{
    ShowObjectPicker([](TWorkspace *iWorkspace, IRange *iCell) {
        CallShowInsertWorkspaceFilterForm(iWorkspace, iCell);
    });
}

void TAddinModule::ButtonWorkspaceInsertConsolidateClick(TRibbonControl &)
{
    ShowObjectPicker([](TWorkspace *iWorkspace, IRange *iCell) {
        // Read inside the lambda, so only after the guards have passed, and held while the form
        // uses the raw pointer.
        const TComPtr<IWorksheet> sheet = ExcelApplication->ActiveSheet();
        CallShowInsertWorkspaceConsolidateForm(iWorkspace, sheet.Get(), iCell, false);
    });
}

void TAddinModule::ButtonWorkspaceInsertCustomizeConsolidateClick(TRibbonControl &)
{
    ShowObjectPicker([](TWorkspace *iWorkspace, IRange *iCell) {
        const TComPtr<IWorksheet> sheet = ExcelApplication->ActiveSheet();
        // The last argument is the only difference from the plain insert button, which passes
        // false to the same form.
        CallShowInsertWorkspaceConsolidateForm(iWorkspace, sheet.Get(), iCell, true);
    });
}

void TAddinModule::ButtonFileDownloadClick(TRibbonControl &)
{
    // No guard comes first: without a workbook the start path is simply empty.
    const TComPtr<IWorkbook> active = ActiveWorkbook();
    QString path;
    if (!ChooseServerWorkbook(MarkerStartPath(active.Get()), false, path))
        return;
    QString target;
    // Two ways to a local target: a file in the working folder, derived from the server path, or a
    // file the user picks. Either can end the click before anything is downloaded.
    if (DownloadToWorkingFolder) {
        if (!WorkingFolderFile(path, target))
            return;
    } else {
        // The target goes in as the proposed name and comes back as the chosen file:
        // "Reports\Plan.xlsx" proposes "Plan.xlsx".
        target = ServerFileName(path);
        const TFilterValueArray filters { { QStringLiteral("XLSX File"),
                                            QStringLiteral(".xlsx") } };
        if (!ShowExportDialog(target, filters))
            return;
    }
    if (!DownloadServerFile(path, target))
        return;
    // Reached only after a successful download. Both paths go along, the local file to open and
    // the server path it came from.
    OpenMarkedWorkbook(target, path);
}

void TAddinModule::ButtonFileUploadClick(TRibbonControl &)
{
    if (!CheckRibbonGuards({ TRibbonGuard::Workbook }))
        return;
    // Held to the end, so that the copy and the marker belong to the same workbook even if another
    // becomes active meanwhile.
    const TComPtr<IWorkbook> workbook = ExcelApplication->ActiveWorkbook();
    // The copy goes into the working folder; without one nothing is written or sent.
    if (WorkingFolder.isEmpty()) {
        ShowMessageTranslated(QStringLiteral("The working folder is not available."));
        return;
    }
    auto *form = new TWinSaveFileForm;
    form->LoadFile(MarkerStartPath(workbook.Get()), SpreadSheetRoot);
    if (ExecModal(form) != QDialog::Accepted)
        return;
    const QString path = DialogText;

    // A new GUID for each upload keeps the copy from meeting another file in the folder.
    const QString copy = WorkingFolder + u'/' + CreateGuidText() + QStringLiteral(".xlsx");
    bool saved = true;
    try {
        // SaveCopyAs leaves the open workbook's own name and path alone, which SaveAs would
        // change.
        workbook->SaveCopyAs(copy);
    } catch (const std::exception &) {
        saved = false;
    }
    // A save can also end without an exception and without a file, so the file itself is checked.
    // The removal clears a partly written copy; its result does not matter, since there may be
    // nothing to remove.
    if (!saved || !QFileInfo(copy).isFile()) {
        QFile::remove(copy);
        ShowMessageFormatted(QStringLiteral("Temp file \"%s\" not saved."), copy);
        return;
    }
    // A failed upload has been shown; the copy still goes and the marker is still set.
    UploadServerFile(copy, path);
    // A copy left behind is only reported; the method goes on to the marker.
    if (!QFile::remove(copy))
        ShowMessageFormatted(QStringLiteral("Temp file \"%s\" not deleted."), copy);
    // MarkerStartPath reads this marker, so the next server dialog for the workbook starts at the
    // path chosen here.
    SetWorkbookFileMarker(workbook.Get(), path);
}

void TAddinModule::ButtonFileInsertDownloadFileClick(TRibbonControl &)
{
    if (!CheckRibbonGuards({ TRibbonGuard::Workbook, TRibbonGuard::Connected }))
        return;
    QString path;
    // The start path is empty, not the active workbook's marker, because the link may lead to a
    // different workbook.
    if (!ChooseServerWorkbook(QString(), true, path))
        return;
    // The action keeps the server path unchanged and is not translated; only the caption is.
    // "Reports\Plan.xlsx" gives "<<DownloadWorkbook#Reports\Plan.xlsx>>" and, in English, "Open:
    // Plan.xlsx".
    InsertNavigationCells(QStringLiteral("<<DownloadWorkbook#") + path + QStringLiteral(">>"),
                          TranslateText(QStringLiteral("Open")) + QStringLiteral(": ")
                              + ServerFileName(path));
}

void TAddinModule::ButtonFileInsertCloseFileClick(TRibbonControl &)
{
    if (!CheckRibbonGuards({ TRibbonGuard::Workbook, TRibbonGuard::Connected }))
        return;
    InsertNavigationCells(QStringLiteral("<<CloseWorkbook>>"),
                          TranslateText(QStringLiteral("Close")));
}

void TAddinModule::ButtonFileInsertQuitClick(TRibbonControl &)
{
    // Without a workbook the click does nothing, through the check in InsertNavigationCells.
    InsertNavigationCells(QStringLiteral("<<Quit>>"), TranslateText(QStringLiteral("Quit")));
}
