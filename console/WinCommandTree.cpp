/*
 * Shows the server's commands as a tree of groups with the commands as leaves, and passes them on
 * to the rest of the console. LoadCommandsTree queries the list and FillCommandsTree builds and
 * sorts the nodes; each node's image number, kept under ImageRole, also tells a command from a
 * group. Selecting a command queries its description for the labels, the popup menu opens a
 * reference window, and a double click or a drag hands its name over as MIME data. FLoading
 * silences the selection handler while the nodes are rebuilt.
 */
#include "console/WinCommandTree.h"

#include "console/EditorCommand.h"
#include "console/CommandPage.h"
#include "console/UtilImage.h"
#include "console/UtilTemplates.h"
#include "console/UtilVariable.h"
#include "console/WinCommandReference.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>

namespace {

// Groups before commands, each run in the locale's order without regard to case.
class TCommandsTreeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem &iOther) const override
    {
        return CompareCommandsTreeKeys(
                   CommandsTreeSortKey(TCommandsTree::IsCommandNode(this), text(0)),
                   CommandsTreeSortKey(TCommandsTree::IsCommandNode(&iOther), iOther.text(0)))
            < 0;
    }
};

// Searches one level only, the top level when iParent is null, and compares the text exactly,
// including case.
QTreeWidgetItem *FindChild(QTreeWidget *iTree, QTreeWidgetItem *iParent, const QString &iText)
{
    const int count = iParent ? iParent->childCount() : iTree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = iParent ? iParent->child(i) : iTree->topLevelItem(i);
        if (item->text(0) == iText)
            return item;
    }
    return nullptr;
}

} // namespace

TCommandsTree::TCommandsTree(QWidget *iParent)
    : QTreeWidget(iParent)
    , FImages(ConsoleTreeImage)
{
    setObjectName(QStringLiteral("TreeCommands"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);

    PopupCommands = new QMenu(this);
    PopupCommands->setObjectName(QStringLiteral("PopupCommands"));
    PopupCommandShowCommand
        = PopupCommands->addAction(ConsoleThemeImage("help-contents"), tr("Show Command"));
    PopupCommandShowCommand->setObjectName(QStringLiteral("PopupCommandShowCommand"));
    PopupCommandHelpLine = PopupCommands->addSeparator();
    PopupCommandHelpLine->setObjectName(QStringLiteral("PopupCommandHelpLine"));
    PopupCommandExpand = PopupCommands->addAction(ConsoleThemeImage("expand-all"), tr("Expand"));
    PopupCommandExpand->setObjectName(QStringLiteral("PopupCommandExpand"));
    PopupCommandCollapse
        = PopupCommands->addAction(ConsoleThemeImage("collapse-all"), tr("Collapse"));
    PopupCommandCollapse->setObjectName(QStringLiteral("PopupCommandCollapse"));

    connect(PopupCommandShowCommand, &QAction::triggered, this, [this] {
        ButtonCommandsShowCommandClick();
    });
    connect(
        PopupCommandExpand, &QAction::triggered, this, &TCommandsTree::ButtonCommandsExpandClick);
    connect(PopupCommandCollapse,
            &QAction::triggered,
            this,
            &TCommandsTree::ButtonCommandsCollapseClick);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *iCurrent) {
        TreeCommandsChange(iCurrent);
    });
}

void TCommandsTree::SetDescriptionLabels(QLabel *iName, QLabel *iDescription)
{
    FLabelName = iName;
    FLabelDescription = iDescription;
}

void TCommandsTree::SetActivePageHandler(std::function<TCommandPage *()> iHandler)
{
    FActivePage = std::move(iHandler);
}

void TCommandsTree::SetImageProvider(TConsoleImageProvider iProvider)
{
    // A null provider brings back the default images. Nodes already in the tree keep their icons,
    // since AddNode asks for an icon at creation.
    FImages = iProvider ? std::move(iProvider) : TConsoleImageProvider(ConsoleTreeImage);
}

// Counts any node but a group as a command; null gives false, so callers can pass currentItem()
// unchecked.
bool TCommandsTree::IsCommandNode(const QTreeWidgetItem *iItem)
{
    return iItem && iItem->data(0, ImageRole).toInt() != GroupImage;
}

void TCommandsTree::ClearDescription()
{
    if (FLabelName)
        FLabelName->clear();
    if (FLabelDescription)
        FLabelDescription->clear();
}

QTreeWidgetItem *TCommandsTree::AddNode(QTreeWidgetItem *iParent, const QString &iText, int iImage)
{
    auto *item = iParent ? new TCommandsTreeItem(iParent) : new TCommandsTreeItem(this);
    item->setText(0, iText);
    item->setData(0, ImageRole, iImage);
    item->setIcon(0, FImages(iImage));
    return item;
}

// Without an active connection, or when the query fails, the tree stays empty.
void TCommandsTree::LoadCommandsTree()
{
    // No description query while the nodes come and go.
    FLoading = true;
    setUpdatesEnabled(false);
    clear();
    ClearDescription();
    if (ConsoleConnection && ConsoleConnection->Active()) {
        TCommand command(true);
        if (command.Run(QStringList { QStringLiteral("SHOW DATABASE COMMANDS") }, true)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            FillCommandsTree(command.Table());
            QApplication::restoreOverrideCursor();
        }
    }
    setUpdatesEnabled(true);
    FLoading = false;
}

