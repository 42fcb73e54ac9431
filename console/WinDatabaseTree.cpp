/*
 * Shows a database outline as a tree and turns the selected node into text for the active command
 * page. A reply table becomes nodes that carry a code and a picture number as item data, and the
 * menu, the drag and the double-click read these back from the node instead of keeping the table.
 * Picture number 0 doubles as the mark of a folder, which gives no drag data. The menu entries are
 * shown or hidden by the code of the selected node, and a chosen entry builds its text from the
 * node, its parent and its grandparent. The page is asked for at each use, so without one the
 * templates and the double-click do nothing.
 */
#include "console/WinDatabaseTree.h"

#include "console/EditorCommand.h"
#include "console/UtilImage.h"
#include "console/CommandPage.h"
#include "console/UtilVariable.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <memory>

namespace {

// An invalid Color marks a position without a picture. The folder has a colour but a null Glyph,
// since it is drawn as a shape and not as a letter.
struct TPicture
{
    QColor Color;
    QChar Glyph;
};

// Our own small pictures for the tree positions, so that the trees look the same on every
// desktop.
TPicture PictureOf(int iIndex)
{
    // Numbers without a case, such as 4 or 14 to 50, reach the default; its invalid colour makes
    // ConsoleTreeImage return an empty icon. An installed image provider is asked with the same
    // numbers, so renumbering here would make the two sets of pictures disagree.
    switch (iIndex) {
    case 0: // Folder
        return { QColor(0xE8, 0xB8, 0x4A), QChar() };
    case 1: // Dimension
        return { QColor(0x3A, 0x7B, 0xD5), u'D' };
    case 2: // Dimension_Fixed
        return { QColor(0x6A, 0x4C, 0x9C), u'D' };
    case 3: // Table
        return { QColor(0x2E, 0x8B, 0x57), u'T' };
    case 5: // Field_Number
        return { QColor(0x1F, 0x9E, 0x89), u'#' };
    case 6: // Field_Text
        return { QColor(0x1F, 0x9E, 0x89), u'a' };
    case 7: // Tree
        return { QColor(0x4C, 0xAF, 0x50), u'Y' };
    case 8: // Distribution_Arrow
        return { QColor(0xD0, 0x6A, 0x2C), u'>' };
    case 9: // Code
        return { QColor(0x55, 0x55, 0x55), u'S' };
    case 10: // Subtable
        return { QColor(0x66, 0xA8, 0x6E), u't' };
    case 11: // Subtree
        return { QColor(0x8B, 0xC3, 0x4A), u'y' };
    case 12: // Calculation
        return { QColor(0xC6, 0x28, 0x28), u'C' };
    case 13: // Field_Function
        return { QColor(0x37, 0x47, 0x9A), u'f' };
    case 51: // Tablecalculation
        return { QColor(0xAD, 0x45, 0x45), u'c' };
    case 52: // Command
        return { QColor(0x00, 0x79, 0x6B), u'>' };
    case 53: // CommandGroup
        return { QColor(0x00, 0x59, 0x4B), u'G' };
    case 54: // Variable
        return { QColor(0x8E, 0x24, 0xAA), u'V' };
    case 55: // Function
        return { QColor(0x5E, 0x35, 0xB1), u'F' };
    case 56: // Text
        return { QColor(0x75, 0x75, 0x75), u'A' };
    case 57: // Tablelink
        return { QColor(0x02, 0x88, 0xD1), u'L' };
    default:
        return { QColor(), QChar() };
    }
}

// Draws on a transparent 16 by 16 pixmap. The coordinates end in .5 because the one-pixel outline
// is centred on them: an edge at 1.5 fills exactly the pixel from 1 to 2 and stays sharp under
// antialiasing.
QIcon PaintPicture(const TPicture &iPicture, bool iFolder)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is the fill colour with its brightness divided by 1.3, so a brightness of 200
    // becomes about 153.
    painter.setPen(iPicture.Color.darker(130));
    painter.setBrush(iPicture.Color);
    if (iFolder) {
        // The body spans y 4.5 to 13.5 and the tab below spans y 2.5 to 4.5, so the tab's lower
        // edge falls on the body's upper edge and the two read as one folder.
        painter.drawRect(QRectF(1.5, 4.5, 13, 9));
        painter.drawRect(QRectF(1.5, 2.5, 6, 2));
    } else {
        painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        QFont font = painter.font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        // drawText uses the pen, so the pen turns white only after the rounded box has been
        // outlined in the darker colour.
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(iPicture.Glyph));
    }
    return QIcon(pixmap);
}

} // namespace

