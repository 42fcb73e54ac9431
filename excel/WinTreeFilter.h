#pragma once

#include "excel/WinFilterForm.h"

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class TCommandTable;
class TFormRegistry;
class TTreeFilter;
class TTreeList;
struct TGridContentStyle;

// The tree filter dialog: lists the nodes of the filter's tree as the server gives them down to
// the filter's level (or, inside a table filter, the part of the tree that occurs in the table
// under the sibling filters' choices), with ticks in the tree itself; OK builds the filter's
// lines from the ticked nodes. Shown through ExecModal after LoadFilter; freed when it closes.
//
// A record whose level has no node of the level above it before it (or a level below 1) is
// attached to the most recent node of the nearest level above that has one, and becomes a top
// node when there is none; no record is dropped.
class TWinTreeFilterForm : public TWinFilterForm
{
    Q_OBJECT

public:
    static constexpr int ImageExpand = 170;
    static constexpr int ImageCollapse = 171;
    static constexpr int LevelCount = 10;
    // Rows kept above the first ticked node after a load.
    static constexpr int RowsAboveSelected = 3;

    explicit TWinTreeFilterForm(QWidget *iParent = nullptr);
    ~TWinTreeFilterForm() override;

    TTreeList *TreeItems;
    int TreeItemsType; // column indexes
    int TreeItemsName;
    int TreeItemsSelected;
    int TreeItemsCaption[CaptionCount];
    int TreeItemsAttributes;
    QAction *MenuItemsExpand;
    QAction *MenuItemsCollapse;
    QMenu *MenuItemsLevel;
    QList<QAction *> MenuItemsLevelList;
    QAction *PopupItemsExpand;
    QAction *PopupItemsCollapse;

    // Binds the dialog to iFilter (not owned) and fills it; once, before it is shown.
    void LoadFilter(TTreeFilter *iFilter);

    bool HasLevels() const { return FHasLevels; }
    bool HasItems() const { return FHasItems; }
    // The display caption of a node: the caption column the filter's FormatCaption chooses.
    QString NodeCaption(int iNode) const;

    void FormCreate();
    void FormClose() override;
    void ButtonOkClick() override;
    void MenuItemsAllClick() override;
    void MenuItemsNoneClick() override;
    void MenuItemsExpandClick();
    void MenuItemsCollapseClick();
    // iIndex 0 is "Level 1".
    void MenuItemsLevelListClick(int iIndex);
    void TreeItemsClick(int iNode, int iColumn);
    void TreeGetContentStyle(int iNode, int iColumn, TGridContentStyle &ioStyle) const;

private:
    void ReloadTree();
    void LoadTreeItems();
    void LoadTableTree();
    void LoadCaptions();
    // Adds the level, sums-only and invisibles lines, runs the query and fills the tree.
    void RunTreeQuery(QStringList &ioInput);
    void FillTree(const TCommandTable &iTable);
    bool IsSelected(int iNode) const;
    void SetSelected(int iNode, bool iSelected);
    void LoadSettings(TFormRegistry &iRegistry);
    void SaveSettings(TFormRegistry &iRegistry);

    TTreeFilter *FFilter = nullptr; // Not owned.
    bool FHasLevels = false;
    bool FHasItems = false;
};
