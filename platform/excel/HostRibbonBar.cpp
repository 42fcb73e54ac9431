/*
 * Turns an add-in's ribbon description into Qt widgets on a tab beside a Home tab made from the
 * window's menus. SetTab stores the description and Invalidate rebuilds the whole page from it;
 * the page's groups make their widgets once and then only rearrange them by level. On show,
 * resize, or a font or style change, Fit lowers those levels, from the right, until the row fits
 * the width. Widgets and description share their controls through shared pointers, so clicks,
 * which go through Click, read and change the description itself. A handler may invalidate the
 * tab, so a replaced page is deleted later, not at once.
 */
#include "platform/excel/HostRibbonBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Picture edges in pixels. Twice the large one, 64, is also the caption width above which
// RibbonLargeCaption looks for a line break.
constexpr int LargeGlyph = 32;
constexpr int SmallGlyph = 16;
// Regular controls stack in columns of this many, as on a ribbon.
constexpr int ColumnHeight = 3;

// A null image gives a null icon, not an icon with an empty picture: Arrange tests for that to
// decide whether a button can do without its text.
QIcon GlyphIcon(const TRibbonControl &iControl)
{
    return iControl.Glyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(iControl.Glyph));
}

// Runs a control's click: a check box's state flips first. The control is held while its
// handler runs, which may invalidate the tab.
void Click(QMainWindow *iWindow, const TRibbonControlPtr &iControl)
{
    // A copy of the pointer, since the parameter is a reference to the one captured in a widget's
    // connection and holds nothing by itself.
    const TRibbonControlPtr control = iControl;
    if (control->Kind == TRibbonKind::CheckBox)
        control->Pressed = !control->Pressed;
    // Comes after the flip, so a check box without a handler still keeps its new state.
    if (!control->OnClick)
        return;
    // Qt does not support exceptions that leave a slot, so a std::exception ends here as a status
    // bar message, with its text read as UTF-8. A check box flipped above stays flipped when its
    // handler throws.
    try {
        control->OnClick(*control);
    } catch (const std::exception &iError) {
        iWindow->statusBar()->showMessage(QString::fromUtf8(iError.what()));
    }
}

// Builds the widgets of one tab page; large controls take a column of their own, regular ones
// share columns.
class TPageBuilder
{
public:
    explicit TPageBuilder(QMainWindow *iWindow)
        : FWindow(iWindow)
    {
    }

    // Puts one of the tab's top-level controls into the page's row. Boxes recurse with the same
    // row, so their regular controls continue the current column.
    void Control(const TRibbonControlPtr &iControl, QHBoxLayout *iRow)
    {
        const TRibbonControl &control = *iControl;
        switch (control.Kind) {
        case TRibbonKind::Group:
            Group(iControl, iRow);
            return;
        case TRibbonKind::Box:
        case TRibbonKind::ButtonGroup:
            // No frame of their own here: their controls join the group.
            for (const TRibbonControlPtr &child : control.Children)
                Control(child, iRow);
            return;
        default:
            // Kinds without a widget give null and leave no gap in the row.
            if (QWidget *widget = Widget(iControl))
                Place(widget, control, iRow);
            return;
        }
    }

    // The widget of a button, menu, split button, label, check box or separator; null for the
    // kinds that are not drawn (combo boxes, drop-downs, galleries, edit boxes, launchers).
    QWidget *Widget(const TRibbonControlPtr &iControl)
    {
        const TRibbonControl &control = *iControl;
        switch (control.Kind) {
        case TRibbonKind::Button:
        case TRibbonKind::Menu:
        case TRibbonKind::SplitButton:
            return Button(iControl);
        case TRibbonKind::Label: {
            auto *label = new QLabel(control.Caption);
            Common(label, control);
            return label;
        }
        case TRibbonKind::CheckBox: {
            auto *box = new QCheckBox(control.Caption);
            Common(box, control);
            box->setChecked(control.Pressed);
            // Qt has already toggled the box when this runs. Click flips Pressed and the handler
            // may change it again, so the box is then set from the description. setChecked does
            // not emit clicked, so this does not run a second time. The lambda holds its own
            // shared pointer to the control.
            QObject::connect(box, &QCheckBox::clicked, box, [window = FWindow, iControl, box] {
                Click(window, iControl);
                box->setChecked(iControl->Pressed);
            });
            return box;
        }
        case TRibbonKind::Separator: {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            Common(line, control);
            return line;
        }
        default:
            return nullptr;
        }
    }

