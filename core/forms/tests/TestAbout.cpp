// The add-in's about box and the routines that open the maker's web site.

#include "core/forms/StyleModule.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinAbout.h"
#include "platform/shell/Shell.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/PrintQt.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Returns the recorded targets in call order and checks on the way that each call is a plain link
// opening. The checks are EXPECTs, so a wrong call is reported and its target still reaches the
// list. Callers compare the whole list, which makes a surplus or missing call fail as well.
QStringList OpenedUrls(const TShellRecorder &iRecorder)
{
    QStringList urls;
    for (const TShellCall &call : iRecorder.Calls()) {
        EXPECT_EQ(call.Kind, TShellKind::OpenUrl);
        EXPECT_EQ(call.Show, TShellShow::Normal);
        EXPECT_TRUE(call.Arguments.isEmpty());
        EXPECT_TRUE(call.Directory.isEmpty());
        urls.append(call.Target);
    }
    return urls;
}

TEST(WebLinks, OpenUrlTrimsAndSkipsBlankAddresses)
{
    TShellRecorder shell;
    OpenUrl("  https://www.example.org/a \t");
    OpenUrl("   ");
    OpenUrl(QString());
    EXPECT_EQ(OpenedUrls(shell), QStringList({ "https://www.example.org/a" }));
}

TEST(WebLinks, OpenWebSitePathPutsOneSlashBetweenSiteAndPath)
{
    // With no slash at the end of the site constant, the separator has to come from the path:
    // "help" and "/help" both end as WebSiteUrl + "/help".
    EXPECT_FALSE(WebSiteUrl.endsWith(u'/'));
    EXPECT_TRUE(WebSiteUrl.startsWith("https://"));
    const std::pair<const char *, const char *> cases[] = {
        { "help", "/help" },
        { "/help", "/help" },
        { "  /applications/addin/ ", "/applications/addin/" },
    };
    for (const auto &[path, opened] : cases) {
        SCOPED_TRACE(path);
        // A new recorder per case keeps the earlier cases' links out of the comparison.
        TShellRecorder shell;
        OpenWebSitePath(path);
        EXPECT_EQ(OpenedUrls(shell), QStringList({ WebSiteUrl + opened }));
    }
    TShellRecorder shell;
    // A blank path opens nothing, not even the bare site.
    OpenWebSitePath("   ");
    EXPECT_TRUE(shell.Calls().isEmpty());
}

TEST(AboutBox, ShowsNameVersionAndTheSiteAndOpensItOnAClick)
{
    TShellRecorder shell;
    // On the heap because the box frees itself when closed; nothing may use this pointer after
    // ExecModal.
    auto *form = new TWinInfoForm;
    EXPECT_EQ(form->objectName(), "WinInfoForm");
    EXPECT_EQ(form->windowTitle(), "Info");
    EXPECT_EQ(form->LabelMorvexAddin->text(), "MorvexAddin");
    EXPECT_TRUE(form->LabelMorvexAddin->font().bold());
    EXPECT_EQ(form->LabelVersion->text(), "Version 5.1.0");
    EXPECT_FALSE(form->LabelCopyright->text().isEmpty());
    EXPECT_EQ(form->LabelUrl->text(), WebSiteUrl);
    EXPECT_TRUE(form->LabelUrl->font().underline());
    EXPECT_EQ(form->LabelUrl->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(form->LabelUrl->cursor().shape(), Qt::PointingHandCursor);

    // Must exist before ExecModal, which shows the box and does not return until it is closed.
    TModalResponderGuard guard([](QDialog *iDialog) {
        auto *label = iDialog->findChild<QLabel *>("LabelUrl");
        const QPointF point = label->rect().center();
        // A click is a press and a release. The left button is the cause of both events, but it is
        // no longer held during the release, hence NoButton there.
        for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent event(type,
                              point,
                              label->mapToGlobal(point),
                              Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(label, &event);
        }
        EXPECT_TRUE(iDialog->isVisible()); // the link leaves the box open
        ModalClickButton(iDialog, "ButtonClose");
        return iDialog->result();
    });
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<TWinInfoForm> alive(form);
    ExecModal(form);
    EXPECT_TRUE(alive.isNull()); // freed when closed
    EXPECT_EQ(OpenedUrls(shell), QStringList({ WebSiteUrl }));
}

TEST(AboutBox, EnterAndEscapeClose)
{
    for (int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        SCOPED_TRACE(key);
        // Closing destroys the form, so each key needs its own.
        QPointer<TWinInfoForm> form(new TWinInfoForm);
        TModalResponderGuard guard([key](QDialog *iDialog) {
            ModalPressKey(iDialog, key);
            EXPECT_FALSE(iDialog->isVisible());
            return iDialog->result();
        });
        ExecModal(form);
        EXPECT_TRUE(form.isNull());
    }
}

TEST(AboutBox, InGermanOnlyTheButtonAndCaptionAreTranslated)
{
    TTestSandbox sandbox;
    TStyleModuleForm style;
    style.LoadLanguage("German");
    // Built after LoadLanguage, so that the German texts are there when the form is created.
    TWinInfoForm form;
    EXPECT_EQ(form.LabelMorvexAddin->text(), "MorvexAddin");
    EXPECT_EQ(form.LabelVersion->text(), "Version 5.1.0");
    EXPECT_EQ(form.LabelUrl->text(), WebSiteUrl);
    EXPECT_EQ(form.ButtonClose->text(), QString::fromUtf8("Schließen"));
    EXPECT_EQ(form.windowTitle(), "Info");
    // This form lives on the stack; with the attribute left on, a close would also try to delete
    // it.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
}

} // namespace
