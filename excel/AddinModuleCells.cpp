// The module's ribbon actions on cells: the function chooser, the exchange of the add-in's
// worksheet functions for their values and back, the hide marks, the navigation styles, Clear
// and Save Cell Values. The cell work itself is the cell writer's (through the hook table) and
// the function exchange's. Without a workbook, sheet or selection the unguarded buttons do
// nothing and show nothing.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "excel/UtilAddinHooks.h"
#include "excel/UtilCell.h"
#include "excel/UtilRibbonGuard.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"

#include <QString>

namespace {

// Style numbers of the cell writer.
constexpr int StyleNavigationBlue = 3;
constexpr int StyleNavigationGray = 4;

TComPtr<IWorkbook> ActiveWorkbook(IApplication *iApplication)
{
    return iApplication ? iApplication->ActiveWorkbook() : TComPtr<IWorkbook>();
}

// The active sheet, nothing without an active workbook.
TComPtr<IWorksheet> ActiveWorksheet(IApplication *iApplication)
{
    return ActiveWorkbook(iApplication) ? iApplication->ActiveSheet() : TComPtr<IWorksheet>();
}

TComPtr<IRange> ActiveSelection(IApplication *iApplication)
{
    return ActiveWorkbook(iApplication) ? iApplication->Selection() : TComPtr<IRange>();
}

// Each area of the selection, 1 to the area count, inside the update guard. A host error ends
// the walk and goes no further; the guard is left in any case.
template<typename TVisit> void ForEachSelectedArea(IApplication *iApplication, TVisit iVisit)
{
    const TComPtr<IRange> selection = ActiveSelection(iApplication);
    if (!selection)
        return;
    RunInsideExcelUpdate(ExcelUpdater, [&] {
        const TComPtr<IAreas> areas = selection->Areas();
        const int count = areas->Count();
        for (int index = 1; index <= count; ++index)
            iVisit(areas->Item(index).Get());
    });
}

} // namespace

void TAddinModule::ButtonFunctionInsertClick(TRibbonControl &)
{
    if (!CheckRibbonGuards({ TRibbonGuard::Workbook, TRibbonGuard::Connected }))
        return;
    CallShowInsertFunctionForm();
}

void TAddinModule::ButtonFunctionReplaceAllWorkbooksClick(TRibbonControl &)
{
    ReplaceFunctionsAllWorkbooks(SaveToComment);
}

void TAddinModule::ButtonFunctionReplaceActiveWorkbookClick(TRibbonControl &)
{
    if (const TComPtr<IWorkbook> book = ActiveWorkbook(Application()))
        ReplaceFunctionsWorkbook(book.Get(), SaveToComment);
}

void TAddinModule::ButtonFunctionReplaceActiveWorksheetClick(TRibbonControl &)
{
    if (const TComPtr<IWorksheet> sheet = ActiveWorksheet(Application()))
        ReplaceFunctionsWorksheet(sheet.Get(), SaveToComment);
}

void TAddinModule::ButtonFunctionReplaceActiveSelectionClick(TRibbonControl &)
{
    const bool saveToComment = SaveToComment;
    ForEachSelectedArea(Application(),
                        [&](IRange *iArea) { ReplaceFunctionsRange(iArea, saveToComment); });
}

void TAddinModule::ButtonFunctionRestoreAllWorkbooksClick(TRibbonControl &)
{
    RestoreFunctionsAllWorkbooks();
}

void TAddinModule::ButtonFunctionRestoreActiveWorkbookClick(TRibbonControl &)
{
    if (const TComPtr<IWorkbook> book = ActiveWorkbook(Application()))
        RestoreFunctionsWorkbook(book.Get());
}

void TAddinModule::ButtonFunctionRestoreActiveWorksheetClick(TRibbonControl &)
{
    if (const TComPtr<IWorksheet> sheet = ActiveWorksheet(Application()))
        RestoreFunctionsWorksheet(sheet.Get());
}

void TAddinModule::ButtonFunctionRestoreActiveSelectionClick(TRibbonControl &)
{
    ForEachSelectedArea(Application(), [](IRange *iArea) { RestoreFunctionsRange(iArea); });
}

void TAddinModule::ButtonCellsMarkClick(TRibbonControl &)
{
    if (CheckRibbonGuards({ TRibbonGuard::Workbook }))
        CallMarkSelectionToHide();
}

void TAddinModule::ButtonCellsHideClick(TRibbonControl &)
{
    if (CheckRibbonGuards({ TRibbonGuard::Workbook }))
        CallShowHideMarkedCells(true);
}

void TAddinModule::ButtonCellsShowClick(TRibbonControl &)
{
    if (CheckRibbonGuards({ TRibbonGuard::Workbook }))
        CallShowHideMarkedCells(false);
}

void TAddinModule::ButtonCellsStyleNavigationBlue(TRibbonControl &)
{
    if (ActiveSelection(Application()))
        CallApplyCellStyleToSelection(StyleNavigationBlue);
}

void TAddinModule::ButtonCellsStyleNavigationGray(TRibbonControl &)
{
    if (ActiveSelection(Application()))
        CallApplyCellStyleToSelection(StyleNavigationGray);
}

void TAddinModule::ButtonCellsClearClick(TRibbonControl &)
{
    if (!ActiveSelection(Application()))
        return;
    if (AskTranslated(QStringLiteral("Delete cells?")) == 0)
        CallClearSelectedCells();
}

void TAddinModule::ButtonUpdateSaveCellValuesClick(TRibbonControl &)
{
    if (!CheckRibbonGuards({ TRibbonGuard::Workbook }))
        return;
    const TComPtr<IWorkbook> book = ActiveWorkbook(Application());
    const TComPtr<IWorksheet> sheet = ActiveWorksheet(Application());
    if (!book || !sheet)
        return;
    if (AskFormatted(QStringLiteral("Save values from worksheet \"%s\"?"),
                     book->Name() + QStringLiteral("/") + sheet->Name())
        != 0)
        return;
    int count = 0;
    if (CallSaveCellValues(sheet.Get(), count))
        ShowMessageFormatted(QStringLiteral("Cells: %d"), count);
}