    // Ends the current column, so that the next regular control opens a new one. FInColumn needs
    // no reset: Place sets it to zero whenever it makes a column.
    void Finish() { FColumn = nullptr; }

    // Static, so that a group can apply it to its own frame without a builder.
    static void Common(QWidget *iWidget, const TRibbonControl &iControl)
    {
        iWidget->setObjectName(iControl.Id);
        iWidget->setEnabled(iControl.Enabled);
        // Not yet in the page: hide() only marks it, where show() would open a window.
        if (!iControl.Visible)
            iWidget->hide();
    }

    // Lays out controls that stand on the page outside a group; the controls within a group are
    // laid out by THostRibbonGroup::Arrange.
    void Place(QWidget *iWidget, const TRibbonControl &iControl, QHBoxLayout *iRow)
    {
        if (iControl.Size == TRibbonSize::Large || iControl.Kind == TRibbonKind::Separator) {
            // A regular control that follows must stand to the right of this one, not join the
            // column on its left.
            FColumn = nullptr;
            iRow->addWidget(iWidget);
            return;
        }
        // Seven visible regular controls in a row make columns of 3, 3 and 1.
        if (!FColumn || FInColumn == ColumnHeight) {
            FColumn = new QVBoxLayout;
            FColumn->setSpacing(0);
            FInColumn = 0;
            iRow->addLayout(FColumn);
        }
        FColumn->addWidget(iWidget);
        // A hidden widget takes no room in its column, so it does not use up one of the three
        // places.
        if (iControl.Visible)
            ++FInColumn;
    }

    void Group(const TRibbonControlPtr &iGroup, QHBoxLayout *iRow)
    {
        FColumn = nullptr;
        iRow->addWidget(new THostRibbonGroup(FWindow, iGroup));
    }

public:
    // Makes the tool button for a button, menu or split button. The sizes and style set here last
    // for controls directly on the page; within a group, Arrange sets them again for each level.
    QToolButton *Button(const TRibbonControlPtr &iControl)
    {
        const TRibbonControl &control = *iControl;
        auto *button = new QToolButton;
        Common(button, control);
        button->setAutoRaise(true);
        button->setText(control.Caption);
        button->setIcon(GlyphIcon(control));
        const bool large = control.Size == TRibbonSize::Large;
        button->setIconSize(
            QSize(large ? LargeGlyph : SmallGlyph, large ? LargeGlyph : SmallGlyph));
        button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon
                                         : Qt::ToolButtonTextBesideIcon);
        // Lets the button fill the height of the row, beside columns of up to three regular
        // controls.
        if (large)
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        if (control.Kind == TRibbonKind::Button) {
            QObject::connect(button, &QToolButton::clicked, button, [window = FWindow, iControl] {
                Click(window, iControl);
            });
            return button;
        }
        // Owned by the button, and filled now, so it keeps this content until the page is rebuilt.
        auto *menu = new QMenu(button);
        if (control.Kind == TRibbonKind::Menu) {
            menu->setObjectName(control.Id + QStringLiteral("Menu"));
            Menu(menu, control.Children);
            // The whole button opens the menu; no click is connected, so OnClick is not run for
            // this kind.
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            SplitMenu(menu, control);
            // The main part runs the click handler and the arrow beside it opens the menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
            QObject::connect(button, &QToolButton::clicked, button, [window = FWindow, iControl] {
                Click(window, iControl);
            });
        }
        button->setMenu(menu);
        return button;
    }

    // A split button's menu: its content, or the content of the one menu it holds.
    void SplitMenu(QMenu *iMenu, const TRibbonControl &iSplit)
    {
        // A single child of kind Menu is unwrapped, so the user does not open a menu only to find
        // one submenu in it. A single Button, or two Menus, are listed as they are.
        if (iSplit.Children.size() == 1 && iSplit.Children.front()->Kind == TRibbonKind::Menu) {
            iMenu->setObjectName(iSplit.Children.front()->Id);
            Menu(iMenu, iSplit.Children.front()->Children);
        } else {
            iMenu->setObjectName(iSplit.Id + QStringLiteral("Menu"));
            Menu(iMenu, iSplit.Children);
        }
    }

    // Adds entries for the content to a menu and recurses for boxes and submenus. It serves button
    // menus and collapsed groups alike, and touches no column state.
    void Menu(QMenu *iMenu, const std::vector<TRibbonControlPtr> &iContent)
    {
        for (const TRibbonControlPtr &child : iContent) {
            const TRibbonControl &control = *child;
            QAction *action = nullptr;
            switch (control.Kind) {
            case TRibbonKind::Button:
            case TRibbonKind::CheckBox:
                action = iMenu->addAction(GlyphIcon(control), control.Caption);
                if (control.Kind == TRibbonKind::CheckBox) {
                    action->setCheckable(true);
                    action->setChecked(control.Pressed);
                }
                // As with the check box widget, Qt toggles a checkable action before it signals,
                // so the check mark is set again from Pressed once the handler has run.
                QObject::connect(
                    action, &QAction::triggered, action, [window = FWindow, child, action] {
                        Click(window, child);
                        if (action->isCheckable())
                            action->setChecked(child->Pressed);
                    });
                break;
            case TRibbonKind::Separator:
                action = iMenu->addSeparator();
                break;
            case TRibbonKind::Label:
                // Nothing is connected, so choosing a label only closes the menu.
                action = iMenu->addAction(control.Caption);
                break;
            case TRibbonKind::Box:
            case TRibbonKind::ButtonGroup:
                // A collapsed group's menu: their controls join it.
                Menu(iMenu, control.Children);
                // A box has no action of its own, so the shared lines after the switch must be
                // skipped.
                continue;
            case TRibbonKind::Menu:
            case TRibbonKind::SplitButton: {
                QMenu *sub = iMenu->addMenu(GlyphIcon(control), control.Caption);
                if (control.Kind == TRibbonKind::Menu) {
                    sub->setObjectName(control.Id + QStringLiteral("Menu"));
                    Menu(sub, control.Children);
                } else {
                    SplitMenu(sub, control);
                    // The entry itself is the button part.
                    QObject::connect(sub->menuAction(),
                                     &QAction::triggered,
                                     sub,
                                     [window = FWindow, child] { Click(window, child); });
                }
                // The submenu's entry in its parent menu, so that the shared lines below name,
                // enable and show that entry.
                action = sub->menuAction();
                break;
            }
            default:
                continue;
            }
            action->setObjectName(control.Id);
            action->setEnabled(control.Enabled);
            action->setVisible(control.Visible);
        }
    }