namespace {

// The menu owns the action. The object name equals the member's name, so the action can also be
// looked up by name from the tree.
QAction *AddItem(QMenu *iMenu, const char *iName, const QString &iCaption, const char *iTheme)
{
    QAction *action = iMenu->addAction(iCaption);
    action->setObjectName(QString::fromLatin1(iName));
    action->setIcon(ConsoleThemeImage(iTheme));
    return action;
}

// A separator is an action too; it is returned so that TreeDatabaseContextPopup can hide it
// together with the entries it sets apart.
QAction *AddLine(QMenu *iMenu, const char *iName)
{
    QAction *action = iMenu->addSeparator();
    action->setObjectName(QString::fromLatin1(iName));
    return action;
}

} // namespace

QIcon ConsoleTreeImage(int iIndex)
{
    // One cache serves every caller of this function. It has no lock and holds pixmap icons, so it
    // belongs to the GUI thread.
    static QHash<int, QIcon> cache;
    const auto found = cache.constFind(iIndex);
    if (found != cache.constEnd())
        return found.value();
    const TPicture picture = PictureOf(iIndex);
    // Only position 0 is drawn as a folder. Empty icons are cached as well, so an unknown number
    // is looked up in the switch only once.
    const QIcon icon = picture.Color.isValid() ? PaintPicture(picture, iIndex == 0) : QIcon();
    cache.insert(iIndex, icon);
    return icon;
}

QTreeWidgetItem *TreeNodeAt(const QTreeWidget *iTree, const QPoint &iPos)
{
    QTreeWidgetItem *item = iTree->itemAt(iPos);
    if (!item)
        return nullptr;
    // The row's rectangle reaches across the whole column; the node itself is its picture and
    // its text.
    const QRect rect = iTree->visualItemRect(item);
    // The node's width is estimated from the tree's own font and icon size, plus small gaps. With
    // an icon 16 wide and a text 40 wide this gives 20 + 48 = 68, so a node that starts at x = 38
    // is hit from 38 to 106. A node given a font of its own would be measured wrongly.
    const int iconWidth = item->icon(0).isNull() ? 0 : iTree->iconSize().width() + 4;
    const int textWidth = iTree->fontMetrics().horizontalAdvance(item->text(0)) + 8;
    // The left limit also rejects the indentation with the expand arrow, so a double-click on the
    // arrow inserts nothing.
    if (iPos.x() < rect.left() || iPos.x() > rect.left() + iconWidth + textWidth)
        return nullptr;
    return item;
}

