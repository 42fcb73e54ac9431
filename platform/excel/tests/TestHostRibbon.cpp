// The add-in's ribbon tab in the host windows: each kind drawn, the description read again on
// invalidation in every window, clicks reaching their handlers.

#include "platform/excel/HostRibbonBar.h"
#include "platform/excel/HostWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds one description of a ribbon tab, hands it to a set of two host windows and checks the
// widgets each window makes from it. The description is shared while the widgets belong to a
// window: tests change the description, call InvalidateRibbon and then look the widgets up again
// by Id, since the page is replaced. Clicks travel the other way, from a widget to the OnClick of
// its control, which notes them in Clicks. Replaced pages are deleted later, so a test that counts
// widgets must first run the pending deletions.
QImage Glyph(Qt::GlobalColor iColor)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(iColor);
    return image;
}

// One control of each kind, as an add-in fills its tab.
class THostRibbonTest : public ::testing::Test
{
protected:
    // The order of these members matters: the set is built on the application and the windows come
    // from the set. Destruction runs backwards, so the set goes while the application is still
    // held.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet Set { *App.Get() };
    QPointer<THostWindow> First = Set.NewWorkbook();
    QPointer<THostWindow> Second = Set.NewWorkbook();
    std::shared_ptr<TRibbonTab> Tab = std::make_shared<TRibbonTab>();
    // "Id pressed" per click, as the handlers see it.
    QStringList Clicks;

    // Both windows are already open when the description is handed over in the last line, so every
    // test starts with a tab that was added to existing windows.
    THostRibbonTest()
    {
        Tab->Id = QStringLiteral("TestTab");
        Tab->Caption = QStringLiteral("Test");
        TRibbonControl &group = Tab->Add(Make(TRibbonKind::Group, "Group", "Group"));
        TRibbonControl &large = group.Add(Make(TRibbonKind::Button, "Large", "Large"));
        large.Size = TRibbonSize::Large;
        large.Glyph = Glyph(Qt::red);
        group.Add(Make(TRibbonKind::Button, "Regular", "Regular")).Glyph = Glyph(Qt::blue);
        group.Add(Make(TRibbonKind::Label, "Label", "Label")).Enabled = false;
        group.Add(Make(TRibbonKind::CheckBox, "Check", "Check"));
        TRibbonControl &box = group.Add(Make(TRibbonKind::Box, "Box"));
        box.Add(Make(TRibbonKind::Button, "InBox", "In Box"));
        // A kind the page leaves out: the first test expects no widget of this name.
        group.Add(Make(TRibbonKind::ComboBox, "Combo", "Combo"));

        TRibbonControl &menu = group.Add(Make(TRibbonKind::Menu, "Menu", "Menu"));
        menu.Size = TRibbonSize::Large;
        menu.Add(Make(TRibbonKind::Button, "MenuButton", "Menu Button"));
        menu.Add(Make(TRibbonKind::Separator, "MenuSeparator"));
        menu.Add(Make(TRibbonKind::CheckBox, "MenuCheck", "Menu Check"));
        // A split button inside a menu has no button to draw; it is expected as an entry with a
        // submenu.
        TRibbonControl &inner = menu.Add(Make(TRibbonKind::SplitButton, "MenuSplit", "Inner"));
        inner.Add(Make(TRibbonKind::Button, "InnerButton", "Inner Button"));

        // A split button whose menu is a control of its own.
        TRibbonControl &split = group.Add(Make(TRibbonKind::SplitButton, "Split", "Split"));
        // Here the entries hang one level deeper than in the menu above. The button's drop-down is
        // expected to carry the Id of this inner menu, not that of the split button.
        TRibbonControl &content = split.Add(Make(TRibbonKind::Menu, "SplitMenu"));
        content.Add(Make(TRibbonKind::Button, "SplitButton1", "One"));
        content.Add(Make(TRibbonKind::Separator, "SplitSeparator"));
        content.Add(Make(TRibbonKind::CheckBox, "SplitCheck", "Two"));
        Set.SetAddinRibbon(Tab);
    }

