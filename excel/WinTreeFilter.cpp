/*
 * Runs a dialog that shows a filter's tree with a tick on each node and turns the ticks back into
 * filter lines. LoadFilter binds the filter, builds one of two server commands, and the resulting
 * table becomes tree nodes, ticked where the filter already holds their key. From then on the
 * ticks live only in the tree's cells, where clicks and the All and None commands change them. OK
 * reduces the ticks to the topmost ones, rewrites the filter's lines and sends a change notice.
 * The filter stays untouched until then, so closing the dialog any other way leaves it as it was.
 */
#include "excel/WinTreeFilter.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilFormRegistry.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilCatalog.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilNames.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "platform/grid/GridRegistry.h"
#include "platform/grid/TreeList.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TypeNotice.h"
#include "workspace/UtilFilter.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both texts are compared exactly, case included, whereas the keys built from them are matched
// with case ignored.
const QString SumType = QStringLiteral("Sum");
const QString ItemType = QStringLiteral("Item");

// Builds the part of a filter line before "=": type "Item" and name "DE" give "Item:DE". FillTree
// looks nodes up by this form and ButtonOkClick writes it, so both must keep using it or saved
// ticks are not found again.
QString TypeKey(const QString &iType, const QString &iName)
{
    return iType + u':' + iName;
}

} // namespace