private:
    // Not owned; needed for the status bar message in Click.
    QMainWindow *FWindow;
    // The column that takes the next regular control; null means a new one must be made. The row's
    // layout owns it.
    QVBoxLayout *FColumn = nullptr;
    // Visible controls in FColumn; has no meaning while that is null.
    int FInColumn = 0;
};

// A large button's caption of more than one word, when wider than two pictures, goes onto two
// lines, split where the longer line is shortest.
QString RibbonLargeCaption(const QString &iCaption, const QFontMetrics &iMetrics)
{
    if (!iCaption.contains(u' ') || iMetrics.horizontalAdvance(iCaption) <= 2 * LargeGlyph)
        return iCaption;
    // Tries each space in turn. With letters of equal width, "Paste Special Values" splits into 5
    // and 14 characters or into 13 and 6; the longer lines are 14 and 13, so the second split
    // wins. The space at the split is replaced by the line break.
    QString best = iCaption;
    int bestWidth = iMetrics.horizontalAdvance(iCaption);
    for (qsizetype at = iCaption.indexOf(u' '); at >= 0; at = iCaption.indexOf(u' ', at + 1)) {
        const int width = std::max(iMetrics.horizontalAdvance(iCaption.left(at)),
                                   iMetrics.horizontalAdvance(iCaption.mid(at + 1)));
        // Strictly less, so of two equally good splits the first is kept.
        if (width < bestWidth) {
            bestWidth = width;
            best = iCaption.left(at) + QChar(u'\n') + iCaption.mid(at + 1);
        }
    }
    return best;
}

} // namespace