// FImages starts with the built-in pictures, because FillDatabaseTree calls it without testing
// whether it is set.
TDatabaseTree::TDatabaseTree(QWidget *iParent)
    : QTreeWidget(iParent)
    , FImages(ConsoleTreeImage)
{
    setObjectName(QStringLiteral("TreeDatabase"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    // The text of a node is read back as the name for templates and drags, so it must stay as the
    // server sent it.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    // The tree is only a source of drags; accepting drops would let the user rearrange an outline
    // that mirrors the server.
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // This policy is what makes Qt call contextMenuEvent for a menu request.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    CreatePopup();
}

// Runs from the constructor, since TreeDatabaseContextPopup uses these pointers unchecked. The
// menu is a child of the tree and owns its actions, so nothing here needs to be deleted by hand.
void TDatabaseTree::CreatePopup()
{
    PopupDatabase = new QMenu(this);
    PopupDatabase->setObjectName(QStringLiteral("PopupDatabase"));
    PopupDatabaseNew = AddItem(PopupDatabase, "PopupDatabaseNew", tr("New"), "document-new");
    PopupDatabaseEdit = AddItem(PopupDatabase, "PopupDatabaseEdit", tr("Edit"), "document-edit");
    PopupDatabaseClean = AddItem(PopupDatabase, "PopupDatabaseClean", tr("Clean"), "edit-clear");
    PopupDatabaseEmpty
        = AddItem(PopupDatabase, "PopupDatabaseEmpty", tr("Empty"), "edit-clear-all");
    PopupDatabaseDelete
        = AddItem(PopupDatabase, "PopupDatabaseDelete", tr("Delete"), "edit-delete");
    PopupDatabaseItemsLine = AddLine(PopupDatabase, "PopupDatabaseItemsLine");
    PopupDatabaseItems
        = AddItem(PopupDatabase, "PopupDatabaseItems", tr("Items"), "format-list-unordered");
    PopupDatabaseRecords
        = AddItem(PopupDatabase, "PopupDatabaseRecords", tr("Records"), "x-office-spreadsheet");
    PopupDatabaseSummary
        = AddItem(PopupDatabase, "PopupDatabaseSummary", tr("Summary"), "view-statistics");
    PopupDatabaseRunLine = AddLine(PopupDatabase, "PopupDatabaseRunLine");
    PopupDatabaseRun
        = AddItem(PopupDatabase, "PopupDatabaseRun", tr("Run"), "media-playback-start");
    PopupDatabaseExpandLine = AddLine(PopupDatabase, "PopupDatabaseExpandLine");
    PopupDatabaseExpand = AddItem(PopupDatabase, "PopupDatabaseExpand", tr("Expand"), "expand-all");
    PopupDatabaseCollapse
        = AddItem(PopupDatabase, "PopupDatabaseCollapse", tr("Collapse"), "collapse-all");
    PopupDatabaseCollapseLine = AddLine(PopupDatabase, "PopupDatabaseCollapseLine");
    PopupDatabaseRefresh
        = AddItem(PopupDatabase, "PopupDatabaseRefresh", tr("Refresh"), "view-refresh");

    // The first nine entries end in Template() and need a selected node and a page; Expand,
    // Collapse and Refresh act on the tree itself and work without either.
    connect(PopupDatabaseNew, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseNewClick);
    connect(PopupDatabaseEdit, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseEditClick);
    connect(PopupDatabaseClean, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseCleanClick);
    connect(PopupDatabaseEmpty, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseEmptyClick);
    connect(
        PopupDatabaseDelete, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseDeleteClick);
    connect(PopupDatabaseItems, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseItemsClick);
    connect(
        PopupDatabaseRecords, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseRecordsClick);
    connect(
        PopupDatabaseSummary, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseSummaryClick);
    connect(PopupDatabaseRun, &QAction::triggered, this, &TDatabaseTree::PopupDatabaseRunClick);
    connect(
        PopupDatabaseExpand, &QAction::triggered, this, &TDatabaseTree::ButtonDatabaseExpandClick);
    connect(PopupDatabaseCollapse,
            &QAction::triggered,
            this,
            &TDatabaseTree::ButtonDatabaseCollapseClick);
    connect(PopupDatabaseRefresh,
            &QAction::triggered,
            this,
            &TDatabaseTree::ButtonDatabaseRefreshClick);
}

// The function is kept, not the page it returns, so a change of page needs no call here. Whatever
// the function captures must live as long as the tree can call it.
void TDatabaseTree::SetActivePageHandler(std::function<TCommandPage *()> iHandler)
{
    FActivePage = std::move(iHandler);
}

// An empty provider brings back the built-in pictures, which keeps FImages callable at all times.
// Nodes already in the tree keep their icons until the next fill.
void TDatabaseTree::SetImageProvider(TConsoleImageProvider iProvider)
{
    FImages = iProvider ? std::move(iProvider) : TConsoleImageProvider(ConsoleTreeImage);
}

void TDatabaseTree::LoadDatabaseTree()
{
    setUpdatesEnabled(false);
    // Clearing comes before the checks, so a lost connection or a failed command leaves an empty
    // tree and not the outline of an earlier session.
    clear();
    if (ConsoleConnection && ConsoleConnection->Active()) {
        TCommand command(true);
        if (command.Run(QStringList { QStringLiteral("SHOW DATABASE TREE") }, true)) {
            // Override cursors are stacked, so this call and the restore below must stay paired; a
            // return between them would leave the wait cursor on for the whole application.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            FillDatabaseTree(command.Table());
            QApplication::restoreOverrideCursor();
        }
    }
    setUpdatesEnabled(true);
}

void TDatabaseTree::FillDatabaseTree(const TCommandTable &iTable)
{
    // LoadDatabaseTree has already cleared the tree, but a direct caller may pass a second table.
    clear();
    const qint32 levelField = iTable.FindFieldIndex(QStringLiteral("Level"));
    const qint32 kindField = iTable.FindFieldIndex(QStringLiteral("Kind"));
    const qint32 nameField = iTable.FindFieldIndex(QStringLiteral("Name"));
    const qint32 fixedField = iTable.FindFieldIndex(QStringLiteral("Fixed"));
    if (levelField >= 0 && kindField >= 0 && nameField >= 0 && fixedField >= 0) {
        // The last node added at each level of this load; index 0 is level 1.
        QList<QTreeWidgetItem *> lastOfLevel;
        // The records must come in outline order, a parent before its children. Levels 1, 2, 3, 2
        // give a root, its child, a grandchild and then a second child of the root, because the
        // fourth record finds the root still stored at index 0.
        for (qint32 record = 0; record < iTable.RecordCount(); ++record) {
            const int level = iTable.GetValue(record, levelField).toInt();
            const QString kind = iTable.GetValue(record, kindField).toString();
            const QString name = iTable.GetValue(record, nameField).toString();
            const bool fixed = iTable.GetValue(record, fixedField).toBool();
            QTreeWidgetItem *parent = nullptr;
            // The parent is one level up and the list starts at level 1, hence minus 2: a level 3
            // record looks at index 1. If a level was skipped, as in 1 followed by 3, index 1 does
            // not exist yet and the record becomes a root.
            if (level > 1 && level - 2 < lastOfLevel.size())
                parent = lastOfLevel.at(level - 2);
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
            const int image = DatabaseNodeImage(kind, fixed);
            item->setText(0, name);
            // The kind and the fixed flag are not kept themselves; NodeCode and NodeImage later
            // rely on these two values alone.
            item->setData(0, CodeRole, DatabaseNodeCode(kind, fixed));
            item->setData(0, ImageRole, image);
            item->setIcon(0, FImages(image));
            // A level below 1 is taken as a root.
            const int slot = qMax(level, 1) - 1;
            // Fills skipped levels with null, so that the slot exists and a later child of a
            // skipped level is also taken as a root.
            while (lastOfLevel.size() <= slot)
                lastOfLevel.append(nullptr);
            lastOfLevel[slot] = item;
        }
    }
    // Opens the roots only, so their children show while deeper levels stay folded. Without the
    // needed fields there are no roots and the loop does nothing.
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setExpanded(true);
}

int TDatabaseTree::NodeCode(const QTreeWidgetItem *iItem)
{
    return iItem ? iItem->data(0, CodeRole).toInt() : int(dncUnknown);
}

// No node gives -1, which keeps it apart from the folder number 0. A node that was never given a
// picture number reads as 0 and so counts as a folder.
int TDatabaseTree::NodeImage(const QTreeWidgetItem *iItem)
{
    return iItem ? iItem->data(0, ImageRole).toInt() : -1;
}

bool TDatabaseTree::ReadSelectedTreeNode(int &oCode,
                                         QString &oName,
                                         QString &oParent,
                                         QString &oGrandparent) const
{
    // The values are reset before the first return, because TreeDatabaseContextPopup ignores the
    // result and relies on dncUnknown when nothing is selected.
    oCode = dncUnknown;
    oName.clear();
    oParent.clear();
    oGrandparent.clear();
    const QTreeWidgetItem *node = currentItem();
    // A node can be current without being selected, for example after a Ctrl click takes the
    // selection away, so both are tested.
    if (!node || !node->isSelected())
        return false;
    oCode = NodeCode(node);
    oName = node->text(0);
    // Only for these codes is the parent's name reported; for others oParent stays empty even if
    // the node has a parent.
    static const QList<int> withParent
        = { dncCalculation, dncDimension, dncDistribution, dncDouble,           dncFormula,
            dncString,      dncSubtable,  dncSubtree,      dncTablecalculation, dncTree };
    const QTreeWidgetItem *parent = node->parent();
    // A parent with a header code is passed over, so its caption never appears as the name of a
    // database object.
    if (withParent.contains(oCode) && parent && !IsHeaderNodeCode(NodeCode(parent))) {
        oParent = parent->text(0);
        const QTreeWidgetItem *grandparent = parent->parent();
        // Only a subtree needs two levels. For a dncSubtree node S below T below D, none of them
        // headers, the result is name S, parent T and grandparent D.
        if (oCode == dncSubtree && grandparent && !IsHeaderNodeCode(NodeCode(grandparent)))
            oGrandparent = grandparent->text(0);
    }
    return true;
}

// This and the two readers below run the full read and drop what the caller did not ask for, so
// the rules for parents stay in one place.
bool TDatabaseTree::ReadSelectedTreeNodeCode(int &oCode) const
{
    QString name, parent, grandparent;
    return ReadSelectedTreeNode(oCode, name, parent, grandparent);
}

bool TDatabaseTree::ReadSelectedTreeNodeName(int &oCode, QString &oName) const
{
    QString parent, grandparent;
    return ReadSelectedTreeNode(oCode, oName, parent, grandparent);
}

bool TDatabaseTree::ReadSelectedTreeNodeParent(int &oCode, QString &oName, QString &oParent) const
{
    QString grandparent;
    return ReadSelectedTreeNode(oCode, oName, oParent, grandparent);
}

void TDatabaseTree::ButtonDatabaseExpandClick()
{
    // Painting is held back until all nodes have changed, so a large tree is redrawn once.
    setUpdatesEnabled(false);
    expandAll();
    setUpdatesEnabled(true);
}

void TDatabaseTree::ButtonDatabaseCollapseClick()
{
    setUpdatesEnabled(false);
    collapseAll();
    setUpdatesEnabled(true);
}

// The reload deletes all nodes, so the expansion state and the selection are lost and any kept
// item pointer becomes invalid.
void TDatabaseTree::ButtonDatabaseRefreshClick()
{
    LoadDatabaseTree();
}

void TDatabaseTree::TreeDatabaseContextPopup(const QPoint &iPos)
{
    // A menu opened with the keyboard, or over the blank area, uses the current selection.
    if (QTreeWidgetItem *item = itemAt(iPos))
        setCurrentItem(item);
    int code = dncUnknown;
    QString name, parent;
    // The result is not needed: without a selection the code stays dncUnknown, and TemplateVisible
    // decides for that code too.
    ReadSelectedTreeNodeParent(code, name, parent);
    const struct
    {
        QAction *Item;
        TTemplateEntry Entry;
    } entries[] = { { PopupDatabaseNew, TTemplateEntry::New },
                    { PopupDatabaseEdit, TTemplateEntry::Edit },
                    { PopupDatabaseClean, TTemplateEntry::Clean },
                    { PopupDatabaseEmpty, TTemplateEntry::Empty },
                    { PopupDatabaseDelete, TTemplateEntry::Delete },
                    { PopupDatabaseItems, TTemplateEntry::Items },
                    { PopupDatabaseRecords, TTemplateEntry::Records },
                    { PopupDatabaseSummary, TTemplateEntry::Summary },
                    { PopupDatabaseRun, TTemplateEntry::Run } };
    bool any = false;
    for (const auto &entry : entries) {
        const bool visible = TemplateVisible(entry.Entry, code);
        entry.Item->setVisible(visible);
        any = any || visible;
    }
    // isVisible() of an action returns its own flag, not whether the menu is on screen, so it can
    // be read before the menu opens. It must be read after the loop above has set the flags.
    PopupDatabaseItemsLine->setVisible(PopupDatabaseItems->isVisible()
                                       || PopupDatabaseRecords->isVisible()
                                       || PopupDatabaseSummary->isVisible());
    PopupDatabaseRunLine->setVisible(PopupDatabaseRun->isVisible());
    // With no template entry shown, this line would stand at the top of the menu with nothing
    // above it. Expand, Collapse and Refresh are never hidden here.
    PopupDatabaseExpandLine->setVisible(any);
}

void TDatabaseTree::contextMenuEvent(QContextMenuEvent *iEvent)
{
    // A keyboard request carries no meaningful mouse position, so a point outside the viewport
    // stands for "no node".
    const QPoint pos = iEvent->reason() == QContextMenuEvent::Keyboard
        ? QPoint(-1, -1)
        : viewport()->mapFrom(this, iEvent->pos());
    // The entries are set before popup(), which lays out the menu from the visible ones. popup()
    // returns at once; the chosen action arrives later through its signal.
    TreeDatabaseContextPopup(pos);
    PopupDatabase->popup(iEvent->globalPos());
    iEvent->accept();
}

QTreeWidgetItem *TDatabaseTree::NodeAt(const QPoint &iPos) const
{
    return TreeNodeAt(this, iPos);
}

// The point only decides whether a node was hit; the data comes from the current item. A caller
// must therefore make the node under the point current first, as mouseDoubleClickEvent does.
void TDatabaseTree::TreeDatabaseDblClick(const QPoint &iPos)
{
    TCommandPage *page = FActivePage ? FActivePage() : nullptr;
    if (!page || !NodeAt(iPos))
        return;
    // Folders (picture 0) give no data and insert nothing.
    const std::unique_ptr<QMimeData> data(NodeMimeData(currentItem()));
    // The data stays owned here and is freed on return. For a folder the pointer passed is null.
    page->Memo()->DropTreeData(data.get(), -1, -1);
}

QMimeData *TDatabaseTree::NodeMimeData(const QTreeWidgetItem *iItem)
{
    if (!iItem || NodeImage(iItem) == 0)
        return nullptr;
    auto *data = new QMimeData();
    data->setData(DatabaseNodeMimeType, iItem->text(0).toUtf8());
    return data;
}

// Names the one format NodeMimeData fills, in place of Qt's general item format, so a drag offers
// just the node's name.
QStringList TDatabaseTree::mimeTypes() const
{
    return { DatabaseNodeMimeType };
}

// value(0) yields null for an empty list, where at(0) would be out of range. Qt starts no drag on
// a null result, so folders cannot be dragged; otherwise Qt takes over the data.
QMimeData *TDatabaseTree::mimeData(const QList<QTreeWidgetItem *> &iItems) const
{
    return NodeMimeData(iItems.value(0));
}

void TDatabaseTree::mouseDoubleClickEvent(QMouseEvent *iEvent)
{
    const QPoint pos = iEvent->position().toPoint();
    // Makes the hit node current before the handler below reads currentItem().
    if (QTreeWidgetItem *item = NodeAt(pos))
        setCurrentItem(item);
    TreeDatabaseDblClick(pos);
    // The node's own expand toggle still follows the double-click.
    QTreeWidget::mouseDoubleClickEvent(iEvent);
}

// Every check comes before the page is touched: with no page, no selected node or no template text
// for this entry, the page keeps its content and focus.
void TDatabaseTree::Template(TTemplateEntry iEntry)
{
    TCommandPage *page = FActivePage ? FActivePage() : nullptr;
    if (!page)
        return;
    TDatabaseNode node;
    if (!ReadSelectedTreeNode(node.Code, node.Name, node.Parent, node.Grandparent))
        return;
    const QString text = DatabaseTemplate(iEntry, node);
    if (text.isEmpty())
        return;
    page->Memo()->SetText(text);
    page->Memo()->setFocus();
    page->AddModified();
}

// The nine handlers differ only in the entry they pass. A new template entry needs its action and
// connection in CreatePopup, a row in TreeDatabaseContextPopup and a handler here.
void TDatabaseTree::PopupDatabaseNewClick()
{
    Template(TTemplateEntry::New);
}

void TDatabaseTree::PopupDatabaseEditClick()
{
    Template(TTemplateEntry::Edit);
}

void TDatabaseTree::PopupDatabaseCleanClick()
{
    Template(TTemplateEntry::Clean);
}

void TDatabaseTree::PopupDatabaseEmptyClick()
{
    Template(TTemplateEntry::Empty);
}

void TDatabaseTree::PopupDatabaseDeleteClick()
{
    Template(TTemplateEntry::Delete);
}

void TDatabaseTree::PopupDatabaseItemsClick()
{
    Template(TTemplateEntry::Items);
}

void TDatabaseTree::PopupDatabaseRecordsClick()
{
    Template(TTemplateEntry::Records);
}

void TDatabaseTree::PopupDatabaseSummaryClick()
{
    Template(TTemplateEntry::Summary);
}

// The entry passed must be the one paired with this action in TreeDatabaseContextPopup, or the
// menu would show the action by one rule and run it by another.
void TDatabaseTree::PopupDatabaseRunClick()
{
    Template(TTemplateEntry::Run);
}
