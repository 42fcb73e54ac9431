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

const QString SettingsSection = QStringLiteral("Form\\WinTreeFilterForm");
const QString SumType = QStringLiteral("Sum");
const QString ItemType = QStringLiteral("Item");

QString TypeKey(const QString &iType, const QString &iName)
{
    return iType + u':' + iName;
}

} // namespace

TWinTreeFilterForm::TWinTreeFilterForm(QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("WinTreeFilterForm"));
    setWindowTitle(QStringLiteral("Filter"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    setMinimumSize(305, 200);
    resize(401, 359);

    const auto named = [](auto *iComponent, const char *iName) {
        iComponent->setObjectName(QLatin1String(iName));
        return iComponent;
    };

    // Toolbar and popup
    BarItems = named(new QToolBar(QStringLiteral("Items"), this), "BarItems");
    BarItems->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BarItems->setMovable(false);
    BarItems->setFloatable(false);
    MenuItemsAll = named(new QAction(QStringLiteral("All"), this), "MenuItemsAll");
    MenuItemsNone = named(new QAction(QStringLiteral("None"), this), "MenuItemsNone");
    MenuItemsExpand = named(new QAction(QStringLiteral("Expand"), this), "MenuItemsExpand");
    MenuItemsCollapse = named(new QAction(QStringLiteral("Collapse"), this), "MenuItemsCollapse");
    MenuItemsLevel = named(new QMenu(QStringLiteral("Level"), this), "MenuItemsLevel");
    MenuItemsLevel->menuAction()->setObjectName(QStringLiteral("MenuItemsLevelAction"));
    BarItems->addAction(MenuItemsAll);
    BarItems->addAction(MenuItemsNone);
    BarItems->addSeparator();
    BarItems->addAction(MenuItemsExpand);
    BarItems->addAction(MenuItemsCollapse);
    BarItems->addAction(MenuItemsLevel->menuAction());
    if (auto *button
        = qobject_cast<QToolButton *>(BarItems->widgetForAction(MenuItemsLevel->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);

    PopupItems = named(new QMenu(this), "PopupItems");
    PopupItemsAll = named(new QAction(QStringLiteral("All"), this), "PopupItemsAll");
    PopupItemsNone = named(new QAction(QStringLiteral("None"), this), "PopupItemsNone");
    PopupItemsExpand = named(new QAction(QStringLiteral("Expand"), this), "PopupItemsExpand");
    PopupItemsCollapse = named(new QAction(QStringLiteral("Collapse"), this), "PopupItemsCollapse");
    PopupItems->addAction(PopupItemsAll);
    PopupItems->addAction(PopupItemsNone);
    PopupItems->addSeparator();
    PopupItems->addAction(PopupItemsExpand);
    PopupItems->addAction(PopupItemsCollapse);
    PopupItems->addMenu(MenuItemsLevel);
    for (QAction *action : { MenuItemsAll, PopupItemsAll })
        SetImageIndex(action, ImageAll);
    for (QAction *action : { MenuItemsNone, PopupItemsNone })
        SetImageIndex(action, ImageNone);
    for (QAction *action : { MenuItemsExpand, PopupItemsExpand })
        SetImageIndex(action, ImageExpand);
    for (QAction *action : { MenuItemsCollapse, PopupItemsCollapse })
        SetImageIndex(action, ImageCollapse);

    // Tree: type, name and tick first, then the captions and attributes.
    TreeItems = named(new TTreeList(this), "TreeItems");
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
    TGridColumn selected;
    selected.Name = QStringLiteral("TreeItemsSelected");
    selected.Caption = TranslateText(QStringLiteral("Selected"));
    selected.Width = 50;
    selected.Editor.Kind = TGridEditorKind::CheckBox;
    selected.Alignment = Qt::AlignCenter;
    TreeItemsSelected = TreeItems->AddColumn(selected);
    for (int n = 0; n < CaptionCount; ++n) {
        TGridColumn caption;
        caption.Name = QStringLiteral("TreeItemsCaption") + QString::number(n + 1);
        // The kit's titles until the dimension's come ("Caption 1" .. "Caption 10").
        const QString title = QStringLiteral("Caption %1").arg(n + 1);
        caption.Caption = TranslateText(title);
        caption.Visible = n == 0;
        TreeItemsCaption[n] = TreeItems->AddColumn(caption);
    }
    TGridColumn attributes;
    attributes.Name = QStringLiteral("TreeItemsAttributes");
    attributes.Caption = TranslateText(QStringLiteral("Attributes"));
    attributes.Visible = false;
    attributes.Editor.Kind = TGridEditorKind::Memo;
    TreeItemsAttributes = TreeItems->AddColumn(attributes);
    TreeItems->SetEditable(false);
    TreeItems->SetAllowSorting(false);
    TreeItems->SetGridLines(true);
    TreeItems->SetFindPanelMode(TPanelMode::Always);
    // The branches go with the names: the type column before them is hidden.
    TreeItems->View()->setTreePosition(TreeItemsName);
    TreeItems->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeItems->OnGetContentStyle = [this](int iNode, int iColumn, TGridContentStyle &ioStyle) {
        TreeGetContentStyle(iNode, iColumn, ioStyle);
    };

    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    ButtonOk = named(new QPushButton(QStringLiteral("OK"), StatusBar), "ButtonOk");
    ButtonCancel = named(new QPushButton(QStringLiteral("Cancel"), StatusBar), "ButtonCancel");
    ButtonOk->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    StatusBar->addPermanentWidget(ButtonOk);
    StatusBar->addPermanentWidget(ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BarItems);
    layout->addWidget(TreeItems, 1);
    layout->addWidget(StatusBar);

    for (QAction *action : { MenuItemsAll, PopupItemsAll })
        connect(action, &QAction::triggered, this, &TWinTreeFilterForm::MenuItemsAllClick);
    for (QAction *action : { MenuItemsNone, PopupItemsNone })
        connect(action, &QAction::triggered, this, &TWinTreeFilterForm::MenuItemsNoneClick);
    for (QAction *action : { MenuItemsExpand, PopupItemsExpand })
        connect(action, &QAction::triggered, this, &TWinTreeFilterForm::MenuItemsExpandClick);
    for (QAction *action : { MenuItemsCollapse, PopupItemsCollapse })
        connect(action, &QAction::triggered, this, &TWinTreeFilterForm::MenuItemsCollapseClick);
    connect(TreeItems, &TTreeList::NodeClick, this, &TWinTreeFilterForm::TreeItemsClick);
    connect(
        TreeItems->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint &iPos) {
            PopupItems->popup(TreeItems->View()->viewport()->mapToGlobal(iPos));
        });
    connect(ButtonOk, &QPushButton::clicked, this, &TWinTreeFilterForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinTreeFilterForm::ButtonCancelClick);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

TWinTreeFilterForm::~TWinTreeFilterForm() = default;

void TWinTreeFilterForm::FormCreate()
{
    {
        TFormRegistry registry(SettingsSection);
        LoadSettings(registry);
    }
    QList<QIcon> images;
    images.reserve(TStyleModuleForm::SmallCount);
    for (int i = 0; i < TStyleModuleForm::SmallCount; ++i)
        images.append(SmallImage(i));
    TreeItems->SetImages(images);
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateForm(this);
    FHasLevels = false;
    FHasItems = false;
    const QString level = TranslateText(QStringLiteral("Level"));
    for (int n = 1; n <= LevelCount; ++n) {
        QAction *action = MenuItemsLevel->addAction(level + u' ' + QString::number(n));
        action->setObjectName(QStringLiteral("MenuItemsLevelList") + QString::number(n));
        connect(action, &QAction::triggered, this, [this, n] { MenuItemsLevelListClick(n - 1); });
        MenuItemsLevelList.append(action);
    }
}

void TWinTreeFilterForm::LoadSettings(TFormRegistry &iRegistry)
{
    iRegistry.LoadForm(this);
    LoadTreeListLayout(TreeItems, iRegistry.FileName() + u'\\' + TreeItems->objectName());
}

void TWinTreeFilterForm::SaveSettings(TFormRegistry &iRegistry)
{
    iRegistry.SaveForm(this);
    SaveTreeListLayout(TreeItems, iRegistry.FileName() + u'\\' + TreeItems->objectName());
}

void TWinTreeFilterForm::FormClose()
{
    if (FClosed)
        return;
    FClosed = true;
    TFormRegistry registry(SettingsSection);
    SaveSettings(registry);
}

void TWinTreeFilterForm::done(int iResult)
{
    FormClose();
    QDialog::done(iResult);
}

void TWinTreeFilterForm::keyPressEvent(QKeyEvent *iEvent)
{
    FormKeyDown(iEvent);
    if (!iEvent->isAccepted())
        QDialog::keyPressEvent(iEvent);
}

void TWinTreeFilterForm::FormKeyDown(QKeyEvent *iEvent)
{
    if (iEvent->key() == Qt::Key_Escape) {
        ButtonCancel->click();
        iEvent->accept();
        return;
    }
    iEvent->ignore();
}

void TWinTreeFilterForm::RemoveAll()
{
    BarItems->removeAction(MenuItemsAll);
    PopupItems->removeAction(PopupItemsAll);
}

void TWinTreeFilterForm::LoadFilter(TTreeFilter *iFilter)
{
    FFilter = iFilter;
    if (!FFilter)
        return;
    QString caption, rest;
    SplitNameValue(FFilter->Reference(), caption, rest);
    setWindowTitle(caption);
    if (!FFilter->MultiSelect())
        RemoveAll();
    LoadCaptions();
    TreeItems->SetNodeImagesVisible(!FFilter->SumsOnly() && FFilter->Images());
    ReloadTree();
}

void TWinTreeFilterForm::LoadCaptions()
{
    TStringArray captions;
    LoadDimensionCaptions(FFilter->Dimension(), captions);
    for (int n = 0; n < CaptionCount && n < captions.size(); ++n)
        TreeItems->SetColumnCaption(TreeItemsCaption[n], captions.at(n));
}

void TWinTreeFilterForm::ReloadTree()
{
    if (FFilter->IsTableFilter())
        LoadTableTree();
    else
        LoadTreeItems();
    // A tree of sums only: All would tick nothing.
    if (FHasLevels && !FHasItems)
        RemoveAll();
}

void TWinTreeFilterForm::LoadTreeItems()
{
    QStringList input = { QStringLiteral("SHOW TREE ITEMS"),
                          QStringLiteral("DIMENSION=[") + FFilter->Dimension() + u']',
                          QStringLiteral("TREE=[") + FFilter->Tree() + u']' };
    if (!FFilter->Subtree().isEmpty())
        input.append(QStringLiteral("SUBTREE=[") + FFilter->Subtree() + u']');
    input.append(QStringLiteral("LEVEL=") + QString::number(FFilter->Level()));
    input.append(QStringLiteral("SUMSONLY=") + BoolToText(FFilter->SumsOnly()));
    input.append(QStringLiteral("INVISIBLES=") + BoolToText(FFilter->Invisibles()));
    TCommand command(true);
    if (command.Run(input))
        FillTree(command.Table());
}

void TWinTreeFilterForm::LoadTableTree()
{
    const auto *tableFilter = static_cast<const TTableFilter *>(FFilter->Parent());
    QStringList input = { QStringLiteral("SHOW TABLE TREE"),
                          QStringLiteral("TABLE=[") + tableFilter->Table() + u']' };
    if (!tableFilter->Subtable().isEmpty())
        input.append(QStringLiteral("SUBTABLE=[") + tableFilter->Subtable() + u']');
    input.append(QStringLiteral("TREE=[") + FFilter->Dimension() + QStringLiteral("].[")
                 + FFilter->Tree() + u']');
    if (!FFilter->Subtree().isEmpty())
        input.append(QStringLiteral("SUBTREE=[") + FFilter->Subtree() + u']');
    tableFilter->Query(FFilter, input);
    input.append(QStringLiteral("LEVEL=") + QString::number(FFilter->Level()));
    input.append(QStringLiteral("SUMSONLY=") + BoolToText(FFilter->SumsOnly()));
    input.append(QStringLiteral("INVISIBLES=") + BoolToText(FFilter->Invisibles()));
    TCommand command(true);
    if (command.Run(input))
        FillTree(command.Table());
}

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
        int parent = -1;
        if (level > 1) {
            // The parent is the most recent node of the level above; a record without one
            // goes under the nearest level above that has one.
            for (int above = qMin(level - 1, int(levels.size())); above >= 1 && parent < 0; --above)
                parent = levels.at(above - 1);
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
        if (type == SumType) {
            TreeItems->SetImageIndex(node, FilterImageSum);
        } else {
            TreeItems->SetImageIndex(node, FilterImageItem);
            FHasItems = true;
        }
        if (levels.size() < level)
            levels.resize(level, -1);
        levels[level - 1] = node;
        if (firstSelected < 0 && selected)
            firstSelected = node;
    }
    TreeItems->EndUpdate();
    TreeItems->ExpandAll();
    if (firstSelected >= 0) {
        const QList<int> all = TreeItems->AllNodes();
        const int position = int(all.indexOf(firstSelected));
        TreeItems->SetTopVisibleNode(all.value(qMax(0, position - RowsAboveSelected)));
    }
}

QString TWinTreeFilterForm::NodeCaption(int iNode) const
{
    QString captions[CaptionCount];
    for (int n = 0; n < CaptionCount; ++n)
        captions[n] = TreeItems->Value(iNode, TreeItemsCaption[n]).toString();
    return SelectCaption(FFilter ? FFilter->FormatCaption() : fcCaption1,
                         captions[0],
                         captions[1],
                         captions[2],
                         captions[3],
                         captions[4],
                         captions[5],
                         captions[6],
                         captions[7],
                         captions[8],
                         captions[9]);
}

bool TWinTreeFilterForm::IsSelected(int iNode) const
{
    return TreeItems->Value(iNode, TreeItemsSelected).toBool();
}

void TWinTreeFilterForm::SetSelected(int iNode, bool iSelected)
{
    TreeItems->SetValue(iNode, TreeItemsSelected, iSelected);
}

void TWinTreeFilterForm::TreeItemsClick(int iNode, int iColumn)
{
    Q_UNUSED(iColumn)
    if (!FFilter || !TreeItems->IsNode(iNode))
        return;
    TreeItems->BeginUpdate();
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
    if (!style) {
        ioStyle.Bold = true;
        return;
    }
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
    if (FHasLevels && !FHasItems)
        return;
    TreeItems->BeginUpdate();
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
    if (FFilter->NotEmpty() && std::none_of(all.cbegin(), all.cend(), [this](int iNode) {
            return IsSelected(iNode);
        })) {
        ShowMessageTranslated(QStringLiteral("Filter is empty."));
        return;
    }
    // A ticked node stands for its whole subtree.
    TreeItems->BeginUpdate();
    for (int node : all) {
        if (!IsSelected(node))
            continue;
        QList<int> pending = TreeItems->NodeChildren(node);
        while (!pending.isEmpty()) {
            const int child = pending.takeLast();
            SetSelected(child, false);
            pending.append(TreeItems->NodeChildren(child));
        }
    }
    TreeItems->EndUpdate();

    QStringList &items = FFilter->Items();
    items.clear();
    QSet<QString> written;
    for (int node : all) {
        if (!IsSelected(node))
            continue;
        const QString key = TypeKey(TreeItems->Value(node, TreeItemsType).toString(),
                                    TreeItems->Value(node, TreeItemsName).toString());
        if (written.contains(NoCaseKey(key)))
            continue;
        written.insert(NoCaseKey(key));
        items.append(key + u'=' + NodeCaption(node));
    }
    FFilter->SendWorkspaceNotice(nkFilterChange, QStringLiteral("WinTreeFilter_ButtonOk"));
    accept();
}

void TWinTreeFilterForm::ButtonCancelClick()
{
    reject();
}