// Creates groups on demand: a record with the path A, B adds A and B below it, and a later one
// with A, C reuses A and adds just C. A path without parts puts the command at the top level. If
// either field is missing the tree ends up empty.
void TCommandsTree::FillCommandsTree(const TCommandTable &iTable)
{
    // The former value is put back at the end, so a call from LoadCommandsTree leaves the flag set
    // for its caller, while a call outside loading clears it.
    const bool loading = FLoading;
    FLoading = true;
    clear();
    const qint32 groupField = iTable.FindFieldIndex(QStringLiteral("Group"));
    const qint32 nameField = iTable.FindFieldIndex(QStringLiteral("Name"));
    if (groupField >= 0 && nameField >= 0) {
        for (qint32 record = 0; record < iTable.RecordCount(); ++record) {
            QTreeWidgetItem *group = nullptr;
            for (const QString &part :
                 CommandGroupPath(iTable.GetValue(record, groupField).toString())) {
                QTreeWidgetItem *found = FindChild(this, group, part);
                group = found ? found : AddNode(group, part, GroupImage);
            }
            AddNode(group, iTable.GetValue(record, nameField).toString(), CommandImage);
        }
    }
    sortItems(0, Qt::AscendingOrder);
    FLoading = loading;
}

// Returns the new window, or null if the current node is no command. The window frees itself on
// closing, so the pointer must not be used beyond that.
TWinCommandForm *TCommandsTree::ButtonCommandsShowCommandClick()
{
    QTreeWidgetItem *node = currentItem();
    if (!IsCommandNode(node))
        return nullptr;
    // Owned by the main window: it closes with it, and the program ends with the main window.
    auto *form = new TWinCommandForm(window());
    form->LoadCommand(node->text(0));
    form->show();
    return form;
}

void TCommandsTree::ButtonCommandsExpandClick()
{
    setUpdatesEnabled(false);
    expandAll();
    setUpdatesEnabled(true);
}

void TCommandsTree::ButtonCommandsCollapseClick()
{
    setUpdatesEnabled(false);
    collapseAll();
    setUpdatesEnabled(true);
}

// A click on a node makes it current first, so that the menu acts on the node under the mouse; a
// click on empty space keeps the current one.
void TCommandsTree::TreeCommandsContextPopup(const QPoint &iPos)
{
    if (QTreeWidgetItem *item = itemAt(iPos))
        setCurrentItem(item);
    const bool command = IsCommandNode(currentItem());
    PopupCommandShowCommand->setVisible(command);
    PopupCommandHelpLine->setVisible(command);
}

// Runs one query per newly selected command. The labels are cleared first, so a group, a failed
// query or a missing field leaves them empty rather than showing the previous command.
void TCommandsTree::TreeCommandsChange(QTreeWidgetItem *iNode)
{
    if (FLoading)
        return;
    ClearDescription();
    if (!IsCommandNode(iNode))
        return;
    TCommand command(true);
    const QStringList input = { QStringLiteral("SHOW DATABASE COMMAND"),
                                QStringLiteral("COMMAND=[") + iNode->text(0) + u']' };
    if (!command.Run(input, true) || command.Table().RecordCount() != 1)
        return;
    const qint32 field = command.Table().FindFieldIndex(QStringLiteral("Description"));
    if (field < 0)
        return;
    if (FLabelName)
        FLabelName->setText(iNode->text(0));
    if (FLabelDescription)
        FLabelDescription->setText(command.Table().GetValue(0, field).toString());
}

// Works on the current node, which mouseDoubleClickEvent has set to the one under the mouse
// beforehand; the position just confirms that a node was hit.
void TCommandsTree::TreeCommandsDblClick(const QPoint &iPos)
{
    TCommandPage *page = FActivePage ? FActivePage() : nullptr;
    if (!page || !TreeNodeAt(this, iPos))
        return;
    QTreeWidgetItem *node = currentItem();
    // A root node is not inserted; nor is a group below the roots, which has no parameters.
    if (!IsCommandNode(node))
        return;
    // Uses the same data as a drag, so both ways describe a node alike; it is freed on return.
    const std::unique_ptr<QMimeData> data(NodeMimeData(node));
    page->Memo()->DropTreeData(data.get(), -1, -1);
}

// Gives null for a root node, which Qt takes as nothing to drag. The caller owns the result: Qt's
// drag code for a drag, the unique_ptr for a double click.
QMimeData *TCommandsTree::NodeMimeData(const QTreeWidgetItem *iItem)
{
    if (!iItem || !iItem->parent())
        return nullptr;
    auto *data = new QMimeData();
    data->setData(CommandsNodeMimeType, iItem->text(0).toUtf8());
    return data;
}

QStringList TCommandsTree::mimeTypes() const
{
    return { CommandsNodeMimeType };
}

QMimeData *TCommandsTree::mimeData(const QList<QTreeWidgetItem *> &iItems) const
{
    return NodeMimeData(iItems.value(0));
}

void TCommandsTree::contextMenuEvent(QContextMenuEvent *iEvent)
{
    // A menu opened by key has no mouse point, so (-1, -1) stands for no node and the current one
    // is meant.
    const QPoint pos = iEvent->reason() == QContextMenuEvent::Keyboard
        ? QPoint(-1, -1)
        : viewport()->mapFrom(this, iEvent->pos());
    TreeCommandsContextPopup(pos);
    PopupCommands->popup(iEvent->globalPos());
    iEvent->accept();
}

void TCommandsTree::mouseDoubleClickEvent(QMouseEvent *iEvent)
{
    const QPoint pos = iEvent->position().toPoint();
    if (QTreeWidgetItem *item = TreeNodeAt(this, pos))
        setCurrentItem(item);
    TreeCommandsDblClick(pos);
    // The base class runs last and still expands or collapses a group.
    QTreeWidget::mouseDoubleClickEvent(iEvent);
}
