/*
 * Runs the console's main window: database tree, command pages, command tree, and the menus and
 * toolbars acting on them. The constructor makes the widgets, wires them, then sets up shared
 * variables, page control and stored settings; a posted event starts the logon from the event
 * loop. Handlers that work on a page get it from ActivePage, which can be null. Two recent lists
 * are kept newest first, and FRecentCommandIndex is a position in the command list or -1. Session
 * changes arrive through SessionChanged and refresh what is enabled. Closing must save the
 * settings before the lists and shared variables are released.
 */
#include "console/WinStart.h"

#include "console/EditorCommand.h"
#include "console/WinColumns.h"
#include "console/WinCommandReference.h"
#include "console/WinCommandTree.h"
#include "console/UtilImage.h"
#include "console/WinDatabaseTree.h"
#include "console/WinFind.h"
#include "console/CommandPage.h"
#include "console/UtilDialog.h"
#include "console/UtilRegistryIni.h"
#include "console/UtilScript.h"
#include "console/UtilToolBar.h"
#include "console/UtilVariable.h"
#include "console/WinTest.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "core/forms/WinAbout.h"
#include "core/forms/WinLogon.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Section of the window's own settings. The two recent lists have sections of their own, with the
// keys "1", "2" and so on, where "1" is the newest entry.
const QString FormSection = QStringLiteral("Form\\WinStartForm");
const QString RecentFilesSection = QStringLiteral("RecentFiles");
const QString RecentCommandsSection = QStringLiteral("RecentCommands");
const QString CrLf = QStringLiteral("\r\n");
// Default width of both side panels, used for the first layout and again when no width is stored.
const int PanelWidth = 216;
const int PanelMinimumWidth = 100;
// Choices of the Decimal Places menu. The number is at once the item's caption, the end of its
// object name and the data its click handler reads.
const int DecimalPlaces[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 16 };

// Makes the key by which two file names count as the same entry: outer blanks and letter case are
// ignored, on any file system. "C:\Data\a.txt" and "c:\data\A.TXT " give one key. The key is for
// comparing; the list keeps the name as it was passed in.
QString SameFileKey(const QString &iFileName)
{
    return iFileName.trimmed().toUpper();
}

// Doubles ampersands, because a single one in an action's text marks the next letter as its
// mnemonic and isn't drawn. "R&D.txt" becomes "R&&D.txt" and is displayed as "R&D.txt". The
// parameter is taken by value, so the caller's string stays unchanged.
QString MenuText(QString iText)
{
    return iText.replace(u'&', QLatin1String("&&"));
}

// A null connection counts as not connected, so callers may use ConsoleConnection without a
// further null check once this returns true.
bool Connected()
{
    return ConsoleConnection && ConsoleConnection->Active();
}

} // namespace

// The order is fixed: ConnectComponents needs the actions that CreateComponents makes, and
// FormCreate needs the panels, trees, labels and menus.
TWinStartForm::TWinStartForm(QWidget *iParent)
    : QMainWindow(iParent)
{
    CreateComponents();
    ConnectComponents();
    FormCreate();
}

// Covers a window that is destroyed without having been closed, for example by its parent. After a
// normal close FormClose has already done this work and set FFinalized, so the variables aren't
// finalized twice. No settings are stored on this path.
TWinStartForm::~TWinStartForm()
{
    if (!FFinalized) {
        LogonHooks().SetDebugMode = nullptr;
        FinalizeVariables();
    }
}

// Components

