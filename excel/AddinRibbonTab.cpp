/*
 * Keeps the ribbon tab as one flat table and turns it into a tree of controls.
 * AddAddinRibbonControls walks the table once from top to bottom and hangs each row below the
 * nearest earlier row that is one level higher. The order of the rows is therefore both the order
 * in which controls are added and their nesting, so moving a row can give it another parent.
 * Handlers are carried only as names, which the compiler does not compare with the module's
 * methods.
 */
#include "excel/AddinRibbonTab.h"

#include <vector>

namespace {

using K = TRibbonKind;
// Short names keep a table row on one line.
constexpr TRibbonSize R = TRibbonSize::Regular;
constexpr TRibbonSize L = TRibbonSize::Large;

// A plain aggregate filled by position, so the order of the fields must match the order of the
// values in the rows. The texts are pointers to literals and become QStrings only when the
// controls are made.
struct TRow
{
    // The first row must be 0, and a row may be at most one level deeper than the row before it.
    // Going back can skip levels: the last restore button on 4 is followed by GroupCells on 0.
    int Level; // 0 a group, 1 its controls, deeper the content of menus and split buttons
    // The prefix does not decide the kind: "ButtonCellsStyle" is a menu. Read as Latin-1, like the
    // other texts.
    const char *Id;
    K Kind;
    // Large is used only on level 1; groups and the contents of menus are all Regular.
    TRibbonSize Size;
    // Empty for separators and for the menus inside split buttons.
    const char *Caption;
    // An index, with -1 for rows without a picture: labels, separators, check boxes and the menus
    // inside split buttons. Rows may share one, as the two "All Workbooks" buttons share 374.
    int Image;
    // Empty for rows that run nothing: groups, labels, menus, separators and split buttons. It
    // cannot be derived from the Id: "ButtonFunctionRestoreWorkbook" runs
    // "ButtonFunctionRestoreActiveWorkbookClick".
    const char *Handler;
    // Last and with a default, so that rows can leave it out; only the two logon labels set it, to
    // 1.
    int Tag = 0;
};

// Ids and handler names as they stand, the misspelt separator and the handlers that do not
// follow their button's name included.
// clang-format off
const TRow Rows[] = {
    { 0, "GroupDatabase", K::Group, R, "Database", 1, "" },
    { 1, "ButtonDatabaseLogon", K::Button, L, "Logon", 2, "ButtonDatabaseLogonClick" },
    { 1, "ButtonDatabaseManager", K::Button, L, "Manager", 4, "ButtonDatabaseManagerClick" },
    { 1, "LabelDatabaseUser", K::Label, R, "User", -1, "", 1 },
    { 1, "LabelDatabaseDatabase", K::Label, R, "Database", -1, "", 1 },

    { 0, "GroupWorkspace", K::Group, R, "Workspace", 11, "" },
    { 1, "ButtonWorkspaceNew", K::Button, R, "New", 46, "ButtonWorkspaceNewClick" },
    { 1, "ButtonWorkspaceOpen", K::Button, R, "Open", 42, "ButtonWorkspaceOpenClick" },
    { 1, "ButtonWorkspaceSaveAll", K::Button, R, "Save All", 36, "ButtonWorkspaceSaveAllClick" },
    { 1, "ButtonWorkspaceCustomize", K::Button, L, "Customize", 11, "ButtonWorkspaceCustomizeClick" },
    { 1, "MenuWorkspaceNew", K::Menu, L, "New Object", 42, "" },
    { 2, "ButtonWorkspaceNewItemsFilter", K::Button, R, "Items Filter", 185, "ButtonWorkspaceNewItemsFilterClick" },
    { 2, "ButtonWorkspaceNewTreeFilter", K::Button, R, "Tree Filter", 185, "ButtonWorkspaceNewTreeFilterClick" },
    { 2, "ButtonWorkspaceNewTableFilter", K::Button, R, "Table Filter", 341, "ButtonWorkspaceNewTableFilterClick" },
    { 2, "SeparatorWorkspaceNewTreeFilter", K::Separator, R, "", -1, "" },
    { 2, "ButtonWorkspaceNewConsolidateFormula", K::Button, R, "Consolidate Formula", 335, "ButtonWorkspaceNewConsolidateFormulaClick" },
    { 2, "ButtonWorkspaceNewConsolidateRecords", K::Button, R, "Consolidate Records", 72, "ButtonWorkspaceNewConsolidateRecordsClick" },
    { 2, "ButtonWorkspaceNewConsolidateRecordsWithTotals", K::Button, R, "Consolidate Records With Totals", 215, "ButtonWorkspaceNewConsolidateRecordsWithTotalsClick" },
    { 2, "ButtonWorkspaceNewConsolidateTree", K::Button, R, "Consolidate Tree", 157, "ButtonWorkspaceNewConsolidateTreeClick" },
    { 1, "MenuWorkspaceInsert", K::Menu, L, "Insert Object", 43, "" },
    { 2, "ButtonWorkspaceInsertFilter", K::Button, R, "Filter", 185, "ButtonWorkspaceInsertFilterClick" },
    { 2, "ButtonWorkspaceInsertConsolidation", K::Button, R, "Consolidate", 369, "ButtonWorkspaceInsertConsolidateClick" },
    { 2, "ButtonWorkspaceInsertCustomizeConsolidate", K::Button, R, "Customize Consolidate", 336, "ButtonWorkspaceInsertCustomizeConsolidateClick" },

    { 0, "GroupFile", K::Group, R, "Workbook", 12, "" },
    { 1, "ButtonFileDownload", K::Button, L, "Download", 32, "ButtonFileDownloadClick" },
    { 1, "ButtonFileUpload", K::Button, L, "Upload", 31, "ButtonFileUploadClick" },
    { 1, "MenuFileInsert", K::Menu, L, "Insert Navigation", 45, "" },
    { 2, "ButtonFileInsertDownloadFile", K::Button, R, "Download Workbook", 372, "ButtonFileInsertDownloadFileClick" },
    { 2, "ButtonFileInsertCloseFile", K::Button, R, "Close Workbook", 35, "ButtonFileInsertCloseFileClick" },
    { 2, "ButtonFileInsertQuit", K::Button, R, "Quit Application", 379, "ButtonFileInsertQuitClick" },

    { 0, "GroupFunction", K::Group, R, "Extended Functions", 28, "" },
    { 1, "ButtonFunctionInsert", K::Button, L, "Insert Function", 28, "ButtonFunctionInsertClick" },
    { 1, "MenuFunctionExchange", K::Menu, L, "Exchange", 34, "" },
    // A split button's button part runs nothing; its menu is a control of its own.
    { 2, "ButtonFunctionReplace", K::SplitButton, R, "Convert Function to Value", 37, "" },
    { 3, "MenuFunctionReplace", K::Menu, R, "", -1, "" },
    { 4, "ButtonFunctionReplaceAllWorkbooks", K::Button, R, "All Workbooks", 374, "ButtonFunctionReplaceAllWorkbooksClick" },
    { 4, "ButtonFunctionReplaceActiveWorkbook", K::Button, R, "Active Workbook", 72, "ButtonFunctionReplaceActiveWorkbookClick" },
    { 4, "ButtonFunctionReplaceActiveWorksheet", K::Button, R, "Active Sheet", 155, "ButtonFunctionReplaceActiveWorksheetClick" },
    { 4, "ButtonFunctionReplaceActiveSelection", K::Button, R, "Active Selection", 375, "ButtonFunctionReplaceActiveSelectionClick" },
    { 4, "SeperatorFunctionReplaceActiveSelection", K::Separator, R, "", -1, "" },
    { 4, "CheckFunctionReplaceSaveToComment", K::CheckBox, R, "Save Function to Comment", -1, "CheckFunctionReplaceSaveToCommentClick" },
    { 2, "ButtonFunctionRestore", K::SplitButton, R, "Restore Function from Comment", 29, "" },
    { 3, "MenuFunctionRestore", K::Menu, R, "", -1, "" },
    { 4, "ButtonFunctionRestoreAllWorkbooks", K::Button, R, "All Workbooks", 374, "ButtonFunctionRestoreAllWorkbooksClick" },
    { 4, "ButtonFunctionRestoreWorkbook", K::Button, R, "Active Workbook", 72, "ButtonFunctionRestoreActiveWorkbookClick" },
    { 4, "ButtonFunctionRestoreWorksheet", K::Button, R, "Active Sheet", 155, "ButtonFunctionRestoreActiveWorksheetClick" },
    { 4, "ButtonFunctionRestoreSelection", K::Button, R, "Active Selection", 375, "ButtonFunctionRestoreActiveSelectionClick" },

    { 0, "GroupCells", K::Group, R, "Cells", 51, "" },
    { 1, "ButtonCellsMark", K::Button, L, "Mark to Hide", 49, "ButtonCellsMarkClick" },
    { 1, "ButtonCellsHide", K::Button, L, "Hide", 37, "ButtonCellsHideClick" },
    { 1, "ButtonCellsShow", K::Button, L, "Show", 36, "ButtonCellsShowClick" },
    { 1, "ButtonCellsStyle", K::Menu, L, "Style", 50, "" },
    { 2, "ButtonCellsStyleNavigationWeb", K::Button, R, "Navigation Blue", 377, "ButtonCellsStyleNavigationBlue" },
    { 2, "ButtonCellsStyleNavigationGray", K::Button, R, "Navigation Gray", 378, "ButtonCellsStyleNavigationGray" },
    { 1, "ButtonCellsClear", K::Button, L, "Clear", 23, "ButtonCellsClearClick" },

    { 0, "GroupUpdate", K::Group, R, "Update", 24, "" },
    { 1, "ButtonUpdateSaveCellValues", K::Button, L, "Save Cell Values", 10, "ButtonUpdateSaveCellValuesClick" },
    { 1, "ButtonUpdateRecalc", K::Button, L, "Recalc", 7, "ButtonUpdateRecalcClick" },

    { 0, "GroupSettings", K::Group, R, "Settings", 15, "" },
    { 1, "MenuSettings", K::Menu, R, "Settings", 179, "" },
    { 2, "CheckSettingsAutomaticRefresh", K::CheckBox, R, "Automatic Refresh", -1, "CheckSettingsAutomaticRefreshClick" },
    { 2, "CheckSettingsSaveInputImmediately", K::CheckBox, R, "Save Input Immediately", -1, "CheckSettingsSaveInputImmediatelyClick" },
    { 1, "ButtonSettingsHelp", K::Button, R, "Help", 158, "ButtonSettingsHelpClick" },
    { 1, "ButtonSettingsInfo", K::Button, R, "Info", 208, "ButtonSettingsInfoClick" },
};
// clang-format on

} // namespace

