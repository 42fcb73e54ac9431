/*
 * Shows a tree of nodes with columns, filtering, sorting and in-place editing. TTreeList keeps the
 * nodes in FNodes under plain numbers, which also serve as the internal ids of the model's
 * indexes. TTreeListModel holds a snapshot of which nodes are shown and in what row, and
 * TTreeListView turns mouse and editor events into signals of the tree. Changes go into FNodes
 * first and Refresh then rebuilds the snapshot, or only notes that it is due while an update is
 * open. Since a model reset loses expansion, selection and focus, Refresh puts them back by node
 * number.
 */
#include "platform/grid/TreeList.h"

#include "platform/grid/GridDelegate.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

TTreeListModel::TTreeListModel(TTreeList *iTree)
    : QAbstractItemModel(iTree)
    , FTree(iTree)
{
}

bool TTreeListModel::NodePasses(int iNode) const
{
    return FTree->NodeMatches(iNode);
}

// Takes the snapshot that the other model methods answer from: FTop and FShown for children, FRow
// for positions and FParent for parents. Until the next call it does not follow changes in FNodes.
void TTreeListModel::Rebuild()
{
    beginResetModel();
    const QList<TTreeNode> &nodes = FTree->FNodes;
    const bool filtering = FTree->IsFiltered();
    QList<bool> shown(nodes.size(), !filtering);
    // Kept apart from shown: an ancestor that is displayed only to lead to a match is shown but
    // does not count as a match.
    FTree->FMatches = QList<bool>(nodes.size(), !filtering);
    if (filtering) {
        // A match keeps its ancestors in sight.
        for (int n = 0; n < nodes.size(); ++n) {
            if (!nodes.at(n).Alive || !FTree->NodeMatches(n))
                continue;
            FTree->FMatches[n] = true;
            // Stops at the first node already shown, because its ancestors were marked along with
            // it. If 5 sits under 2 under 0, a match on 5 marks 5, 2 and 0; a later match on its
            // sibling 6 marks 6 and stops at 2.
            for (int p = n; p >= 0 && !shown[p]; p = nodes.at(p).Parent)
                shown[p] = true;
        }
    }
    QCollator collator { GridCollationLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto order = [&](QList<int> &ioList) {
        if (FTree->FSort.isEmpty())
            return;
        // Sorts among siblings only and is stable, so children that tie keep the order in which
        // they were added.
        std::stable_sort(ioList.begin(), ioList.end(), [&](int iLeft, int iRight) {
            for (const auto &sort : FTree->FSort) {
                int result = GridCompareValues(FTree->Value(iLeft, sort.first),
                                               FTree->Value(iRight, sort.first));
                if (sort.second == Qt::DescendingOrder)
                    result = -result;
                if (result)
                    return result < 0;
            }
            return false;
        });
    };
    FShown.clear();
    // A row of -1 means not shown, and IndexOfNode turns it into an invalid index.
    FRow = QList<int>(nodes.size(), -1);
    FParent = QList<int>(nodes.size(), -1);
    for (int n = 0; n < nodes.size(); ++n)
        FParent[n] = nodes.at(n).Parent;
    // Filters, sorts and then numbers one list of siblings. Children 4, 7, 9 with 7 hidden and a
    // sort that puts 9 first give rows 9 at 0 and 4 at 1, while 7 keeps -1.
    auto build = [&](const QList<int> &iChildren) {
        QList<int> result;
        for (int child : iChildren)
            if (nodes.at(child).Alive && shown.at(child))
                result.append(child);
        order(result);
        for (int row = 0; row < result.size(); ++row)
            FRow[result.at(row)] = row;
        return result;
    };
    FTop = build(FTree->FTop);
    // A node whose children are all filtered out gets an empty list here, so it reports no rows.
    for (int n = 0; n < nodes.size(); ++n)
        if (nodes.at(n).Alive && shown.at(n) && !nodes.at(n).Children.isEmpty())
            FShown.insert(n, build(nodes.at(n).Children));
    endResetModel();
}

// Returns a reference into the snapshot, good only until the next Rebuild. A negative node stands
// for the invisible root.
const QList<int> &TTreeListModel::ShownChildren(int iNode) const
{
    // Gives the reference something lasting to point at when a node has no children on show.
    static const QList<int> none;
    if (iNode < 0)
        return FTop;
    auto it = FShown.constFind(iNode);
    return it == FShown.cend() ? none : *it;
}

int TTreeListModel::ShownParent(int iNode) const
{
    return FParent.value(iNode, -1);
}

// Also invalid for a node added since the last rebuild, whose number lies past the end of FRow.
// Callers must test the result.
QModelIndex TTreeListModel::IndexOfNode(int iNode, int iColumn) const
{
    if (iNode < 0 || iNode >= FRow.size() || FRow.at(iNode) < 0)
        return QModelIndex();
    return createIndex(FRow.at(iNode), iColumn, quintptr(iNode));
}

// An invalid index gives -1, which ShownChildren reads as the root. That is how Qt's empty parent
// index reaches the top level.
int TTreeListModel::NodeOfIndex(const QModelIndex &iIndex) const
{
    return iIndex.isValid() ? int(iIndex.internalId()) : -1;
}

QModelIndex TTreeListModel::index(int iRow, int iColumn, const QModelIndex &iParent) const
{
    const QList<int> &children = ShownChildren(NodeOfIndex(iParent));
    if (iRow < 0 || iRow >= children.size() || iColumn < 0 || iColumn >= columnCount())
        return QModelIndex();
    return createIndex(iRow, iColumn, quintptr(children.at(iRow)));
}

QModelIndex TTreeListModel::parent(const QModelIndex &iIndex) const
{
    // The view may ask between a change and the refresh that follows it: answer from the last
    // rebuild, whatever has become of the node since.
    const int node = NodeOfIndex(iIndex);
    if (node < 0)
        return QModelIndex();
    return IndexOfNode(ShownParent(node));
}

int TTreeListModel::rowCount(const QModelIndex &iParent) const
{
    // By Qt's convention only column 0 has children; answering for the others would repeat the
    // subtree under each column.
    if (iParent.isValid() && iParent.column() != 0)
        return 0;
    return int(ShownChildren(NodeOfIndex(iParent)).size());
}

int TTreeListModel::columnCount(const QModelIndex &) const
{
    return FTree->ColumnCount();
}

QVariant TTreeListModel::data(const QModelIndex &iIndex, int iRole) const
{
    const int node = NodeOfIndex(iIndex);
    if (node < 0 || iIndex.column() >= FTree->ColumnCount())
        return QVariant();
    const int column = iIndex.column();
    const TGridEditorProperties &editor = FTree->EditorProperties(node, column);
    switch (iRole) {
    case Qt::DisplayRole:
        if (editor.Kind == TGridEditorKind::CheckBox)
            return QVariant();
        return GridDisplayText(FTree->Value(node, column), editor);
    case Qt::EditRole:
        return FTree->Value(node, column);
    case Qt::CheckStateRole:
        if (editor.Kind != TGridEditorKind::CheckBox)
            return QVariant();
        return FTree->Value(node, column).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
        // The node image goes to whichever column is leftmost on screen, even after columns are
        // dragged or hidden. It takes precedence over an image from the cell's own combo items.
        const QList<int> visible = FTree->VisibleColumns();
        if (FTree->FNodeImages && !visible.isEmpty() && visible.first() == column
            && FTree->ImageIndex(node) >= 0)
            return FTree->Image(FTree->ImageIndex(node));
        if (editor.Kind == TGridEditorKind::ImageCombo)
            for (const TGridComboItem &item : editor.Items)
                if (item.Value == FTree->Value(node, column) && item.ImageIndex >= 0)
                    return FTree->Image(item.ImageIndex);
        return QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(FTree->Column(column).Alignment);
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        TGridContentStyle style;
        if (FTree->OnGetContentStyle)
            FTree->OnGetContentStyle(node, column, style);
        return GridContentStyleData(style, iRole, FTree->font());
    }
    default:
        return QVariant();
    }
}

