// The module's workspace buttons, new and inserted objects, server workbooks and navigation
// cells.

#include "excel/MorvexAddin_IMPL.h"

#include "excel/UtilAddinHooks.h"
#include "excel/UtilRibbonGuard.h"

void TAddinModule::ButtonWorkspaceNewClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceOpenClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceSaveAllClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceCustomizeClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceNewItemsFilterClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceNewTreeFilterClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceNewTableFilterClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceNewConsolidateFormulaClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceNewConsolidateRecordsClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceNewConsolidateRecordsWithTotalsClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceNewConsolidateTreeClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceInsertFilterClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceInsertConsolidateClick(TRibbonControl &) { }

void TAddinModule::ButtonWorkspaceInsertCustomizeConsolidateClick(TRibbonControl &) { }

void TAddinModule::ButtonFileDownloadClick(TRibbonControl &) { }

void TAddinModule::ButtonFileUploadClick(TRibbonControl &) { }

void TAddinModule::ButtonFileInsertDownloadFileClick(TRibbonControl &) { }

void TAddinModule::ButtonFileInsertCloseFileClick(TRibbonControl &) { }

void TAddinModule::ButtonFileInsertQuitClick(TRibbonControl &) { }