void TWinStartForm::CreateComponents()
{
    setObjectName(QStringLiteral("WinStartForm"));
    setWindowTitle(QStringLiteral("Morvex Console"));
    // An accepted close also deletes the window, so it has to be created with new, and pointers to
    // it are invalid after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(400, 300);
    // Must come before the centring below, which uses the window's current rectangle. LoadSettings
    // runs later and can replace both size and position.
    resize(757, 546);
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The menus come first because the toolbar shows the same action objects.
    CreateMenus();
    CreateToolBars();
    CreatePanels();

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    // Takes the whole width of the status bar. UpdateConnection writes the session's caption into
    // it and empties it without a session.
    StatusPanel = new QLabel(statusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    statusBar->addWidget(StatusPanel, 1);
    setStatusBar(statusBar);
}

// Creates the actions and menus with this window as parent, so they live as long as it does. The
// recent entries aren't made here: they are inserted when their menu is about to open.
void TWinStartForm::CreateMenus()
{
    // Makes a named action and appends it to the menu, so the order of the calls is the order on
    // screen. With a null menu the action stands alone and the caller has to attach it somewhere.
    const auto action = [this](QMenu *iMenu, const char *iName, const QString &iText) {
        auto *item = new QAction(iText, this);
        item->setObjectName(QString::fromLatin1(iName));
        if (iMenu)
            iMenu->addAction(item);
        return item;
    };
    // Makes a menu that is attached to nothing yet. It is shown only where it is later added to
    // the menu bar, to another menu or handed on as a popup.
    const auto menu = [this](const char *iName, const QString &iTitle) {
        auto *item = new QMenu(iTitle, this);
        item->setObjectName(QString::fromLatin1(iName));
        return item;
    };

    MenuFile = menu("MenuFile", QStringLiteral("&File"));
    MenuFileNew = action(MenuFile, "MenuFileNew", QStringLiteral("&New"));
    MenuFileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MenuFileNew->setIcon(ConsoleThemeImage("document-new"));
    MenuFileOpen = action(MenuFile, "MenuFileOpen", QStringLiteral("&Open..."));
    MenuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MenuFileOpen->setIcon(ConsoleThemeImage("document-open"));
    MenuFile->addSeparator();
    MenuFileSave = action(MenuFile, "MenuFileSave", QStringLiteral("&Save"));
    MenuFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuFileSave->setIcon(ConsoleThemeImage("document-save"));
    MenuFileSaveAs = action(MenuFile, "MenuFileSaveAs", QStringLiteral("Save &As..."));
    MenuFileSaveAs->setIcon(ConsoleThemeImage("document-save-as"));
    MenuFileSaveAll = action(MenuFile, "MenuFileSaveAll", QStringLiteral("Save A&ll"));
    MenuFileSaveAll->setIcon(ConsoleThemeImage("document-save-all"));
    MenuFile->addSeparator();
    MenuFileClose = action(MenuFile, "MenuFileClose", QStringLiteral("&Close"));
    MenuFileClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    MenuFileClose->setIcon(ConsoleThemeImage("document-close"));
    MenuFileCloseAll = action(MenuFile, "MenuFileCloseAll", QStringLiteral("Close A&ll"));
    MenuFileCloseAll->setIcon(ConsoleThemeImage("window-close"));
    MenuFile->addSeparator();
    MenuFileRecentLine
        = action(MenuFile, "MenuFileRecentLine", QStringLiteral("--- Recent Files ---"));
    // A heading, not a command. The recent files are inserted between it and "Clear List".
    MenuFileRecentLine->setEnabled(false);
    MenuFileClearList = action(MenuFile, "MenuFileClearList", QStringLiteral("Clear List"));
    MenuFile->addSeparator();
    MenuFileExit = action(MenuFile, "MenuFileExit", QStringLiteral("E&xit"));
    MenuFileExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    MenuEdit = menu("MenuEdit", QStringLiteral("&Edit"));
    MenuEditUndo = action(MenuEdit, "MenuEditUndo", QStringLiteral("&Undo"));
    MenuEdit->addSeparator();
    MenuEditCut = action(MenuEdit, "MenuEditCut", QStringLiteral("Cu&t"));
    MenuEditCopy = action(MenuEdit, "MenuEditCopy", QStringLiteral("&Copy"));
    MenuEditPaste = action(MenuEdit, "MenuEditPaste", QStringLiteral("&Paste"));
    MenuEditPasteReplaceTabs
        = action(MenuEdit, "MenuEditPasteReplaceTabs", QStringLiteral("Paste Replace Tabs"));
    MenuEditClear = action(MenuEdit, "MenuEditClear", QStringLiteral("Clear"));
    MenuEditSelectAll = action(MenuEdit, "MenuEditSelectAll", QStringLiteral("Select &All"));
    MenuEdit->addSeparator();
    MenuEditFind = action(MenuEdit, "MenuEditFind", QStringLiteral("&Find and Replace..."));
    MenuEditFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    MenuEditChangeComment
        = action(MenuEdit, "MenuEditChangeComment", QStringLiteral("Change Co&mment"));
    MenuEditChangeComment->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    MenuEditChangeComment->setIcon(ConsoleThemeImage("format-text-italic"));

    MenuDatabase = menu("MenuDatabase", QStringLiteral("&Database"));
    MenuDatabaseLogon = action(MenuDatabase, "MenuDatabaseLogon", QStringLiteral("&Logon..."));
    MenuDatabaseLogon->setIcon(ConsoleThemeImage("network-connect"));
    MenuDatabaseSave = action(MenuDatabase, "MenuDatabaseSave", QStringLiteral("&Save"));
    MenuDatabaseSave->setIcon(ConsoleThemeImage("drive-harddisk"));

    MenuCommand = menu("MenuCommand", QStringLiteral("&Command"));
    MenuCommandRun = action(MenuCommand, "MenuCommandRun", QStringLiteral("&Run"));
    MenuCommandRun->setShortcut(QKeySequence(Qt::Key_F5));
    MenuCommandRun->setIcon(ConsoleThemeImage("media-playback-start"));
    MenuCommandIgnoreErrors
        = action(MenuCommand, "MenuCommandIgnoreErrors", QStringLiteral("&Ignore Errors"));
    // Qt flips the check mark itself on a click; MenuCommandIgnoreErrorsClick then sets it again
    // from the page, which holds the real value.
    MenuCommandIgnoreErrors->setCheckable(true);
    MenuCommandRecentSeparator = MenuCommand->addSeparator();
    MenuCommandRecentSeparator->setObjectName(QStringLiteral("MenuCommandRecentSeparator"));
    MenuCommandRecentSeparator->setVisible(false);
    MenuCommandRecentLine
        = action(MenuCommand, "MenuCommandRecentLine", QStringLiteral("--- Recent Commands ---"));
    MenuCommandRecentLine->setEnabled(false);
    // This separator has to follow the heading directly: RebuildRecentCommandItems takes the
    // action after the heading as the place before which it inserts the entries.
    MenuCommand->addSeparator();
    MenuCommandClearList
        = action(MenuCommand, "MenuCommandClearList", QStringLiteral("Clear List"));

    MenuHelp = menu("MenuHelp", QStringLiteral("&Help"));
    MenuHelpCommandReference
        = action(MenuHelp, "MenuHelpCommandReference", QStringLiteral("API Command Reference"));
    MenuHelp->addSeparator();
    MenuHelpInfo = action(MenuHelp, "MenuHelpInfo", QStringLiteral("&Info"));
    MenuHelpTest = action(MenuHelp, "MenuHelpTest", QStringLiteral("&Test"));
    // Hidden until UpdateConnection finds DebugMode set.
    MenuHelpTest->setVisible(false);

    // Never shown: they carry the shortcuts.
    MenuUp = action(nullptr, "MenuUp", QStringLiteral("Up"));
    MenuUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    MenuUp->setIcon(ConsoleThemeImage("go-up"));
    MenuDown = action(nullptr, "MenuDown", QStringLiteral("Down"));
    MenuDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    MenuDown->setIcon(ConsoleThemeImage("go-down"));
    // A shortcut works only through a widget that holds its action. These two are in no menu, so
    // they are added to the window itself, and Ctrl+Up and Ctrl+Down don't depend on the toolbar.
    addAction(MenuUp);
    addAction(MenuDown);

    // Not on the menu bar: the result toolbars and the grids' popup menus use them.
    MenuRecords = menu("MenuRecords", QStringLiteral("Records"));
    MenuRecordsExport = action(MenuRecords, "MenuRecordsExport", QStringLiteral("Export"));
    MenuRecordsColumns = action(MenuRecords, "MenuRecordsColumns", QStringLiteral("Columns"));
    MenuRecordsView = menu("MenuRecordsView", QStringLiteral("View"));
    MenuRecords->addMenu(MenuRecordsView);
    MenuRecordsViewBestFit
        = action(MenuRecordsView, "MenuRecordsViewBestFit", QStringLiteral("Best Fit"));
    MenuRecordsViewBestFit->setCheckable(true);
    MenuRecordsDecimalPlaces = menu("MenuRecordsDecimalPlaces", QStringLiteral("Decimal Places"));
    MenuRecords->addMenu(MenuRecordsDecimalPlaces);
    MenuRecordsDecimalPlacesValues = new QActionGroup(this);
    MenuRecordsDecimalPlacesValues->setObjectName(QStringLiteral("MenuRecordsDecimalPlacesValues"));
    // The group serves to gather the items under one triggered signal and one list. With exclusion
    // off it may have no item checked, which is needed when there is no page or its value isn't
    // among the choices.
    MenuRecordsDecimalPlacesValues->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const int places : DecimalPlaces) {
        // The temporary behind qPrintable lives until the end of this statement, and the helper
        // copies the name into a QString before that.
        auto *item = action(MenuRecordsDecimalPlaces,
                            qPrintable(QStringLiteral("MenuRecordsDecimalPlaces%1").arg(places)),
                            QString::number(places));
        item->setCheckable(true);
        // Read back as an int by the click handler and when the check marks are set, so the
        // caption is free to change.
        item->setData(places);
        MenuRecordsDecimalPlacesValues->addAction(item);
    }

    MenuColumns = menu("MenuColumns", QStringLiteral("Columns"));
    MenuColumnsExport = action(MenuColumns, "MenuColumnsExport", QStringLiteral("Export"));
    MenuColumnsView = menu("MenuColumnsView", QStringLiteral("View"));
    MenuColumns->addMenu(MenuColumnsView);
    MenuColumnsViewBestFit
        = action(MenuColumnsView, "MenuColumnsViewBestFit", QStringLiteral("Best Fit"));
    MenuColumnsViewBestFit->setCheckable(true);

    // The popups hold the same action objects as the menus above, so a handler, text or enabled
    // state set once applies in both places.
    PopupRecords = menu("PopupRecords", QString());
    PopupRecords->addAction(MenuRecordsExport);
    PopupRecords->addAction(MenuRecordsColumns);
    PopupColumns = menu("PopupColumns", QString());
    PopupColumns->addAction(MenuColumnsExport);

    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    for (QMenu *item : { MenuFile, MenuEdit, MenuDatabase, MenuCommand, MenuHelp })
        menuBar()->addMenu(item);
}