// Adds the full set on each call without looking at what the tab already holds, so a second call
// on the same tab would add every group again.
void AddAddinRibbonControls(TRibbonTab &ioTab)
{
    // The last control made on each level, the parent of the next level's rows.
    std::vector<TRibbonControl *> parents;
    for (const TRow &row : Rows) {
        TRibbonControlPtr control = TRibbonControl::Make(
            row.Kind, QString::fromLatin1(row.Id), QString::fromLatin1(row.Caption), row.Size);
        // These properties are set before the control is handed over, since the pointer is moved
        // away below.
        control->ImageIndex = row.Image;
        control->OnAction = QString::fromLatin1(row.Handler);
        control->Tag = row.Tag;
        // The labels show the logon and never take input.
        control->Enabled = row.Kind != K::Label;
        // Cuts the chain back to the row's ancestors. After the check box on level 4 the chain has
        // five entries; ButtonFunctionRestore on level 2 shortens it to GroupFunction and
        // MenuFunctionExchange, and the menu at the end becomes its parent. A row that skipped a
        // level would make resize append null pointers instead, and the Add below would go through
        // one.
        parents.resize(std::size_t(row.Level));
        // On level 0 the chain is empty and back() must not be called, so groups go to the tab
        // itself. Either way the control is moved into its parent, and only the returned reference
        // may be used afterwards.
        TRibbonControl &added = row.Level == 0 ? ioTab.Add(std::move(control))
                                               : parents.back()->Add(std::move(control));
        // Controls without children are pushed too; the next row on the same or a higher level
        // cuts them off again. The pointers are not owned and rely on the tab and its controls
        // keeping what was added.
        parents.push_back(&added);
    }
}
