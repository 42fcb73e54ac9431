#pragma once

#include <QEvent>
#include <QMainWindow>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class TWrapToolBar;
class QTreeWidget;
class TCommandPage;
class TCommandPageControl;

// The console's main window: menus, toolbars, the database tree on the left, the commands tree
// on the right, the editor pages in the center and the connection in the status bar. It owns
// the recent files and recent commands, keeps its placement in the registry, follows the
// connection and routes every menu command to the active editor page.
//
// Creating it runs the console's start-up (the globals, the settings, the logon posted for
// when the message loop runs); closing it saves the settings and ends the globals. It frees
// itself when closed.
class TWinStartForm : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int MaxRecentFiles = 10;
    static constexpr int MaxRecentCommands = 20;
    // Longer recent commands are stored cut, followed by CR LF and "...".
    static constexpr int MaxRecentCommandLength = 100000;
    static constexpr int MaxRecentCaptionLength = 50;
    // Posted at start; the message hook opens the logon dialog when it arrives.
    static constexpr QEvent::Type WM_START_LOGON = QEvent::Type(11024);

    explicit TWinStartForm(QWidget *iParent = nullptr);
    ~TWinStartForm() override;

    void UpdateConnection();

    void ClearRecentFiles();
    void AddRecentFile(const QString &iFileName);
    void DeleteRecentFile(const QString &iFileName);
    void ClearRecentCommands();
    void AddRecentCommand(const QString &iCommand);
    const QStringList &RecentFiles() const { return FRecentFiles; }
    // Each entry the lines of one script, newest first.
    const QList<QStringList> &RecentCommands() const { return FRecentCommands; }
    int RecentCommandIndex() const { return FRecentCommandIndex; }
    // The caption of a recent command's menu item.
    static QString RecentCommandCaption(const QStringList &iLines);

    TCommandPageControl *PageControl() const { return FPageControl; }
    TCommandPage *ActivePage() const;

    // Handlers.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    bool ApplicationMessage(QEvent *iMsg, bool &iHandled);

    void MenuFileClick(); // the File menu opens
    void MenuFileNewClick();
    void MenuFileOpenClick();
    void MenuFileSaveClick();
    void MenuFileSaveAsClick();
    void MenuFileSaveAllClick();
    void MenuFileCloseClick();
    void MenuFileCloseAllClick();
    void MenuFileRecentClick(int iTag);
    void MenuFileClearListClick();
    void MenuFileExitClick();
    void MenuEditUndoClick();
    void MenuEditCutClick();
    void MenuEditCopyClick();
    void MenuEditPasteClick();
    void MenuEditPasteReplaceTabsClick();
    void MenuEditClearClick();
    void MenuEditSelectAllClick();
    void MenuEditFindClick();
    void MenuEditChangeCommentClick();
    void MenuDatabaseLogonClick();
    void MenuDatabaseSaveClick();
    void MenuCommandClick(); // the Command menu opens
    void MenuCommandRunClick();
    void MenuCommandIgnoreErrorsClick();
    void MenuCommandRecentClick(int iTag);
    void MenuCommandClearListClick();
    void MenuHelpCommandReferenceClick();
    void MenuHelpInfoClick();
    void MenuHelpTestClick();
    void MenuUpClick();
    void MenuDownClick();
    void MenuRecordsExportClick();
    void MenuRecordsColumnsClick();
    void MenuRecordsViewClick(); // the View menu opens
    void MenuRecordsViewBestFitClick();
    void MenuRecordsDecimalPlacesClick(); // the Decimal Places menu opens
    void MenuRecordsDecimalPlacesValueClick(int iDecimalPlaces);
    void MenuColumnsExportClick();
    void MenuColumnsViewClick(); // the View menu opens
    void MenuColumnsViewBestFitClick();

    // Components (owned by the window).
    QMenu *MenuFile;
    QAction *MenuFileNew;
    QAction *MenuFileOpen;
    QAction *MenuFileSave;
    QAction *MenuFileSaveAs;
    QAction *MenuFileSaveAll;
    QAction *MenuFileClose;
    QAction *MenuFileCloseAll;
    QAction *MenuFileRecentLine;
    QAction *MenuFileClearList;
    QAction *MenuFileExit;
    QMenu *MenuEdit;
    QAction *MenuEditUndo;
    QAction *MenuEditCut;
    QAction *MenuEditCopy;
    QAction *MenuEditPaste;
    QAction *MenuEditPasteReplaceTabs;
    QAction *MenuEditClear;
    QAction *MenuEditSelectAll;
    QAction *MenuEditFind;
    QAction *MenuEditChangeComment;
    QMenu *MenuDatabase;
    QAction *MenuDatabaseLogon;
    QAction *MenuDatabaseSave;
    QMenu *MenuCommand;
    QAction *MenuCommandRun;
    QAction *MenuCommandIgnoreErrors;
    QAction *MenuCommandRecentSeparator;
    QAction *MenuCommandRecentLine;
    QAction *MenuCommandClearList;
    QMenu *MenuHelp;
    QAction *MenuHelpCommandReference;
    QAction *MenuHelpInfo;
    QAction *MenuHelpTest;
    QAction *MenuUp;
    QAction *MenuDown;
    QMenu *MenuRecords;
    QAction *MenuRecordsExport;
    QAction *MenuRecordsColumns;
    QMenu *MenuRecordsView;
    QAction *MenuRecordsViewBestFit;
    QMenu *MenuRecordsDecimalPlaces;
    QActionGroup *MenuRecordsDecimalPlacesValues;
    QMenu *MenuColumns;
    QAction *MenuColumnsExport;
    QMenu *MenuColumnsView;
    QAction *MenuColumnsViewBestFit;
    QMenu *PopupRecords;
    QMenu *PopupColumns;

    QToolBar *ToolBarMain;
    QAction *ToolButtonDatabaseSave;
    QAction *ToolButtonRun;
    QSplitter *SplitterMain;
    QWidget *PanelLeft;
    TWrapToolBar *ToolBarDatabase;
    QAction *ToolButtonDatabaseExpand;
    QAction *ToolButtonDatabaseCollapse;
    QAction *ToolButtonDatabaseRefresh;
    QTreeWidget *TreeDatabase;
    QWidget *PanelCenter;
    QWidget *PanelRight;
    TWrapToolBar *ToolBarCommands;
    QAction *ToolButtonCommandsShow;
    QAction *ToolButtonCommandsExpand;
    QAction *ToolButtonCommandsCollapse;
    QTreeWidget *TreeCommands;
    QWidget *PanelCommand;
    QLabel *LabelCommandName;
    QLabel *LabelCommandDescription;
    QLabel *StatusPanel;

protected:
    void showEvent(QShowEvent *iEvent) override;
    void closeEvent(QCloseEvent *iEvent) override;
    bool eventFilter(QObject *iWatched, QEvent *iEvent) override;

private:
    void CreateComponents();
    void CreateMenus();
    void CreateToolBars();
    void CreatePanels();
    void ConnectComponents();
    void LoadSettings();
    void SaveSettings();
    void LoadDatabaseTree();
    void LoadCommandsTree();
    void RebuildRecentFileItems();
    void RebuildRecentCommandItems();
    void ShowRecentCommand(int iIndex, bool iModified);
    void EditCommand(const std::function<void()> &iAction, bool iModified);

    TCommandPageControl *FPageControl = nullptr; // Owned (child of PanelCenter).
    QStringList FRecentFiles;
    QList<QStringList> FRecentCommands;
    int FRecentCommandIndex = -1;
    QList<QAction *> FRecentFileItems;
    QList<QAction *> FRecentCommandItems;
    bool FShown = false;
    bool FFinalized = false;
};
