#pragma once

// The object pane: the selected workspace's consolidations and filters as a tree, the list of
// open workspaces to choose from, and the placing of an object into the active cell.

#include "excel/TypeTaskPane.h"

#include <QSize>

class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QToolBar;
class TObjectTree;

class TadxExcelTaskPane2 : public TAddinTaskPane
{
public:
    explicit TadxExcelTaskPane2(QWidget *iParent = nullptr);
    ~TadxExcelTaskPane2() override;

    // The pane's designed client size, which its dock starts from.
    QSize sizeHint() const override { return QSize(198, 398); }
    void OnCreate() override { TaskPaneCreate(); }
    void OnDestroy() override { TaskPaneDestroy(); }

    // Caption, the tree's images and texts; makes the tree. Once per instance.
    void TaskPaneCreate();
    void TaskPaneDestroy() { }
    // Caption, workspace list and tree brought up to date.
    void UpdateAll();
    // The tree, the Workspace and Options menus, the list, Expand, Collapse and Refresh on the
    // toolbar and in the popup; Filter Selection in Cell keeps its state inside its menu.
    void EnableDisable(bool iEnabled) override;

    TObjectTree *ObjectTree() const { return FObjectTree; }

    void MenuObjectsWorkspaceListClick();
    void MenuObjectsFilterSelectionInCellClick();
    void MenuObjectsExpandClick();
    void MenuObjectsCollapseClick();
    void MenuObjectsRefreshClick();

    // Owned by the pane (Qt children).
    QFrame *PanelClient;
    QWidget *DockControlObjects;
    QToolBar *BarVertical;
    QMenu *MenuObjectsWorkspace;
    // The open workspaces, one checkable entry each; the file name is the entry's data.
    QActionGroup *MenuObjectsWorkspaceList;
    QMenu *MenuObjectsOptions;
    QAction *MenuObjectsFilterSelectionInCell;
    QAction *MenuObjectsExpand;
    QAction *MenuObjectsCollapse;
    QAction *MenuObjectsRefresh;
    QMenu *PopupObjects;
    QAction *PopupObjectsExpand;
    QAction *PopupObjectsCollapse;
    QAction *PopupObjectsRefresh;

private:
    void UpdateCaption();
    void UpdateWorkspaceList();
    bool SelectedWorkspaceName(QString &oName) const;

    TObjectTree *FObjectTree = nullptr; // Owned (Qt child).
};

// Registers the pane class under "TadxExcelTaskPane2"; the library's start calls it.
bool RegisterObjectTaskPaneClass();
