/*
 * Builds the object pane, with its toolbar, popup menu and object tree, and keeps it in step with
 * the open workspaces. The constructor makes and connects the menus, but the tree is added later
 * by TaskPaneCreate, so the other methods allow for a missing tree. UpdateAll refreshes title,
 * workspace menu and tree from the global OpenWorkspaces. Picking a workspace in the menu goes the
 * other way: it changes the selection in OpenWorkspaces, and title and tree follow.
 */
#include "excel/ObjectTaskPane.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilTranslate.h"
#include "excel/ObjectTree.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// In the constructor the actions receive only these numbers; AssignImages runs over the whole pane
// later, in TaskPaneCreate.
constexpr int ImageExpand = 170;
constexpr int ImageCollapse = 171;
constexpr int ImageRefresh = 7;

// Returns the object with its own type, so that creating, naming and storing it fit into one
// expression.
template<typename T> T *Named(T *iObject, const char *iName)
{
    iObject->setObjectName(QString::fromLatin1(iName));
    return iObject;
}

QAction *NewAction(QObject *iOwner, const char *iName, const char *iText, int iImage)
{
    auto *action = Named(new QAction(QString::fromLatin1(iText), iOwner), iName);
    // A negative number means no image, as for "Filter Selection in Cell"; 0 is a valid image
    // number.
    if (iImage >= 0)
        SetImageIndex(action, iImage);
    return action;
}

