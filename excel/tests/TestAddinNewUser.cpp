// The add-in as a new user meets it: regsvr32 registers the library into an empty registry, the
// host's start loads and starts it (the tab as before any logon, task-pane items, one
// command-bar sink) and its end writes the settings and leaves nothing behind.

#include "platform/excel/HostAddins.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostPaneDocks.h"
#include "platform/excel/HostRibbon.h"
#include "platform/excel/HostWindow.h"
#include "platform/registry/Registry.h"
#include "tests/support/PrintQt.h"
#include "tests/support/Regsvr32.h"
#include "tests/support/TestSandbox.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

const QString SettingsKey = QStringLiteral("Software\\MorvexAddin\\Settings");

int Regsvr32(const QStringList &iArguments)
{
    return RunRegsvr32(QStringLiteral(REGSVR32_PROGRAM), iArguments);
}

// The Ids of the visible controls, depth first, not looking into hidden ones; and the Pressed
// state of every check box by Id.
void Walk(const std::vector<TRibbonControlPtr> &iControls,
          QStringList &oVisible,
          QMap<QString, bool> &oPressed)
{
    for (const TRibbonControlPtr &control : iControls) {
        if (control->Kind == TRibbonKind::CheckBox)
            oPressed.insert(control->Id, control->Pressed);
        QStringList hidden;
        if (control->Visible)
            oVisible << control->Id;
        Walk(control->Children, control->Visible ? oVisible : hidden, oPressed);
    }
}

QString Setting(const QString &iName)
{
    TRegKey key;
    if (!key.Open(TRegRoot::CurrentUser, SettingsKey, false))
        return QStringLiteral("-");
    return key.ReadString(iName);
}

TEST(AddinNewUser, RegisteredStartedAndEnded)
{
    TTestSandbox sandbox;
    ASSERT_EQ(Regsvr32({ QStringLiteral("/s"), QStringLiteral(ADDIN_LIBRARY) }), 0);
    // The user switched one setting off in an earlier run.
    {
        TRegKey settings;
        ASSERT_TRUE(settings.Open(TRegRoot::CurrentUser, SettingsKey, true));
        ASSERT_TRUE(settings.WriteString(QStringLiteral("SaveToComment"), QStringLiteral("0")));
    }

    const TComPtr<THostApplication> app = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet windows(*app.Get());
    THostAddins addins(*app.Get());
    windows.SetAddins(&addins);
    windows.NewWorkbook();
    addins.LoadFromRegistry();

    EXPECT_EQ(addins.Loaded(), QStringList { "MorvexAddin.CoMorvexAddin" });
    EXPECT_EQ(addins.Messages(), QStringList());
    ASSERT_TRUE(windows.AddinRibbon());
    EXPECT_EQ(windows.AddinRibbon()->Id, QStringLiteral("MorvexAddin"));
    EXPECT_EQ(windows.AddinRibbon()->Caption, QStringLiteral("Morvex"));
    EXPECT_EQ(windows.TaskPanes().ItemCount(), 2);
    EXPECT_EQ(app->HostCommandBars().SinkCount(), 1);
    // Nobody is logged on: Database with Logon, Settings with Help and Info; the check boxes
    // as stored.
    QStringList visible;
    QMap<QString, bool> pressed;
    Walk(windows.AddinRibbon()->Controls, visible, pressed);
    EXPECT_EQ(visible,
              QStringList({ "GroupDatabase",
                            "ButtonDatabaseLogon",
                            "GroupSettings",
                            "ButtonSettingsHelp",
                            "ButtonSettingsInfo" }));
    EXPECT_EQ(pressed,
              (QMap<QString, bool> { { "CheckFunctionReplaceSaveToComment", false },
                                     { "CheckSettingsAutomaticRefresh", true },
                                     { "CheckSettingsSaveInputImmediately", true } }));

    addins.End();
    EXPECT_EQ(app->HostCommandBars().SinkCount(), 0);
    EXPECT_FALSE(windows.AddinRibbon());
    EXPECT_EQ(windows.TaskPanes().ItemCount(), 0);
    EXPECT_EQ(Setting(QStringLiteral("AutomaticRefresh")), QStringLiteral("1"));
    EXPECT_EQ(Setting(QStringLiteral("SaveInputImmediately")), QStringLiteral("1"));
    EXPECT_EQ(Setting(QStringLiteral("SaveToComment")), QStringLiteral("0"));
}

} // namespace
