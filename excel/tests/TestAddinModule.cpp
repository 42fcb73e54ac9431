// The add-in module's start and end as the host drives them through coMorvexAddin's connection,
// against an application and a site of the test's own: globals, language, skin, settings,
// task-pane items, a start that fails at each stage, and a colour-scheme change.

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilRegistry.h"
#include "core/logic/UtilTranslate.h"
#include "excel/CommandBarEvent.h"
#include "excel/MorvexAddin_IMPL.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilColorSchema.h"
#include "excel/tests/support/FakeSite.h"
#include "platform/com/ComServer.h"
#include "tests/support/FakeExcel.h"
#include "tests/support/PrintQt.h"
#include "tests/support/TestSandbox.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

const QString SettingsKeys[] = { "AutomaticRefresh", "SaveInputImmediately", "SaveToComment" };

// The module's globals and the objects of the global state that are set now, by name.
QStringList ModuleGlobalsSet()
{
    const std::pair<const char *, const void *> globals[] = {
        { "AddinModule", AddinModule },
        { "ExcelApplication", ExcelApplication },
        { "TaskPaneManager", TaskPaneManager },
        { "FilterTaskPaneItem", FilterTaskPaneItem },
        { "ObjectTaskPaneItem", ObjectTaskPaneItem },
        { "StyleModuleForm", StyleModuleForm },
        { "AddinConnection", AddinConnection },
        { "OpenWorkspaces", OpenWorkspaces },
        { "ExcelUpdater", ExcelUpdater },
    };
    QStringList set;
    for (const auto &[name, value] : globals)
        if (value)
            set << QString::fromLatin1(name);
    return set;
}

// Every control of the tab with caption, visibility, enabling and check state.
void AddStates(const std::vector<TRibbonControlPtr> &iControls, QStringList &oStates)
{
    for (const TRibbonControlPtr &control : iControls) {
        oStates << QStringLiteral("%1 \"%2\" %3%4%5")
                       .arg(control->Id, control->Caption)
                       .arg(control->Visible)
                       .arg(control->Enabled)
                       .arg(control->Pressed);
        AddStates(control->Children, oStates);
        AddStates(control->Items, oStates);
    }
}

QStringList ControlStates(const TRibbonTab &iTab)
{
    QStringList states { iTab.Caption };
    AddStates(iTab.Controls, states);
    return states;
}

QImage Glyph(const TRibbonTab &iTab, const char *iId)
{
    std::function<QImage(const std::vector<TRibbonControlPtr> &)> find
        = [&](const std::vector<TRibbonControlPtr> &iControls) {
              for (const TRibbonControlPtr &control : iControls) {
                  if (control->Id == QLatin1String(iId))
                      return control->Glyph;
                  if (const QImage inner = find(control->Children); !inner.isNull())
                      return inner;
              }
              return QImage();
          };
    return find(iTab.Controls);
}

class TAddinModuleTest : public ::testing::Test
{
public:
    TTestSandbox Sandbox;
    TComPtr<TFakeApplication> App = TComPtr<TFakeApplication>::Adopt(new TFakeApplication);
    TComPtr<TFakeSite> Site = TComPtr<TFakeSite>::Adopt(new TFakeSite);
    TComPtr<IAddinConnection> Connection = NewObject();

    ~TAddinModuleTest() override
    {
        if (AddinModule)
            End();
    }

    // A new object of coMorvexAddin, through the library's class factory.
    static TComPtr<IAddinConnection> NewObject()
    {
        // The class of the library's type library (naming it links the unit that registers
        // the factory).
        EXPECT_EQ(MorvexAddinTypeLibrary().Classes.value(0).Clsid, CLASS_coMorvexAddin);
        TComPtr<IClassFactory> factory;
        EXPECT_EQ(ComGetClassObject(CLASS_coMorvexAddin,
                                    IID_IClassFactory,
                                    reinterpret_cast<void **>(factory.Receive())),
                  S_OK);
        TComPtr<IUnknown> object;
        EXPECT_EQ(factory->CreateInstance(
                      nullptr, IID_IUnknown, reinterpret_cast<void **>(object.Receive())),
                  S_OK);
        return ComQuery<IAddinConnection>(object.Get());
    }
    // The start's error text; empty when it started.
    QString Start()
    {
        try {
            EXPECT_EQ(Connection->OnConnection(App.Get(), Site.Get()), S_OK);
            return QString();
        } catch (const std::exception &iError) {
            return QString::fromUtf8(iError.what());
        }
    }
    void End()
    {
        EXPECT_EQ(Connection->OnDisconnection(), S_OK);
        // The host removes the tab and the items when the add-in has ended.
        Site->RemoveAll();
    }
    static QString Stored(const QString &iKey)
    {
        return TRegistry(QStringLiteral("Settings"))
            .ReadString(QString(), iKey, QStringLiteral("-"));
    }
};

