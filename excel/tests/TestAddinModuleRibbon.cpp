// The module's ribbon in host windows of this process: what shows after start and after a
// logon against the stand-in server, how a cell edit greys the tab and the panes of both
// windows, and what the settings check boxes, Help, Info and a handler not bound yet do when
// clicked in the window.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "excel/CommandBarEvent.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilRibbon.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/WindowSite.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostRibbonBar.h"
#include "platform/excel/HostWindow.h"
#include "platform/shell/Shell.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/TestSandbox.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A pane of either item that notes each EnableDisable with its workbook and whether the tab's
// Logon button was enabled at that moment.
class TProbePane final : public TAddinTaskPane
{
public:
    // The log is kept by reference and written to by later calls, so the list has to outlive the
    // pane.
    TProbePane(const char *iKind, QStringList &ioLog)
        : FKind(QString::fromLatin1(iKind))
        , FLog(ioLog)
    {
    }
    // Replaces the base behaviour with a log line such as "filter Book1 off tab off". The ribbon
    // is read at the moment of the call, which lets a test see whether the tab had already changed
    // when the pane was told.
    void EnableDisable(bool iEnabled) override
    {
        TRibbonControl *logon = nullptr;
        // A control that is not found leaves the pointer null, and the line then says "tab off".
        FindRibbonControl(AddinModule->RibbonWalk(), QStringLiteral("ButtonDatabaseLogon"), logon);
        const TComPtr<IWorkbook> book = Workbook();
        FLog << QStringLiteral("%1 %2 %3 tab %4")
                    .arg(FKind,
                         book ? book->Name() : QStringLiteral("-"),
                         iEnabled ? QStringLiteral("on") : QStringLiteral("off"),
                         logon && logon->Enabled ? QStringLiteral("on") : QStringLiteral("off"));
    }

private:
    QString FKind;
    QStringList &FLog;
};

// Holds an application with two windows but does not start the module. The tests call Start
// themselves, since the host's language has to be settled first, and Stop may be called within a
// test to begin again.
class TModuleRibbonTest : public TSuiteServerTest<>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_TRUE(Sandbox.IsValid());
        // Must come before Start, so that the panes the module creates are probes. The call
        // returns the class registered until now, which is kept for TearDown.
        FPreviousFilter = RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane1"),
                                                [this] { return new TProbePane("filter", Panes); });
        FPreviousObject = RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane2"),
                                                [this] { return new TProbePane("object", Panes); });
    }

    void TearDown() override
    {
        // The module goes first, while the probe classes are still registered. Putting the former
        // classes back then ends the use of the lambdas that hold this fixture.
        Stop();
        RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane1"), FPreviousFilter);
        RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane2"), FPreviousObject);
    }

    // The module started as the host starts it, with the host in that language.
    void Start(int iLanguageId = 1033)
    {
        // Set before the module is built, so that it meets this language from its first step.
        App->SetLanguageId(iLanguageId);
        Module = std::make_unique<TAddinModule>(App.Get(), Site.Get());
        Module->Initialize();
        // Redraw requests made while starting are not counted, so tests can compare with small
        // exact numbers.
        Site->Invalidations = 0;
    }
    void Stop()
    {
        // Makes a second call harmless: a test that stops the module itself is followed by
        // TearDown, which stops it again. The order below is finalize, destroy, then end the site
        // that the module was given.
        if (!Module)
            return;
        Module->Finalize();
        Module.reset();
        Site->End();
    }

    // Logs the add-in's connection on to the stand-in's database "Demo", then updates the
    // ribbon as a logon does.
    static void Logon(const char *iUser, const char *iPassword)
    {
        // Only the connection changes here. The tests call UpdateRibbonAndTaskPane themselves
        // afterwards, which is the step that makes the ribbon and panes follow.
        LogonAddin(*FServer, QString::fromLatin1(iUser), QString::fromLatin1(iPassword));
    }

    TRibbonControl &Control(const char *iId)
    {
        TRibbonControl *control = nullptr;
        // An unknown id throws instead of giving null, so a mistyped name ends the test with that
        // name in the message. The reference returned belongs to the running module and must not
        // be kept beyond Stop.
        if (!FindRibbonControl(Module->RibbonWalk(), QString::fromLatin1(iId), control))
            throw std::logic_error(iId);
        return *control;
    }
    // Searches the add-in's page of one window for a widget or action by its object name. The
    // result is null when the window has no such page or the page has no such child of that type.
    template<typename TWidget> TWidget *InWindow(THostWindow *iWindow, const char *iId)
    {
        QWidget *page = iWindow->findChild<THostRibbonBar *>()->AddinPage();
        return page ? page->findChild<TWidget *>(QString::fromLatin1(iId)) : nullptr;
    }

    TTestSandbox Sandbox;
    // Before the windows: their panes write into it.
    QStringList Panes;
    // Members are destroyed in reverse order, so the module goes before the site, the windows
    // before their set, and the application after all of these.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet Set { *App.Get() };
    QPointer<THostWindow> First = Set.NewWorkbook();
    QPointer<THostWindow> Second = Set.NewWorkbook();
    TComPtr<TWindowSite> Site = TComPtr<TWindowSite>::Adopt(new TWindowSite(Set));
    std::unique_ptr<TAddinModule> Module;

