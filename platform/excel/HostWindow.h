#pragma once

// The host program's windows: one main window per workbook with its grid, sheet tabs and
// formula bar, and the set of them that the program's commands (New, Open, Close, Exit) drive.
// Cell editing runs here, in the order the add-in relies on (see THostWindow::CommitEdit).

#include "platform/excel/HostModel.h"
#include "platform/excel/HostRibbon.h"
#include "platform/excel/HostTaskPane.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QTabBar;
class QTableView;
class THostAddins;
class THostSheetModel;
class THostTaskPanes;
class THostWindowSet;

class THostWindow final : public QMainWindow
{
public:
    enum class TMove { None, Down, Right };
    // Told of a committed edit before the value is stored: the cell still holds its old content.
    using TAfterCellEdit = std::function<void(IRange *iCell)>;

    THostWindow(THostWindowSet &iSet, THostWorkbook *iWorkbook);
    ~THostWindow() override;

    THostWorkbook *Workbook() const { return FWorkbook.Get(); }
    THostWorksheet *Sheet() const;
    QTableView *Grid() const { return FGrid; }
    THostSheetModel &Model() const { return *FModel; }
    QLineEdit *FormulaBar() const { return FFormula; }
    QLineEdit *CellEditor() const { return FEditor; }
    QTabBar *SheetTabs() const { return FTabs; }

    void AddAfterCellEdit(TAfterCellEdit iHandler)
    {
        FAfterCellEdit.push_back(std::move(iHandler));
    }

    // 1-based; selects one cell and makes it active.
    void SelectCell(int iRow, int iColumn);
    // The grid takes the sheet's selection, its first cell current (after Range.Select).
    void ShowSheetSelection();
    void ShowSheet(int iIndex);
    // The cells or the sheets may have changed; nothing is drawn while ScreenUpdating is False.
    void Refresh();

    // Editing of the active cell: iText replaces its content, or with iKeep its formula is
    // edited. Edit mode is on until the edit ends.
    void BeginEdit(const QString &iText, bool iKeep);
    bool Editing() const { return FEditing; }
    // Stores the typed entry and moves the selection; false when the entry was refused (the
    // edit stays open).
    bool CommitEdit(TMove iMove);
    void CancelEdit();

    // Test hooks, as the keyboard and mouse would do them.
    bool TypeIntoCell(int iRow, int iColumn, const QString &iText, TMove iMove = TMove::Down);
    // SheetBeforeDoubleClick, then the edit unless a listener cancelled it; true when editing.
    bool DoubleClickCell(int iRow, int iColumn);
    // WorkbookBeforeClose, then "Save changes?" when not saved; true when it closed.
    bool CloseWorkbook();
    // The workbook has left the list: the window goes (once).
    void WorkbookClosed();
    // Saves, asking for a file when the workbook has none or iAskName; false when the user
    // cancelled or the save failed (reported).
    bool SaveWorkbook(bool iAskName);
    // What Save As offers: the workbook's name with ".xlsx" in the folder it came from.
    QString SaveAsProposal() const;
    // Where Open starts: the folder of this window's workbook.
    QString OpenFolder() const;

    // Shrinks the window into its screen's available geometry, when it is larger.
    void FitToScreen();

protected:
    bool event(QEvent *iEvent) override;
    bool eventFilter(QObject *iWatched, QEvent *iEvent) override;
    void closeEvent(QCloseEvent *iEvent) override;

private:
    void BuildMenus();
    void SheetsChanged();
    void ApplyLineFlags();
    void SelectionToSheet();
    void ShowActiveCell();
    void Report(const QString &iMessage);

    THostWindowSet &FSet;
    THostApplication &FApplication;
    TComPtr<THostWorkbook> FWorkbook;
    THostSheetModel *FModel = nullptr;
    QTableView *FGrid = nullptr;
    QTabBar *FTabs = nullptr;
    QLabel *FAddress = nullptr;
    QLineEdit *FFormula = nullptr;
    QLineEdit *FEditor = nullptr;
    QLineEdit *FSource = nullptr; // the editor of the running edit
    bool FEditing = false;
    bool FClosing = false;
    bool FShowingSelection = false; // the grid follows the sheet, not the other way
    int FEditRow = 1;
    int FEditColumn = 1;
    std::vector<TAfterCellEdit> FAfterCellEdit;
};

// The windows of the host program, one per open workbook, in opening order.
class THostWindowSet
{
public:
    explicit THostWindowSet(THostApplication &iApplication);
    ~THostWindowSet();

    THostApplication &Application() const { return FApplication; }
    const std::vector<QPointer<THostWindow>> &Windows() const { return FWindows; }
    THostWindow *WindowOf(THostWorkbook *iWorkbook) const;

    // A window for a new workbook with one sheet.
    THostWindow *NewWorkbook();
    // A window for the workbook of the file; null, with the reason in oError, when it cannot.
    THostWindow *OpenFile(const QString &iFilename, QString *oError = nullptr);
    // Workbooks that the object model adds or opens get a window as those above do; one it
    // closes takes its window along.
    // Closes every workbook in order as Close does, then ends the add-ins and closes the window
    // of the host without workbooks; false when one stayed open.
    bool Exit();
    // The window the host shows while no workbook is open (after the user closed the last one,
    // not on Exit): File > New, Open and Exit. Null while a workbook is open.
    QMainWindow *EmptyWindow() const { return FEmpty; }
    // The add-ins that Exit ends and that View's colour scheme tells, whose ribbon tabs and
    // task panes these windows show; not owned.
    void SetAddins(THostAddins *iAddins);
    THostAddins *Addins() const { return FAddins; }

    // The add-in's ribbon tab, beside the host's commands in every window; null removes it.
    void SetAddinRibbon(std::shared_ptr<TRibbonTab> iTab);
    const std::shared_ptr<TRibbonTab> &AddinRibbon() const { return FRibbon; }
    // Every window reads the tab's description again.
    void InvalidateRibbon();
    // An add-in's task-pane item, with a pane in every window while enabled. Throws
    // std::invalid_argument, adding nothing, when its pane class has no factory.
    ITaskPaneItem &AddTaskPaneItem(const TTaskPaneItemSettings &iSettings);
    // Its panes go (OnDestroy), then the item.
    void RemoveTaskPaneItem(ITaskPaneItem *iItem);
    THostTaskPanes &TaskPanes() const { return *FPanes; }
    // Test hook: the item's pane of the window dragged to iPosition; false when not allowed.
    bool RedockPane(THostWindow *iWindow, ITaskPaneItem *iItem, TTaskPanePosition iPosition);

private:
    friend class THostWindow;
    THostWindow *Show(THostWorkbook *iWorkbook);
    void Forget(THostWindow *iWindow);
    // Forgets a window whose deletion is posted; the set deletes it when it goes first.
    void Closed(THostWindow *iWindow);
    void ShowEmptyWindow();
    void CloseEmptyWindow();

    THostApplication &FApplication;
    std::unique_ptr<THostTaskPanes> FPanes;
    std::shared_ptr<TRibbonTab> FRibbon;
    std::vector<QPointer<THostWindow>> FWindows;
    std::vector<QPointer<THostWindow>> FClosed;
    THostAddins *FAddins = nullptr;
    QPointer<QMainWindow> FEmpty;
    bool FExiting = false;
};