// A sub-menu on the toolbar that opens at a click.
void AddSubMenu(QToolBar *iBar, QMenu *iMenu, const char *iActionName)
{
    iMenu->menuAction()->setObjectName(QString::fromLatin1(iActionName));
    iBar->addAction(iMenu->menuAction());
    // The toolbar makes the button while the action is being added, so it can be looked up only
    // afterwards.
    if (auto *button = qobject_cast<QToolButton *>(iBar->widgetForAction(iMenu->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);
}

} // namespace

TadxExcelTaskPane2::TadxExcelTaskPane2(QWidget *iParent)
    : TAddinTaskPane(iParent)
{
    setObjectName(QStringLiteral("adxExcelTaskPane2"));
    setWindowTitle(QStringLiteral("Morvex"));
    resize(198, 398);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PanelClient = Named(new QFrame(this), "PanelClient");
    PanelClient->setFrameShape(QFrame::NoFrame);
    layout->addWidget(PanelClient);
    // TaskPaneCreate appends the tree to this layout, which places it below the toolbar.
    auto *client = new QVBoxLayout(PanelClient);
    client->setContentsMargins(3, 3, 3, 3);
    client->setSpacing(2);

    DockControlObjects = Named(new QWidget(PanelClient), "DockControlObjects");
    auto *dock = new QVBoxLayout(DockControlObjects);
    dock->setContentsMargins(0, 0, 0, 0);
    BarVertical = Named(new QToolBar(QStringLiteral("Objects"), DockControlObjects), "BarVertical");
    BarVertical->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dock->addWidget(BarVertical);
    client->addWidget(DockControlObjects);

    MenuObjectsWorkspace
        = Named(new QMenu(QStringLiteral("Workspace"), this), "MenuObjectsWorkspace");
    MenuObjectsWorkspaceList = Named(new QActionGroup(this), "MenuObjectsWorkspaceList");
    // One entry stays checked, drawn with a check mark rather than a radio dot.
    MenuObjectsWorkspaceList->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    // Qt has already toggled the clicked entry when this runs, so a click on the checked entry has
    // just unchecked it. The loop sets the marks by identity: with A checked, a click on B leaves
    // only B checked, and a second click on B checks it again. It must finish before the handler,
    // which looks for the checked entry. setChecked does not emit triggered, so the loop does not
    // call itself.
    connect(MenuObjectsWorkspaceList, &QActionGroup::triggered, this, [this](QAction *iEntry) {
        for (QAction *entry : MenuObjectsWorkspaceList->actions())
            entry->setChecked(entry == iEntry);
        MenuObjectsWorkspaceListClick();
    });
    MenuObjectsOptions = Named(new QMenu(QStringLiteral("Options"), this), "MenuObjectsOptions");
    MenuObjectsFilterSelectionInCell
        = NewAction(this, "MenuObjectsFilterSelectionInCell", "Filter Selection in Cell", -1);
    MenuObjectsFilterSelectionInCell->setCheckable(true);
    MenuObjectsOptions->addAction(MenuObjectsFilterSelectionInCell);
    connect(MenuObjectsFilterSelectionInCell, &QAction::triggered, this, [this] {
        MenuObjectsFilterSelectionInCellClick();
    });
    MenuObjectsExpand = NewAction(this, "MenuObjectsExpand", "Expand", ImageExpand);
    MenuObjectsCollapse = NewAction(this, "MenuObjectsCollapse", "Collapse", ImageCollapse);
    MenuObjectsRefresh = NewAction(this, "MenuObjectsRefresh", "Refresh", ImageRefresh);

    AddSubMenu(BarVertical, MenuObjectsWorkspace, "MenuObjectsWorkspaceAction");
    AddSubMenu(BarVertical, MenuObjectsOptions, "MenuObjectsOptionsAction");
    BarVertical->addSeparator();
    BarVertical->addAction(MenuObjectsExpand);
    BarVertical->addAction(MenuObjectsCollapse);
    BarVertical->addSeparator();
    BarVertical->addAction(MenuObjectsRefresh);

    PopupObjects = Named(new QMenu(this), "PopupObjects");
    // These are separate actions from those on the toolbar, though with the same texts and images.
    // The loops below connect each pair to one handler, and EnableDisable has to switch both.
    PopupObjectsExpand = NewAction(this, "PopupObjectsExpand", "Expand", ImageExpand);
    PopupObjectsCollapse = NewAction(this, "PopupObjectsCollapse", "Collapse", ImageCollapse);
    PopupObjectsRefresh = NewAction(this, "PopupObjectsRefresh", "Refresh", ImageRefresh);
    PopupObjects->addAction(PopupObjectsExpand);
    PopupObjects->addAction(PopupObjectsCollapse);
    PopupObjects->addSeparator();
    PopupObjects->addAction(PopupObjectsRefresh);

    for (QAction *action : { MenuObjectsExpand, PopupObjectsExpand })
        connect(action, &QAction::triggered, this, [this] { MenuObjectsExpandClick(); });
    for (QAction *action : { MenuObjectsCollapse, PopupObjectsCollapse })
        connect(action, &QAction::triggered, this, [this] { MenuObjectsCollapseClick(); });
    for (QAction *action : { MenuObjectsRefresh, PopupObjectsRefresh })
        connect(action, &QAction::triggered, this, [this] { MenuObjectsRefreshClick(); });
}

// Nothing to free by hand: the widgets, menus and actions have the pane or one of its children as
// parent, and Qt deletes them with it.
TadxExcelTaskPane2::~TadxExcelTaskPane2() = default;

void TadxExcelTaskPane2::TaskPaneCreate()
{
    // A repeated call keeps the existing tree.
    if (FObjectTree)
        return;
    setWindowTitle(TranslateText(QStringLiteral("Morvex Objects")));
    // Images and translation are applied before the tree exists, so these two calls do not touch
    // it.
    AssignImages(this);
    // The pane itself is left out: the translation would clear the title set above.
    TranslateFormExcept(this, { this });
    FObjectTree = new TObjectTree(PanelClient);
    FObjectTree->SetObjectTaskPane(this);
    FObjectTree->SetPopupMenu(PopupObjects);
    // A pane made while the module is disabled starts with its tree disabled too.
    FObjectTree->setEnabled(MenuObjectsExpand->isEnabled());
    PanelClient->layout()->addWidget(FObjectTree);
}

void TadxExcelTaskPane2::UpdateCaption()
{
    // With a selected workspace whose file name is Sales, the untranslated title reads "Morvex
    // Objects (Sales)"; without a list or a selection the part in brackets is left out.
    QString caption = TranslateText(QStringLiteral("Morvex Objects"));
    if (TWorkspace *selected = OpenWorkspaces ? OpenWorkspaces->Selected() : nullptr)
        caption += QStringLiteral(" (") + selected->FileName() + u')';
    setWindowTitle(caption);
}

void TadxExcelTaskPane2::UpdateWorkspaceList()
{
    // actions() returns a copy, so entries can be removed while the loop runs. Deleting an action
    // also takes it off the menu that shows it.
    for (QAction *action : MenuObjectsWorkspaceList->actions()) {
        MenuObjectsWorkspaceList->removeAction(action);
        delete action;
    }
    // The old entries are gone by now, so a missing list leaves an empty menu.
    if (!OpenWorkspaces)
        return;
    TWorkspace *selected = OpenWorkspaces->Selected();
    for (int i = 0; i < OpenWorkspaces->Count(); ++i) {
        TWorkspace *workspace = OpenWorkspaces->Workspace(i);
        const QString file = workspace->FileName();
        // A single ampersand in a menu text marks the shortcut letter, so it is doubled: "R&D"
        // becomes "R&&D" and is shown as "R&D". The replacement works on a copy because the plain
        // name is still needed below.
        auto *action = new QAction(QString(file).replace(u'&', QLatin1String("&&")),
                                   MenuObjectsWorkspaceList);
        // The unescaped name is what FindWorkspace is later asked for; the visible text would not
        // match it.
        action->setData(file);
        action->setCheckable(true);
        action->setChecked(workspace == selected);
        // Takes over the state EnableDisable gave the group, so a list rebuilt while the pane is
        // disabled stays disabled.
        action->setEnabled(MenuObjectsWorkspaceList->isEnabled());
        MenuObjectsWorkspaceList->addAction(action);
        // The group only tracks the entries; the menu is what shows them.
        MenuObjectsWorkspace->addAction(action);
    }
}

bool TadxExcelTaskPane2::SelectedWorkspaceName(QString &oName) const
{
    // The group is not exclusive (for the check mark), so it keeps no checked action itself.
    for (const QAction *entry : MenuObjectsWorkspaceList->actions())
        if (entry->isChecked()) {
            // oName is written only when an entry is checked; on false it keeps its former value.
            oName = entry->data().toString();
            return true;
        }
    return false;
}

void TadxExcelTaskPane2::UpdateAll()
{
    // Title and menu are brought up to date even when TaskPaneCreate has not made the tree yet.
    UpdateCaption();
    UpdateWorkspaceList();
    if (FObjectTree)
        FObjectTree->UpdateObjects();
}

void TadxExcelTaskPane2::MenuObjectsWorkspaceListClick()
{
    QString name;
    if (!SelectedWorkspaceName(name))
        return;
    // The entry holds a name and no pointer, because the workspace may have been closed since the
    // menu was filled. It is therefore looked up again at each click.
    TWorkspace *workspace = OpenWorkspaces ? OpenWorkspaces->FindWorkspace(name) : nullptr;
    if (workspace) {
        // The selection has to change first, since UpdateCaption reads it from OpenWorkspaces.
        OpenWorkspaces->SetSelected(workspace);
        UpdateCaption();
        if (FObjectTree)
            FObjectTree->UpdateObjects();
        return;
    }
    // The name is no longer in the list. The tree is emptied while the selection in OpenWorkspaces
    // stays as it was, so the title shows whatever is selected there. The message comes last, when
    // the pane is already up to date.
    if (FObjectTree)
        FObjectTree->Clear();
    UpdateCaption();
    ShowMessageFormatted(QStringLiteral("Workspace \"%s\" not found."), name);
}

void TadxExcelTaskPane2::MenuObjectsFilterSelectionInCellClick()
{
    // Qt switches a checkable action before it reports the click, so isChecked() is already the
    // state the user chose.
    if (FObjectTree)
        FObjectTree->SetFilterSelectionInCell(MenuObjectsFilterSelectionInCell->isChecked());
}

void TadxExcelTaskPane2::MenuObjectsExpandClick()
{
    if (FObjectTree)
        FObjectTree->ExpandAll();
}

void TadxExcelTaskPane2::MenuObjectsCollapseClick()
{
    if (FObjectTree)
        FObjectTree->CollapseAll();
}

void TadxExcelTaskPane2::MenuObjectsRefreshClick()
{
    // Refreshes the tree alone; title and workspace menu are renewed by UpdateAll.
    if (FObjectTree)
        FObjectTree->UpdateObjects();
}

void TadxExcelTaskPane2::EnableDisable(bool iEnabled)
{
    if (FObjectTree)
        FObjectTree->setEnabled(iEnabled);
    MenuObjectsWorkspace->menuAction()->setEnabled(iEnabled);
    // Reaches the entries that exist now; those made later copy the group's state in
    // UpdateWorkspaceList.
    MenuObjectsWorkspaceList->setEnabled(iEnabled);
    // Disabling the menu's own action also puts "Filter Selection in Cell" out of reach, which is
    // why that action is not in the list below.
    MenuObjectsOptions->menuAction()->setEnabled(iEnabled);
    // MenuObjectsExpand must stay in this list: TaskPaneCreate reads its state to decide whether a
    // new tree starts enabled.
    for (QAction *action : { MenuObjectsExpand,
                             MenuObjectsCollapse,
                             MenuObjectsRefresh,
                             PopupObjectsExpand,
                             PopupObjectsCollapse,
                             PopupObjectsRefresh })
        action->setEnabled(iEnabled);
}

// The result lets a constant at namespace scope make this call in its initialiser, as
// ObjectPaneRegistered does.
bool RegisterObjectTaskPaneClass()
{
    // The text has to equal the class name that the manager's item gives. The pane is created
    // without a parent.
    RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane2"),
                          []() -> TAddinTaskPane * { return new TadxExcelTaskPane2; });
    return true;
}
