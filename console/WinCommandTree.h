#pragma once

#include "console/WinDatabaseTree.h"

#include <QTreeWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class TCommandPage;
class TCommandTable;
class TWinCommandForm;

// The commands tree of the console's right panel: the server's command reference from
// "SHOW DATABASE COMMANDS", grouped by the group paths and sorted with groups first. The
// selected command's description goes to the two labels of the description panel; a
// double-click inserts the command's skeleton into the active command page; "Show Command"
// opens a reference window.
class TCommandsTree : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int ImageRole = Qt::UserRole + 1;
    static constexpr int GroupImage = 0;
    static constexpr int CommandImage = 13;

    explicit TCommandsTree(QWidget *iParent = nullptr);

    // The labels of the description panel (not owned); null leaves the description unshown.
    void SetDescriptionLabels(QLabel *iName, QLabel *iDescription);
    // The active page of the main window when it is a command page, else null.
    void SetActivePageHandler(std::function<TCommandPage *()> iHandler);
    void SetImageProvider(TConsoleImageProvider iProvider);

    // Rebuilds the tree from the server; empty while the console is not logged on.
    void LoadCommandsTree();
    // Builds the tree from a reply's table (fields Group and Name) and sorts it.
    void FillCommandsTree(const TCommandTable &iTable);

    static bool IsCommandNode(const QTreeWidgetItem *iItem);
    // What a drag of the node gives the editor: its name, for nodes that are not roots; null
    // for a root or no node. The caller owns it.
    static QMimeData *NodeMimeData(const QTreeWidgetItem *iItem);

    // Handlers. The position is in viewport coordinates.
    TWinCommandForm *ButtonCommandsShowCommandClick();
    void ButtonCommandsExpandClick();
    void ButtonCommandsCollapseClick();
    void TreeCommandsContextPopup(const QPoint &iPos);
    void TreeCommandsChange(QTreeWidgetItem *iNode);
    void TreeCommandsDblClick(const QPoint &iPos);

    // Components (owned by the tree).
    QMenu *PopupCommands;
    QAction *PopupCommandShowCommand;
    QAction *PopupCommandHelpLine;
    QAction *PopupCommandExpand;
    QAction *PopupCommandCollapse;

protected:
    void contextMenuEvent(QContextMenuEvent *iEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *iEvent) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &iItems) const override;

private:
    void ClearDescription();
    QTreeWidgetItem *AddNode(QTreeWidgetItem *iParent, const QString &iText, int iImage);

    QLabel *FLabelName = nullptr; // Not owned.
    QLabel *FLabelDescription = nullptr; // Not owned.
    std::function<TCommandPage *()> FActivePage;
    TConsoleImageProvider FImages;
    bool FLoading = false;
};
