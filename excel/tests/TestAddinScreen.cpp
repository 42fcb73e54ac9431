// The add-in's ribbon in host windows on screens of 1366 x 768 and 1600 x 900 (the program runs
// on two offscreen screens of those sizes, side by side): after a logon the window stays within
// its screen, no caption is cut inside a word in English or German, and the groups shrink in
// order as the width runs out.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnection.h"
#include "excel/UtilRibbon.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/WindowSite.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostRibbonBar.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/TestSandbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TAddinScreenTest : public TSuiteServerTest<>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_TRUE(Sandbox.IsValid());
    }
    void TearDown() override { Stop(); }

    void Start(int iLanguageId)
    {
        App->SetLanguageId(iLanguageId);
        Module = std::make_unique<TAddinModule>(App.Get(), Site.Get());
        Module->Initialize();
    }
    void Stop()
    {
        if (!Module)
            return;
        if (Window)
            Window->Workbook()->SetSaved(true);
        Module->Finalize();
        Module.reset();
        Site->End();
    }

    // The screen of that size; null when the program runs without it.
    static QScreen *ScreenOf(int iWidth, int iHeight)
    {
        for (QScreen *screen : QGuiApplication::screens())
            if (screen->geometry().size() == QSize(iWidth, iHeight))
                return screen;
        return nullptr;
    }

    // Lets the window lay itself out as the event loop would, with no input.
    static void Settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    THostRibbonPage *Page() const { return Window->findChild<THostRibbonBar *>()->AddinPage(); }

    TTestSandbox Sandbox;
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet Set { *App.Get() };
    QPointer<THostWindow> Window = Set.NewWorkbook();
    TComPtr<TWindowSite> Site = TComPtr<TWindowSite>::Adopt(new TWindowSite(Set));
    std::unique_ptr<TAddinModule> Module;
};

// The caption as the control shows it, or what is wrong with it: a text shown narrower than it
// asks for is cut; a button's text is its caption, on one line or broken between two words.
QString CutCaption(QWidget *iWidget, const QString &iCaption)
{
    if (iWidget->width() < iWidget->sizeHint().width())
        return QStringLiteral("%1 is %2 of %3 pixels wide")
            .arg(iWidget->objectName())
            .arg(iWidget->width())
            .arg(iWidget->sizeHint().width());
    auto *button = qobject_cast<QToolButton *>(iWidget);
    if (!button)
        return QString();
    if (button->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return button->toolTip() == iCaption
            ? QString()
            : iWidget->objectName() + QStringLiteral(" has no caption as tool tip");
    QString text = button->text();
    if (text.count(u'\n') <= 1)
        text.replace(u'\n', u' ');
    return text == iCaption ? QString()
                            : QStringLiteral("%1 shows \"%2\"").arg(iWidget->objectName(), text);
}

TEST_F(TAddinScreenTest, AfterALogonTheWindowFitsItsScreenAndNoCaptionIsCut)
{
    struct TCase
    {
        int Width;
        int Height;
        int LanguageId;
    };
    const TCase cases[] = {
        { 1366, 768, 1033 },
        { 1366, 768, 1031 },
        { 1600, 900, 1033 },
        { 1600, 900, 3079 },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2, language %3")
                         .arg(row.Width)
                         .arg(row.Height)
                         .arg(row.LanguageId)
                         .toStdString());
        QScreen *screen = ScreenOf(row.Width, row.Height);
        ASSERT_TRUE(screen) << "the program runs without a screen of that size";
        Window->setScreen(screen);
        Window->move(screen->availableGeometry().topLeft());
        Window->resize(900, 600);
        Start(row.LanguageId);
        // The user shows the add-in's tab.
        auto *bar = Window->findChild<THostRibbonBar *>();
        bar->setCurrentWidget(bar->AddinPage());
        Settle();
        ASSERT_EQ(Window->screen(), screen);

        // The user logs on through the tab's Logon button, as Designer.
        TRibbonControl *logon = nullptr;
        ASSERT_TRUE(
            FindRibbonControl(Module->RibbonWalk(), QStringLiteral("ButtonDatabaseLogon"), logon));
        AddinConnection->SetHost(FServer->Host());
        AddinConnection->SetPort(FServer->Port());
        AddinConnection->SetUser(QStringLiteral("Sys"));
        AddinConnection->SetPassword(QString());
        AddinConnection->SetDatabase(QStringLiteral("Demo"));
        {
            TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonOk")));
            Module->RibbonClick(logon->OnAction, *logon);
        }
        ASSERT_TRUE(AddinConnection->Active());
        // Then widens the window as far as it goes.
        Window->resize(screen->availableGeometry().width(), 700);
        Settle();

        EXPECT_LE(Window->frameGeometry().width(), screen->availableGeometry().width());
        EXPECT_TRUE(screen->availableGeometry().contains(Window->frameGeometry()));

        THostRibbonPage *page = Page();
        ASSERT_TRUE(page);
        QStringList cut;
        int collapsed = 0;
        for (THostRibbonGroup *group : page->Groups()) {
            if (group->isHidden())
                continue;
            if (group->Level() == THostRibbonGroup::Collapsed) {
                auto *button = group->findChild<QToolButton *>(group->objectName()
                                                               + QStringLiteral("Collapsed"));
                cut << CutCaption(button, group->Control().Caption);
                ++collapsed;
                continue;
            }
            auto *caption
                = group->findChild<QLabel *>(group->objectName() + QStringLiteral("Caption"));
            cut << CutCaption(caption, group->Control().Caption);
            std::function<void(const std::vector<TRibbonControlPtr> &)> walk
                = [&](const std::vector<TRibbonControlPtr> &iControls) {
                      for (const TRibbonControlPtr &control : iControls) {
                          if (control->Kind == TRibbonKind::Box)
                              walk(control->Children);
                          auto *widget = group->findChild<QWidget *>(control->Id);
                          if (control->Visible && widget && !widget->isHidden())
                              cut << CutCaption(widget, control->Caption);
                      }
                  };
            walk(group->Control().Children);
        }
        cut.removeAll(QString());
        EXPECT_EQ(cut, QStringList());
        // On a screen this wide every group shows its buttons.
        EXPECT_EQ(collapsed, 0);

        Stop();
    }
}

