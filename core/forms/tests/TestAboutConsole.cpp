// The about box as the console shows it: the core under the console's policy.

#include "core/forms/UtilModal.h"
#include "core/forms/WinAbout.h"
#include "platform/shell/Shell.h"
#include "tests/support/ClientDoubles.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(AboutBoxConsole, ShowsTheConsolesVersionAndOpensItsLink)
{
    // The console hands in the version read from its executable at start.
    TClientPolicyGuard policy({ TClientVariant::Console, nullptr, QStringLiteral("1.0.3") });
    TShellRecorder shell;
    QPointer<TWinInfoForm> form(new TWinInfoForm);
    EXPECT_EQ(form->objectName(), "WinInfoForm");
    EXPECT_EQ(form->windowTitle(), "Info");
    EXPECT_EQ(form->LabelConsole->text(), "Morvex Console");
    EXPECT_TRUE(form->LabelConsole->font().bold());
    EXPECT_EQ(form->LabelVersion->text(), "Version 1.0.3");
    EXPECT_TRUE(form->LinkUrl->text().contains("href=\"" + WebSiteUrl + "\""));
    EXPECT_TRUE(form->LinkUrl->text().contains(">" + WebSiteUrl + "<"));

    TModalResponderGuard guard([](QDialog *iDialog) {
        auto *link = iDialog->findChild<QLabel *>("LinkUrl");
        emit link->linkActivated(WebSiteUrl);
        ModalPressKey(iDialog, Qt::Key_Escape);
        return iDialog->result();
    });
    ExecModal(form);
    EXPECT_TRUE(form.isNull());
    ASSERT_EQ(shell.Calls().size(), 1);
    EXPECT_EQ(shell.Calls().first().Kind, TShellKind::OpenUrl);
    EXPECT_EQ(shell.Calls().first().Target, WebSiteUrl);
}

} // namespace