// The path for edits made in the view: validate, store, then signal. Nothing is sorted or filtered
// again here, so the node keeps its row until the next Refresh.
bool TTreeListModel::setData(const QModelIndex &iIndex, const QVariant &iValue, int iRole)
{
    const int node = NodeOfIndex(iIndex);
    if (node < 0)
        return false;
    QVariant value = iValue;
    // A check box sends a check state, but the node stores a bool.
    if (iRole == Qt::CheckStateRole)
        value = iValue.toInt() == Qt::Checked;
    else if (iRole != Qt::EditRole)
        return false;
    if (FTree->OnValidate) {
        QString error;
        if (!FTree->OnValidate(node, iIndex.column(), value, error)) {
            FTree->FLastEditError = error;
            return false;
        }
    }
    FTree->FLastEditError.clear();
    // A node made before later columns were added has a shorter list. It grows as needed and never
    // shrinks: size 2 and column 4 give 5 entries.
    FTree->FNodes[node].Values.resize(
        qMax(FTree->FNodes[node].Values.size(), qsizetype(iIndex.column() + 1)));
    FTree->FNodes[node].Values[iIndex.column()] = value;
    // Reports the whole row, so neighbouring cells whose style or editor depends on this value are
    // asked again.
    emit dataChanged(iIndex.siblingAtColumn(0), iIndex.siblingAtColumn(columnCount() - 1));
    emit FTree->ValueEdited(node, iIndex.column());
    return true;
}

QVariant TTreeListModel::headerData(int iSection, Qt::Orientation iOrientation, int iRole) const
{
    if (iOrientation != Qt::Horizontal || iSection < 0 || iSection >= FTree->ColumnCount())
        return QVariant();
    if (iRole == Qt::DisplayRole)
        return FTree->Column(iSection).Caption;
    return QVariant();
}

Qt::ItemFlags TTreeListModel::flags(const QModelIndex &iIndex) const
{
    const int node = NodeOfIndex(iIndex);
    if (node < 0)
        return Qt::NoItemFlags;
    return GridItemFlags(FTree->FEditable, FTree->EditorProperties(node, iIndex.column()));
}

