/*
 * Fills a tree from the workspace selected in OpenWorkspaces: one group node for consolidations,
 * one for filters, and under them a node for each matching component. Two hidden columns hold the
 * workspace's file name and a colour as text, and placing, dragging and painting read these cells
 * back, so no node keeps a pointer to its object. Nothing here watches the workspace, so
 * UpdateObjects has to be called again after a change. Mouse events come through a filter on the
 * view's viewport, which starts the drags, while a double-click ends in CallInsertObjectInCell.
 */
#include "excel/ObjectTree.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilTranslate.h"
#include "excel/UtilAddinHooks.h"
#include "workspace/Consolidate.h"
#include "workspace/Filter.h"
#include "workspace/TreeSettings.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

constexpr int GroupImage = 178;

// Only the caption is translated; the name stays the same in any language. One flag sets both
// Visible and Offered, so a hidden column is not offered either.
TGridColumn TextColumn(const char *iName, const char *iCaption, bool iVisible)
{
    TGridColumn column;
    column.Name = QString::fromLatin1(iName);
    column.Caption = TranslateText(QString::fromLatin1(iCaption));
    column.Width = 100;
    column.Visible = iVisible;
    column.Offered = iVisible;
    return column;
}

} // namespace

TObjectTree::TObjectTree(QWidget *iOwner)
    : TTreeList(iOwner)
{
    setObjectName(QStringLiteral("ObjectTree"));
    // The indexes AddColumn returns are the only way the other methods reach the cells, so the
    // columns come first; SetSortOrder below already needs FNameColumn.
    FWorkspaceColumn = AddColumn(TextColumn("ObjectTreeWorkspace", "Workspace", false));
    FColorColumn = AddColumn(TextColumn("ObjectTreeColor", "Color", false));
    FNameColumn = AddColumn(TextColumn("ObjectTreeName", "Name", true));
    SetEditable(false);
    SetColumnAutoWidth(true);
    SetHeadersVisible(false);
    SetSmallImages(this);
    SetSortOrder({ { FNameColumn, Qt::AscendingOrder } });
    View()->setFrameShape(QFrame::NoFrame);
    View()->setExpandsOnDoubleClick(false);
    // The drag starts here, with a text of its own, not the view's item data.
    View()->setDragEnabled(false);
    // Qt delivers a scroll area's mouse events to its viewport, not to the view itself, so the
    // filter has to sit there. eventFilter compares with this same object.
    View()->viewport()->installEventFilter(this);
    View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(View(), &QWidget::customContextMenuRequested, this, [this](const QPoint &iPos) {
        if (FPopupMenu)
            FPopupMenu->popup(View()->viewport()->mapToGlobal(iPos));
    });
    // The column argument is dropped, so a node's style is the same in each of its cells.
    OnGetContentStyle
        = [this](int iNode, int, TGridContentStyle &ioStyle) { GetNodeStyle(iNode, ioStyle); };
    connect(this, &TTreeList::NodeDblClick, this, [this](int iNode, int) { TreeDblClick(iNode); });
}

TObjectTree::~TObjectTree() = default;

// Adds a top-level node, which the other methods recognise by its level 0. Its workspace cell is
// empty, and its title is translated here, so callers pass the untranslated word.
int TObjectTree::AddGroupNode(const QString &iTitle)
{
    const int node = AddNode();
    SetValue(node, FWorkspaceColumn, QString());
    SetValue(node, FColorColumn, MainColorToText(mcDefault));
    SetValue(node, FNameColumn, TranslateText(iTitle));
    SetImageIndex(node, GroupImage);
    return node;
}