// Fills the main toolbar with the menus' own actions instead of separate buttons. Disabling a menu
// action therefore disables its button too, and CreateMenus must have run before.
void TWinStartForm::CreateToolBars()
{
    ToolBarMain = new QToolBar(QStringLiteral("Main"), this);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setMovable(false);
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The toolbar creates the button widget itself when an action is added, so it can be named
    // only afterwards, through widgetForAction.
    const auto button = [this](QAction *iAction, const char *iName) {
        ToolBarMain->addAction(iAction);
        if (QWidget *widget = ToolBarMain->widgetForAction(iAction))
            widget->setObjectName(QString::fromLatin1(iName));
    };
    button(MenuFileNew, "ToolButtonNew");
    button(MenuFileOpen, "ToolButtonOpen");
    button(MenuFileSave, "ToolButtonSave");
    button(MenuFileSaveAs, "ToolButtonSaveAs");
    button(MenuFileSaveAll, "ToolButtonSaveAll");
    button(MenuFileClose, "ToolButtonClose");
    button(MenuFileCloseAll, "ToolButtonCloseAll");
    ToolBarMain->addSeparator();
    button(MenuEditChangeComment, "ToolButtonChangeComment");
    ToolBarMain->addSeparator();
    button(MenuDatabaseLogon, "ToolButtonLogon");
    button(MenuDatabaseSave, "ToolButtonDatabaseSave");
    ToolBarMain->addSeparator();
    button(MenuUp, "ToolButtonUp");
    button(MenuDown, "ToolButtonDown");
    button(MenuCommandRun, "ToolButtonRun");
    // Both names are aliases of the menu actions, not objects of their own. UpdateConnection needs
    // to switch only the menu actions.
    ToolButtonDatabaseSave = MenuDatabaseSave;
    ToolButtonRun = MenuCommandRun;
    addToolBar(Qt::TopToolBarArea, ToolBarMain);
}

