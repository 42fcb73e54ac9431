#pragma once

#include "platform/grid/GridPanels.h"
#include "platform/grid/GridSearch.h"
#include "platform/grid/GridTypes.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QTreeView>

#include <functional>

class TTreeList;

struct TTreeNode
{
    int Parent = -1;
    QList<int> Children;
    QList<QVariant> Values;
    int ImageIndex = -1;
    QVariant Data;
    bool Expanded = false;
    bool Alive = true;
};

// Nodes in one list, addressed by their number; the model shows the children that pass the
// find panel (ancestors of matches stay) in the chosen order.
class TTreeListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TTreeListModel(TTreeList *iTree);

    void Rebuild();
    QModelIndex IndexOfNode(int iNode, int iColumn = 0) const;
    int NodeOfIndex(const QModelIndex &iIndex) const;
    const QList<int> &ShownChildren(int iNode) const; // -1: top level
    int ShownParent(int iNode) const; // as of the last rebuild

    QModelIndex
    index(int iRow, int iColumn, const QModelIndex &iParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &iIndex) const override;
    int rowCount(const QModelIndex &iParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &iParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &iIndex, int iRole = Qt::DisplayRole) const override;
    bool
    setData(const QModelIndex &iIndex, const QVariant &iValue, int iRole = Qt::EditRole) override;
    QVariant headerData(int iSection, Qt::Orientation iOrientation, int iRole) const override;
    Qt::ItemFlags flags(const QModelIndex &iIndex) const override;
    void sort(int iColumn, Qt::SortOrder iOrder) override;

private:
    bool NodePasses(int iNode) const;

    TTreeList *FTree; // Not owned.
    QList<int> FTop;
    QHash<int, QList<int>> FShown; // node -> shown children
    QList<int> FRow; // node -> row within its parent's shown children
    QList<int> FParent; // node -> parent, as of the last rebuild
};

class TTreeListView : public QTreeView
{
    Q_OBJECT
public:
    explicit TTreeListView(TTreeList *iTree);

protected:
    void keyPressEvent(QKeyEvent *iEvent) override;
    void mousePressEvent(QMouseEvent *iEvent) override;
    void mouseReleaseEvent(QMouseEvent *iEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *iEvent) override;
    void commitData(QWidget *iEditor) override;
    void closeEditor(QWidget *iEditor, QAbstractItemDelegate::EndEditHint iHint) override;
    void drawRow(QPainter *iPainter,
                 const QStyleOptionViewItem &iOption,
                 const QModelIndex &iIndex) const override;

private:
    TTreeList *FTree; // Not owned.
    bool FEditRejected = false;
};

// The tree-list control: find panel and filter box above its tree view.
class TTreeList : public QWidget, public TGridSearch
{
    Q_OBJECT
public:
    explicit TTreeList(QWidget *iParent = nullptr);
    ~TTreeList() override;

    TTreeListView *View() const { return FView; }
    QHeaderView *Header() const;

    // Columns
    int AddColumn(const TGridColumn &iColumn);
    int ColumnCount() const { return int(FColumns.size()); }
    const TGridColumn &Column(int iColumn) const { return FColumns.at(iColumn); }
    int ColumnByName(const QString &iName) const;
    void SetColumnCaption(int iColumn, const QString &iCaption);
    void SetColumnVisible(int iColumn, bool iVisible);
    bool IsColumnVisible(int iColumn) const;
    QList<int> VisibleColumns() const;

    // Nodes. A node's number stays its own as long as the node lives. The numbers of deleted
    // nodes (DeleteNode, DeleteChildren, Clear) are given to nodes added later: keep no number
    // past the deletion of its node.
    // Between BeginUpdate and EndUpdate changes only mark the view for one refresh at the end;
    // outside them every change refreshes it at once.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }
    void Clear();
    int AddNode(int iParent = -1);
    void DeleteNode(int iNode);
    // Deletes every node below iNode (-1: every node); iNode stays.
    void DeleteChildren(int iNode);
    bool IsNode(int iNode) const
    {
        return iNode >= 0 && iNode < FNodes.size() && FNodes.at(iNode).Alive;
    }
    int NodeParent(int iNode) const { return IsNode(iNode) ? FNodes.at(iNode).Parent : -1; }
    QList<int> NodeChildren(int iNode) const; // -1: top nodes
    int NodeLevel(int iNode) const; // top nodes: 0
    QList<int> AllNodes() const; // in tree order, collapsed ones included
    QVariant Value(int iNode, int iColumn) const;
    void SetValue(int iNode, int iColumn, const QVariant &iValue);
    int ImageIndex(int iNode) const { return IsNode(iNode) ? FNodes.at(iNode).ImageIndex : -1; }
    void SetImageIndex(int iNode, int iImage);
    QVariant NodeData(int iNode) const
    {
        return IsNode(iNode) ? FNodes.at(iNode).Data : QVariant();
    }
    void SetNodeData(int iNode, const QVariant &iData);
    void SetImages(const QList<QIcon> &iImages) { FImages = iImages; }
    void SetNodeImagesVisible(bool iVisible);
    QIcon Image(int iIndex) const { return FImages.value(iIndex); }
    QString DisplayText(int iNode, int iColumn) const;

