// The module's ribbon: the tab's controls and their handlers, the visibility rules after start
// and logon, enabling with the host's state, the settings check boxes, Help and Info.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/WinAbout.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilTranslate.h"
#include "excel/AddinRibbonTab.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilRibbon.h"

namespace {

// Connects the tab's controls to the module's methods by name and keeps their look in step with
// the connection. CreateRibbonControls has to come before BindRibbonHandlers, which walks the
// existing controls and gives those with an action a click that leads through RibbonClick to the
// handler table. InitializeRibbon sets the check boxes from the global flags, and their handlers
// write the same flags back. UpdateRibbonAndTaskPane derives captions and visibility from the
// connection, at the start and again after a logon. SetEnabled works apart from that, on enabling
// alone.
void ForEachControl(const std::vector<TRibbonControlPtr> &iControls,
                    const std::function<void(TRibbonControl &)> &iVisit)
{
    for (const TRibbonControlPtr &control : iControls) {
        iVisit(*control);
        ForEachControl(control->Children, iVisit);
        ForEachControl(control->Items, iVisit);
    }
}

// Pressed from the flag, when the tab has a check box of that Id.
void SetPressed(const TAddinRibbon &iRibbon, const QString &iId, bool iPressed)
{
    TRibbonControl *control;
    // The pointer has no value until the search succeeds, so the search must stay on the left of
    // the test. A control of the same Id but another kind is left as it is.
    if (FindRibbonControl(iRibbon, iId, control) && control->Kind == TRibbonKind::CheckBox)
        control->Pressed = iPressed;
}

} // namespace

// Pairs the tab with the callback through which the ribbon functions make the host read it again.
// The site is tested when the callback runs and not when it is made, so the pair also works while
// there is no site. The callback holds this module, so the result must not outlive it; the methods
// here make a new one for each use.
TAddinRibbon TAddinModule::RibbonWalk()
{
    return TAddinRibbon { Ribbon, [this] {
                             if (FSite)
                                 FSite->InvalidateRibbon();
                         } };
}

void TAddinModule::CreateRibbonControls()
{
    // The tab object itself must exist by now; only its controls are added.
    AddAddinRibbonControls(*Ribbon);
}

void TAddinModule::InitializeRibbon()
{
    TAddinRibbon ribbon = RibbonWalk();
    LoadRibbonGlyphs(ribbon);
    LocalizeRibbon(ribbon);
    // Only the shown state is set and no click handler runs, so the flags must have their values
    // before this point. A flag changed later by other code does not reach its check box from
    // here.
    SetPressed(ribbon, QStringLiteral("CheckFunctionReplaceSaveToComment"), SaveToComment);
    SetPressed(ribbon, QStringLiteral("CheckSettingsSaveInputImmediately"), SaveInputImmediately);
    SetPressed(ribbon, QStringLiteral("CheckSettingsAutomaticRefresh"), AutomaticRefresh);
    // Comes last because it ends by invalidating the ribbon, which also makes the host read the
    // captions and check marks set above.
    UpdateRibbonAndTaskPane();
}

void TAddinModule::ReloadRibbonGlyphs()
{
    TAddinRibbon ribbon = RibbonWalk();
    LoadRibbonGlyphs(ribbon);
}