TEST_F(TAddinModuleTest, StartSetsTheGlobalsAndTheEndClearsThem)
{
    const QPalette hostPalette = QApplication::palette();
    ASSERT_EQ(Start(), QString());

    EXPECT_EQ(ModuleGlobalsSet(),
              QStringList({ "AddinModule",
                            "ExcelApplication",
                            "TaskPaneManager",
                            "FilterTaskPaneItem",
                            "ObjectTaskPaneItem",
                            "StyleModuleForm",
                            "AddinConnection",
                            "OpenWorkspaces",
                            "ExcelUpdater" }));
    ASSERT_TRUE(AddinModule);
    EXPECT_EQ(ExcelApplication, App.Get());
    EXPECT_EQ(TaskPaneManager, AddinModule->TaskPaneManager.get());
    ASSERT_EQ(Site->Items.size(), 2u);
    EXPECT_EQ(FilterTaskPaneItem, Site->Items[0].get());
    EXPECT_EQ(ObjectTaskPaneItem, Site->Items[1].get());
    EXPECT_TRUE(AddinModule->Enabled());
    EXPECT_EQ(App->Language->Asked, QList<int> { 2 });
    // The tab is the host's from now on.
    ASSERT_TRUE(Site->Tab);
    EXPECT_EQ(Site->Tab, AddinModule->Ribbon);
    EXPECT_EQ(Site->Tab->Id, QStringLiteral("MorvexAddin"));
    // One sink, advised on the application's command bars.
    ASSERT_EQ(App->Bars->Sinks.size(), 1u);
    EXPECT_EQ(App->Bars->Sinks[0].Sink.Get(),
              static_cast<IDispatch *>(AddinModule->CommandBarEvent()));
    // One listener on the application's events.
    ASSERT_TRUE(AddinModule->ExcelAppEvents());
    EXPECT_EQ(App->Listeners, QList<IApplicationEvents *> { AddinModule->ExcelAppEvents() });

    End();
    EXPECT_EQ(ModuleGlobalsSet(), QStringList());
    EXPECT_TRUE(App->Listeners.isEmpty());
    EXPECT_TRUE(App->Bars->Sinks.empty());
    // The sink went and released the command bars: only the application holds them.
    EXPECT_EQ(App->Bars->Refs, 1u);
    // The host's own look is back.
    EXPECT_EQ(QApplication::palette(), hostPalette);
}

TEST_F(TAddinModuleTest, StartAndEndRunInOrder)
{
    // The sink comes after the style module, before language, skin and global state.
    QStringList atAdvise;
    App->Bars->OnAdvise = [&] {
        atAdvise << QString::number(StyleModuleForm != nullptr)
                 << QString::number(App->Language->Asked.size()) << SkinName
                 << QString::number(AddinConnection != nullptr) << QString::number(bool(Site->Tab));
    };
    // It goes first at the end: nothing of the global state is written or freed yet.
    QStringList atUnadvise;
    App->Bars->OnUnadvise = [&] {
        atUnadvise << QString::number(StyleModuleForm != nullptr) << Stored(SettingsKeys[0])
                   << QString::number(AddinConnection != nullptr);
    };
    SkinName.clear();
    ASSERT_EQ(Start(), QString());
    EXPECT_EQ(atAdvise, QStringList({ "1", "0", "", "0", "0" }));
    End();
    EXPECT_EQ(atUnadvise, QStringList({ "1", "-", "1" }));
}

