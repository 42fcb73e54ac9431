// The console's about box, compiled here from the same source with MORVEX_CONSOLE, as the
// console's library compiles it.

#define MORVEX_CONSOLE
#include "core/WinAbout.cpp"

#include "platform/shell/Shell.h"

#include <gtest/gtest.h>

// Read by the console from its executable at start.
QString ExeVersion = QStringLiteral("1.0.3");

namespace {

TEST(AboutBoxConsole, ShowsTheConsolesVersionAndOpensItsLink)
{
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