    // Every control gets the same handler, which notes its Id and its Pressed flag as 0 or 1, so a
    // pressed check box gives "Check 1". The handler holds the fixture's address and so must not
    // be called after the test has ended.
    TRibbonControlPtr Make(TRibbonKind iKind, const char *iId, const char *iCaption = "")
    {
        TRibbonControlPtr control
            = TRibbonControl::Make(iKind, QString::fromLatin1(iId), QString::fromLatin1(iCaption));
        control->OnClick = [this](TRibbonControl &iControl) {
            Clicks << QStringLiteral("%1 %2").arg(iControl.Id).arg(iControl.Pressed);
        };
        return control;
    }
    // The control of that Id in the description.
    TRibbonControl &Control(const QString &iId)
    {
        // Held in a std::function because the lambda calls itself for the children. The search
        // goes depth first and the first match wins, so an Id must be unique over the whole tab,
        // menus included.
        std::function<TRibbonControl *(const std::vector<TRibbonControlPtr> &)> find
            = [&](const std::vector<TRibbonControlPtr> &iControls) -> TRibbonControl * {
            for (const TRibbonControlPtr &control : iControls) {
                if (control->Id == iId)
                    return control.get();
                if (TRibbonControl *inside = find(control->Children))
                    return inside;
            }
            return nullptr;
        };
        TRibbonControl *found = find(Tab->Controls);
        EXPECT_TRUE(found) << iId.toStdString();
        return *found;
    }
    static QWidget *Page(THostWindow *iWindow)
    {
        // Looked up afresh on each call, because an invalidation puts a new page in place of the
        // old one. A widget pointer kept from before it must not be used afterwards.
        return iWindow->findChild<THostRibbonBar *>()->AddinPage();
    }
    template<typename TWidget> static TWidget *Find(THostWindow *iWindow, const char *iId)
    {
        // Widgets and actions carry the control's Id as object name. The type takes part in the
        // search too: entries of a menu are found as QAction, the controls on the page as widgets.
        return Page(iWindow)->findChild<TWidget *>(QString::fromLatin1(iId));
    }
    static void DeleteLeftovers()
    {
        // Delivers the deletions queued with deleteLater at once, without running an event loop.
        // Until then a replaced page is still a child of its window, and findChildren would count
        // its buttons as well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(THostRibbonTest, EachKindIsDrawnBesideTheHostsCommands)
{
    auto *bar = First->findChild<THostRibbonBar *>();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(0), QStringLiteral("Home"));
    EXPECT_EQ(bar->tabText(1), QStringLiteral("Test"));
    EXPECT_TRUE(bar->widget(0)->findChild<QToolButton *>());

    auto *large = Find<QToolButton>(First, "Large");
    auto *regular = Find<QToolButton>(First, "Regular");
    ASSERT_TRUE(large && regular);
    EXPECT_EQ(large->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(regular->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // Compared with each other and not with fixed sizes, which could differ with the style.
    EXPECT_GT(large->iconSize().width(), regular->iconSize().width());
    EXPECT_FALSE(large->icon().isNull());
    EXPECT_EQ(large->text(), QStringLiteral("Large"));
    EXPECT_FALSE(Find<QLabel>(First, "Label")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(First, "Check")->isChecked());
    EXPECT_TRUE(Find<QToolButton>(First, "InBox"));
    EXPECT_FALSE(Page(First)->findChild<QWidget *>(QStringLiteral("Combo")));

    // Turns a menu into a list of names with "-" for a separator, so that one comparison covers
    // the entries, their order and the place of the separators.
    const auto entries = [](QMenu *iMenu) {
        QStringList ids;
        for (QAction *action : iMenu->actions())
            ids << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return ids;
    };
    auto *menu = Find<QToolButton>(First, "Menu");
    ASSERT_TRUE(menu && menu->menu());
    // The whole button opens the menu. The split button further down needs MenuButtonPopup
    // instead, since its main part takes a click of its own and just the arrow opens the menu.
    EXPECT_EQ(menu->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(entries(menu->menu()), QStringList({ "MenuButton", "-", "MenuCheck", "MenuSplit" }));
    EXPECT_TRUE(Find<QAction>(First, "MenuCheck")->isCheckable());
    QAction *inner = Find<QAction>(First, "MenuSplit");
    ASSERT_TRUE(inner->menu());
    EXPECT_EQ(entries(inner->menu()), QStringList({ "InnerButton" }));

    auto *split = Find<QToolButton>(First, "Split");
    ASSERT_TRUE(split && split->menu());
    EXPECT_EQ(split->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(split->menu()->objectName(), QStringLiteral("SplitMenu"));
    EXPECT_EQ(entries(split->menu()), QStringList({ "SplitButton1", "-", "SplitCheck" }));

    // A null description takes the tab away again, and the window keeps its own Home tab.
    Set.SetAddinRibbon(nullptr);
    EXPECT_EQ(bar->count(), 1);
    EXPECT_FALSE(bar->AddinPage());
}

TEST_F(THostRibbonTest, InvalidateReadsTheDescriptionAgainInEveryWindow)
{
    Control("Large").Caption = QStringLiteral("Renamed");
    Control("Large").Glyph = QImage();
    Control("Regular").Visible = false;
    Control("Check").Enabled = false;
    Control("Check").Pressed = true;
    Control("MenuCheck").Pressed = true;
    Control("SplitButton1").Enabled = false;
    Control("Menu").Visible = false;
    // Nothing is read before the add-in invalidates.
    EXPECT_EQ(Find<QToolButton>(First, "Large")->text(), QStringLiteral("Large"));

    Set.InvalidateRibbon();
    DeleteLeftovers();
    for (THostWindow *window : { First.data(), Second.data() }) {
        SCOPED_TRACE(window->Workbook()->Name().toStdString());
        auto *large = Find<QToolButton>(window, "Large");
        EXPECT_EQ(large->text(), QStringLiteral("Renamed"));
        EXPECT_TRUE(large->icon().isNull());
        // isHidden() is about the widget itself. isVisible() would also be false for a widget that
        // merely sits on a tab that is not in front, and so would prove nothing.
        EXPECT_TRUE(Find<QToolButton>(window, "Regular")->isHidden());
        EXPECT_FALSE(Find<QCheckBox>(window, "Check")->isEnabled());
        EXPECT_TRUE(Find<QCheckBox>(window, "Check")->isChecked());
        EXPECT_TRUE(Find<QAction>(window, "MenuCheck")->isChecked());
        EXPECT_FALSE(Find<QAction>(window, "SplitButton1")->isEnabled());
        EXPECT_TRUE(Find<QToolButton>(window, "Menu")->isHidden());
        // The label the add-in disabled stays disabled.
        EXPECT_FALSE(Find<QLabel>(window, "Label")->isEnabled());
        // One page each: the old one has gone.
        EXPECT_EQ(window->findChildren<QToolButton *>(QStringLiteral("Large")).size(), 1);
    }
    // A window opened later shows the current state too.
    THostWindow *third = Set.NewWorkbook();
    EXPECT_EQ(Find<QToolButton>(third, "Large")->text(), QStringLiteral("Renamed"));
}

// Pressed is flipped before the handler runs, so the first click on a check box is seen as 1,
// while plain buttons stay at 0. The clicks are made in the second window and have to reach the
// one shared description.
TEST_F(THostRibbonTest, ClicksReachTheirHandlersAndCheckBoxesToggleFirst)
{
    struct TCase
    {
        const char *Id;
        const char *Seen;
    };
    const TCase cases[] = {
        { "Large", "Large 0" },
        { "Regular", "Regular 0" },
        { "InBox", "InBox 0" },
        { "Check", "Check 1" },
        { "Split", "Split 0" },
        { "MenuButton", "MenuButton 0" },
        { "MenuCheck", "MenuCheck 1" },
        { "InnerButton", "InnerButton 0" },
        { "SplitButton1", "SplitButton1 0" },
        { "SplitCheck", "SplitCheck 1" },
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Id);
        Clicks.clear();
        // Buttons and check boxes on the page share QAbstractButton. What is not found as one is
        // an entry of a menu and is triggered as an action.
        if (auto *button = Find<QAbstractButton>(Second, item.Id))
            button->click();
        else
            Find<QAction>(Second, item.Id)->trigger();
        EXPECT_EQ(Clicks, QStringList({ QString::fromLatin1(item.Seen) }));
    }
    EXPECT_TRUE(Control("Check").Pressed);
    EXPECT_TRUE(Find<QCheckBox>(Second, "Check")->isChecked());
    // The second click unpresses.
    Clicks.clear();
    // The table above has already pressed this entry once, so its flag goes from 1 back to 0 here.
    Find<QAction>(Second, "MenuCheck")->trigger();
    EXPECT_EQ(Clicks, QStringList({ "MenuCheck 0" }));
    EXPECT_FALSE(Find<QAction>(Second, "MenuCheck")->isChecked());
    // A disabled control takes no click.
    Control("Regular").Enabled = false;
    Set.InvalidateRibbon();
    Clicks.clear();
    Find<QToolButton>(Second, "Regular")->click();
    EXPECT_TRUE(Clicks.isEmpty());
}

TEST_F(THostRibbonTest, HandlerMayInvalidateOrFail)
{
    // The page is invalidated from inside the click of one of its own buttons, so that button must
    // outlive its handler. The old page's deletion is run after click() has returned.
    Control("Large").OnClick = [this](TRibbonControl &iControl) {
        iControl.Caption = QStringLiteral("Clicked");
        Set.InvalidateRibbon();
    };
    Control("Regular").OnClick
        = [](TRibbonControl &) { throw std::runtime_error("handler failed"); };
    Find<QToolButton>(First, "Large")->click();
    DeleteLeftovers();
    EXPECT_EQ(Find<QToolButton>(First, "Large")->text(), QStringLiteral("Clicked"));
    EXPECT_EQ(Find<QToolButton>(Second, "Large")->text(), QStringLiteral("Clicked"));

    // The exception must not leave click(). Its text appears in the status bar of the window where
    // the click was made.
    Find<QToolButton>(First, "Regular")->click();
    EXPECT_EQ(First->statusBar()->currentMessage(), QStringLiteral("handler failed"));
}

} // namespace