    // Expansion
    void SetExpanded(int iNode, bool iExpanded);
    bool IsExpanded(int iNode) const;
    void ExpandAll();
    void CollapseAll();
    // Nodes with children above depth iLevel expanded, the others collapsed; -1 expands all.
    void ExpandLevel(int iLevel);

    // Focus and selection
    int FocusedNode() const;
    void SetFocusedNode(int iNode);
    QList<int> SelectedNodes() const;
    // The selected nodes in the order the user or SelectNode selected them, whatever ranges
    // the selection model keeps; a node taken out and selected again goes last.
    QList<int> SelectedNodesInOrder() const;
    // Adds iNode to the selection; the focus and the other selected nodes stay.
    void SelectNode(int iNode);
    void SetTopVisibleNode(int iNode);
    int TopVisibleNode() const;
    void RefreshFocusedColumn();

    // Find panel, column filters, filter box and sorting within each level (none keeps the
    // order of adding): see TGridSearch.
    // The nodes the view shows (passing the find panel and filters, ancestors kept), in tree
    // order, whatever their parents' expansion.
    QList<int> ViewNodes() const;
    bool NodeMatches(int iNode) const;
    void SetAllowSorting(bool iAllow);

    // Options
    void SetEditable(bool iEditable) { FEditable = iEditable; }
    bool IsEditable() const { return FEditable; }
    void SetColumnAutoWidth(bool iOn);
    bool ColumnAutoWidth() const { return FColumnAutoWidth; }
    void SetCellAutoHeight(bool iOn);
    bool CellAutoHeight() const { return FCellAutoHeight; }
    void BestFitColumns();
    void SetHeadersVisible(bool iVisible);
    void SetGridLines(bool iOn) { FGridLines = iOn; }
    bool GridLines() const { return FGridLines; }
    void SetMultiSelect(bool iMultiSelect);

    // Styles, editors, validation
    std::function<void(int iNode, int iColumn, TGridContentStyle &ioStyle)> OnGetContentStyle;
    std::function<const TGridEditorProperties *(int iNode, int iColumn)> OnGetEditorProperties;
    const TGridEditorProperties &EditorProperties(int iNode, int iColumn) const;
    std::function<bool(int iNode, int iColumn, QVariant &ioValue, QString &oError)> OnValidate;
    QString LastEditError() const { return FLastEditError; }

    // Layout of the columns
    QByteArray SaveLayout() const;
    bool RestoreLayout(const QByteArray &iLayout);

    // For exporters: visible columns in visual order; the nodes as expanded on screen with
    // their levels.
    QList<int> ExportColumns() const { return VisibleColumns(); }
    QList<QPair<int, int>> ExportNodes() const;

    TTreeListModel *Model() const { return FModel; }

signals:
    void NodeClick(int iNode, int iColumn);
    void NodeDblClick(int iNode, int iColumn);
    void ButtonClick(int iNode, int iColumn);
    void ValueEdited(int iNode, int iColumn);
    void FocusedNodeChanged(int iNode);

private:
    friend class TTreeListModel;
    friend class TTreeListView;
    void Refresh();
    void UpdatePanels();
    const QList<TGridColumn> &SearchColumns() const override { return FColumns; }
    void SearchChanged() override { Refresh(); }
    void SearchPanelsChanged() override { UpdatePanels(); }
    void SortChanged() override;
    void FocusView() override;
    void HeaderContextMenu(const QPoint &iPos);
    void CollectNodes(int iParent, QList<int> &oNodes) const;
    void FreeSubtree(int iNode);
    void NodesFreed();
    // The tree's branches and indentation go with the first visible column.
    void UpdateTreePosition();

    TTreeListView *FView;
    TTreeListModel *FModel;
    QList<TGridColumn> FColumns;
    QList<TTreeNode> FNodes;
    QList<int> FFree; // numbers of deleted nodes, the next one to give last
    QList<int> FTop;
    QList<QIcon> FImages;
    QString FLastEditError;
    bool FEditable = true;
    bool FColumnAutoWidth = false;
    bool FCellAutoHeight = false;
    bool FGridLines = false;
    bool FNodeImages = true;
    bool FRestoringExpansion = false;
    int FUpdateCount = 0;
    bool FPendingRefresh = false;
    QList<bool> FMatches; // node -> passes the filters itself
    QList<int> FSelectionOrder; // selected nodes, oldest first; may hold deselected ones
};

// Helpers the windows share.
void ExpandTreeListLevel(TTreeList *iTree, int iLevel);
void RefreshTreeListFocusedColumn(TTreeList *iTree);