TEST_F(TAddinModuleTest, TaskPaneItemsAsDesigned)
{
    ASSERT_EQ(Start(), QString());
    struct TCase
    {
        QString ClassName;
        TTaskPanePosition Position;
        TTaskPaneDocks Docks;
        bool Enabled;
    };
    const TCase cases[] = {
        { "TadxExcelTaskPane1", TTaskPanePosition::pLeft, TaskPaneAllDocks, true },
        { "TadxExcelTaskPane2",
          TTaskPanePosition::pRight,
          TaskPaneDock(TTaskPanePosition::pRight) | TaskPaneDock(TTaskPanePosition::pLeft),
          false },
    };
    ASSERT_EQ(Site->Items.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const TTaskPaneItemSettings &settings = Site->Items[i]->Settings;
        EXPECT_EQ(settings.PaneClassName, cases[i].ClassName);
        EXPECT_EQ(settings.Position, cases[i].Position);
        EXPECT_EQ(settings.AllowedDocks, cases[i].Docks);
        EXPECT_EQ(settings.Enabled, cases[i].Enabled);
        EXPECT_TRUE(settings.AlwaysShowHeader);
        EXPECT_TRUE(settings.AllowDragging);
    }
}

TEST_F(TAddinModuleTest, LanguageFollowsTheUserInterfaceLanguage)
{
    const std::pair<int, bool> cases[]
        = { { 1031, true },  { 2055, true },  { 3079, true }, { 4103, true }, { 5127, true },
            { 1033, false }, { 1036, false }, { 0, false },   { 2057, false } };
    for (const auto &[lcid, german] : cases) {
        SCOPED_TRACE(lcid);
        App->Language->Id = lcid;
        Connection = NewObject();
        ASSERT_EQ(Start(), QString());
        ASSERT_TRUE(StyleModuleForm);
        EXPECT_EQ(StyleModuleForm->Localizer->LanguageIndex(), german ? 0 : -1);
        End();
    }
}

TEST_F(TAddinModuleTest, SkinFollowsTheColourScheme)
{
    const std::pair<int, const char *> cases[]
        = { { 3, "Black" },    { 4, "White" },    { 5, "Gray" },
            { 6, "Gray" },     { 0, "Colorful" }, { 1, "Colorful" },
            { 2, "Colorful" }, { 7, "Colorful" }, { 255, "Colorful" } };
    for (const auto &[scheme, word] : cases) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(ColorSchemaToSkinName(scheme), QString::fromLatin1(word));
        Site->Scheme = scheme;
        Connection = NewObject();
        ASSERT_EQ(Start(), QString());
        EXPECT_EQ(SkinName, QString::fromLatin1(word));
        End();
    }
}

TEST_F(TAddinModuleTest, SettingsFlagsComeFromTheRegistryAndGoBackAtTheEnd)
{
    // Nothing stored: all three true, written back as "1". One stored "0": that one false.
    for (int off = -1; off < 3; ++off) {
        SCOPED_TRACE(off);
        TRegistry(QStringLiteral("Settings")).EraseSection(QString());
        if (off >= 0)
            TRegistry(QStringLiteral("Settings")).WriteString(QString(), SettingsKeys[off], "0");
        Connection = NewObject();
        ASSERT_EQ(Start(), QString());
        const bool flags[] = { AutomaticRefresh, SaveInputImmediately, SaveToComment };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(flags[i], i != off) << SettingsKeys[i].toStdString();
        End();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Stored(SettingsKeys[i]), i == off ? "0" : "1")
                << SettingsKeys[i].toStdString();
    }
}