// Builds the three columns of the window. The centre gets just an empty layout here, because the
// page control is created later, in FormCreate.
void TWinStartForm::CreatePanels()
{
    SplitterMain = new QSplitter(Qt::Horizontal, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    SplitterMain->setHandleWidth(8);
    // The user can't drag a panel shut, so the minimum widths of the side panels hold while
    // dragging.
    SplitterMain->setChildrenCollapsible(false);
    setCentralWidget(SplitterMain);

    // The side panels may be 100 pixels narrow: their buttons wrap instead of hiding.
    const auto textToolBar = [](QWidget *iParent, const char *iName, const QString &iTitle) {
        auto *toolBar = new TWrapToolBar(iTitle, iParent);
        toolBar->setObjectName(QString::fromLatin1(iName));
        return toolBar;
    };
    // The action belongs to the wrapping toolbar, which returns it for naming. These buttons get
    // their handlers in FormCreate, not in ConnectComponents.
    const auto textButton = [](TWrapToolBar *iToolBar, const char *iName, const QString &iText) {
        QAction *action = iToolBar->AddAction(iText);
        action->setObjectName(QString::fromLatin1(iName));
        return action;
    };

    PanelLeft = new QWidget(SplitterMain);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    PanelLeft->setMinimumWidth(PanelMinimumWidth);
    auto *leftLayout = new QVBoxLayout(PanelLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    ToolBarDatabase = textToolBar(PanelLeft, "ToolBarDatabase", QStringLiteral("Database"));
    ToolButtonDatabaseExpand
        = textButton(ToolBarDatabase, "ToolButtonDatabaseExpand", QStringLiteral("Expand"));
    ToolButtonDatabaseCollapse
        = textButton(ToolBarDatabase, "ToolButtonDatabaseCollapse", QStringLiteral("Collapse"));
    ToolBarDatabase->AddSeparator();
    ToolButtonDatabaseRefresh
        = textButton(ToolBarDatabase, "ToolButtonDatabaseRefresh", QStringLiteral("Refresh"));
    auto *databaseTree = new TDatabaseTree(PanelLeft);
    // The tree asks for the page at the moment it needs it, instead of keeping a pointer that
    // could go stale. Until FormCreate has made the page control the answer is null.
    databaseTree->SetActivePageHandler([this] { return ActivePage(); });
    // FormCreate and LoadDatabaseTree cast this member back with static_cast, which checks nothing
    // at run time. Whatever is stored here must really be a TDatabaseTree; the same goes for
    // TreeCommands and TCommandsTree.
    TreeDatabase = databaseTree;
    leftLayout->addWidget(ToolBarDatabase);
    leftLayout->addWidget(TreeDatabase);

    PanelCenter = new QWidget(SplitterMain);
    PanelCenter->setObjectName(QStringLiteral("PanelCenter"));
    auto *centerLayout = new QVBoxLayout(PanelCenter);
    centerLayout->setContentsMargins(0, 0, 0, 0);

    PanelRight = new QWidget(SplitterMain);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    PanelRight->setMinimumWidth(PanelMinimumWidth);
    auto *rightLayout = new QVBoxLayout(PanelRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    ToolBarCommands = textToolBar(PanelRight, "ToolBarCommands", QStringLiteral("Commands"));
    ToolButtonCommandsShow
        = textButton(ToolBarCommands, "ToolButtonCommandsShow", QStringLiteral("Show Command"));
    ToolBarCommands->AddSeparator();
    ToolButtonCommandsExpand
        = textButton(ToolBarCommands, "ToolButtonCommandsExpand", QStringLiteral("Expand"));
    ToolButtonCommandsCollapse
        = textButton(ToolBarCommands, "ToolButtonCommandsCollapse", QStringLiteral("Collapse"));
    auto *commandsTree = new TCommandsTree(PanelRight);
    commandsTree->SetActivePageHandler([this] { return ActivePage(); });
    TreeCommands = commandsTree;
    PanelCommand = new QWidget(PanelRight);
    PanelCommand->setObjectName(QStringLiteral("PanelCommand"));
    // The fixed height keeps the tree above from moving when a longer or shorter description is
    // displayed.
    PanelCommand->setFixedHeight(100);
    auto *commandLayout = new QVBoxLayout(PanelCommand);
    LabelCommandName = new QLabel(QStringLiteral("Command"), PanelCommand);
    LabelCommandName->setObjectName(QStringLiteral("LabelCommandName"));
    QFont bold = LabelCommandName->font();
    bold.setBold(true);
    LabelCommandName->setFont(bold);
    LabelCommandDescription = new QLabel(QStringLiteral("Description"), PanelCommand);
    LabelCommandDescription->setObjectName(QStringLiteral("LabelCommandDescription"));
    LabelCommandDescription->setWordWrap(true);
    LabelCommandDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    commandLayout->addWidget(LabelCommandName);
    commandLayout->addWidget(LabelCommandDescription, 1);
    rightLayout->addWidget(ToolBarCommands);
    rightLayout->addWidget(TreeCommands, 1);
    rightLayout->addWidget(PanelCommand);

    // The order of these calls settles the positions 0, 1 and 2 which the stretch factors and the
    // size lists here and in LoadSettings refer to.
    SplitterMain->addWidget(PanelLeft);
    SplitterMain->addWidget(PanelCenter);
    SplitterMain->addWidget(PanelRight);
    // Only the centre has a stretch factor, so it takes the width gained or lost when the window
    // is resized, while the side panels keep theirs.
    SplitterMain->setStretchFactor(0, 0);
    SplitterMain->setStretchFactor(1, 1);
    SplitterMain->setStretchFactor(2, 0);
    // 757 is the window width set in CreateComponents, which leaves 757 - 2 * 216 = 325 for the
    // centre. LoadSettings replaces these sizes during construction.
    SplitterMain->setSizes({ PanelWidth, 757 - 2 * PanelWidth, PanelWidth });
}

// Wires the window's own actions. Triggered fires when the user activates an action, not when code
// calls setChecked, so the handlers can correct check marks without calling themselves again.
void TWinStartForm::ConnectComponents()
{
    // Menus with changing content use aboutToShow, so entries and check marks are brought up to
    // date just before the menu opens instead of at every change.
    connect(MenuFile, &QMenu::aboutToShow, this, &TWinStartForm::MenuFileClick);
    connect(MenuFileNew, &QAction::triggered, this, &TWinStartForm::MenuFileNewClick);
    connect(MenuFileOpen, &QAction::triggered, this, &TWinStartForm::MenuFileOpenClick);
    connect(MenuFileSave, &QAction::triggered, this, &TWinStartForm::MenuFileSaveClick);
    connect(MenuFileSaveAs, &QAction::triggered, this, &TWinStartForm::MenuFileSaveAsClick);
    connect(MenuFileSaveAll, &QAction::triggered, this, &TWinStartForm::MenuFileSaveAllClick);
    connect(MenuFileClose, &QAction::triggered, this, &TWinStartForm::MenuFileCloseClick);
    connect(MenuFileCloseAll, &QAction::triggered, this, &TWinStartForm::MenuFileCloseAllClick);
    connect(MenuFileClearList, &QAction::triggered, this, &TWinStartForm::MenuFileClearListClick);
    connect(MenuFileExit, &QAction::triggered, this, &TWinStartForm::MenuFileExitClick);
    connect(MenuEditUndo, &QAction::triggered, this, &TWinStartForm::MenuEditUndoClick);
    connect(MenuEditCut, &QAction::triggered, this, &TWinStartForm::MenuEditCutClick);
    connect(MenuEditCopy, &QAction::triggered, this, &TWinStartForm::MenuEditCopyClick);
    connect(MenuEditPaste, &QAction::triggered, this, &TWinStartForm::MenuEditPasteClick);
    connect(MenuEditPasteReplaceTabs,
            &QAction::triggered,
            this,
            &TWinStartForm::MenuEditPasteReplaceTabsClick);
    connect(MenuEditClear, &QAction::triggered, this, &TWinStartForm::MenuEditClearClick);
    connect(MenuEditSelectAll, &QAction::triggered, this, &TWinStartForm::MenuEditSelectAllClick);
    connect(MenuEditFind, &QAction::triggered, this, &TWinStartForm::MenuEditFindClick);
    connect(MenuEditChangeComment,
            &QAction::triggered,
            this,
            &TWinStartForm::MenuEditChangeCommentClick);
    connect(MenuDatabaseLogon, &QAction::triggered, this, &TWinStartForm::MenuDatabaseLogonClick);
    connect(MenuDatabaseSave, &QAction::triggered, this, &TWinStartForm::MenuDatabaseSaveClick);
    connect(MenuCommand, &QMenu::aboutToShow, this, &TWinStartForm::MenuCommandClick);
    connect(MenuCommandRun, &QAction::triggered, this, &TWinStartForm::MenuCommandRunClick);
    connect(MenuCommandIgnoreErrors,
            &QAction::triggered,
            this,
            &TWinStartForm::MenuCommandIgnoreErrorsClick);
    connect(
        MenuCommandClearList, &QAction::triggered, this, &TWinStartForm::MenuCommandClearListClick);
    connect(MenuHelpCommandReference,
            &QAction::triggered,
            this,
            &TWinStartForm::MenuHelpCommandReferenceClick);
    connect(MenuHelpInfo, &QAction::triggered, this, &TWinStartForm::MenuHelpInfoClick);
    connect(MenuHelpTest, &QAction::triggered, this, &TWinStartForm::MenuHelpTestClick);
    connect(MenuUp, &QAction::triggered, this, &TWinStartForm::MenuUpClick);
    connect(MenuDown, &QAction::triggered, this, &TWinStartForm::MenuDownClick);
    connect(MenuRecordsExport, &QAction::triggered, this, &TWinStartForm::MenuRecordsExportClick);
    connect(MenuRecordsColumns, &QAction::triggered, this, &TWinStartForm::MenuRecordsColumnsClick);
    connect(MenuRecordsView, &QMenu::aboutToShow, this, &TWinStartForm::MenuRecordsViewClick);
    connect(MenuRecordsViewBestFit,
            &QAction::triggered,
            this,
            &TWinStartForm::MenuRecordsViewBestFitClick);
    connect(MenuRecordsDecimalPlaces,
            &QMenu::aboutToShow,
            this,
            &TWinStartForm::MenuRecordsDecimalPlacesClick);
    // One connection serves all the choices: the group passes the clicked action, and its data
    // holds the number of places.
    connect(MenuRecordsDecimalPlacesValues, &QActionGroup::triggered, this, [this](QAction *iItem) {
        MenuRecordsDecimalPlacesValueClick(iItem->data().toInt());
    });
    connect(MenuColumnsExport, &QAction::triggered, this, &TWinStartForm::MenuColumnsExportClick);
    connect(MenuColumnsView, &QMenu::aboutToShow, this, &TWinStartForm::MenuColumnsViewClick);
    connect(MenuColumnsViewBestFit,
            &QAction::triggered,
            this,
            &TWinStartForm::MenuColumnsViewBestFitClick);
}

// Start and end

void TWinStartForm::FormCreate()
{
    // Must come first, because the next statement connects to ConsoleConnection.
    InitVariables();
    connect(
        ConsoleConnection, &TConnection::SessionChanged, this, &TWinStartForm::UpdateConnection);
    // Lets the logon code switch DebugMode without knowing this window. The lambda captures
    // nothing, and it is removed again in FormClose or the destructor.
    LogonHooks().SetDebugMode = [](bool iDebugMode) { DebugMode = iDebugMode; };

    // From here on ActivePage asks the page control; before this it returns null.
    FPageControl = new TCommandPageControl(PanelCenter);
    // FollowMemo is static and finds the open window itself, so no pointer to the find window is
    // kept here.
    connect(FPageControl, &TCommandPageControl::FollowFindDialog, this, [](TEditorCommand *iMemo) {
        TWinFindForm::FollowMemo(iMemo);
    });
    connect(FPageControl, &TCommandPageControl::ShowColumnsDialog, this, &::ShowColumnsDialog);
    auto *databaseTree = static_cast<TDatabaseTree *>(TreeDatabase);
    auto *commandsTree = static_cast<TCommandsTree *>(TreeCommands);
    // The tree gets the two labels below it, so it can fill them without going through this
    // window.
    commandsTree->SetDescriptionLabels(LabelCommandName, LabelCommandDescription);
    connect(ToolButtonDatabaseExpand,
            &QAction::triggered,
            databaseTree,
            &TDatabaseTree::ButtonDatabaseExpandClick);
    connect(ToolButtonDatabaseCollapse,
            &QAction::triggered,
            databaseTree,
            &TDatabaseTree::ButtonDatabaseCollapseClick);
    connect(ToolButtonDatabaseRefresh,
            &QAction::triggered,
            databaseTree,
            &TDatabaseTree::ButtonDatabaseRefreshClick);
    connect(ToolButtonCommandsExpand,
            &QAction::triggered,
            commandsTree,
            &TCommandsTree::ButtonCommandsExpandClick);
    connect(ToolButtonCommandsCollapse,
            &QAction::triggered,
            commandsTree,
            &TCommandsTree::ButtonCommandsCollapseClick);
    // The lambda drops the checked flag that triggered would otherwise pass as an argument.
    connect(ToolButtonCommandsShow, &QAction::triggered, commandsTree, [commandsTree] {
        commandsTree->ButtonCommandsShowCommandClick();
    });
    PanelCenter->layout()->addWidget(FPageControl);
    // Collects the shared menus and actions for the results area. They stay owned by this window
    // and are handed over before FormShow makes sure that a page is there.
    TResultMenus menus;
    menus.RecordsDecimalPlaces = MenuRecordsDecimalPlaces;
    menus.RecordsView = MenuRecordsView;
    menus.RecordsColumns = MenuRecordsColumns;
    menus.RecordsExport = MenuRecordsExport;
    menus.ColumnsView = MenuColumnsView;
    menus.ColumnsExport = MenuColumnsExport;
    menus.PopupRecords = PopupRecords;
    menus.PopupColumns = PopupColumns;
    FPageControl->SetResultMenus(menus);
    // The recent lists belong to this window; the page control asks for changes to them through
    // these three signals.
    connect(FPageControl, &TCommandPageControl::AddRecentFile, this, &TWinStartForm::AddRecentFile);
    connect(FPageControl,
            &TCommandPageControl::DeleteRecentFile,
            this,
            &TWinStartForm::DeleteRecentFile);
    connect(FPageControl,
            &TCommandPageControl::AddRecentCommand,
            this,
            &TWinStartForm::AddRecentCommand);

    // Needs the splitter and both side panels, and fills the recent lists that FormShow reads when
    // the window first appears.
    LoadSettings();

    // Removes the placeholder texts given to the labels when they were created.
    LabelCommandName->clear();
    LabelCommandDescription->clear();
    // Sets the state for the start by hand, since no SessionChanged signal has reached the window
    // yet.
    UpdateConnection();

    // Installed on the application, the filter sees events before their receivers do. It has to be
    // in place before the logon event is delivered.
    qApp->installEventFilter(this);
    // Posted instead of called directly, so the logon starts from the event loop after the
    // constructor has returned. Qt deletes a posted event itself, which is why it is created with
    // new.
    QCoreApplication::postEvent(this, new QEvent(WM_START_LOGON));
}

// Restores window, panel widths and both recent lists. The lists go through the same Add methods
// as at run time, so limits and the removal of duplicates apply to stored entries too.
void TWinStartForm::LoadSettings()
{
    TRegistryIni ini(FormSection);
    ini.LoadForm(this);
    const int left
        = ini.ReadInteger(QStringLiteral("PanelLeft"), QStringLiteral("Width"), PanelWidth);
    const int right
        = ini.ReadInteger(QStringLiteral("PanelRight"), QStringLiteral("Width"), PanelWidth);
    // The centre gets what the side panels and the two handles leave. With a width of 757, default
    // panels and handles of 8 that is 757 - 216 - 216 - 16 = 309. If nothing is left it gets 1, so
    // the size is never zero or negative.
    const int center = qMax(width() - left - right - 2 * SplitterMain->handleWidth(), 1);
    // A stored width below the minimum is raised, for example from 40 to 100.
    SplitterMain->setSizes(
        { qMax(left, PanelMinimumWidth), center, qMax(right, PanelMinimumWidth) });
    // From the oldest down, so that the newest ends up first.
    for (int i = MaxRecentFiles; i >= 1; --i) {
        // A missing number reads as an empty string and is skipped, so gaps in the stored
        // numbering close up.
        const QString name = ini.ReadString(RecentFilesSection, QString::number(i), QString());
        if (!name.isEmpty())
            AddRecentFile(name);
    }
    // AddRecentCommand also sets FRecentCommandIndex to 0, so after loading a non-empty list the
    // newest command is the current one.
    for (int i = MaxRecentCommands; i >= 1; --i) {
        const QString text = ini.ReadString(RecentCommandsSection, QString::number(i), QString());
        if (!text.isEmpty())
            AddRecentCommand(text);
    }
}

// Writes the state that LoadSettings reads. FormClose must call it while the recent lists are
// still filled; with empty lists it would erase the stored entries.
void TWinStartForm::SaveSettings()
{
    TRegistryIni ini(FormSection);
    ini.SaveForm(this);
    // Takes the real widths, including what the user dragged, not the values read at the start.
    ini.WriteInteger(QStringLiteral("PanelLeft"), QStringLiteral("Width"), PanelLeft->width());
    ini.WriteInteger(QStringLiteral("PanelRight"), QStringLiteral("Width"), PanelRight->width());
    for (int i = 1; i <= MaxRecentFiles; ++i)
        ini.DeleteKey(RecentFilesSection, QString::number(i));
    // All numbers were deleted just before, so a list that became shorter leaves no old entries
    // behind. Position 0 is stored under "1".
    for (int i = 0; i < FRecentFiles.size(); ++i)
        ini.WriteString(RecentFilesSection, QString::number(i + 1), FRecentFiles.at(i));
    // Same pattern as for the files: clear every possible number, then write those in use.
    for (int i = 1; i <= MaxRecentCommands; ++i)
        ini.DeleteKey(RecentCommandsSection, QString::number(i));
    for (int i = 0; i < FRecentCommands.size(); ++i) {
        QString text = JoinTextLines(FRecentCommands.at(i));
        // A long command is cut to the limit, and a line with "..." is added to show it. What is
        // stored can thus exceed the limit by five characters, and the next start loads the
        // shortened text. The list in memory stays whole.
        if (text.size() > MaxRecentCommandLength)
            text = text.left(MaxRecentCommandLength) + CrLf + QStringLiteral("...");
        ini.WriteString(RecentCommandsSection, QString::number(i + 1), text);
    }
}

void TWinStartForm::showEvent(QShowEvent *iEvent)
{
    QMainWindow::showEvent(iEvent);
    // Qt sends a show event each time the window appears. FormShow may run just once, because it
    // would load the last command over the user's text again.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Prepares the first page: makes one if there is none, then puts the newest recent command into
// its editor. With an empty list the index is -1 and the page stays as it is.
void TWinStartForm::FormShow()
{
    TCommandPage *page = FPageControl->PageCount() == 0 ? FPageControl->NewFile() : ActivePage();
    if (!FRecentCommands.isEmpty()) {
        FRecentCommandIndex = 0;
        // Uses LoadText, unlike ShowRecentCommand, which uses SetText, and doesn't mark the page
        // as modified.
        if (page)
            page->Memo()->LoadText(FRecentCommands.first().join(u'\n'));
    } else {
        FRecentCommandIndex = -1;
    }
}

// If the query fails, the close is ignored and nothing has been released, so the window goes on
// working. Otherwise the clean-up runs before the event is accepted, while the window and its
// children still exist.
void TWinStartForm::closeEvent(QCloseEvent *iEvent)
{
    if (!FormCloseQuery()) {
        iEvent->ignore();
        return;
    }
    FormClose();
    iEvent->accept();
}

// A false result from closing the files keeps the window open.
bool TWinStartForm::FormCloseQuery()
{
    return FPageControl->CloseAllFiles();
}

// Releases everything in a fixed order: child windows first, then the settings, then the lists,
// then the hook and the shared variables. Nothing after this may use the console's shared
// variables.
void TWinStartForm::FormClose()
{
    TWinFindForm::CloseFindForm();
    // The reference windows store their settings while the settings store is still there.
    for (TWinCommandForm *form : findChildren<TWinCommandForm *>(Qt::FindDirectChildrenOnly))
        form->close();
    // Has to stand before the lists are cleared, because it writes them.
    SaveSettings();
    FRecentFiles.clear();
    FRecentCommands.clear();
    FRecentCommandIndex = -1;
    LogonHooks().SetDebugMode = nullptr;
    FinalizeVariables();
    // Tells the destructor that the hook and the variables are already dealt with.
    FFinalized = true;
}

// The filter is called for the events of all objects in the application, so the test for this
// window comes first. Returning true would stop the event; otherwise the base class decides.
bool TWinStartForm::eventFilter(QObject *iWatched, QEvent *iEvent)
{
    if (iWatched == this) {
        bool handled = false;
        ApplicationMessage(iEvent, handled);
        if (handled)
            return true;
    }
    return QMainWindow::eventFilter(iWatched, iEvent);
}

// Recognizes the posted logon event and starts the logon. The result says whether the event was
// recognized, while iHandled says whether to stop it; it stays false here, so even the logon event
// goes on to the window afterwards.
bool TWinStartForm::ApplicationMessage(QEvent *iMsg, bool &iHandled)
{
    // The message is left to normal processing.
    iHandled = false;
    if (iMsg->type() != WM_START_LOGON)
        return false;
    MenuDatabaseLogonClick();
    return true;
}

// Connection

void TWinStartForm::UpdateConnection()
{
    // Runs once during construction and then on every SessionChanged. The state is read a single
    // time, so caption, buttons and trees agree with each other.
    const bool connected = Connected();
    // The connection is read only in the connected case, since the pointer may be null in the
    // other.
    StatusPanel->setText(connected ? ConnectionCaption(ConsoleConnection->User(),
                                                       ConsoleConnection->Database(),
                                                       ConsoleConnection->Host(),
                                                       ConsoleConnection->Port(),
                                                       true)
                                   : QString());
    // MenuCommandRun is shared with the toolbar, so disabling it also turns off its button and F5.
    for (QAction *item : { ToolButtonDatabaseExpand,
                           ToolButtonDatabaseCollapse,
                           ToolButtonDatabaseRefresh,
                           MenuDatabaseSave,
                           MenuCommandRun,
                           ToolButtonCommandsExpand,
                           ToolButtonCommandsCollapse,
                           ToolButtonCommandsShow })
        item->setEnabled(connected);
    TreeDatabase->setEnabled(connected);
    TreeCommands->setEnabled(connected);
    // Both trees are reloaded when a session ends as well, not just when one begins.
    LoadDatabaseTree();
    LoadCommandsTree();
    // DebugMode is read here and nowhere else in this window, so a new value shows in the Help
    // menu at the next session change.
    MenuHelpTest->setVisible(DebugMode);
}

void TWinStartForm::LoadDatabaseTree()
{
    static_cast<TDatabaseTree *>(TreeDatabase)->LoadDatabaseTree();
}

void TWinStartForm::LoadCommandsTree()
{
    static_cast<TCommandsTree *>(TreeCommands)->LoadCommandsTree();
}

// Recent lists

void TWinStartForm::ClearRecentFiles()
{
    // Clears the list in memory. The menu follows when it is next opened, and the stored entries
    // when the window closes.
    FRecentFiles.clear();
}

// Moves a name to the front: any entry with the same key goes first, then the new spelling is put
// on top. With A, B, C in the list, adding b gives b, A, C. An empty name is ignored.
void TWinStartForm::AddRecentFile(const QString &iFileName)
{
    if (iFileName.isEmpty())
        return;
    DeleteRecentFile(iFileName);
    FRecentFiles.prepend(iFileName);
    // Drops from the end, where the oldest entries are.
    while (FRecentFiles.size() > MaxRecentFiles)
        FRecentFiles.removeLast();
}

// Removes every entry with the same key as the name; an unknown name changes nothing.
void TWinStartForm::DeleteRecentFile(const QString &iFileName)
{
    const QString key = SameFileKey(iFileName);
    FRecentFiles.removeIf([&key](const QString &iEntry) { return SameFileKey(iEntry) == key; });
}

void TWinStartForm::ClearRecentCommands()
{
    FRecentCommands.clear();
    // Without entries there is no current command, and -1 keeps MenuUpClick and MenuDownClick from
    // moving.
    FRecentCommandIndex = -1;
}

// Keeps a command as its list of lines, without blanks or empty lines around it. An equal entry is
// removed first, so running a command again moves it to the top. Differences in letter case or
// inner blanks make a separate entry.
void TWinStartForm::AddRecentCommand(const QString &iCommand)
{
    const QString text = iCommand.trimmed();
    if (text.isEmpty())
        return;
    // Entries are compared by their lines, so CR LF and LF line breaks compare equal.
    const QStringList lines = SplitTextLines(text);
    FRecentCommands.removeIf([&lines](const QStringList &iEntry) { return iEntry == lines; });
    FRecentCommands.prepend(lines);
    // The added command becomes the current one, so Down leads from it to the one before. Position
    // 0 also stays valid when the list is cut below.
    FRecentCommandIndex = 0;
    while (FRecentCommands.size() > MaxRecentCommands)
        FRecentCommands.removeLast();
}

// Gives the menu text of a command: its first line that isn't blank, trimmed. The lines "", "
// LIST X " give "LIST X". A longer line is cut to the limit and gets "..." after it.
QString TWinStartForm::RecentCommandCaption(const QStringList &iLines)
{
    for (const QString &line : iLines) {
        const QString caption = line.trimmed();
        if (caption.isEmpty())
            continue;
        if (caption.size() > MaxRecentCaptionLength)
            return caption.left(MaxRecentCaptionLength) + QStringLiteral("...");
        return caption;
    }
    // Reached when every line is blank, which AddRecentCommand doesn't let into the list.
    return QString();
}

// Replaces the recent entries of the File menu with the present list. Deleting a QAction also
// takes it out of its menu, so the old entries need no separate removal.
void TWinStartForm::RebuildRecentFileItems()
{
    qDeleteAll(FRecentFileItems);
    FRecentFileItems.clear();
    for (int i = 0; i < FRecentFiles.size(); ++i) {
        auto *item = new QAction(MenuText(FRecentFiles.at(i)), MenuFile);
        item->setObjectName(QStringLiteral("MenuFileRecent%1").arg(i + 1));
        // The number counts from 1, like the object name and the stored key; MenuFileRecentClick
        // subtracts 1 again.
        item->setData(i + 1);
        // The lambda may keep the item's pointer, because the connection ends when the item, its
        // sender, is deleted.
        connect(item, &QAction::triggered, this, [this, item] {
            MenuFileRecentClick(item->data().toInt());
        });
        // Each entry goes directly above "Clear List" and so below the entries inserted before it,
        // which puts the newest on top.
        MenuFile->insertAction(MenuFileClearList, item);
        FRecentFileItems.append(item);
    }
}

// Does for the Command menu what RebuildRecentFileItems does for the File menu. The old entries
// must be gone before the position is looked up, or the action after the heading would be an old
// entry instead of the separator.
void TWinStartForm::RebuildRecentCommandItems()
{
    qDeleteAll(FRecentCommandItems);
    FRecentCommandItems.clear();
    // If nothing follows the heading, this stays null and insertAction appends the entries at the
    // end of the menu.
    QAction *after = nullptr;
    const QList<QAction *> items = MenuCommand->actions();
    const int line = int(items.indexOf(MenuCommandRecentLine));
    if (line >= 0 && line + 1 < items.size())
        after = items.at(line + 1);
    for (int i = 0; i < FRecentCommands.size(); ++i) {
        auto *item
            = new QAction(MenuText(RecentCommandCaption(FRecentCommands.at(i))), MenuCommand);
        item->setObjectName(QStringLiteral("MenuCommandRecent%1").arg(i + 1));
        item->setData(i + 1);
        item->setCheckable(true);
        // Ticks the entry that Up and Down are counting from.
        item->setChecked(i == FRecentCommandIndex);
        connect(item, &QAction::triggered, this, [this, item] {
            MenuCommandRecentClick(item->data().toInt());
        });
        MenuCommand->insertAction(after, item);
        FRecentCommandItems.append(item);
    }
}

// Puts a recent command into the active editor and makes it the current one. Without a page, or
// with an index outside the list, neither the text nor the index changes. The caller decides
// whether the page counts as modified: Up and Down say yes, a choice from the menu says no.
void TWinStartForm::ShowRecentCommand(int iIndex, bool iModified)
{
    TCommandPage *page = ActivePage();
    if (!page || iIndex < 0 || iIndex >= FRecentCommands.size())
        return;
    FRecentCommandIndex = iIndex;
    page->Memo()->SetText(FRecentCommands.at(iIndex).join(u'\n'));
    page->Memo()->setFocus();
    if (iModified)
        page->AddModified();
}

// The trees hold handlers that call this before the page control exists, hence the null test.
TCommandPage *TWinStartForm::ActivePage() const
{
    return FPageControl ? FPageControl->ActivePage() : nullptr;
}

// Menu commands

void TWinStartForm::MenuFileClick()
{
    RebuildRecentFileItems();
}

void TWinStartForm::MenuFileNewClick()
{
    FPageControl->NewFile();
}

void TWinStartForm::MenuFileOpenClick()
{
    FPageControl->OpenFile();
}

void TWinStartForm::MenuFileSaveClick()
{
    FPageControl->SaveFile();
}

void TWinStartForm::MenuFileSaveAsClick()
{
    FPageControl->SaveFileAs();
}

void TWinStartForm::MenuFileSaveAllClick()
{
    FPageControl->SaveAllFiles();
}

void TWinStartForm::MenuFileCloseClick()
{
    FPageControl->CloseFile();
    // Keeps at least one page open. If the page wasn't closed, the count isn't zero and no new
    // page is made.
    if (FPageControl->PageCount() == 0)
        FPageControl->NewFile();
}

void TWinStartForm::MenuFileCloseAllClick()
{
    // The result isn't needed here, because the page count shows whether anything is left. When
    // the window itself closes, FormCloseQuery calls the page control directly, so no new page
    // appears then.
    FPageControl->CloseAllFiles();
    if (FPageControl->PageCount() == 0)
        FPageControl->NewFile();
}

void TWinStartForm::MenuFileRecentClick(int iTag)
{
    const int index = iTag - 1;
    // The name is copied first: the page control's signals can change FRecentFiles during the
    // call, and a reference into the list could then become invalid.
    if (index >= 0 && index < FRecentFiles.size())
        FPageControl->OpenFile(QString(FRecentFiles.at(index)));
}

void TWinStartForm::MenuFileClearListClick()
{
    ClearRecentFiles();
}

void TWinStartForm::MenuFileExitClick()
{
    // Goes through closeEvent, so leaving by the menu runs the same query and clean-up as closing
    // the window.
    close();
}

// Common frame of the edit commands: give the editor the focus, act, then mark the page if asked.
// Without a page it returns early, so the actions passed in may use ActivePage without a null
// test. The mark follows iModified alone; the text isn't compared.
void TWinStartForm::EditCommand(const std::function<void()> &iAction, bool iModified)
{
    TCommandPage *page = ActivePage();
    if (!page)
        return;
    page->Memo()->setFocus();
    iAction();
    if (iModified)
        page->AddModified();
}

void TWinStartForm::MenuEditUndoClick()
{
    EditCommand([this] { ActivePage()->Memo()->undo(); }, true);
}

void TWinStartForm::MenuEditCutClick()
{
    EditCommand([this] { ActivePage()->Memo()->cut(); }, true);
}

void TWinStartForm::MenuEditCopyClick()
{
    // Copying leaves the text as it is, so the page isn't marked as modified.
    EditCommand([this] { ActivePage()->Memo()->copy(); }, false);
}

void TWinStartForm::MenuEditPasteClick()
{
    EditCommand([this] { ActivePage()->Memo()->paste(); }, true);
}

void TWinStartForm::MenuEditPasteReplaceTabsClick()
{
    EditCommand([this] { PasteReplaceTabs(ActivePage()->Memo()); }, true);
}

void TWinStartForm::MenuEditClearClick()
{
    // Deletes the selected text without touching the clipboard, unlike Cut. Without a selection no
    // text is removed.
    EditCommand([this] { ActivePage()->Memo()->textCursor().removeSelectedText(); }, true);
}

void TWinStartForm::MenuEditSelectAllClick()
{
    EditCommand([this] { ActivePage()->Memo()->selectAll(); }, false);
}

// The window follows the active page through the page control's FollowFindDialog signal.
void TWinStartForm::MenuEditFindClick()
{
    TCommandPage *page = ActivePage();
    // Without a page the find window is still opened, bound to no editor.
    TWinFindForm::ShowFindForm(this, page ? page->Memo() : nullptr);
}

void TWinStartForm::MenuEditChangeCommentClick()
{
    EditCommand([this] { ChangeComment(ActivePage()->Memo(), QStringLiteral("//")); }, true);
}

void TWinStartForm::MenuDatabaseLogonClick()
{
    // The outcome isn't read here: a changed session is noticed through SessionChanged, which
    // leads to UpdateConnection.
    TWinLogonForm::Execute(this);
}

void TWinStartForm::MenuDatabaseSaveClick()
{
    // The action is disabled without a session, but the handler tests again, since the
    // confirmation below reads the connection.
    if (!Connected()) {
        ShowErrorDialog(QStringLiteral("Not connected."));
        return;
    }
    // Any answer other than Yes, including closing the question, leaves the database alone.
    if (AskConsole(QStringLiteral("Save database \"%1\"?").arg(ConsoleConnection->Database()),
                   false)
        != QMessageBox::Yes)
        return;
    TCommand command(true);
    // The confirmation appears only if the command succeeded; after a failure this method adds no
    // message of its own.
    if (command.Run(QStringLiteral("SAVE DATABASE"), true))
        ShowInformationDialog(QStringLiteral("OK"));
}

void TWinStartForm::MenuCommandClick()
{
    // Cleared first, so that the mark is off when there is no page. In that case the recent
    // entries aren't rebuilt either, as there would be no editor to put them into.
    MenuCommandIgnoreErrors->setChecked(false);
    TCommandPage *page = ActivePage();
    if (!page)
        return;
    MenuCommandIgnoreErrors->setChecked(page->IgnoreErrors());
    RebuildRecentCommandItems();
}

void TWinStartForm::MenuCommandRunClick()
{
    if (!Connected()) {
        ShowErrorDialog(QStringLiteral("Not connected."));
        return;
    }
    if (TCommandPage *page = ActivePage())
        page->Run();
}

void TWinStartForm::MenuCommandIgnoreErrorsClick()
{
    TCommandPage *page = ActivePage();
    // The page's flag is flipped, then the mark is copied from it. Without a page this takes back
    // the tick Qt has just set.
    if (page)
        page->SetIgnoreErrors(!page->IgnoreErrors());
    MenuCommandIgnoreErrors->setChecked(page && page->IgnoreErrors());
}

void TWinStartForm::MenuCommandRecentClick(int iTag)
{
    ShowRecentCommand(iTag - 1, false);
}

void TWinStartForm::MenuCommandClearListClick()
{
    ClearRecentCommands();
}

void TWinStartForm::MenuHelpCommandReferenceClick()
{
    OpenWebSitePath(QStringLiteral("database/api/commands"));
}

void TWinStartForm::MenuHelpInfoClick()
{
    TWinInfoForm::Execute(this);
}

void TWinStartForm::MenuHelpTestClick()
{
    TWinTestForm::Execute(this);
}

// Moves towards newer commands, since 0 is the newest: from index 2 to 1. At 0 or -1 it does
// nothing, so there is no wrapping round. The page is marked as modified because its text was
// replaced.
void TWinStartForm::MenuUpClick()
{
    if (FRecentCommands.isEmpty() || FRecentCommandIndex <= 0)
        return;
    ShowRecentCommand(FRecentCommandIndex - 1, true);
}

// Moves towards older commands and stops at the last one: with five entries index 3 goes to 4, and
// 4 stays.
void TWinStartForm::MenuDownClick()
{
    if (FRecentCommands.isEmpty() || FRecentCommandIndex >= FRecentCommands.size() - 1)
        return;
    ShowRecentCommand(FRecentCommandIndex + 1, true);
}

void TWinStartForm::MenuRecordsExportClick()
{
    if (TCommandPage *page = ActivePage())
        page->ExportRecords();
}

void TWinStartForm::MenuRecordsColumnsClick()
{
    if (TCommandPage *page = ActivePage())
        page->ShowHideRecords();
}

void TWinStartForm::MenuRecordsViewClick()
{
    TCommandPage *page = ActivePage();
    // The setting belongs to the page, so the mark is read afresh each time the menu opens, and is
    // off without a page.
    MenuRecordsViewBestFit->setChecked(page && page->RecordsBestFit());
}

void TWinStartForm::MenuRecordsViewBestFitClick()
{
    TCommandPage *page = ActivePage();
    // Inverts the page's own value instead of taking the action's check state, which could still
    // stem from another page.
    if (page)
        page->SetRecordsBestFit(!page->RecordsBestFit());
    MenuRecordsViewBestFit->setChecked(page && page->RecordsBestFit());
}

void TWinStartForm::MenuRecordsDecimalPlacesClick()
{
    TCommandPage *page = ActivePage();
    // The values in the list differ, so at most one item is ticked. A page value that isn't
    // offered, such as 9, leaves them all clear.
    for (QAction *item : MenuRecordsDecimalPlacesValues->actions())
        item->setChecked(page && item->data().toInt() == page->RecordsDecimalPlaces());
}

// The grid is refilled from the page's last result: running the script again would repeat
// its writes on the server.
void TWinStartForm::MenuRecordsDecimalPlacesValueClick(int iDecimalPlaces)
{
    TCommandPage *page = ActivePage();
    if (!page)
        return;
    // Has to come before the reload, which fills the grid with the new number of places.
    page->SetRecordsDecimalPlaces(iDecimalPlaces);
    page->ReloadRecords();
}

void TWinStartForm::MenuColumnsExportClick()
{
    if (TCommandPage *page = ActivePage())
        page->ExportColumns();
}

void TWinStartForm::MenuColumnsViewClick()
{
    TCommandPage *page = ActivePage();
    // The columns grid has a setting of its own, independent of the one for the records grid.
    MenuColumnsViewBestFit->setChecked(page && page->ColumnsBestFit());
}

void TWinStartForm::MenuColumnsViewBestFitClick()
{
    TCommandPage *page = ActivePage();
    if (page)
        page->SetColumnsBestFit(!page->ColumnsBestFit());
    MenuColumnsViewBestFit->setChecked(page && page->ColumnsBestFit());
}
