// The module's ribbon: the tab's controls, their handlers and the enabling and visibility
// rules. Placeholder bodies until the ribbon lands.

#include "excel/MorvexAddin_IMPL.h"

void TAddinModule::CreateRibbonControls() { }

void TAddinModule::InitializeRibbon() { }

void TAddinModule::ReloadRibbonGlyphs() { }

void TAddinModule::UpdateRibbonAndTaskPane() { }

void TAddinModule::SetEnabled(bool iEnabled)
{
    FEnabled = iEnabled;
}

void TAddinModule::BindRibbonHandlers() { }

void TAddinModule::BindRibbonHandler(const QString &iName, TRibbonHandler iHandler)
{
    FRibbonHandlers.insert(iName, iHandler);
}

void TAddinModule::RibbonClick(const QString &iName, TRibbonControl &iControl)
{
    if (const auto handler = FRibbonHandlers.constFind(iName); handler != FRibbonHandlers.cend())
        (this->**handler)(iControl);
}

void TAddinModule::CheckFunctionReplaceSaveToCommentClick(TRibbonControl &) { }

void TAddinModule::CheckSettingsSaveInputImmediatelyClick(TRibbonControl &) { }

void TAddinModule::CheckSettingsAutomaticRefreshClick(TRibbonControl &) { }

void TAddinModule::ButtonSettingsHelpClick(TRibbonControl &) { }

void TAddinModule::ButtonSettingsInfoClick(TRibbonControl &) { }