private:
    TAddinTaskPaneClass FPreviousFilter;
    TAddinTaskPaneClass FPreviousObject;
};

// Each row starts a module of its own. Visibility is checked in the ribbon description, then for
// one button in a real window, and last by the number of object panes.
TEST_F(TModuleRibbonTest, WhatShowsFollowsTheConnectionAndTheDesignerRight)
{
    struct TCase
    {
        const char *Name;
        const char *User; // null: nobody logged on
        const char *Password;
        int LanguageId;
        bool Designer;
        const char *UserLabel;
        const char *DatabaseLabel;
    };
    // Viewer and Sys are both connected and differ in the designer right. The two Sys rows differ
    // only in the host's language, which must change the label texts and nothing else.
    const TCase cases[] = {
        { "not connected", nullptr, nullptr, 1033, false, nullptr, nullptr },
        { "Viewer", "Viewer", "view", 1033, false, "User: Viewer", "Database: Demo" },
        { "Sys", "Sys", "", 1033, true, "User: Sys", "Database: Demo" },
        { "Sys in German", "Sys", "", 1031, true, "Benutzer: Sys", "Datenbank: Demo" },
    };
    const char *const always[] = { "GroupDatabase",
                                   "ButtonDatabaseLogon",
                                   "GroupSettings",
                                   "ButtonSettingsHelp",
                                   "ButtonSettingsInfo" };
    const char *const withDesigner[]
        = { "ButtonDatabaseManager", "GroupWorkspace", "GroupFile", "GroupFunction", "GroupCells" };
    const char *const whileConnected[]
        = { "LabelDatabaseUser", "LabelDatabaseDatabase", "GroupUpdate", "MenuSettings" };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        Start(row.LanguageId);
        if (row.User) {
            Logon(row.User, row.Password);
            Module->UpdateRibbonAndTaskPane();
            // The update asks the host for a redraw once, however many controls changed.
            EXPECT_EQ(Site->Invalidations, 1);
        }
        const bool connected = row.User != nullptr;
        for (const char *id : always)
            EXPECT_TRUE(Control(id).Visible) << id;
        for (const char *id : withDesigner)
            EXPECT_EQ(Control(id).Visible, row.Designer) << id;
        for (const char *id : whileConnected)
            EXPECT_EQ(Control(id).Visible, connected) << id;
        if (connected) {
            EXPECT_EQ(Control("LabelDatabaseUser").Caption, QLatin1String(row.UserLabel));
            EXPECT_EQ(Control("LabelDatabaseDatabase").Caption, QLatin1String(row.DatabaseLabel));
        }
        // The window shows what the description says.
        auto *manager = InWindow<QToolButton>(Second, "ButtonDatabaseManager");
        ASSERT_TRUE(manager);
        // The test asks isHidden, because isVisible would also be false whenever a parent window
        // is not on screen.
        EXPECT_EQ(!manager->isHidden(), row.Designer);

        ASSERT_TRUE(ObjectTaskPaneItem);
        EXPECT_EQ(ObjectTaskPaneItem->Enabled(), row.Designer);
        // Two means one object pane for each of the two windows. Without the designer right the
        // item is off and has none.
        EXPECT_EQ(ObjectTaskPaneItem->InstanceCount(), row.Designer ? 2 : 0);
        Stop();
    }
}