void TAddinModule::UpdateRibbonAndTaskPane()
{
    // No connection object counts as not connected and not a designer, with empty names. The
    // labels then get captions without a value, but are hidden below.
    const TConnection *connection = AddinConnection;
    const bool connected = connection && connection->Active();
    const bool designer = connection && connection->Designer();
    const QString user = connection ? connection->User() : QString();
    const QString database = connection ? connection->Database() : QString();

    TAddinRibbon ribbon = RibbonWalk();
    // The caption is built whole each time from the translated word, so repeated calls do not pile
    // up: the user Sys gives "User: Sys" where User is not translated.
    SetRibbonControlCaption(ribbon,
                            QStringLiteral("LabelDatabaseUser"),
                            TranslateText(QStringLiteral("User")) + QStringLiteral(": ") + user);
    SetRibbonControlCaption(ribbon,
                            QStringLiteral("LabelDatabaseDatabase"),
                            TranslateText(QStringLiteral("Database")) + QStringLiteral(": ")
                                + database);
    // Two conditions are at work. The manager button and the four groups of the loop follow the
    // designer right; the labels, the update group and the settings menu need only an active
    // connection. A connected user without the designer right thus sees the two labels, Update and
    // Settings, but not the groups for files, workspaces, functions and cells.
    SetRibbonControlVisible(ribbon, QStringLiteral("ButtonDatabaseManager"), designer);
    SetRibbonControlVisible(ribbon, QStringLiteral("LabelDatabaseUser"), connected);
    SetRibbonControlVisible(ribbon, QStringLiteral("LabelDatabaseDatabase"), connected);
    for (const char *group : { "GroupFile", "GroupWorkspace", "GroupFunction", "GroupCells" })
        SetRibbonControlVisible(ribbon, QString::fromLatin1(group), designer);
    SetRibbonControlVisible(ribbon, QStringLiteral("GroupUpdate"), connected);
    SetRibbonControlVisible(ribbon, QStringLiteral("MenuSettings"), connected);
    // The item is enabled before its pane is shown. As this runs on each update, a designer who
    // closed the pane has it shown again after the next logon. Without the right the item is
    // disabled and nothing is shown.
    if (ObjectTaskPaneItem) {
        ObjectTaskPaneItem->SetEnabled(designer);
        if (designer)
            ObjectTaskPaneItem->ShowTaskPane();
    }
    // The host reads captions and visibility only when asked.
    ribbon.Invalidate();
}

void TAddinModule::SetEnabled(bool iEnabled)
{
    // Only a change of state goes on; a repeated call would walk the controls and panes to no
    // effect.
    if (iEnabled == FEnabled)
        return;
    FEnabled = iEnabled;
    TAddinRibbon ribbon = RibbonWalk();
    EnableRibbonControls(ribbon, iEnabled);
    // Only the panes follow the host's state here. Whether the object pane's item itself is
    // enabled is decided by the designer right in UpdateRibbonAndTaskPane.
    for (ITaskPaneItem *item : { FilterTaskPaneItem, ObjectTaskPaneItem })
        for (TAddinTaskPane *pane : AddinTaskPanes(item))
            pane->EnableDisable(iEnabled);
}