void TObjectTree::UpdateObjects()
{
    // Clear removes the node a press may have remembered; its number must not start a drag of
    // whatever node comes next.
    FDragNode = -1;
    BeginUpdate();
    Clear();
    TWorkspace *workspace = OpenWorkspaces ? OpenWorkspaces->Selected() : nullptr;
    if (workspace) {
        const int consolidates = AddGroupNode(QStringLiteral("Consolidate"));
        const int filters = AddGroupNode(QStringLiteral("Filter"));
        const QString file = workspace->FileName();
        for (int i = 0; i < workspace->ComponentCount(); ++i) {
            // A component that is no workspace control gives null here; both casts below then give
            // null too and the loop skips it, so control is not null where its colour and name are
            // read.
            auto *control = dynamic_cast<TWorkspaceControl *>(workspace->Components(i));
            int group = -1;
            if (dynamic_cast<TConsolidate *>(control))
                group = consolidates;
            else if (dynamic_cast<TFilter *>(control))
                group = filters;
            else
                continue;
            const int node = AddNode(group);
            SetValue(node, FWorkspaceColumn, file);
            SetValue(node, FColorColumn, MainColorToText(control->Color()));
            SetValue(node, FNameColumn, control->Name());
            SetImageIndex(node, GetControlClassImageIndex(control->MetaObject()));
        }
        // A group without objects is dropped: a workspace with three filters and no consolidation
        // shows the Filter group alone.
        for (int group : { consolidates, filters })
            if (NodeChildren(group).isEmpty())
                DeleteNode(group);
    }
    EndUpdate();
    ExpandAll();
}

void TObjectTree::InsertObject(int iNode)
{
    // IsNode comes first, so that NodeLevel is asked only about a node that exists.
    if (!IsNode(iNode) || NodeLevel(iNode) == 0)
        return;
    CallInsertObjectInCell(Value(iNode, FWorkspaceColumn).toString(),
                           Value(iNode, FNameColumn).toString(),
                           false,
                           FFilterSelectionInCell);
}

QString TObjectTree::DragText(int iNode) const
{
    if (!IsNode(iNode) || NodeLevel(iNode) == 0)
        return QString();
    // Workspace file "Plan" and object "Region" give "Plan=Region".
    return Value(iNode, FWorkspaceColumn).toString() + u'=' + Value(iNode, FNameColumn).toString();
}

void TObjectTree::TreeDblClick(int iNode)
{
    if (IsNode(iNode))
        InsertObject(iNode);
}

void TObjectTree::GetNodeStyle(int iNode, TGridContentStyle &ioStyle) const
{
    // The cell holds the colour as text, written by UpdateObjects or AddGroupNode, and it is
    // turned back into a style on each call. Without a style, ioStyle stays as it came.
    const TContentStyle *style
        = MainColorTextToStyle(Value(iNode, FColorColumn).toString(), nullptr);
    if (!style)
        return;
    if (style->TextColor.isValid())
        ioStyle.TextColor = style->TextColor;
    const QColor back = style->BackgroundColor();
    if (back.isValid())
        ioStyle.BackColor = back;
    // Colours are copied only when valid, but a style with a font sets bold and italic even when
    // they are false.
    if (style->Font) {
        ioStyle.Bold = style->Font->bold();
        ioStyle.Italic = style->Font->italic();
    }
}

// A left press on an object node arms a drag, a release disarms it, and a move far enough runs it.
// Only that last move is swallowed; other events go on to the base class.
bool TObjectTree::eventFilter(QObject *iWatched, QEvent *iEvent)
{
    if (iWatched != View()->viewport())
        return TTreeList::eventFilter(iWatched, iEvent);
    switch (iEvent->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(iEvent);
        FDragNode = -1;
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = View()->indexAt(mouse->position().toPoint());
            const int node = index.isValid() ? Model()->NodeOfIndex(index) : -1;
            // DragText is empty for -1 and for group nodes, so this one test leaves only object
            // nodes.
            if (!DragText(node).isEmpty()) {
                FDragNode = node;
                FDragStart = mouse->position().toPoint();
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        FDragNode = -1;
        break;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(iEvent);
        // The distance is the sum of both axes. With a start distance of 10, a move from (5,5) to
        // (9,10) gives 9 and waits; (10,10) gives 10 and starts the drag.
        if (FDragNode < 0 || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - FDragStart).manhattanLength()
                < QApplication::startDragDistance())
            break;
        // Nothing accepts the text yet; it names the object as the cells' markers do.
        auto *data = new QMimeData;
        data->setText(DragText(FDragNode));
        // Cleared before exec, which returns only when the drag ends: the closing release may not
        // reach this filter, and a node left here could start a second drag.
        FDragNode = -1;
        auto *drag = new QDrag(this);
        // The QDrag takes ownership of data, and Qt deletes the QDrag after the drag, so neither
        // is deleted here.
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        return true;
    }
    default:
        break;
    }
    return TTreeList::eventFilter(iWatched, iEvent);
}