TEST_F(TAddinModuleTest, AFailedStartLeavesNothingStarted)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TAddinModuleTest &)> Break;
        const char *Message;
        bool GlobalStateMade; // and ended again: the flags were written back
    };
    const TCase cases[] = {
        { "advise refused",
          [](TAddinModuleTest &iTest) { iTest.App->Bars->AdviseResult = E_FAIL; },
          "The command bars refused the update event",
          false },
        { "language unreadable",
          [](TAddinModuleTest &iTest) { iTest.App->ThrowOnLanguage = true; },
          "The language settings cannot be read",
          false },
        { "tab refused",
          [](TAddinModuleTest &iTest) { iTest.Site->ThrowOnSetRibbon = true; },
          "The ribbon cannot be shown",
          true },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        App = TComPtr<TFakeApplication>::Adopt(new TFakeApplication);
        Site = TComPtr<TFakeSite>::Adopt(new TFakeSite);
        Site->Scheme = 3;
        Connection = NewObject();
        TRegistry(QStringLiteral("Settings")).EraseSection(QString());
        SkinName.clear();
        row.Break(*this);

        EXPECT_TRUE(Start().startsWith(QString::fromLatin1(row.Message)));
        EXPECT_EQ(ModuleGlobalsSet(), QStringList());
        // Skin and global state: loaded only when the failure came after them.
        EXPECT_EQ(SkinName, row.GlobalStateMade ? "Black" : "");
        EXPECT_EQ(Stored(SettingsKeys[0]), row.GlobalStateMade ? "1" : "-");
        // No tab, and an update of the command bars reaches no sink.
        EXPECT_FALSE(Site->Tab);
        EXPECT_TRUE(App->Bars->Sinks.empty());
        EXPECT_TRUE(App->Bars->Fire().empty());
        EXPECT_EQ(App->Bars->Refs, 1u);
        EXPECT_TRUE(App->Listeners.isEmpty());
        Site->RemoveAll();
    }

    // The library starts again as if nothing had happened.
    App = TComPtr<TFakeApplication>::Adopt(new TFakeApplication);
    Site = TComPtr<TFakeSite>::Adopt(new TFakeSite);
    Connection = NewObject();
    ASSERT_EQ(Start(), QString());
    EXPECT_TRUE(AddinModule);
    End();
}

TEST_F(TAddinModuleTest, OneModulePerLibrary)
{
    ASSERT_EQ(Start(), QString());
    TAddinModule *const first = AddinModule;
    const TComPtr<IAddinConnection> second = NewObject();
    EXPECT_THROW(second->OnConnection(App.Get(), Site.Get()), std::logic_error);
    EXPECT_EQ(AddinModule, first);
    EXPECT_EQ(App->Bars->Sinks.size(), 1u);
    // Its end ends nothing of the first.
    EXPECT_EQ(second->OnDisconnection(), S_OK);
    EXPECT_EQ(AddinModule, first);
}

TEST_F(TAddinModuleTest, AColourSchemeChangeChangesTheSkinAlone)
{
    App->Language->Id = 1031;
    ASSERT_EQ(Start(), QString());
    AutomaticRefresh = false;
    TCommandBarEvent *const sink = AddinModule->CommandBarEvent();
    const std::uint32_t cookie = sink->Cookie();
    const QStringList states = ControlStates(*Site->Tab);
    const QImage logon = Glyph(*Site->Tab, "ButtonDatabaseLogon");
    const int invalidations = Site->Invalidations;

    Connection->OnColorSchemeChanged(3);
    EXPECT_EQ(SkinName, QStringLiteral("Black"));
    // New pictures, which the host is asked to read; the rest of the tab as it was.
    const QImage dark = Glyph(*Site->Tab, "ButtonDatabaseLogon");
    EXPECT_FALSE(dark.isNull());
    EXPECT_EQ(dark.size(), logon.size());
    EXPECT_NE(dark, logon);
    EXPECT_EQ(Site->Invalidations, invalidations + 1);
    EXPECT_EQ(ControlStates(*Site->Tab), states);
    EXPECT_EQ(StyleModuleForm->Localizer->LanguageIndex(), 0);
    EXPECT_FALSE(AutomaticRefresh);
    EXPECT_TRUE(SaveInputImmediately);
    EXPECT_TRUE(AddinModule->Enabled());
    EXPECT_EQ(AddinModule->CommandBarEvent(), sink);
    ASSERT_EQ(App->Bars->Sinks.size(), 1u);
    EXPECT_EQ(App->Bars->Sinks[0].Cookie, cookie);
    EXPECT_EQ(Site->Tab, AddinModule->Ribbon);
}

} // namespace
