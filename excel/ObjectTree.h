#pragma once

// The object pane's tree: the selected workspace's consolidations and filters under two group
// nodes, by name only. A double-click places an object into the active cell.

#include "platform/grid/TreeList.h"

#include <QPoint>
#include <QString>

class QMenu;
class TadxExcelTaskPane2;

class TObjectTree : public TTreeList
{
    Q_OBJECT
public:
    explicit TObjectTree(QWidget *iOwner = nullptr);
    ~TObjectTree() override;

    // The pane that made the tree; not owned.
    TadxExcelTaskPane2 *ObjectTaskPane() const { return FObjectTaskPane; }
    void SetObjectTaskPane(TadxExcelTaskPane2 *iPane) { FObjectTaskPane = iPane; }
    // Follows the pane's Filter Selection in Cell button; off at creation, never stored.
    bool FilterSelectionInCell() const { return FFilterSelectionInCell; }
    void SetFilterSelectionInCell(bool iOn) { FFilterSelectionInCell = iOn; }
    // The tree's popup menu (not owned); null shows none.
    void SetPopupMenu(QMenu *iMenu) { FPopupMenu = iMenu; }
    QMenu *PopupMenu() const { return FPopupMenu; }

    int WorkspaceColumn() const { return FWorkspaceColumn; }
    int ColorColumn() const { return FColorColumn; }
    int NameColumn() const { return FNameColumn; }

    // Rebuilds every node from the workspace list's selected workspace and expands them all.
    void UpdateObjects();
    // Places an object node's object into the active cell; a group node does nothing.
    void InsertObject(int iNode);
    // What a drag of iNode carries as text: its workspace, "=" and its name; empty for a group.
    QString DragText(int iNode) const;

protected:
    bool eventFilter(QObject *iWatched, QEvent *iEvent) override;

private:
    void TreeDblClick(int iNode);
    void GetNodeStyle(int iNode, TGridContentStyle &ioStyle) const;
    int AddGroupNode(const QString &iTitle);

    TadxExcelTaskPane2 *FObjectTaskPane = nullptr;
    QMenu *FPopupMenu = nullptr;
    bool FFilterSelectionInCell = false;
    int FWorkspaceColumn;
    int FColorColumn;
    int FNameColumn;
    int FDragNode = -1; // pressed object node, while a drag may start
    QPoint FDragStart;
};