void TTreeListModel::sort(int iColumn, Qt::SortOrder iOrder)
{
    if (FTree->FAllowSorting)
        FTree->SetSortOrder({ { iColumn, iOrder } });
}

// ---------------------------------------------------------------------------------------------

TTreeListView::TTreeListView(TTreeList *iTree)
    : QTreeView(iTree)
    , FTree(iTree)
{
    // Lets Qt measure one row for all of them, which keeps large trees fast. SetCellAutoHeight
    // turns it off when text wraps.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    // A double click is left to editing and to NodeDblClick.
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TTreeListView::keyPressEvent(QKeyEvent *iEvent)
{
    if (iEvent->matches(QKeySequence::Find)) {
        FTree->ShowFindPanel();
        return;
    }
    QTreeView::keyPressEvent(iEvent);
}

void TTreeListView::mousePressEvent(QMouseEvent *iEvent)
{
    const QModelIndex index = indexAt(iEvent->position().toPoint());
    // The cast relies on the constructor of TTreeList having installed a TGridItemDelegate;
    // another delegate type would break it.
    if (index.isValid() && iEvent->button() == Qt::LeftButton
        && static_cast<TGridItemDelegate *>(itemDelegate())
               ->ButtonHit(index, visualRect(index), iEvent->position().toPoint())) {
        // Moves the focus first, so a slot on ButtonClick finds the clicked node focused.
        // Returning keeps the press from the base class, which could otherwise start an edit.
        setCurrentIndex(index);
        emit FTree->ButtonClick(FTree->FModel->NodeOfIndex(index), index.column());
        return;
    }
    QTreeView::mousePressEvent(iEvent);
}

void TTreeListView::mouseReleaseEvent(QMouseEvent *iEvent)
{
    QTreeView::mouseReleaseEvent(iEvent);
    const QModelIndex index = indexAt(iEvent->position().toPoint());
    if (index.isValid() && iEvent->button() == Qt::LeftButton)
        emit FTree->NodeClick(FTree->FModel->NodeOfIndex(index), index.column());
}

void TTreeListView::mouseDoubleClickEvent(QMouseEvent *iEvent)
{
    const QModelIndex index = indexAt(iEvent->position().toPoint());
    QTreeView::mouseDoubleClickEvent(iEvent);
    if (index.isValid())
        emit FTree->NodeDblClick(FTree->FModel->NodeOfIndex(index), index.column());
}

// The base class writes through the delegate into the model's setData, which leaves its refusal in
// FLastEditError. This is the only way the reason gets back here.
void TTreeListView::commitData(QWidget *iEditor)
{
    FEditRejected = false;
    QTreeView::commitData(iEditor);
    if (!FTree->FLastEditError.isEmpty()) {
        FEditRejected = true;
        QToolTip::showText(
            iEditor->mapToGlobal(QPoint(0, iEditor->height())), FTree->FLastEditError, iEditor);
    }
}

void TTreeListView::closeEditor(QWidget *iEditor, QAbstractItemDelegate::EndEditHint iHint)
{
    // After a refused value the editor stays open with the focus, so the user can correct it.
    // Cancelling sends RevertModelCache and closes it regardless.
    if (FEditRejected && iHint != QAbstractItemDelegate::RevertModelCache) {
        // Cleared at once, so the next attempt to close is judged by its own commit.
        FEditRejected = false;
        iEditor->setFocus();
        return;
    }
    FEditRejected = false;
    FTree->FLastEditError.clear();
    QTreeView::closeEditor(iEditor, iHint);
}

void TTreeListView::drawRow(QPainter *iPainter,
                            const QStyleOptionViewItem &iOption,
                            const QModelIndex &iIndex) const
{
    // The cells come first, so the lines are not painted over.
    QTreeView::drawRow(iPainter, iOption, iIndex);
    if (!FTree->FGridLines)
        return;
    iPainter->save();
    iPainter->setPen(palette().color(QPalette::Midlight));
    iPainter->drawLine(iOption.rect.bottomLeft(), iOption.rect.bottomRight());
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int logical = header()->logicalIndex(visual);
        if (header()->isSectionHidden(logical))
            continue;
        // The last pixel inside the column: one that starts at 100 and is 80 wide gets its line at
        // 179.
        const int x = columnViewportPosition(logical) + columnWidth(logical) - 1;
        iPainter->drawLine(x, iOption.rect.top(), x, iOption.rect.bottom());
    }
    iPainter->restore();
}

// ---------------------------------------------------------------------------------------------

