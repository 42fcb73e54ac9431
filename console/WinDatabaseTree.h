#pragma once

#include "console/UtilTemplates.h"

#include <QIcon>
#include <QTreeWidget>

#include <functional>

class QMenu;
class QAction;
class QMimeData;
class TCommandPage;
class TCommandTable;

// Pictures of the console's image list by position (the positions the database and commands
// trees use). The main window may install its own list instead.
using TConsoleImageProvider = std::function<QIcon(int iIndex)>;
QIcon ConsoleTreeImage(int iIndex);

// The database tree of the console's left panel: the outline of the logged-on database from
// "SHOW DATABASE TREE", each node with its node code and picture, the context menu with the
// command templates, Expand, Collapse and Refresh, and double-click insertion of "[name]".
//
// The main window embeds it in place of a plain tree and tells it how to reach the active
// command page (SetActivePageHandler); templates and names are written into that page.
class TDatabaseTree : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int CodeRole = Qt::UserRole;
    static constexpr int ImageRole = Qt::UserRole + 1;

    explicit TDatabaseTree(QWidget *iParent = nullptr);

    // The active page of the main window when it is a command page, else null.
    void SetActivePageHandler(std::function<TCommandPage *()> iHandler);
    void SetImageProvider(TConsoleImageProvider iProvider);

    // Rebuilds the tree from the server; empty while the console is not logged on.
    void LoadDatabaseTree();
    // Builds the tree from a reply's table (fields Level, Kind, Name, Fixed); the tree stays
    // empty when one of them is missing.
    void FillDatabaseTree(const TCommandTable &iTable);

    // False without a selected node; the out values are set in any case.
    bool
    ReadSelectedTreeNode(int &oCode, QString &oName, QString &oParent, QString &oGrandparent) const;
    bool ReadSelectedTreeNodeCode(int &oCode) const;
    bool ReadSelectedTreeNodeName(int &oCode, QString &oName) const;
    bool ReadSelectedTreeNodeParent(int &oCode, QString &oName, QString &oParent) const;

    static int NodeCode(const QTreeWidgetItem *iItem);
    static int NodeImage(const QTreeWidgetItem *iItem);
    // What a drag of the node gives the editor: its name, for nodes that are not folders; null
    // for a folder or no node. The caller owns it.
    static QMimeData *NodeMimeData(const QTreeWidgetItem *iItem);

    // Handlers.
    void ButtonDatabaseExpandClick();
    void ButtonDatabaseCollapseClick();
    void ButtonDatabaseRefreshClick();
    // iPos in viewport coordinates; sets up the menu without opening it.
    void TreeDatabaseContextPopup(const QPoint &iPos);
    // iPos in viewport coordinates, where the double-click happened.
    void TreeDatabaseDblClick(const QPoint &iPos);
    void PopupDatabaseNewClick();
    void PopupDatabaseEditClick();
    void PopupDatabaseCleanClick();
    void PopupDatabaseEmptyClick();
    void PopupDatabaseDeleteClick();
    void PopupDatabaseItemsClick();
    void PopupDatabaseRecordsClick();
    void PopupDatabaseSummaryClick();
    void PopupDatabaseRunClick();

    // Components (owned by the tree).
    QMenu *PopupDatabase;
    QAction *PopupDatabaseNew;
    QAction *PopupDatabaseEdit;
    QAction *PopupDatabaseClean;
    QAction *PopupDatabaseEmpty;
    QAction *PopupDatabaseDelete;
    QAction *PopupDatabaseItemsLine;
    QAction *PopupDatabaseItems;
    QAction *PopupDatabaseRecords;
    QAction *PopupDatabaseSummary;
    QAction *PopupDatabaseRunLine;
    QAction *PopupDatabaseRun;
    QAction *PopupDatabaseExpandLine;
    QAction *PopupDatabaseExpand;
    QAction *PopupDatabaseCollapse;
    QAction *PopupDatabaseCollapseLine;
    QAction *PopupDatabaseRefresh;

protected:
    void contextMenuEvent(QContextMenuEvent *iEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *iEvent) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &iItems) const override;

private:
    void CreatePopup();
    void Template(TTemplateEntry iEntry);
    // The node whose picture or text lies under the point.
    QTreeWidgetItem *NodeAt(const QPoint &iPos) const;

    std::function<TCommandPage *()> FActivePage;
    TConsoleImageProvider FImages;
};

// The picture or text of a tree node at a viewport point; null for the blank area beside or
// below the nodes.
QTreeWidgetItem *TreeNodeAt(const QTreeWidget *iTree, const QPoint &iPos);