TEST_F(TAddinScreenTest, GroupsGetSmallThenShowPicturesAloneThenCollapseRightToLeft)
{
    for (const int language : { 1033, 1031 }) {
        SCOPED_TRACE(language);
        Start(language);
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        Module->UpdateRibbonAndTaskPane();
        Settle();
        THostRibbonPage *page = Page();
        ASSERT_TRUE(page);
        std::vector<THostRibbonGroup *> groups;
        for (THostRibbonGroup *group : page->Groups())
            if (!group->isHidden())
                groups.push_back(group);
        ASSERT_EQ(groups.size(), 7u);

        std::vector<int> before(groups.size(), 0);
        QStringList steps;
        for (int width = page->sizeHint().width(); width >= 0; width -= 8) {
            page->Fit(width);
            std::vector<int> levels;
            int needed = 0;
            for (THostRibbonGroup *group : groups) {
                levels.push_back(group->Level());
                needed += group->WidthAt(group->Level());
            }
            for (size_t at = 0; at < groups.size(); ++at) {
                // Nothing grows as the room shrinks.
                EXPECT_GE(levels[at], before[at]) << width;
                // A group on the right is never larger than one on its left, and all are at most
                // one step apart.
                if (at + 1 < groups.size()) {
                    EXPECT_LE(levels[at], levels[at + 1]) << width;
                }
                EXPECT_LE(levels.back() - levels.front(), 1) << width;
                if (levels[at] != before[at])
                    steps << QStringLiteral("%1 %2").arg(groups[at]->objectName()).arg(levels[at]);
            }
            // What is chosen fits, unless everything is collapsed.
            if (levels.front() < THostRibbonGroup::Collapsed) {
                EXPECT_LE(needed, width);
            }
            before = levels;
        }
        // At no room at all every group is one button.
        for (THostRibbonGroup *group : groups)
            EXPECT_EQ(group->Level(), THostRibbonGroup::Collapsed)
                << group->objectName().toStdString();
        // The first step makes the rightmost group with large buttons small.
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_TRUE(steps.front().endsWith(QStringLiteral(" 1"))) << steps.front().toStdString();
        Stop();
    }
}

} // namespace