// Creates commands, columns and handlers first and calls FormCreate last, because the saved
// layout, the translation and the level entries need the finished widgets. No data is loaded here;
// that waits for LoadFilter.
TWinTreeFilterForm::TWinTreeFilterForm(QWidget *iParent)
    : TWinFilterForm(QStringLiteral("WinTreeFilterForm"), QSize(401, 359), iParent)
{
    // Toolbar and popup: All and None come from the frame.
    BarItems->addSeparator();
    PopupItems->addSeparator();
    AddCommand("ItemsExpand",
               QStringLiteral("Expand"),
               ImageExpand,
               MenuItemsExpand,
               PopupItemsExpand,
               [this] { MenuItemsExpandClick(); });
    AddCommand("ItemsCollapse",
               QStringLiteral("Collapse"),
               ImageCollapse,
               MenuItemsCollapse,
               PopupItemsCollapse,
               [this] { MenuItemsCollapseClick(); });
    // One sub-menu, on the toolbar and in the popup.
    MenuItemsLevel = Named(new QMenu(QStringLiteral("Level"), this), "MenuItemsLevel");
    MenuItemsLevel->menuAction()->setObjectName(QStringLiteral("MenuItemsLevelAction"));
    BarItems->addAction(MenuItemsLevel->menuAction());
    // The menu's own action does nothing when triggered, so the button opens the menu at once on a
    // click.
    if (auto *button
        = qobject_cast<QToolButton *>(BarItems->widgetForAction(MenuItemsLevel->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);
    PopupItems->addMenu(MenuItemsLevel);

    // Tree: type, name and tick first, then the captions and attributes.
    TreeItems = Named(new TTreeList(this), "TreeItems");
    // Hidden and not offered to the user, yet required: the bold style, the All command and the
    // keys written by OK read the node's type from this column.
    TGridColumn type;
    type.Name = QStringLiteral("TreeItemsType");
    type.Caption = TranslateText(QStringLiteral("Type"));
    type.Width = 50;
    type.Visible = false;
    type.Offered = false;
    TreeItemsType = TreeItems->AddColumn(type);
    TGridColumn name;
    name.Name = QStringLiteral("TreeItemsName");
    name.Caption = TranslateText(QStringLiteral("Name"));
    name.Width = 200;
    TreeItemsName = TreeItems->AddColumn(name);
    TreeItemsSelected = TreeItems->AddColumn(SelectedColumn(TreeItems->objectName()));
    for (int n = 0; n < CaptionCount; ++n)
        TreeItemsCaption[n] = TreeItems->AddColumn(CaptionColumn(TreeItems->objectName(), n));
    TreeItemsAttributes = TreeItems->AddColumn(AttributesColumn(TreeItems->objectName()));
    // With editing off, a tick changes only through code: NodeClick leads to TreeItemsClick, which
    // can then enforce single selection.
    TreeItems->SetEditable(false);
    // Sorting is off so that the nodes keep the order in which the server lists them.
    TreeItems->SetAllowSorting(false);
    TreeItems->SetGridLines(true);
    TreeItems->SetFindPanelMode(TPanelMode::Always);
    TreeItems->OnGetContentStyle = [this](int iNode, int iColumn, TGridContentStyle &ioStyle) {
        TreeGetContentStyle(iNode, iColumn, ioStyle);
    };

    LayOut(TreeItems, TreeItems->View());

    connect(TreeItems, &TTreeList::NodeClick, this, &TWinTreeFilterForm::TreeItemsClick);

    FormCreate();
}

TWinTreeFilterForm::~TWinTreeFilterForm() = default;

void TWinTreeFilterForm::FormCreate()
{
    {
        // The block ends the registry object's life before the rest of the set-up goes on.
        TFormRegistry registry(SettingsSection());
        LoadSettings(registry);
    }
    SetSmallImages(TreeItems);
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateForm(this);
    FHasLevels = false;
    FHasItems = false;
    // The level entries are added after TranslateForm and take their text from the word translated
    // here, so a finished text such as "Level 3" never has to be looked up as a whole.
    const QString level = TranslateText(QStringLiteral("Level"));
    for (int n = 1; n <= LevelCount; ++n) {
        QAction *action = MenuItemsLevel->addAction(level + u' ' + QString::number(n));
        action->setObjectName(QStringLiteral("MenuItemsLevelList") + QString::number(n));
        // The number is captured by value, so each entry keeps its own; "Level 1" passes index 0
        // and "Level 10" passes 9.
        connect(action, &QAction::triggered, this, [this, n] { MenuItemsLevelListClick(n - 1); });
        MenuItemsLevelList.append(action);
    }
}

void TWinTreeFilterForm::LoadSettings(TFormRegistry &iRegistry)
{
    iRegistry.LoadForm(this);
    // The tree's layout goes under the form's own registry path, with the tree's object name as
    // the last part. SaveSettings must build the same path, and renaming the object loses the
    // stored layout.
    LoadTreeListLayout(TreeItems, iRegistry.FileName() + u'\\' + TreeItems->objectName());
}

void TWinTreeFilterForm::SaveSettings(TFormRegistry &iRegistry)
{
    iRegistry.SaveForm(this);
    SaveTreeListLayout(TreeItems, iRegistry.FileName() + u'\\' + TreeItems->objectName());
}

void TWinTreeFilterForm::FormClose()
{
    TFormRegistry registry(SettingsSection());
    SaveSettings(registry);
}

// A null filter leaves the dialog unbound with an empty tree, and clicks and OK then do nothing.
// Otherwise the captions and the image setting are in place before the nodes arrive.
void TWinTreeFilterForm::LoadFilter(TTreeFilter *iFilter)
{
    FFilter = iFilter;
    if (!FFilter)
        return;
    QString caption, rest;
    SplitNameValue(FFilter->Reference(), caption, rest);
    setWindowTitle(caption);
    // All makes no sense where only one node may be ticked.
    if (!FFilter->MultiSelect())
        RemoveCommand(MenuItemsAll, PopupItemsAll);
    LoadCaptions();
    TreeItems->SetNodeImagesVisible(!FFilter->SumsOnly() && FFilter->Images());
    ReloadTree();
}

void TWinTreeFilterForm::LoadCaptions()
{
    const QStringList captions = DimensionCaptions(FFilter->Dimension());
    // Stops at the shorter of the two counts, so caption columns for which the dimension has no
    // text keep their default headings.
    for (int n = 0; n < CaptionCount && n < captions.size(); ++n)
        TreeItems->SetColumnCaption(TreeItemsCaption[n], captions.at(n));
}

// The flags are tested after the load because FillTree sets them. It never resets them, and a
// removed command is not put back, which is why a dialog is loaded only once.
void TWinTreeFilterForm::ReloadTree()
{
    if (FFilter->IsTableFilter())
        LoadTableTree();
    else
        LoadTreeItems();
    // A tree of sums only: All would tick nothing.
    if (FHasLevels && !FHasItems)
        RemoveCommand(MenuItemsAll, PopupItemsAll);
}

void TWinTreeFilterForm::LoadTreeItems()
{
    QStringList input = { QStringLiteral("SHOW TREE ITEMS"),
                          QStringLiteral("DIMENSION=[") + FFilter->Dimension() + u']',
                          QStringLiteral("TREE=[") + FFilter->Tree() + u']' };
    if (!FFilter->Subtree().isEmpty())
        input.append(QStringLiteral("SUBTREE=[") + FFilter->Subtree() + u']');
    RunTreeQuery(input);
}

void TWinTreeFilterForm::LoadTableTree()
{
    // The cast relies on IsTableFilter, which ReloadTree has checked before coming here.
    const auto *tableFilter = static_cast<const TTableFilter *>(FFilter->Parent());
    QStringList input = { QStringLiteral("SHOW TABLE TREE"),
                          QStringLiteral("TABLE=[") + tableFilter->Table() + u']' };
    if (!tableFilter->Subtable().isEmpty())
        input.append(QStringLiteral("SUBTABLE=[") + tableFilter->Subtable() + u']');
    // The tree is qualified by its dimension here: dimension "Region" and tree "Main" give
    // "TREE=[Region].[Main]", while LoadTreeItems sends the two as separate lines.
    input.append(QStringLiteral("TREE=[") + FFilter->Dimension() + QStringLiteral("].[")
                 + FFilter->Tree() + u']');
    if (!FFilter->Subtree().isEmpty())
        input.append(QStringLiteral("SUBTREE=[") + FFilter->Subtree() + u']');
    // The table filter gets this filter along with the command, so that the siblings' choices can
    // be told apart from its own; the common lines follow in RunTreeQuery.
    tableFilter->Query(FFilter, input);
    RunTreeQuery(input);
}

void TWinTreeFilterForm::RunTreeQuery(QStringList &ioInput)
{
    ioInput.append(QStringLiteral("LEVEL=") + QString::number(FFilter->Level()));
    ioInput.append(QStringLiteral("SUMSONLY=") + BoolToText(FFilter->SumsOnly()));
    ioInput.append(QStringLiteral("INVISIBLES=") + BoolToText(FFilter->Invisibles()));
    TCommand command(true);
    // When the command fails, nothing is filled: the tree stays empty and both flags stay false.
    if (command.Run(ioInput))
        FillTree(command.Table());
}

// Resolves all field indexes before touching the tree. If one field is missing it returns with the
// tree and the flags unchanged.
void TWinTreeFilterForm::FillTree(const TCommandTable &iTable)
{
    QStringList names = { QStringLiteral("Level"), QStringLiteral("Type"), QStringLiteral("Name") };
    for (int n = 1; n <= CaptionCount; ++n)
        names.append(QStringLiteral("Caption") + QString::number(n));
    names.append(QStringLiteral("Attributes"));
    QList<int> fields;
    for (const QString &name : names) {
        const int field = iTable.FindFieldIndex(name);
        if (field < 0)
            return;
        fields.append(field);
    }
    // These are positions in the names list above, not field numbers, and must follow its order:
    // Level 0, Type 1, Name 2, the captions from 3 on and Attributes right after the last caption.
    enum { fLevel, fType, fName, fCaption1 };
    const int fAttributes = fCaption1 + CaptionCount;

    // The filter's keys, case ignored, for the ticks.
    QSet<QString> keys;
    for (const QString &line : FFilter->Items())
        keys.insert(NoCaseKey(FilterLineName(line)));

    QList<int> levels; // the most recent node of each level (index = level - 1)
    int firstSelected = -1;
    TreeItems->BeginUpdate();
    TreeItems->Clear();
    for (int record = 0; record < iTable.RecordCount(); ++record) {
        // A level below 1 counts as a top node.
        const int level = qMax(1, iTable.GetValue(record, fields.at(fLevel)).toInt());
        // A parent of -1 makes a top node. For levels 1, 3, 2, 3 as nodes a, b, c, d: b finds no
        // level 2 and goes under a, c goes under a as well, and d goes under c, by then the latest
        // node of level 2.
        int parent = -1;
        if (level > 1) {
            // The parent is the most recent node of the level above; a record without one
            // goes under the nearest level above that has one.
            for (int above = qMin(level - 1, int(levels.size())); above >= 1 && parent < 0; --above)
                parent = levels.at(above - 1);
            // Set by the record's level alone, even if no parent was found and the node ends up at
            // the top.
            FHasLevels = true;
        }
        const int node = TreeItems->AddNode(parent);
        const QString type = iTable.GetValue(record, fields.at(fType)).toString();
        const QString name = iTable.GetValue(record, fields.at(fName)).toString();
        const bool selected = keys.contains(NoCaseKey(TypeKey(type, name)));
        TreeItems->SetValue(node, TreeItemsType, type);
        TreeItems->SetValue(node, TreeItemsName, name);
        TreeItems->SetValue(node, TreeItemsSelected, selected);
        for (int n = 0; n < CaptionCount; ++n)
            TreeItems->SetValue(node,
                                TreeItemsCaption[n],
                                iTable.GetValue(record, fields.at(fCaption1 + n)).toString());
        TreeItems->SetValue(
            node,
            TreeItemsAttributes,
            AttributeTextToLines(iTable.GetValue(record, fields.at(fAttributes)).toString()));
        // Any type other than "Sum" counts as an item here, for the image as well as for
        // FHasItems.
        if (type == SumType) {
            TreeItems->SetImageIndex(node, FilterImageSum);
        } else {
            TreeItems->SetImageIndex(node, FilterImageItem);
            FHasItems = true;
        }
        // Skipped levels are filled with -1, which the parent search above passes over.
        if (levels.size() < level)
            levels.resize(level, -1);
        levels[level - 1] = node;
        if (firstSelected < 0 && selected)
            firstSelected = node;
    }
    TreeItems->EndUpdate();
    TreeItems->ExpandAll();
    if (firstSelected >= 0) {
        // Everything has just been expanded, so positions in the node list can serve as rows. A
        // first ticked node at position 10 puts node 7 on top; at position 2 the index is held at
        // 0.
        const QList<int> all = TreeItems->AllNodes();
        const int position = int(all.indexOf(firstSelected));
        TreeItems->SetTopVisibleNode(all.value(qMax(0, position - RowsAboveSelected)));
    }
}

QString TWinTreeFilterForm::NodeCaption(int iNode) const
{
    QStringList captions;
    for (int n = 0; n < CaptionCount; ++n)
        captions.append(TreeItems->Value(iNode, TreeItemsCaption[n]).toString());
    // Without a filter the first caption is used.
    return SelectCaptionOf(FFilter ? FFilter->FormatCaption() : fcCaption1, captions);
}

bool TWinTreeFilterForm::IsSelected(int iNode) const
{
    return TreeItems->Value(iNode, TreeItemsSelected).toBool();
}

void TWinTreeFilterForm::SetSelected(int iNode, bool iSelected)
{
    // The cell is the only place a tick is kept, so whatever changes it here is what OK reads.
    TreeItems->SetValue(iNode, TreeItemsSelected, iSelected);
}

void TWinTreeFilterForm::TreeItemsClick(int iNode, int iColumn)
{
    Q_UNUSED(iColumn)
    if (!FFilter || !TreeItems->IsNode(iNode))
        return;
    TreeItems->BeginUpdate();
    // A click in any column toggles the node. With single selection the others are cleared too,
    // and clicking the ticked node again leaves none ticked.
    SetSelected(iNode, !IsSelected(iNode));
    if (!FFilter->MultiSelect())
        for (int node : TreeItems->AllNodes())
            if (node != iNode)
                SetSelected(node, false);
    TreeItems->EndUpdate();
    RefreshTreeListFocusedColumn(TreeItems);
}

void TWinTreeFilterForm::TreeGetContentStyle(int iNode,
                                             int iColumn,
                                             TGridContentStyle &ioStyle) const
{
    Q_UNUSED(iColumn)
    if (TreeItems->Value(iNode, TreeItemsType).toString() != SumType)
        return;
    const TContentStyle *style = StyleModuleForm ? StyleModuleForm->StyleBold : nullptr;
    // Without the style module, or without its bold style, sums still stand out by plain bold.
    if (!style) {
        ioStyle.Bold = true;
        return;
    }
    // Each part of the style is applied only when it is set; otherwise the value the grid passed
    // in stays.
    if (style->Font) {
        ioStyle.Bold = style->Font->bold();
        ioStyle.Italic = style->Font->italic();
    }
    if (style->TextColor.isValid())
        ioStyle.TextColor = style->TextColor;
    if (style->BackgroundColor().isValid())
        ioStyle.BackColor = style->BackgroundColor();
}

void TWinTreeFilterForm::MenuItemsAllClick()
{
    // In a tree of sums only, the loop below would find no item and clear every tick instead.
    if (FHasLevels && !FHasItems)
        return;
    TreeItems->BeginUpdate();
    // A flat list is ticked whole, whatever the types. In a tree with levels only items are ticked
    // and sums are unticked, because a ticked sum would make OK drop the ticks of the items below
    // it.
    for (int node : TreeItems->AllNodes())
        SetSelected(node,
                    !FHasLevels || TreeItems->Value(node, TreeItemsType).toString() == ItemType);
    TreeItems->EndUpdate();
}

void TWinTreeFilterForm::MenuItemsNoneClick()
{
    TreeItems->BeginUpdate();
    for (int node : TreeItems->AllNodes())
        SetSelected(node, false);
    TreeItems->EndUpdate();
}

void TWinTreeFilterForm::MenuItemsExpandClick()
{
    TreeItems->ExpandAll();
}

void TWinTreeFilterForm::MenuItemsCollapseClick()
{
    TreeItems->CollapseAll();
}

void TWinTreeFilterForm::MenuItemsLevelListClick(int iIndex)
{
    ExpandTreeListLevel(TreeItems, iIndex);
}

void TWinTreeFilterForm::ButtonOkClick()
{
    if (!FFilter)
        return;
    const QList<int> all = TreeItems->AllNodes();
    // Checked before anything is changed, so after the message the dialog stays open with its
    // ticks intact and the filter keeps its lines.
    if (FFilter->NotEmpty() && std::none_of(all.cbegin(), all.cend(), [this](int iNode) {
            return IsSelected(iNode);
        })) {
        ShowMessageTranslated(QStringLiteral("Filter is empty."));
        return;
    }
    // A ticked node stands for its whole subtree.
    TreeItems->BeginUpdate();
    // Only the topmost ticked nodes survive: with a sum and two items below it ticked, just the
    // sum is written. The tick is read afresh for each node, since an earlier pass may have
    // cleared it.
    for (int node : all) {
        if (!IsSelected(node))
            continue;
        // The walk also descends through unticked children, as a ticked node may lie deeper down.
        QList<int> pending = TreeItems->NodeChildren(node);
        while (!pending.isEmpty()) {
            const int child = pending.takeLast();
            SetSelected(child, false);
            pending.append(TreeItems->NodeChildren(child));
        }
    }
    TreeItems->EndUpdate();

    // This is a reference to the filter's own list, so the old lines are gone from here on.
    QStringList &items = FFilter->Items();
    items.clear();
    // The same node may occur in several places of the tree. It is written once, with case ignored
    // and the caption of its first ticked occurrence.
    QSet<QString> written;
    for (int node : all) {
        if (!IsSelected(node))
            continue;
        const QString key = TypeKey(TreeItems->Value(node, TreeItemsType).toString(),
                                    TreeItems->Value(node, TreeItemsName).toString());
        if (written.contains(NoCaseKey(key)))
            continue;
        written.insert(NoCaseKey(key));
        // A complete line reads like "Item:DE=Germany"; the part before "=" is what brings the
        // tick back at the next load.
        items.append(key + u'=' + NodeCaption(node));
    }
    // Sent only once the list is complete, so that whoever handles the notice finds the new lines.
    FFilter->SendWorkspaceNotice(nkFilterChange, QStringLiteral("WinTreeFilter_ButtonOk"));
    accept();
}
