#pragma once

#include "platform/com/ComAddin.h"
#include "platform/com/ComTypeInfo.h"
#include "platform/excel/ExcelAddin.h"
#include "platform/excel/HostRibbon.h"

#include <QHash>
#include <QStringList>

#include <memory>

// The add-in's COM class coMorvexAddin: the automation object whose dispatch interface
// IcoMorvexAddin carries one method per worksheet function, and the class factory that the
// library registers when it loads.

constexpr TGuid LIBID_MorvexAddin = ComGuid("{FE766F1E-43BC-4BAA-852E-890ABFA9CA2B}");
constexpr TGuid IID_IcoMorvexAddin = ComGuid("{4A429257-DC60-4606-8DBB-C363283186D5}");
constexpr TGuid CLASS_coMorvexAddin = ComGuid("{60D17853-36A1-4DB7-9608-5EAC8F07F95B}");

// The library's type library.
const TComTypeLibInfo &MorvexAddinTypeLibrary();
// The add-in module's settings that its registration uses (AddInName "MorvexAddin",
// LoadBehavior 3, RegisterForAllUsers false).
TComAddinSettings AddinModuleSettings();

class TcoMorvexAddin : public TComDispatchObject
{
public:
    TcoMorvexAddin();

protected:
    HRESULT InvokeMethod(const TComMethodInfo &iMethod,
                         const QVariantList &iArgs,
                         QVariant &oResult) override;

private:
    HRESULT MVX_TEST(const QVariant &iInput, QVariant &oOutput);