// Builds both faces of the group, the content and the single button that replaces it when
// collapsed, above a shared caption. Arrange comes last because it needs the entries and both
// faces.
THostRibbonGroup::THostRibbonGroup(QMainWindow *iWindow, const TRibbonControlPtr &iGroup)
    : FWindow(iWindow)
    , FGroup(iGroup)
{
    setFrameShape(QFrame::StyledPanel);
    TPageBuilder::Common(this, *iGroup);
    // Undoes the enabled state that Common has just set: in Qt a disabled parent disables all its
    // children, whereas here each control's own flag decides.
    setEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    FContent = new QWidget(this);
    FContent->setObjectName(iGroup->Id + QStringLiteral("Content"));
    layout->addWidget(FContent, 1);
    AddEntries(iGroup->Children);

    FCollapsedButton = new QToolButton(this);
    FCollapsedButton->setObjectName(iGroup->Id + QStringLiteral("Collapsed"));
    FCollapsedButton->setAutoRaise(true);
    FCollapsedButton->setText(iGroup->Caption);
    FCollapsedButton->setToolTip(iGroup->Caption);
    FCollapsedButton->setIcon(GlyphIcon(*iGroup));
    FCollapsedButton->setIconSize(QSize(LargeGlyph, LargeGlyph));
    FCollapsedButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FCollapsedButton->setPopupMode(QToolButton::InstantPopup);
    FCollapsedButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *menu = new QMenu(FCollapsedButton);
    menu->setObjectName(iGroup->Id + QStringLiteral("CollapsedMenu"));
    // Made when it opens, so that it shows the description as it is then.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { FillCollapsedMenu(); });
    FCollapsedButton->setMenu(menu);
    FCollapsedButton->hide();
    layout->addWidget(FCollapsedButton, 1);

    auto *caption = new QLabel(iGroup->Caption, this);
    caption->setObjectName(iGroup->Id + QStringLiteral("Caption"));
    caption->setAlignment(Qt::AlignHCenter);
    caption->setEnabled(false);
    layout->addWidget(caption);
    Arrange();
}

// Makes the group's widgets, flattening boxes into one list in ribbon order. FContent must exist,
// as it becomes their parent; no layout is made here.
void THostRibbonGroup::AddEntries(const std::vector<TRibbonControlPtr> &iControls)
{
    TPageBuilder builder(FWindow);
    for (const TRibbonControlPtr &child : iControls) {
        if (child->Kind == TRibbonKind::Box || child->Kind == TRibbonKind::ButtonGroup) {
            // No frame of their own here: their controls join the group.
            AddEntries(child->Children);
            continue;
        }
        QWidget *widget = child->Kind == TRibbonKind::Group ? nullptr : builder.Widget(child);
        if (!widget)
            continue;
        widget->setParent(FContent);
        if (!child->Visible)
            widget->hide();
        // The entry keeps the control as well, since Arrange reads its caption, size and
        // visibility again at each level.
        FEntries.push_back({ widget, child });
    }
}

// Level 0 is full size, 1 makes large controls regular, from 2 on buttons with a picture lose
// their text, and Collapsed leaves one button for the whole group. An unchanged level returns
// early, which spares Fit and Measure needless layouts.
void THostRibbonGroup::SetLevel(int iLevel)
{
    iLevel = std::clamp(iLevel, 0, Collapsed);
    if (iLevel == FLevel)
        return;
    FLevel = iLevel;
    Arrange();
}