TTreeList::TTreeList(QWidget *iParent)
    : QWidget(iParent)
    , TGridSearch(false)
{
    FModel = new TTreeListModel(this);
    FView = new TTreeListView(this);
    FView->setObjectName(QStringLiteral("TreeView"));
    // Must precede the connection to selectionModel below, because the view creates its selection
    // model when the model is set.
    FView->setModel(FModel);
    // The delegate asks for editor properties through this callback, so it sees the same per-cell
    // overrides as the model.
    auto *delegate = new TGridItemDelegate(
        this, [this](const QModelIndex &iIndex) -> const TGridEditorProperties & {
            return EditorProperties(FModel->NodeOfIndex(iIndex), iIndex.column());
        });
    delegate->OnGetImage = [this](int iIndex) { return Image(iIndex); };
    FView->setItemDelegate(delegate);
    connect(delegate, &TGridItemDelegate::ButtonClicked, this, [this](const QModelIndex &iIndex) {
        emit ButtonClick(FModel->NodeOfIndex(iIndex), iIndex.column());
    });
    FFindPanel = new TFindPanel(this);
    FFilterBox = new TFilterBox(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FFindPanel);
    layout->addWidget(FFilterBox);
    layout->addWidget(FView, 1);
    connect(FFindPanel, &TFindPanel::FindTextChanged, this, [this](const QString &iText) {
        SetFindText(iText);
    });
    connect(FFindPanel, &TFindPanel::CloseRequested, this, [this] { HideFindPanel(); });
    connect(FFilterBox, &TFilterBox::ClearRequested, this, [this] { ClearFilter(); });
    connect(FView->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            [this](const QItemSelection &iSelected, const QItemSelection &iDeselected) {
                // One index per cell: a row's columns name one node.
                for (const QModelIndex &index : iDeselected.indexes())
                    FSelectionOrder.removeOne(FModel->NodeOfIndex(index));
                for (const QModelIndex &index : iSelected.indexes()) {
                    const int node = FModel->NodeOfIndex(index);
                    if (!FSelectionOrder.contains(node))
                        FSelectionOrder.append(node);
                }
            });
    // The node's own flag is what survives a model reset, so what the user opens is recorded in
    // it. FRestoringExpansion shuts this out while the code itself opens or closes nodes.
    connect(FView, &QTreeView::expanded, this, [this](const QModelIndex &iIndex) {
        if (!FRestoringExpansion && IsNode(FModel->NodeOfIndex(iIndex)))
            FNodes[FModel->NodeOfIndex(iIndex)].Expanded = true;
    });
    connect(FView, &QTreeView::collapsed, this, [this](const QModelIndex &iIndex) {
        if (!FRestoringExpansion && IsNode(FModel->NodeOfIndex(iIndex)))
            FNodes[FModel->NodeOfIndex(iIndex)].Expanded = false;
    });
    connect(FView->header(), &QHeaderView::sectionClicked, this, [this](int iColumn) {
        if (!FAllowSorting)
            return;
        // A first click on a column sorts it ascending, and each further click on the same one
        // reverses the direction. Any other column starts ascending again and replaces the whole
        // sort list.
        const bool ascending = !FSort.isEmpty() && FSort.first().first == iColumn
            && FSort.first().second == Qt::AscendingOrder;
        SetSortOrder({ { iColumn, ascending ? Qt::DescendingOrder : Qt::AscendingOrder } });
    });
    connect(
        FView->header(), &QHeaderView::sectionResized, this, [this](int iColumn, int, int iSize) {
            // Keeps only widths worth restoring: stretched sizes depend on the window, and hiding
            // a section reports size 0.
            if (iColumn < FColumns.size() && !FColumnAutoWidth && iSize > 0)
                FColumns[iColumn].Width = iSize;
        });
    connect(FView->header(),
            &QHeaderView::customContextMenuRequested,
            this,
            &TTreeList::HeaderContextMenu);
    connect(FView->header(), &QHeaderView::sectionMoved, this, [this] { UpdateTreePosition(); });
    UpdatePanels();
}

TTreeList::~TTreeList()
{
    // A shown list hides its children while QWidget's destructor closes it, and the view lays
    // itself out on the way: it must not read nodes that this class has already freed.
    delete FView;
    FView = nullptr;
}

QHeaderView *TTreeList::Header() const
{
    return FView->header();
}

// Returns the number of the new column, which stays its logical index however the header is
// rearranged.
int TTreeList::AddColumn(const TGridColumn &iColumn)
{
    FColumns.append(iColumn);
    Refresh();
    // Set for all columns, not only the new one: FColumns is the record of width and visibility,
    // whatever state the header came back with after the reset.
    for (int c = 0; c < FColumns.size(); ++c) {
        FView->header()->resizeSection(c, FColumns.at(c).Width);
        FView->header()->setSectionHidden(c, !FColumns.at(c).Visible);
    }
    UpdateTreePosition();
    return int(FColumns.size()) - 1;
}

