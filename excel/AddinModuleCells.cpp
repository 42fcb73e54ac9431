// The module's function and cell buttons: Insert Function, converting functions to values and
// back, hide marks, navigation styles, Clear and Save Cell Values.

#include "excel/MorvexAddin_IMPL.h"

#include "excel/UtilAddinHooks.h"
#include "excel/UtilRibbonGuard.h"

void TAddinModule::ButtonFunctionInsertClick(TRibbonControl &) { }

void TAddinModule::ButtonFunctionReplaceAllWorkbooksClick(TRibbonControl &) { }

void TAddinModule::ButtonFunctionReplaceActiveWorkbookClick(TRibbonControl &) { }

void TAddinModule::ButtonFunctionReplaceActiveWorksheetClick(TRibbonControl &) { }

void TAddinModule::ButtonFunctionReplaceActiveSelectionClick(TRibbonControl &) { }

void TAddinModule::ButtonFunctionRestoreAllWorkbooksClick(TRibbonControl &) { }

void TAddinModule::ButtonFunctionRestoreActiveWorkbookClick(TRibbonControl &) { }

void TAddinModule::ButtonFunctionRestoreActiveWorksheetClick(TRibbonControl &) { }

void TAddinModule::ButtonFunctionRestoreActiveSelectionClick(TRibbonControl &) { }

void TAddinModule::ButtonCellsMarkClick(TRibbonControl &) { }

void TAddinModule::ButtonCellsHideClick(TRibbonControl &) { }

void TAddinModule::ButtonCellsShowClick(TRibbonControl &) { }

void TAddinModule::ButtonCellsStyleNavigationBlue(TRibbonControl &) { }

void TAddinModule::ButtonCellsStyleNavigationGray(TRibbonControl &) { }

void TAddinModule::ButtonCellsClearClick(TRibbonControl &) { }

void TAddinModule::ButtonUpdateSaveCellValuesClick(TRibbonControl &) { }