void TAddinModule::BindRibbonHandlers()
{
    // Each name must equal the OnAction text of its control letter for letter. The compiler checks
    // the method but not the string, so a misspelt name shows up only at the click, as the log
    // line of RibbonClick. A new button needs its control, its method and an entry here.
    BindRibbonHandler(QStringLiteral("CheckFunctionReplaceSaveToCommentClick"),
                      &TAddinModule::CheckFunctionReplaceSaveToCommentClick);
    BindRibbonHandler(QStringLiteral("CheckSettingsSaveInputImmediatelyClick"),
                      &TAddinModule::CheckSettingsSaveInputImmediatelyClick);
    BindRibbonHandler(QStringLiteral("CheckSettingsAutomaticRefreshClick"),
                      &TAddinModule::CheckSettingsAutomaticRefreshClick);
    BindRibbonHandler(QStringLiteral("ButtonSettingsHelpClick"),
                      &TAddinModule::ButtonSettingsHelpClick);
    BindRibbonHandler(QStringLiteral("ButtonSettingsInfoClick"),
                      &TAddinModule::ButtonSettingsInfoClick);
    BindRibbonHandler(QStringLiteral("ButtonDatabaseLogonClick"),
                      &TAddinModule::ButtonDatabaseLogonClick);
    BindRibbonHandler(QStringLiteral("ButtonDatabaseManagerClick"),
                      &TAddinModule::ButtonDatabaseManagerClick);
    BindRibbonHandler(QStringLiteral("ButtonUpdateRecalcClick"),
                      &TAddinModule::ButtonUpdateRecalcClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceNewClick"),
                      &TAddinModule::ButtonWorkspaceNewClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceOpenClick"),
                      &TAddinModule::ButtonWorkspaceOpenClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceSaveAllClick"),
                      &TAddinModule::ButtonWorkspaceSaveAllClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceCustomizeClick"),
                      &TAddinModule::ButtonWorkspaceCustomizeClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceNewItemsFilterClick"),
                      &TAddinModule::ButtonWorkspaceNewItemsFilterClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceNewTreeFilterClick"),
                      &TAddinModule::ButtonWorkspaceNewTreeFilterClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceNewTableFilterClick"),
                      &TAddinModule::ButtonWorkspaceNewTableFilterClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceNewConsolidateFormulaClick"),
                      &TAddinModule::ButtonWorkspaceNewConsolidateFormulaClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceNewConsolidateRecordsClick"),
                      &TAddinModule::ButtonWorkspaceNewConsolidateRecordsClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceNewConsolidateRecordsWithTotalsClick"),
                      &TAddinModule::ButtonWorkspaceNewConsolidateRecordsWithTotalsClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceNewConsolidateTreeClick"),
                      &TAddinModule::ButtonWorkspaceNewConsolidateTreeClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceInsertFilterClick"),
                      &TAddinModule::ButtonWorkspaceInsertFilterClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceInsertConsolidateClick"),
                      &TAddinModule::ButtonWorkspaceInsertConsolidateClick);
    BindRibbonHandler(QStringLiteral("ButtonWorkspaceInsertCustomizeConsolidateClick"),
                      &TAddinModule::ButtonWorkspaceInsertCustomizeConsolidateClick);
    BindRibbonHandler(QStringLiteral("ButtonFileDownloadClick"),
                      &TAddinModule::ButtonFileDownloadClick);
    BindRibbonHandler(QStringLiteral("ButtonFileUploadClick"),
                      &TAddinModule::ButtonFileUploadClick);
    BindRibbonHandler(QStringLiteral("ButtonFileInsertDownloadFileClick"),
                      &TAddinModule::ButtonFileInsertDownloadFileClick);
    BindRibbonHandler(QStringLiteral("ButtonFileInsertCloseFileClick"),
                      &TAddinModule::ButtonFileInsertCloseFileClick);
    BindRibbonHandler(QStringLiteral("ButtonFileInsertQuitClick"),
                      &TAddinModule::ButtonFileInsertQuitClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionInsertClick"),
                      &TAddinModule::ButtonFunctionInsertClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionReplaceAllWorkbooksClick"),
                      &TAddinModule::ButtonFunctionReplaceAllWorkbooksClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionReplaceActiveWorkbookClick"),
                      &TAddinModule::ButtonFunctionReplaceActiveWorkbookClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionReplaceActiveWorksheetClick"),
                      &TAddinModule::ButtonFunctionReplaceActiveWorksheetClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionReplaceActiveSelectionClick"),
                      &TAddinModule::ButtonFunctionReplaceActiveSelectionClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionRestoreAllWorkbooksClick"),
                      &TAddinModule::ButtonFunctionRestoreAllWorkbooksClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionRestoreActiveWorkbookClick"),
                      &TAddinModule::ButtonFunctionRestoreActiveWorkbookClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionRestoreActiveWorksheetClick"),
                      &TAddinModule::ButtonFunctionRestoreActiveWorksheetClick);
    BindRibbonHandler(QStringLiteral("ButtonFunctionRestoreActiveSelectionClick"),
                      &TAddinModule::ButtonFunctionRestoreActiveSelectionClick);
    BindRibbonHandler(QStringLiteral("ButtonCellsMarkClick"), &TAddinModule::ButtonCellsMarkClick);
    BindRibbonHandler(QStringLiteral("ButtonCellsHideClick"), &TAddinModule::ButtonCellsHideClick);
    BindRibbonHandler(QStringLiteral("ButtonCellsShowClick"), &TAddinModule::ButtonCellsShowClick);
    // The two style handlers carry no Click at the end, neither in the name nor in the method, so
    // the pattern of the other entries does not fit them.
    BindRibbonHandler(QStringLiteral("ButtonCellsStyleNavigationBlue"),
                      &TAddinModule::ButtonCellsStyleNavigationBlue);
    BindRibbonHandler(QStringLiteral("ButtonCellsStyleNavigationGray"),
                      &TAddinModule::ButtonCellsStyleNavigationGray);
    BindRibbonHandler(QStringLiteral("ButtonCellsClearClick"),
                      &TAddinModule::ButtonCellsClearClick);
    BindRibbonHandler(QStringLiteral("ButtonUpdateSaveCellValuesClick"),
                      &TAddinModule::ButtonUpdateSaveCellValuesClick);
    // A click looks its handler up when it comes, so that names bound later are found.
    ForEachControl(Ribbon->Controls, [this](TRibbonControl &ioControl) {
        // Controls without an action keep the OnClick they have. The name is copied into the
        // click, so a later change of OnAction has no effect on it, and a control added after this
        // walk gets no click from here. The click also holds this module, which must therefore
        // live as long as the controls can be pressed.
        if (!ioControl.OnAction.isEmpty())
            ioControl.OnClick = [this, name = ioControl.OnAction](TRibbonControl &iControl) {
                RibbonClick(name, iControl);
            };
    });
}

