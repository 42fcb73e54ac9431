// The module's database and update buttons: logon, the manager program and Recalc.

#include "excel/MorvexAddin_IMPL.h"

#include "excel/UtilAddinHooks.h"
#include "excel/UtilRibbonGuard.h"

void TAddinModule::ButtonDatabaseLogonClick(TRibbonControl &) { }

void TAddinModule::ButtonDatabaseManagerClick(TRibbonControl &) { }

void TAddinModule::ButtonUpdateRecalcClick(TRibbonControl &) { }