// Ignores case and returns the first match, or -1.
int TTreeList::ColumnByName(const QString &iName) const
{
    for (int c = 0; c < FColumns.size(); ++c)
        if (FColumns.at(c).Name.compare(iName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void TTreeList::SetColumnCaption(int iColumn, const QString &iCaption)
{
    if (iColumn < 0 || iColumn >= FColumns.size())
        return;
    FColumns[iColumn].Caption = iCaption;
    emit FModel->headerDataChanged(Qt::Horizontal, iColumn, iColumn);
}

void TTreeList::SetColumnVisible(int iColumn, bool iVisible)
{
    if (iColumn < 0 || iColumn >= FColumns.size())
        return;
    FColumns[iColumn].Visible = iVisible;
    FView->header()->setSectionHidden(iColumn, !iVisible);
    UpdateTreePosition();
    // The find text is looked for in visible columns only, so showing or hiding one can change
    // which nodes match.
    if (!FFindText.isEmpty())
        Refresh();
}

void TTreeList::UpdateTreePosition()
{
    // Qt draws the branches in the column at visual 0 unless told, hidden or not.
    const QList<int> visible = VisibleColumns();
    const int position = visible.isEmpty() ? -1 : visible.first();
    if (FView->treePosition() != position)
        FView->setTreePosition(position);
}

// Asks the header rather than FColumns, so it reports what is on screen.
bool TTreeList::IsColumnVisible(int iColumn) const
{
    return iColumn >= 0 && iColumn < FColumns.size() && !FView->header()->isSectionHidden(iColumn);
}

// In order from left to right as displayed. Columns dragged into the order 2, 0, 1 with 0 hidden
// give 2, 1.
QList<int> TTreeList::VisibleColumns() const
{
    QList<int> result;
    QHeaderView *header = FView->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // The header may know a different number of sections than FColumns while a refresh is
        // pending.
        if (logical >= 0 && logical < FColumns.size() && !header->isSectionHidden(logical))
            result.append(logical);
    }
    return result;
}

// Calls nest, and each needs its own EndUpdate. Wrap bulk changes in a pair, since otherwise each
// added or deleted node rebuilds the whole model.
void TTreeList::BeginUpdate()
{
    ++FUpdateCount;
}

void TTreeList::EndUpdate()
{
    // Only the outermost call refreshes, and only if something asked for it: after two BeginUpdate
    // calls, the second EndUpdate does the work. A surplus call is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPendingRefresh)
        Refresh();
}

// Rebuilds the model and carries the view's state across the reset. Expansion comes from the
// nodes' flags; focus, selection and header layout are saved here and put back afterwards.
void TTreeList::Refresh()
{
    if (FUpdateCount > 0) {
        FPendingRefresh = true;
        return;
    }
    FPendingRefresh = false;
    // Read before Rebuild, because the reset clears the current index and the selection. Node
    // numbers outlive it, indexes don't.
    const int focused = FocusedNode();
    const QList<int> selected = SelectedNodes();
    const QByteArray header = FView->header()->saveState();
    FModel->Rebuild();
    FView->header()->restoreState(header);
    UpdateTreePosition();
    // Node by node, even when all are expanded: after the reset the view only notes them for
    // its next layout, where expandAll would lay out every row at once, and again on paint.
    FRestoringExpansion = true;
    // A node hidden by the filter has an invalid index, which the view ignores; its flag stays and
    // applies once it is shown again.
    for (int n = 0; n < FNodes.size(); ++n)
        if (FNodes.at(n).Alive && FNodes.at(n).Expanded && !FNodes.at(n).Children.isEmpty())
            FView->setExpanded(FModel->IndexOfNode(n), true);
    FRestoringExpansion = false;
    if (!selected.isEmpty() && FView->selectionModel()) {
        QItemSelection selection;
        for (int node : selected) {
            const QModelIndex index = FModel->IndexOfNode(node);
            // Nodes that were deleted or filtered out drop from the selection. The range spans all
            // columns because selectedRows reports only fully selected rows.
            if (index.isValid())
                selection.select(index, index.siblingAtColumn(qMax(0, ColumnCount() - 1)));
        }
        FView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // NoUpdate moves the focus without touching the selection just restored.
    if (focused >= 0 && FModel->IndexOfNode(focused).isValid())
        FView->selectionModel()->setCurrentIndex(FModel->IndexOfNode(focused),
                                                 QItemSelectionModel::NoUpdate);
    UpdatePanels();
}

void TTreeList::Clear()
{
    // Node numbers start again from 0: a focus or selection kept by number would land on
    // whatever node is added next under that number.
    if (FView->selectionModel())
        FView->selectionModel()->clear();
    FNodes.clear();
    FFree.clear();
    FTop.clear();
    FSelectionOrder.clear();
    Refresh();
}

// A negative parent adds a top-level node. Gives -1 when the parent is not a node, otherwise a
// number that holds until the node is deleted and may then be used again.
int TTreeList::AddNode(int iParent)
{
    if (iParent >= 0 && !IsNode(iParent))
        return -1;
    TTreeNode node;
    node.Parent = iParent;
    node.Values.resize(FColumns.size());
    int id;
    if (FFree.isEmpty()) {
        id = int(FNodes.size());
        FNodes.append(std::move(node));
    } else {
        // NodesFreed keeps the list in descending order, so the last entry is the lowest number:
        // from 7, 5, 2 it takes 2.
        id = FFree.takeLast();
        FNodes[id] = std::move(node);
    }
    // The parent is looked up again by number, since appending to FNodes may have moved its slot.
    if (iParent < 0)
        FTop.append(id);
    else
        FNodes[iParent].Children.append(id);
    Refresh();
    return id;
}

// Marks a node and all its descendants as free, with a work list instead of recursion, so depth is
// no concern. The caller must first unlink the node from its parent's list and afterwards call
// NodesFreed.
void TTreeList::FreeSubtree(int iNode)
{
    QList<int> pending { iNode };
    while (!pending.isEmpty()) {
        const int node = pending.takeLast();
        TTreeNode &slot = FNodes[node];
        // Queued before the slot is cleared, or the descendants would stay alive with no way to
        // reach them. Node 3 with children 5 and 6 is freed as 3, 6, 5.
        pending.append(slot.Children);
        slot.Alive = false;
        slot.Children.clear();
        slot.Values.clear();
        slot.Data.clear();
        FFree.append(node);
    }
}

void TTreeList::NodesFreed()
{
    // Numbers are handed out again lowest first.
    std::sort(FFree.begin(), FFree.end(), std::greater<int>());
    // Must run before new nodes reuse the numbers, or a new node would inherit an old place in the
    // selection order.
    FSelectionOrder.removeIf([this](int iSelected) { return !IsNode(iSelected); });
    Refresh();
}

void TTreeList::DeleteNode(int iNode)
{
    if (!IsNode(iNode))
        return;
    // Read and unlinked while the node is still alive, so that no list of children is left naming
    // a freed number.
    const int parent = FNodes.at(iNode).Parent;
    if (parent < 0)
        FTop.removeOne(iNode);
    else
        FNodes[parent].Children.removeOne(iNode);
    FreeSubtree(iNode);
    NodesFreed();
}

// A negative node deletes the whole top level. However many children go, there is one refresh.
void TTreeList::DeleteChildren(int iNode)
{
    if (iNode >= 0 && !IsNode(iNode))
        return;
    QList<int> &children = iNode < 0 ? FTop : FNodes[iNode].Children;
    if (children.isEmpty())
        return;
    // Empties the parent's list before anything is freed and leaves a private copy to walk.
    const QList<int> gone = std::exchange(children, {});
    for (int child : gone)
        FreeSubtree(child);
    NodesFreed();
}

// A copy of the real children, in the order they were added, whatever the filter and sort show.
QList<int> TTreeList::NodeChildren(int iNode) const
{
    if (iNode < 0)
        return FTop;
    return IsNode(iNode) ? FNodes.at(iNode).Children : QList<int>();
}

// Counts the steps up to the root: with 5 under 2 under 0, node 0 is at level 0 and node 5 at
// level 2. A number that is not a node gives -1.
int TTreeList::NodeLevel(int iNode) const
{
    int level = -1;
    for (int n = iNode; IsNode(n); n = FNodes.at(n).Parent)
        ++level;
    return level;
}

// Appends each parent before its children, with no regard to filter or expansion.
void TTreeList::CollectNodes(int iParent, QList<int> &oNodes) const
{
    const QList<int> &children = iParent < 0 ? FTop : FNodes.at(iParent).Children;
    for (int child : children) {
        if (!FNodes.at(child).Alive)
            continue;
        oNodes.append(child);
        CollectNodes(child, oNodes);
    }
}

QList<int> TTreeList::AllNodes() const
{
    QList<int> result;
    CollectNodes(-1, result);
    return result;
}

// An unknown node, or a column the node has no value for yet, reads as an invalid QVariant.
QVariant TTreeList::Value(int iNode, int iColumn) const
{
    return IsNode(iNode) ? FNodes.at(iNode).Values.value(iColumn) : QVariant();
}

// Unlike an edit in the view, this runs no validation and emits no ValueEdited.
void TTreeList::SetValue(int iNode, int iColumn, const QVariant &iValue)
{
    if (!IsNode(iNode) || iColumn < 0 || iColumn >= FColumns.size())
        return;
    TTreeNode &node = FNodes[iNode];
    if (node.Values.size() <= iColumn)
        node.Values.resize(FColumns.size());
    node.Values[iColumn] = iValue;
    if (FUpdateCount > 0) {
        FPendingRefresh = true;
        return;
    }
    // Only the cell is repainted. Order and filter are left alone, whereas a change inside an
    // update gets the full refresh at its end.
    const QModelIndex index = FModel->IndexOfNode(iNode, iColumn);
    if (index.isValid())
        emit FModel->dataChanged(index, index);
}

void TTreeList::SetImageIndex(int iNode, int iImage)
{
    if (!IsNode(iNode))
        return;
    FNodes[iNode].ImageIndex = iImage;
    if (FUpdateCount > 0)
        FPendingRefresh = true;
    else
        FView->viewport()->update();
}

void TTreeList::SetNodeData(int iNode, const QVariant &iData)
{
    if (IsNode(iNode))
        FNodes[iNode].Data = iData;
}

void TTreeList::SetNodeImagesVisible(bool iVisible)
{
    FNodeImages = iVisible;
    FView->viewport()->update();
}

// The same text that the cell displays, which NodeMatches also searches.
QString TTreeList::DisplayText(int iNode, int iColumn) const
{
    if (iColumn < 0 || iColumn >= FColumns.size())
        return QString();
    return GridDisplayText(Value(iNode, iColumn), EditorProperties(iNode, iColumn));
}

void TTreeList::SetExpanded(int iNode, bool iExpanded)
{
    if (!IsNode(iNode))
        return;
    // Stored even when the node is not on show, so that Refresh can apply it later.
    FNodes[iNode].Expanded = iExpanded;
    if (FUpdateCount > 0) {
        // The view still shows the nodes of the last refresh.
        FPendingRefresh = true;
        return;
    }
    const QModelIndex index = FModel->IndexOfNode(iNode);
    if (index.isValid())
        FView->setExpanded(index, iExpanded);
}

bool TTreeList::IsExpanded(int iNode) const
{
    return IsNode(iNode) && FNodes.at(iNode).Expanded;
}

// Leaves are flagged too, so a node that gets its first child later opens at once.
void TTreeList::ExpandAll()
{
    for (TTreeNode &node : FNodes)
        node.Expanded = true;
    // The flags are already set, so the view's signals have nothing to add.
    FRestoringExpansion = true;
    FView->expandAll();
    FRestoringExpansion = false;
}

void TTreeList::CollapseAll()
{
    for (TTreeNode &node : FNodes)
        node.Expanded = false;
    FRestoringExpansion = true;
    FView->collapseAll();
    FRestoringExpansion = false;
}

// Opens nodes above the given level and closes the rest. Level 1 opens the top nodes and closes
// their children, so two levels are in sight; level 0 closes everything; a negative level opens
// everything.
void TTreeList::ExpandLevel(int iLevel)
{
    if (iLevel < 0) {
        ExpandAll();
        return;
    }
    FRestoringExpansion = true;
    for (int node : AllNodes()) {
        // A leaf keeps its flag as it was.
        if (FNodes.at(node).Children.isEmpty())
            continue;
        const bool expand = NodeLevel(node) < iLevel;
        FNodes[node].Expanded = expand;
        const QModelIndex index = FModel->IndexOfNode(node);
        if (index.isValid())
            FView->setExpanded(index, expand);
    }
    FRestoringExpansion = false;
}

int TTreeList::FocusedNode() const
{
    return FModel->NodeOfIndex(FView->currentIndex());
}

// Does nothing for a node that the filter hides or that no refresh has picked up yet.
// FocusedNodeChanged is emitted on each successful call, even when the node already had the focus.
void TTreeList::SetFocusedNode(int iNode)
{
    // Keeps the focused column; with no current cell its column is -1 and becomes 0.
    const QModelIndex index = FModel->IndexOfNode(iNode, qMax(0, FView->currentIndex().column()));
    if (!index.isValid())
        return;
    // Show it: expand the ancestors.
    for (int p = NodeParent(iNode); p >= 0; p = NodeParent(p))
        SetExpanded(p, true);
    FView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FView->scrollTo(index);
    emit FocusedNodeChanged(iNode);
}

QList<int> TTreeList::SelectedNodes() const
{
    QList<int> result;
    if (!FView->selectionModel())
        return result;
    for (const QModelIndex &index : FView->selectionModel()->selectedRows())
        result.append(FModel->NodeOfIndex(index));
    return result;
}

QList<int> TTreeList::SelectedNodesInOrder() const
{
    // A rebuild of the model drops the selection without a signal and selects again: what is
    // still selected keeps its old place, anything unknown goes last.
    const QList<int> selected = SelectedNodes();
    QList<int> result;
    // With 4, 2, 9 remembered and 2, 4, 7 selected now, the result is 4, 2, 7.
    for (int node : FSelectionOrder)
        if (selected.contains(node))
            result.append(node);
    for (int node : selected)
        if (!result.contains(node))
            result.append(node);
    return result;
}

// Adds to the selection and leaves the focus where it is.
void TTreeList::SelectNode(int iNode)
{
    const QModelIndex index = FModel->IndexOfNode(iNode);
    if (!index.isValid())
        return;
    FView->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TTreeList::SetTopVisibleNode(int iNode)
{
    const QModelIndex index = FModel->IndexOfNode(iNode);
    if (index.isValid())
        FView->scrollTo(index, QAbstractItemView::PositionAtTop);
}

// Probes just inside the corner of the viewport. Gives -1 when no row lies there.
int TTreeList::TopVisibleNode() const
{
    return FModel->NodeOfIndex(FView->indexAt(QPoint(1, 1)));
}

void TTreeList::RefreshFocusedColumn()
{
    const QModelIndex current = FView->currentIndex();
    if (!current.isValid())
        return;
    // Setting the same current index again would do nothing, so it goes through an invalid one to
    // make the view announce the cell anew. NoUpdate spares the selection.
    FView->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    FView->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    FView->update(current);
}

// Judges the node alone, by conditions and then by find text in the visible columns. Whether a
// matching descendant keeps it in sight is up to the model's Rebuild.
bool TTreeList::NodeMatches(int iNode) const
{
    if (!IsNode(iNode))
        return false;
    if (!PassesConditions([this, iNode](int iColumn) { return Value(iNode, iColumn); }))
        return false;
    if (FFindText.isEmpty())
        return true;
    for (int column : VisibleColumns())
        if (DisplayText(iNode, column).contains(FFindText, Qt::CaseInsensitive))
            return true;
    return false;
}

// Lists the nodes that pass the filter in display order, parents before children, including those
// inside collapsed nodes.
QList<int> TTreeList::ViewNodes() const
{
    QList<int> result;
    std::function<void(int)> walk = [&](int iParent) {
        for (int child : FModel->ShownChildren(iParent)) {
            result.append(child);
            walk(child);
        }
    };
    walk(-1);
    return result;
}

// Pairs each node with its level, from 0, and leaves out what lies inside collapsed nodes, unlike
// ViewNodes.
QList<QPair<int, int>> TTreeList::ExportNodes() const
{
    QList<QPair<int, int>> result;
    std::function<void(int, int)> walk = [&](int iParent, int iLevel) {
        for (int child : FModel->ShownChildren(iParent)) {
            result.append({ child, iLevel });
            if (FView->isExpanded(FModel->IndexOfNode(child)))
                walk(child, iLevel + 1);
        }
    };
    walk(-1, 0);
    return result;
}

void TTreeList::FocusView()
{
    FView->setFocus();
}

void TTreeList::SortChanged()
{
    // Set before Refresh, which saves and restores the header state and so carries the new
    // indicator through the reset.
    FView->header()->setSortIndicatorShown(!FSort.isEmpty());
    if (!FSort.isEmpty())
        FView->header()->setSortIndicator(FSort.first().first, FSort.first().second);
    Refresh();
}

// An order already in force stays; only the means to change it by the header goes.
void TTreeList::SetAllowSorting(bool iAllow)
{
    FAllowSorting = iAllow;
    FView->header()->setSectionsClickable(iAllow);
}

void TTreeList::SetColumnAutoWidth(bool iOn)
{
    // Set before the resize mode changes, so that the stretched sizes are not stored over the
    // widths to return to.
    FColumnAutoWidth = iOn;
    FView->header()->setSectionResizeMode(iOn ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!iOn)
        for (int c = 0; c < FColumns.size(); ++c)
            FView->header()->resizeSection(c, FColumns.at(c).Width);
}

void TTreeList::SetCellAutoHeight(bool iOn)
{
    FCellAutoHeight = iOn;
    // With uniform heights Qt would give wrapped rows the height of a single one.
    FView->setUniformRowHeights(!iOn);
    FView->setWordWrap(iOn);
}

void TTreeList::BestFitColumns()
{
    // Stretched sections ignore explicit sizes, so stretching has to end first.
    if (FColumnAutoWidth)
        SetColumnAutoWidth(false);
    for (int column : VisibleColumns()) {
        FView->resizeColumnToContents(column);
        FColumns[column].Width = FView->header()->sectionSize(column);
    }
}

void TTreeList::SetHeadersVisible(bool iVisible)
{
    FView->setHeaderHidden(!iVisible);
}

void TTreeList::SetMultiSelect(bool iMultiSelect)
{
    FView->setSelectionMode(iMultiSelect ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
}

// An override for the cell wins over the column's own properties, and a null from the callback
// means no override. The result is a reference, so what the callback returns must outlive its use.
const TGridEditorProperties &TTreeList::EditorProperties(int iNode, int iColumn) const
{
    // Serves as the answer for a column out of range, such as the -1 of an invalid index.
    static const TGridEditorProperties none;
    if (OnGetEditorProperties)
        if (const TGridEditorProperties *properties = OnGetEditorProperties(iNode, iColumn))
            return *properties;
    return iColumn >= 0 && iColumn < FColumns.size() ? FColumns.at(iColumn).Editor : none;
}

void TTreeList::UpdatePanels()
{
    UpdateSearchPanels();
}

void TTreeList::HeaderContextMenu(const QPoint &iPos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupHeader"));
    const int column = FView->header()->logicalIndexAt(iPos);
    // There is no column to fit past the last section, where the index is -1.
    if (column >= 0)
        menu.addAction(tr("Best Fit"), this, [this, column] {
            if (FColumnAutoWidth)
                SetColumnAutoWidth(false);
            // The sectionResized handler stores the new width, since stretching is off by now.
            FView->resizeColumnToContents(column);
        });
    menu.addAction(tr("Best Fit (all columns)"), this, &TTreeList::BestFitColumns);
    menu.addSeparator();
    for (int c = 0; c < FColumns.size(); ++c) {
        if (!FColumns.at(c).Offered)
            continue;
        QAction *action = menu.addAction(FColumns.at(c).Caption);
        action->setCheckable(true);
        // Set before the signal is connected, so that showing the present state does not count as
        // a toggle.
        action->setChecked(IsColumnVisible(c));
        connect(action, &QAction::toggled, this, [this, c](bool iOn) { SetColumnVisible(c, iOn); });
    }
    // Blocks until the menu closes, which is why the menu can live on the stack.
    menu.exec(FView->header()->mapToGlobal(iPos));
}

// Accepts a null tree and then does nothing.
void ExpandTreeListLevel(TTreeList *iTree, int iLevel)
{
    if (iTree)
        iTree->ExpandLevel(iLevel);
}

void RefreshTreeListFocusedColumn(TTreeList *iTree)
{
    if (iTree)
        iTree->RefreshFocusedColumn();
}