// A single cell entry both begins and ends an edit, so the module switches everything off and then
// on again. The probes log each step together with the state of the tab.
TEST_F(TModuleRibbonTest, ACellEditGreysTheTabThenEveryFilterPaneThenEveryObjectPane)
{
    Start();
    Logon("Sys", "");
    Module->UpdateRibbonAndTaskPane();
    ASSERT_EQ(FilterTaskPaneItem->InstanceCount(), 2);
    ASSERT_EQ(ObjectTaskPaneItem->InstanceCount(), 2);
    const QString one = First->Workbook()->Name();
    const QString two = Second->Workbook()->Name();
    // Drops the lines written by the start and the logon, leaving only those of the edit.
    Panes.clear();

    ASSERT_TRUE(First->TypeIntoCell(1, 1, QStringLiteral("5")));
    const QStringList off = { "filter " + one + " off tab off",
                              "filter " + two + " off tab off",
                              "object " + one + " off tab off",
                              "object " + two + " off tab off" };
    const QStringList on = { "filter " + one + " on tab on",
                             "filter " + two + " on tab on",
                             "object " + one + " on tab on",
                             "object " + two + " on tab on" };
    // Already the first line of each half shows the tab in its new state, so the tab is switched
    // before any pane in both directions. Within a half, filter panes come before object panes,
    // and each kind keeps the order of the windows.
    EXPECT_EQ(Panes, off + on);
    EXPECT_TRUE(Module->Enabled());
    // The two labels stay disabled after the edit although the tab is enabled again, so coming
    // back does not simply switch on everything.
    EXPECT_FALSE(Control("LabelDatabaseUser").Enabled);
    EXPECT_FALSE(Control("LabelDatabaseDatabase").Enabled);
    EXPECT_TRUE(Control("MenuSettings").Enabled);

    // The host tells of an update while nothing changed: nothing is done.
    Panes.clear();
    Site->Invalidations = 0;
    ASSERT_TRUE(Module->CommandBarEvent());
    // Calls the sink directly, the way the host reports a command bar update. The method number is
    // the only argument that matters here, and the rest are empty.
    EXPECT_EQ(
        Module->CommandBarEvent()->Invoke(
            CommandBarsOnUpdate, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(Site->Invalidations, 0);
    EXPECT_TRUE(Panes.isEmpty());
    // Setting the state that already holds must cause no redraw and no call to a pane.
    Module->SetEnabled(true);
    EXPECT_EQ(Site->Invalidations, 0);
    EXPECT_TRUE(Panes.isEmpty());
}

TEST_F(TModuleRibbonTest, SettingsCheckBoxesClickedInTheWindowFlipTheirFlag)
{
    struct TCase
    {
        const char *Id;
        bool *Flag;
    };
    const TCase cases[] = {
        { "CheckFunctionReplaceSaveToComment", &SaveToComment },
        { "CheckSettingsSaveInputImmediately", &SaveInputImmediately },
        { "CheckSettingsAutomaticRefresh", &AutomaticRefresh },
    };
    Start();
    Logon("Sys", "");
    Module->UpdateRibbonAndTaskPane();
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Id);
        // No stored settings: all three start set, and pressed.
        ASSERT_TRUE(*row.Flag);
        EXPECT_TRUE(Control(row.Id).Pressed);
        // Goes to false and back to true, so the global flag ends as it began and later tests find
        // it unchanged.
        for (const bool expected : { false, true }) {
            // Looked up again in each round, so that the test does not depend on the entry
            // outliving the click before. Asking for its check mark also shows that the window
            // took over the last change.
            auto *entry = InWindow<QAction>(First, row.Id);
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->isChecked(), !expected);
            entry->trigger();
            EXPECT_EQ(*row.Flag, expected);
            EXPECT_EQ(Control(row.Id).Pressed, expected);
        }
    }
    EXPECT_TRUE(Site->LogLines.isEmpty());
}

TEST_F(TModuleRibbonTest, HelpOpensTheAddinPageInfoShowsTheAboutBox)
{
    Start();
    // Records shell calls from here on, so the click on Help can be checked by its kind and
    // target.
    TShellRecorder shell;
    InWindow<QToolButton>(First, "ButtonSettingsHelp")->click();
    ASSERT_EQ(shell.Calls().size(), 1);
    EXPECT_EQ(shell.Calls().front().Kind, TShellKind::OpenUrl);
    EXPECT_EQ(shell.Calls().front().Target,
              QStringLiteral("https://www.morvex.example/applications/addin"));

    // The about box is modal, so its answer has to be in place before the click that opens it.
    // That click is made in the second window, while Help was clicked in the first.
    TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonClose")));
    InWindow<QToolButton>(Second, "ButtonSettingsInfo")->click();
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().front().Caption, QStringLiteral("Info"));
    EXPECT_EQ(guard.Shown().front().FormName, QStringLiteral("WinInfoForm"));
    EXPECT_TRUE(Site->LogLines.isEmpty());
}

TEST_F(TModuleRibbonTest, EveryControlsHandlerIsBoundAnUnknownNameOnlyWritesOneLogLine)
{
    Start();
    QStringList names;
    // Declared as std::function so that the lambda can call itself by name. Controls sit in two
    // lists, Children and Items, and both have to be walked to collect all handler names.
    std::function<void(const std::vector<TRibbonControlPtr> &)> walk
        = [&](const std::vector<TRibbonControlPtr> &iControls) {
              for (const TRibbonControlPtr &control : iControls) {
                  if (!control->OnAction.isEmpty())
                      names << control->OnAction;
                  walk(control->Children);
                  walk(control->Items);
              }
          };
    walk(Module->Ribbon->Controls);
    // Sorted because the ribbon gives the names in layout order. The lists are compared as wholes,
    // so a control without a bound handler and a bound handler without a control both fail.
    names.sort();
    EXPECT_EQ(Module->BoundRibbonHandlers(), names);

    TModalResponderGuard guard(ModalDone(0));
    TShellRecorder shell;
    const int before = Site->Invalidations;
    // The control passed is a real one, so the unknown name is the only thing the module can
    // stumble over.
    Module->RibbonClick(QStringLiteral("ButtonMissingClick"), Control("ButtonDatabaseLogon"));
    ASSERT_EQ(Site->LogLines.size(), 1);
    EXPECT_TRUE(Site->LogLines.front().contains(QStringLiteral("ButtonMissingClick")));
    EXPECT_TRUE(guard.Shown().isEmpty());
    EXPECT_TRUE(shell.Calls().isEmpty());
    // Nothing was done, so no redraw is asked for either.
    EXPECT_EQ(Site->Invalidations, before);
}

} // namespace