void TAddinModule::BindRibbonHandler(const QString &iName, TRibbonHandler iHandler)
{
    // Binding a name again replaces its handler; a name has one handler at most.
    FRibbonHandlers.insert(iName, iHandler);
}

QStringList TAddinModule::BoundRibbonHandlers() const
{
    // Sorted, so that the answer does not depend on the order in which the names were bound.
    QStringList names = FRibbonHandlers.keys();
    names.sort();
    return names;
}

void TAddinModule::RibbonClick(const QString &iName, TRibbonControl &iControl)
{
    // Looking up with constFind adds no entry for an unknown name. The handler is an iterator to a
    // member function pointer, hence the two stars in the call: one reaches the pointer, the other
    // belongs to the call through it. An exception from the handler is not caught here and goes on
    // to whoever raised the click.
    if (const auto handler = FRibbonHandlers.constFind(iName); handler != FRibbonHandlers.cend()) {
        (this->**handler)(iControl);
        return;
    }
    // An action without a handler is no error: the click does nothing except leave this line,
    // which names both the action and the control's Id.
    if (FSite)
        FSite->Log(QStringLiteral("%1 of \"%2\" is not available yet.").arg(iName, iControl.Id));
}

void TAddinModule::CheckFunctionReplaceSaveToCommentClick(TRibbonControl &iControl)
{
    // Pressed is taken as the state after the click. The replace buttons read the flag when they
    // are pressed, so a change applies from the next replacement on and leaves comments already
    // written alone.
    SaveToComment = iControl.Pressed;
}

void TAddinModule::CheckSettingsSaveInputImmediatelyClick(TRibbonControl &iControl)
{
    // Only the flag changes; input made earlier is not saved by switching this on.
    SaveInputImmediately = iControl.Pressed;
}

void TAddinModule::CheckSettingsAutomaticRefreshClick(TRibbonControl &iControl)
{
    // Switching it on refreshes nothing by itself. The flag is read when the message of an opened
    // workbook is handled, so a change between the opening and the delivery still counts; Recalc
    // refreshes whatever it says.
    AutomaticRefresh = iControl.Pressed;
}

void TAddinModule::ButtonSettingsHelpClick(TRibbonControl &)
{
    OpenWebSitePath(QStringLiteral("applications/addin"));
}

void TAddinModule::ButtonSettingsInfoClick(TRibbonControl &)
{
    TWinInfoForm::Execute();
}