void THostRibbonGroup::Arrange()
{
    const bool collapsed = FLevel == Collapsed;
    FContent->setVisible(!collapsed);
    FCollapsedButton->setVisible(collapsed);
    // A widget can have only one layout, so the old one must go before the new one is made.
    // Deleting it also deletes its columns but not the widgets, which belong to FContent. On the
    // first call it is null, which delete accepts.
    delete FContent->layout();
    auto *row = new QHBoxLayout(FContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    QVBoxLayout *column = nullptr;
    int inColumn = 0;
    for (const TEntry &entry : FEntries) {
        const TRibbonControl &control = *entry.Control;
        // One large and four regular controls give the large one alone, then columns of 3 and 1 at
        // level 0; at level 1 all five are regular and make columns of 3 and 2.
        const bool large = control.Size == TRibbonSize::Large && FLevel == 0;
        if (auto *button = qobject_cast<QToolButton *>(entry.Widget)) {
            // A button without a picture keeps its text, or nothing would be left to see.
            const bool iconOnly = FLevel >= 2 && !button->icon().isNull();
            // Set at every level, because level 0 may have put a line break into the text.
            button->setText(large ? RibbonLargeCaption(control.Caption, button->fontMetrics())
                                  : control.Caption);
            button->setToolTip(control.Caption);
            button->setIconSize(large ? QSize(LargeGlyph, LargeGlyph)
                                      : QSize(SmallGlyph, SmallGlyph));
            button->setToolButtonStyle(large          ? Qt::ToolButtonTextUnderIcon
                                           : iconOnly ? Qt::ToolButtonIconOnly
                                                      : Qt::ToolButtonTextBesideIcon);
            button->setSizePolicy(QSizePolicy::Preferred,
                                  large ? QSizePolicy::Expanding : QSizePolicy::Preferred);
        }
        if (large || control.Kind == TRibbonKind::Separator) {
            column = nullptr;
            row->addWidget(entry.Widget);
            continue;
        }
        if (!column || inColumn == ColumnHeight) {
            column = new QVBoxLayout;
            column->setSpacing(0);
            inColumn = 0;
            row->addLayout(column);
        }
        column->addWidget(entry.Widget);
        if (control.Visible)
            ++inColumn;
    }
    // Measure and Fit ask for sizes straight after a level change, so cached hints are dropped now
    // and not when Qt next lays out.
    FContent->updateGeometry();
    layout()->invalidate();
    updateGeometry();
}

// Finds the width of each level by switching to it and asking for the size hint, then returns to
// the level it started from.
void THostRibbonGroup::Measure()
{
    const int level = FLevel;
    for (int at = 0; at <= Collapsed; ++at) {
        SetLevel(at);
        FWidths[size_t(at)] = sizeHint().width();
    }
    // A smaller level never asks for more room than a larger one.
    for (int at = 1; at <= Collapsed; ++at)
        FWidths[size_t(at)] = std::min(FWidths[size_t(at)], FWidths[size_t(at - 1)]);
    SetLevel(level);
}

void THostRibbonGroup::FillCollapsedMenu()
{
    QMenu *menu = FCollapsedButton->menu();
    menu->clear();
    // The builder can be a temporary: the connections it makes capture the window and the
    // controls, not the builder.
    TPageBuilder(FWindow).Menu(menu, FGroup->Children);
}

THostRibbonPage::THostRibbonPage(QMainWindow *iWindow, const TRibbonTab &iTab)
{
    setObjectName(iTab.Id);
    FRow = new QHBoxLayout(this);
    FRow->setContentsMargins(2, 2, 2, 2);
    FRow->setSpacing(4);
    TPageBuilder builder(iWindow);
    for (const TRibbonControlPtr &control : iTab.Controls) {
        builder.Control(control, FRow);
        // Without this, loose controls from two neighbouring top-level entries would share a
        // column.
        builder.Finish();
    }
    FRow->addStretch();
    // Collected from the row itself, so FGroups has the order on screen, which Fit relies on.
    // Columns and the stretch have no widget, and the cast of null gives null.
    for (int at = 0; at < FRow->count(); ++at)
        if (auto *group = dynamic_cast<THostRibbonGroup *>(FRow->itemAt(at)->widget()))
            FGroups.push_back(group);
    Remeasure();
}

void THostRibbonPage::Remeasure()
{
    // Measured as the style draws them.
    ensurePolished();
    // The greatest height of any group at any level, so the ribbon keeps its height while groups
    // shrink and grow.
    FHeight = 0;
    for (THostRibbonGroup *group : FGroups) {
        const int level = group->Level();
        group->Measure();
        for (int at = 0; at <= THostRibbonGroup::Collapsed; ++at) {
            group->SetLevel(at);
            FHeight = std::max(FHeight, group->sizeHint().height());
        }
        group->SetLevel(level);
    }
    updateGeometry();
}

// Lowers all groups by one level, from right to left, before any goes down a second. Three groups
// of 300 that take 200 at level 1 need 900; at a width of 800, spacing aside, only the rightmost
// is lowered, since 300 + 300 + 200 fits. If nothing suffices, all visible groups end collapsed.
void THostRibbonPage::Fit(int iWidth)
{
    // What the row asks for with the groups at their levels now, measured by its layout.
    const auto needed = [this] {
        // The layout caches its hint, which would otherwise still reflect the earlier levels.
        FRow->invalidate();
        return FRow->sizeHint().width();
    };
    // Starts from full size each time, so the result depends on the width alone and groups grow
    // back when the window widens.
    for (THostRibbonGroup *group : FGroups)
        group->SetLevel(0);
    for (int level = 1; level <= THostRibbonGroup::Collapsed; ++level) {
        // Tests before it decrements: three groups give 2, 1, 0, and an empty list gives no pass,
        // without the unsigned index wrapping inside the loop.
        for (size_t at = FGroups.size(); at-- > 0;) {
            if (needed() <= iWidth)
                return;
            if (!FGroups[at]->isHidden())
                FGroups[at]->SetLevel(level);
        }
    }
}

// Asks for the full-size width whatever the levels are now. Groups of 200 and 100 with side
// margins of 2 and spacing 4 give 4 + 204 + 104 = 312.
QSize THostRibbonPage::sizeHint() const
{
    int width = FRow->contentsMargins().left() + FRow->contentsMargins().right();
    for (THostRibbonGroup *group : FGroups)
        if (!group->isHidden())
            width += group->WidthAt(0) + FRow->spacing();
    return { width, minimumSizeHint().height() };
}

QSize THostRibbonPage::minimumSizeHint() const
{
    const QMargins margins = FRow->contentsMargins();
    // Zero width lets the window become narrower than the groups; Fit then adapts them.
    return { 0, FHeight + margins.top() + margins.bottom() };
}

void THostRibbonPage::resizeEvent(QResizeEvent *iEvent)
{
    QWidget::resizeEvent(iEvent);
    Fit(width());
}

void THostRibbonPage::showEvent(QShowEvent *iEvent)
{
    QWidget::showEvent(iEvent);
    // In its window, with the window's font and style.
    Remeasure();
    Fit(width());
}

void THostRibbonPage::changeEvent(QEvent *iEvent)
{
    QWidget::changeEvent(iEvent);
    // Captions measure with the font in use.
    if (iEvent->type() == QEvent::FontChange || iEvent->type() == QEvent::StyleChange) {
        Remeasure();
        Fit(width());
    }
}

// Reads the window's menus once, so they must be filled before the bar is made. Last, the bar
// places itself in a fixed tool bar at the top of the window.
THostRibbonBar::THostRibbonBar(QMainWindow *iWindow)
    : QTabWidget(iWindow)
    , FWindow(iWindow)
{
    setObjectName(QStringLiteral("Ribbon"));
    setDocumentMode(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The host's own commands: one group per menu of the window.
    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("RibbonHome"));
    auto *row = new QHBoxLayout(home);
    row->setContentsMargins(2, 2, 2, 2);
    for (QAction *entry : iWindow->menuBar()->actions()) {
        if (!entry->menu())
            continue;
        auto *frame = new QFrame(home);
        frame->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(4, 2, 4, 2);
        auto *buttons = new QHBoxLayout;
        layout->addLayout(buttons, 1);
        for (QAction *action : entry->menu()->actions()) {
            if (action->isSeparator())
                continue;
            auto *button = new QToolButton(frame);
            // The button shares the menu's action, so its text, enabled state and triggering stay
            // in step with the menu entry.
            button->setDefaultAction(action);
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            buttons->addWidget(button);
        }
        // Drops the mnemonic mark, so "&File" shows as "File"; text() returns a copy, so the menu
        // keeps its own.
        auto *caption = new QLabel(entry->text().remove(QLatin1Char('&')), frame);
        caption->setAlignment(Qt::AlignHCenter);
        caption->setEnabled(false);
        layout->addWidget(caption);
        row->addWidget(frame);
    }
    row->addStretch();
    addTab(home, QStringLiteral("Home"));

    auto *bar = new QToolBar(QStringLiteral("Ribbon"), iWindow);
    bar->setObjectName(QStringLiteral("RibbonBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->addWidget(this);
    iWindow->addToolBar(Qt::TopToolBarArea, bar);
}

// A null tab removes the add-in's page and leaves Home.
void THostRibbonBar::SetTab(std::shared_ptr<TRibbonTab> iTab)
{
    FTab = std::move(iTab);
    Invalidate();
}

void THostRibbonBar::Invalidate()
{
    // Must be read before removeTab, which makes another tab current; it decides whether the new
    // page is selected again.
    const bool current = FPage && currentWidget() == FPage;
    if (FPage) {
        // A handler of the old page may be running: it goes once control is back.
        removeTab(indexOf(FPage));
        // Hidden first, because a widget without a parent is a window of its own.
        FPage->hide();
        FPage->setParent(nullptr);
        FPage->deleteLater();
        FPage = nullptr;
    }
    if (!FTab)
        return;
    // The page keeps no reference to the tab, but its widgets hold their controls, so an old page
    // awaiting deletion stays valid after SetTab has replaced the description.
    FPage = new THostRibbonPage(FWindow, *FTab);
    const int index = addTab(FPage, FTab->Caption);
    if (current)
        setCurrentIndex(index);
}
