#pragma once

// The filter pane: its workbook's pane filters as a tree (docked left or right) or as a row of
// filter edits (docked at the top or bottom), the workspace notices passed to the one in use,
// and the hand-over of the cell edits of its window (input cells saved at once, values typed
// over a set-value formula handed to that function).

#include "excel/TypeTaskPane.h"
#include "workspace/TypeNotice.h"

#include <QSize>
#include <QString>

#include <memory>

class IRange;
class IWorksheet;
class QAction;
class QFrame;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class TComponent;
class TFilterScrollBox;
class TFilterTree;

class TadxExcelTaskPane1 : public TAddinTaskPane
{
public:
    explicit TadxExcelTaskPane1(QWidget *iParent = nullptr);
    ~TadxExcelTaskPane1() override;

    // The designed client size: beside the sheet wide enough for the tool bar, flat above or
    // below it.
    QSize sizeHint() const override;

    // The host's events: each catches the object model's failure and shows its message.
    void OnCreate() override;
    void OnDestroy() override;
    void OnResize() override;
    void OnAfterCellEdit() override;

    // Caption, images and texts, the vertical page, the timer and both controls. Once.
    void TaskPaneCreate();
    // Stops and frees the timer.
    void TaskPaneDestroy();
    // Shows the page of the current orientation, rebuilding its control when it changes.
    void TaskPaneResize();

    // Horizontal when the filter pane's item is docked at the top or bottom.
    TTaskPaneOrientation Orientation() const;
    // The active sheet of the pane's workbook; nothing without a workbook.
    TComPtr<IWorksheet> Worksheet() const;
    bool LoadWorkbook(TComPtr<IWorkbook> &oWorkbook) const;
    bool LoadWorksheet(TComPtr<IWorksheet> &oWorksheet) const;

    // Rebuilds the control of the item's position (none while it is unknown). Failures of
    // the object model go to the caller.
    void UpdateFilters();
    // The box, the tree and the six menu items.
    void EnableDisable(bool iEnabled) override;

    void MenuTreeExpandClick();
    void MenuTreeCollapseClick();
    void MenuTreeRefreshClick();

    // Caption, change, delete and workspace-load notices go to the control of the current
    // orientation; every other kind is ignored.
    void ReceiveNotice(TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo);
    void ReceiveNotice(TNoticeKind iKind, const QString &iNoticeInfo);

    // A committed edit in the pane's window, the edited cell active and still holding its old
    // content: records an input cell or a set-value formula cell and posts its message.
    void AfterCellEdit();
    // Message 11026: saves the recorded input cell.
    void InputComment();
    // Message 11027: hands the value typed over the recorded formula to its function and
    // writes the formula back.
    void InputFormula();
    // The timer after a failed hand-over: the formula written back once more.
    void ErrorTimerTimer();

    TFilterScrollBox *FilterScrollBox() const { return FFilterScrollBox; }
    TFilterTree *FilterTree() const { return FFilterTree; }
    // Null after TaskPaneDestroy.
    QTimer *ErrorTimer() const { return FErrorTimer.get(); }

    // Owned by the pane (Qt children).
    QFrame *PanelClient;
    QStackedWidget *PageControl;
    QWidget *TabVertical;
    QWidget *TabHorizontal;
    QWidget *DockControlVertical;
    QToolBar *BarVertical;
    QAction *MenuTreeExpand;
    QAction *MenuTreeCollapse;
    QAction *MenuTreeRefresh;
    QMenu *PopupFilters;
    QAction *PopupTreeExpand;
    QAction *PopupTreeCollapse;
    QAction *PopupTreeRefresh;

private:
    // The message of the module's handler for this pane.
    void PostToModule(int iMsg);

    TFilterScrollBox *FFilterScrollBox = nullptr; // Owned (Qt child).
    TFilterTree *FFilterTree = nullptr; // Owned (Qt child).
    std::unique_ptr<QTimer> FErrorTimer;
    // The cell edit being handed over.
    TComPtr<IRange> FInputCell;
    int FInputCellRow = 0;
    int FInputCellColumn = 0;
    QString FInputFormula;
};

// Registers the pane class under "TadxExcelTaskPane1"; the library's start calls it.
bool RegisterFilterTaskPaneClass();