    // The worksheet functions 202 to 214 (MorvexAddinFunctions.cpp): every argument in its
    // declared order, omitted ones holding their defaults. Nothing thrown leaves them; an
    // argument with no text fails the call.
    HRESULT
    InvokeFunction(const TComMethodInfo &iMethod, const QVariantList &iArgs, QVariant &oResult);
    static void MVX_WS_GETCONSVALUE(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_SETCONSVALUE(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_FILTERTEXT(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_ITEMBYNAME(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_ITEMBYNUMBER(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_ITEMSCOUNT(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_TREEITEMBYNAME(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_TREEITEMBYNUMBER(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_TREEITEMSCOUNT(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_DB_GETTABLEVALUE(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_DB_SETTABLEVALUE(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_DB_ITEMBYNAME(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_DB_TREEITEMBYNAME(const QVariantList &iArgs, QVariant &oOut);
};

// Argument conversions of the worksheet functions. Number: a decimal integer with an optional
// sign, else -1. Indent: TextToBool.
int FunctionNumber(const QString &iText);
bool FunctionIndent(const QString &iText);

// ---------------------------------------------------------------------------------------------
// The add-in module: one per library, created by the host's start of coMorvexAddin and freed by
// its end. It owns the ribbon tab and the task-pane manager and sets the module's globals
// (core/forms/UtilGlobals.h) between Initialize and Finalize.

class IMessageSink;
class TCommandBarEvent;
class TDialogMessageSink;
class TExcelAppEvents;
struct TAddinRibbon;
class TStyleModuleForm;
class TTaskPaneManager;

class TAddinModule
{
public:
    // iApplication and iSite are the host's; the module holds both until it goes.
    TAddinModule(IApplication *iApplication, IAddinSite *iSite);
    ~TAddinModule();
    TAddinModule(const TAddinModule &) = delete;
    TAddinModule &operator=(const TAddinModule &) = delete;

    // The host's start and end, and its colour-scheme change (0 to 255).
    void Initialize();
    void Finalize();
    // After Initialize threw: ends what it had started, in reverse order (events, sink, global
    // state when it was made, tab, style module), and clears the module's globals.
    void AbandonStart();
    void ColorSchemeChanged(int iColorScheme);

    // Replaces the command-bar sink by a new one on the application's command bars.
    void ConnectCommandBars();
    // Disconnects the current sink, when there is one.
    void DisconnectCommandBars();

    IApplication *Application() const { return FApplication.Get(); }
    IAddinSite *Site() const { return FSite.Get(); }
    // The sink connected now, or null. Not owned: the command bars hold it.
    TCommandBarEvent *CommandBarEvent() const { return FCommandBarEvent; }

    // Components.
    std::shared_ptr<TRibbonTab> Ribbon;
    std::unique_ptr<TTaskPaneManager> TaskPaneManager;

    // --- Ribbon section (excel/AddinModuleRibbon.cpp) --------------------------------------
    // A ribbon handler: runs on a click of a control whose handler name is bound to it.
    using TRibbonHandler = void (TAddinModule::*)(TRibbonControl &iControl);

    // Ribbon with the way to have the host read it again, for the walks of UtilRibbon.
    TAddinRibbon RibbonWalk();
    // Fills Ribbon with the tab's groups and controls; called once by the constructor.
    void CreateRibbonControls();
    // Glyphs, captions, settings check boxes, visibility; called once by Initialize.
    void InitializeRibbon();
    // Loads the glyphs again from the image lists of the current skin.
    void ReloadRibbonGlyphs();
    // Label captions and visibility from the connection, and the object pane's availability.
    void UpdateRibbonAndTaskPane();

    bool Enabled() const { return FEnabled; }
    // Nothing when iEnabled is the current value; else the ribbon, then every filter pane,
    // then every object pane.
    void SetEnabled(bool iEnabled);

    // Handler names to methods, filled by BindRibbonHandlers (called by the constructor).
    void BindRibbonHandlers();
    void BindRibbonHandler(const QString &iName, TRibbonHandler iHandler);
    // The bound names, sorted.
    QStringList BoundRibbonHandlers() const;
    // Runs the method bound to iName; an unbound name does nothing but write one log line.
    void RibbonClick(const QString &iName, TRibbonControl &iControl);

    void CheckFunctionReplaceSaveToCommentClick(TRibbonControl &iControl);
    void CheckSettingsSaveInputImmediatelyClick(TRibbonControl &iControl);
    void CheckSettingsAutomaticRefreshClick(TRibbonControl &iControl);
    void ButtonSettingsHelpClick(TRibbonControl &iControl);
    void ButtonSettingsInfoClick(TRibbonControl &iControl);
    // --- End of the ribbon section -----------------------------------------------------------

    // --- Events section (excel/AddinModuleEvents.cpp) ----------------------------------------
    // The messages the add-in posts to itself; the target is null for 11024, the workbook for
    // 11025 and the filter pane's Object() for 11026 and 11027.
    static constexpr int MessageOpenLogonWorkbook = 11024;
    static constexpr int MessageWorkbookOpened = 11025;
    static constexpr int MessageInputComment = 11026;
    static constexpr int MessageInputFormula = 11027;

    // The application's events, forwarded by ExcelAppEvents from Initialize to Finalize.
    void SheetBeforeDoubleClick(IWorksheet *iSheet, IRange *iTarget, bool &ioCancel);
    void WorkbookActivate(IWorkbook *iExcelWorkbook);
    void WorkbookBeforeClose(IWorkbook *iWorkbook, bool &ioCancel);
    void WorkbookNewChart(IWorkbook *iWorkbook, IDispatch *iChart);
    void WorkbookOpen(IWorkbook *iWorkbook);
    // Posts a message to SendMessages through the host; it runs after the current handler.
    void SendMessage(int iMsg, IUnknown *iWParam, qint64 iLParam = 0);
    // The host's delivery of a posted message; other numbers are ignored.
    void SendMessages(int iMsg, IUnknown *iWParam, qint64 iLParam);
    // The application's full recalculation; never throws.
    void Recalc();
    // The listener while connected, else null.
    TExcelAppEvents *ExcelAppEvents() const { return FExcelAppEvents.get(); }
    // --- End of the events section -----------------------------------------------------------

    // --- Ribbon actions ------------------------------------------------------------------------
    // Logon, the manager program, Recalc (excel/AddinModuleDatabase.cpp).
    void ButtonDatabaseLogonClick(TRibbonControl &iControl);
    void ButtonDatabaseManagerClick(TRibbonControl &iControl);
    void ButtonUpdateRecalcClick(TRibbonControl &iControl);

    // Workspaces, new and inserted objects, server workbooks and navigation cells
    // (excel/AddinModuleWorkspace.cpp).
    void ButtonWorkspaceNewClick(TRibbonControl &iControl);
    void ButtonWorkspaceOpenClick(TRibbonControl &iControl);
    void ButtonWorkspaceSaveAllClick(TRibbonControl &iControl);
    void ButtonWorkspaceCustomizeClick(TRibbonControl &iControl);
    void ButtonWorkspaceNewItemsFilterClick(TRibbonControl &iControl);
    void ButtonWorkspaceNewTreeFilterClick(TRibbonControl &iControl);
    void ButtonWorkspaceNewTableFilterClick(TRibbonControl &iControl);
    void ButtonWorkspaceNewConsolidateFormulaClick(TRibbonControl &iControl);
    void ButtonWorkspaceNewConsolidateRecordsClick(TRibbonControl &iControl);
    void ButtonWorkspaceNewConsolidateRecordsWithTotalsClick(TRibbonControl &iControl);
    void ButtonWorkspaceNewConsolidateTreeClick(TRibbonControl &iControl);
    void ButtonWorkspaceInsertFilterClick(TRibbonControl &iControl);
    void ButtonWorkspaceInsertConsolidateClick(TRibbonControl &iControl);
    void ButtonWorkspaceInsertCustomizeConsolidateClick(TRibbonControl &iControl);
    void ButtonFileDownloadClick(TRibbonControl &iControl);
    void ButtonFileUploadClick(TRibbonControl &iControl);
    void ButtonFileInsertDownloadFileClick(TRibbonControl &iControl);
    void ButtonFileInsertCloseFileClick(TRibbonControl &iControl);
    void ButtonFileInsertQuitClick(TRibbonControl &iControl);

    // Functions, cells and Save Cell Values (excel/AddinModuleCells.cpp).
    void ButtonFunctionInsertClick(TRibbonControl &iControl);
    void ButtonFunctionReplaceAllWorkbooksClick(TRibbonControl &iControl);
    void ButtonFunctionReplaceActiveWorkbookClick(TRibbonControl &iControl);
    void ButtonFunctionReplaceActiveWorksheetClick(TRibbonControl &iControl);
    void ButtonFunctionReplaceActiveSelectionClick(TRibbonControl &iControl);
    void ButtonFunctionRestoreAllWorkbooksClick(TRibbonControl &iControl);
    void ButtonFunctionRestoreActiveWorkbookClick(TRibbonControl &iControl);
    void ButtonFunctionRestoreActiveWorksheetClick(TRibbonControl &iControl);
    void ButtonFunctionRestoreActiveSelectionClick(TRibbonControl &iControl);
    void ButtonCellsMarkClick(TRibbonControl &iControl);
    void ButtonCellsHideClick(TRibbonControl &iControl);
    void ButtonCellsShowClick(TRibbonControl &iControl);
    void ButtonCellsStyleNavigationBlue(TRibbonControl &iControl);
    void ButtonCellsStyleNavigationGray(TRibbonControl &iControl);
    void ButtonCellsClearClick(TRibbonControl &iControl);
    void ButtonUpdateSaveCellValuesClick(TRibbonControl &iControl);
    // --- End of the ribbon actions -------------------------------------------------------------

private:
    void ClearGlobals();
    // The add-in's failures go to its message dialog from the start on; the end gives the
    // host's process back the sink it had.
    void InstallMessageSink();
    void RestoreMessageSink();
    void ConnectAppEvents();
    void DisconnectAppEvents();

    TComPtr<IApplication> FApplication;
    TComPtr<IAddinSite> FSite;
    std::unique_ptr<TStyleModuleForm> FStyleModule;
    std::unique_ptr<TDialogMessageSink> FMessageSink;
    IMessageSink *FPreviousSink = nullptr;
    bool FGlobalsCreated = false;
    bool FEnabled = true;
    TCommandBarEvent *FCommandBarEvent = nullptr;
    QHash<QString, TRibbonHandler> FRibbonHandlers;
    std::unique_ptr<TExcelAppEvents> FExcelAppEvents;
};

// The module's listener on the application's events: each goes to the module's handler of
// that name. A handler's exception goes no further than one line in the host's log.
class TExcelAppEvents final : public IApplicationEvents
{
public:
    explicit TExcelAppEvents(TAddinModule &iModule)
        : FModule(iModule)
    {
    }

    void SheetBeforeDoubleClick(IWorksheet *iSheet, IRange *iTarget, bool &ioCancel) override;
    void WorkbookActivate(IWorkbook *iWorkbook) override;
    void WorkbookBeforeClose(IWorkbook *iWorkbook, bool &ioCancel) override;
    void WorkbookNewChart(IWorkbook *iWorkbook, IDispatch *iChart) override;
    void WorkbookOpen(IWorkbook *iWorkbook) override;

private:
    template<typename TCall> void Guard(const char *iEvent, TCall iCall);

    TAddinModule &FModule;
};
