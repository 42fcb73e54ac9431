// The message and question dialogs, answered through the modal seam, and the seam itself.

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinMessage.h"
#include "tests/support/PrintQt.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Tests the message and question dialogs without a user. A test installs a responder guard and
// then calls a dialog function; the responder runs while the dialog is open, inspects or operates
// it, and returns the modal result. The guard also keeps a log of the dialogs it was shown. The
// tests at the end use plain dialogs to check this mechanism itself.
class MessageTest : public ::testing::Test
{
protected:
    // The empty name brings the English texts back, so a test may end in German.
    void TearDown() override { FModule.LoadLanguage(QString()); }
    TStyleModuleForm FModule;
};

// What a responder saw of a dialog.
struct TSeen
{
    QStringList Buttons; // object names of the visible buttons, left to right
    // In the same order as Buttons, so equal indexes belong to one button.
    QStringList Captions;
    QString Caption;
    QString Text;
    QSize Size;
};

// Copies everything into plain values, so a test can compare them after the dialog has gone. The
// dialog must have a label named "LabelMessage", as its text is read without a null test.
TSeen Look(QDialog *iDialog)
{
    TSeen seen;
    QList<QPushButton *> buttons = iDialog->findChildren<QPushButton *>();
    // findChildren follows the object tree, not the screen. The x positions are relative to the
    // parent, so this order holds for buttons that share one parent.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) {
        return a->x() < b->x();
    });
    for (QPushButton *button : buttons) {
        seen.Buttons.append(button->objectName());
        seen.Captions.append(button->text());
    }
    seen.Caption = iDialog->windowTitle();
    seen.Text = iDialog->findChild<QLabel *>("LabelMessage")->text();
    seen.Size = iDialog->size();
    return seen;
}

// Looks at the dialog, then answers it with iAnswer.
TModalResponder LookAndAnswer(TSeen &oSeen, TModalResponder iAnswer)
{
    // oSeen is held by reference and must outlive the guard; iAnswer is copied. Looking comes
    // first because the answer normally closes the dialog.
    return [&oSeen, iAnswer](QDialog *iDialog) {
        oSeen = Look(iDialog);
        return iAnswer(iDialog);
    };
}

// Yes, No and Cancel give 0, 1 and 2. The close box counts as Cancel when that button is offered
// and as No when it is not. Escape without Cancel is not in the table because it gives no answer;
// the next test covers it.
TEST_F(MessageTest, AskAnswers)
{
    struct TCase
    {
        const char *Name;
        bool Cancel;
        TModalResponder Answer;
        int Result;
    };
    const TCase cases[] = {
        { "Yes", true, ModalClick("ButtonYes"), 0 },
        { "No", true, ModalClick("ButtonNo"), 1 },
        { "Cancel", true, ModalClick("ButtonCancel"), 2 },
        { "Yes without Cancel", false, ModalClick("ButtonYes"), 0 },
        { "No without Cancel", false, ModalClick("ButtonNo"), 1 },
        { "close box with Cancel", true, ModalClose(), 2 },
        { "close box without Cancel", false, ModalClose(), 1 },
        { "Escape with Cancel",
          true,
          [](QDialog *iDialog) {
              ModalPressKey(iDialog, Qt::Key_Escape);
              return iDialog->result();
          },
          2 },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // 7 is no possible answer, so a value left over from an earlier case cannot pass for a new
        // one.
        AskDialogResult = 7;
        TModalResponderGuard guard(c.Answer);
        EXPECT_EQ(ShowAskDialog("Go on?", c.Cancel), c.Result);
        EXPECT_EQ(AskDialogResult, c.Result);
        // ASSERT, because at(0) on an empty list would abort the whole program.
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().at(0).FormName, "WinAskDialogForm");
        EXPECT_EQ(guard.Shown().at(0).Text, "Go on?");
    }
}

// The responder has to click Yes after Escape, or the question would never be answered. The result
// 0 then comes from that click.
TEST_F(MessageTest, EscapeWithoutCancelLeavesTheQuestionOpen)
{
    bool openAfterEscape = false;
    TModalResponderGuard guard([&openAfterEscape](QDialog *iDialog) {
        ModalPressKey(iDialog, Qt::Key_Escape);
        openAfterEscape = iDialog->isVisible();
        ModalClickButton(iDialog, "ButtonYes");
        return iDialog->result();
    });
    EXPECT_EQ(AskText("Go on?"), 0);
    EXPECT_TRUE(openAfterEscape);
}

TEST_F(MessageTest, AskDialogResultAtCreation)
{
    // Starts from the value for Yes, so the 2 expected next can only have been set by creating the
    // form.
    AskDialogResult = 0;
    TWinAskDialogForm withCancel;
    EXPECT_EQ(AskDialogResult, 2);
    withCancel.LoadAsk("Go on?", true);
    EXPECT_EQ(AskDialogResult, 2);
    TWinAskDialogForm withoutCancel;
    // Leaving Cancel out changes the preset answer from Cancel (2) to No (1), the same values the
    // close box gives in AskAnswers. No dialog is executed here.
    withoutCancel.LoadAsk("Go on?", false);
    EXPECT_EQ(AskDialogResult, 1);
    // The button is gone, not merely hidden, so code that uses it must allow for null.
    EXPECT_EQ(withoutCancel.ButtonCancel, nullptr);
}

TEST_F(MessageTest, QuestionButtonsLayout)
{
    TSeen three, two;
    {
        // The inner block removes this guard before the next one is installed.
        TModalResponderGuard guard(LookAndAnswer(three, ModalClick("ButtonNo")));
        AskTranslatedCancel("Go on?", true);
    }
    {
        TModalResponderGuard guard(LookAndAnswer(two, ModalClick("ButtonNo")));
        AskTranslated("Go on?");
    }
    EXPECT_EQ(three.Buttons, (QStringList { "ButtonYes", "ButtonNo", "ButtonCancel" }));
    EXPECT_EQ(two.Buttons, (QStringList { "ButtonYes", "ButtonNo" }));
    EXPECT_EQ(three.Size, QSize(272, 90));
    // Without Cancel the form loses the place of one button (88 pixels).
    EXPECT_EQ(two.Size, QSize(272 - 88, 90));
}

// Covers three kinds of wrapper: those that show the text as given, those that translate it, and
// those that translate a pattern and fill it in. The pattern is looked up with its placeholder
// still in it: "Delete \"%s\"?" becomes the German pattern first, and "Sales" is then put where
// that pattern wants it, here at the front. ShowAskDialog does neither, so its "%s" stays visible.
TEST_F(MessageTest, WrappersTranslateAndOfferTheirButtons)
{
    FModule.LoadLanguage("German");
    struct TCase
    {
        const char *Name;
        // Returning void lets message and question calls share one table; their results are
        // dropped.
        std::function<void()> Call;
        QString Text;
        QStringList Buttons;
    };
    const QStringList message { "ButtonOk" };
    const QStringList question { "ButtonYes", "ButtonNo" };
    const QStringList withCancel { "ButtonYes", "ButtonNo", "ButtonCancel" };
    const TCase cases[] = {
        { "ShowMessageDialog with Copy",
          [] { ShowMessageDialog("Name is empty.", true); },
          "Name is empty.",
          { "ButtonCopy", "ButtonOk" } },
        { "ShowMessageText", [] { ShowMessageText("Name is empty."); }, "Name is empty.", message },
        { "ShowMessageTranslated",
          [] { ShowMessageTranslated("Name is empty."); },
          "Name ist leer.",
          message },
        { "ShowMessageFormatted",
          [] { ShowMessageFormatted("Delete \"%s\"?", "Sales"); },
          QString::fromUtf8("\"Sales\" löschen?"),
          message },
        { "AskText", [] { AskText("Name is empty."); }, "Name is empty.", question },
        { "AskTranslated", [] { AskTranslated("Name is empty."); }, "Name ist leer.", question },
        { "AskTranslatedCancel",
          [] { AskTranslatedCancel("Name is empty.", true); },
          "Name ist leer.",
          withCancel },
        { "AskFormatted",
          [] { AskFormatted("Delete \"%s\"?", "Sales"); },
          QString::fromUtf8("\"Sales\" löschen?"),
          question },
        { "AskFormattedCancel",
          [] { AskFormattedCancel("Delete \"%s\"?", { "Sales" }, true); },
          QString::fromUtf8("\"Sales\" löschen?"),
          withCancel },
        { "ShowAskDialog",
          [] { ShowAskDialog("Delete \"%s\"?", false); },
          "Delete \"%s\"?",
          question },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSeen seen;
        // The close box ends both kinds of dialog, whichever buttons they have.
        TModalResponderGuard guard(LookAndAnswer(seen, ModalClose()));
        c.Call();
        EXPECT_EQ(seen.Text, c.Text);
        EXPECT_EQ(seen.Buttons, c.Buttons);
        // The caption is translated even where the wrapper leaves the text alone.
        EXPECT_EQ(seen.Caption, "Meldung");
    }
}

TEST_F(MessageTest, ButtonsFollowTheLanguage)
{
    TSeen english, german, englishAgain;
    auto ask = [](TSeen &oSeen) {
        TModalResponderGuard guard(LookAndAnswer(oSeen, ModalClose()));
        AskTranslatedCancel("Name is empty.", true);
    };
    auto message = [](TSeen &oSeen) {
        TModalResponderGuard guard(LookAndAnswer(oSeen, ModalClose()));
        ShowMessageDialog("x", true);
    };
    ask(english);
    FModule.LoadLanguage("German");
    ask(german);
    // Going back to English after German shows that the button captions are not stuck at the
    // language loaded first.
    FModule.LoadLanguage(QString());
    ask(englishAgain);
    EXPECT_EQ(english.Captions, (QStringList { "Yes", "No", "Cancel" }));
    EXPECT_EQ(german.Captions, (QStringList { "Ja", "Nein", "Abbrechen" }));
    EXPECT_EQ(englishAgain.Captions, english.Captions);
    EXPECT_EQ(german.Caption, "Meldung");
    EXPECT_EQ(english.Caption, "Message");

    FModule.LoadLanguage("German");
    // Overwrites the German question captured above. "OK" reads the same in both languages, so
    // "Kopieren" is what shows the translation.
    message(german);
    EXPECT_EQ(german.Captions, (QStringList { "Kopieren", "OK" }));
}

// Escape acts as a click on OK and accepts, while the close box rejects; callers can tell these
// two apart.
TEST_F(MessageTest, MessageDialogResults)
{
    const struct
    {
        const char *Name;
        TModalResponder Answer;
        int Result;
    } cases[] = {
        { "OK", ModalClick("ButtonOk"), QDialog::Accepted },
        { "Escape clicks OK",
          [](QDialog *iDialog) {
              ModalPressKey(iDialog, Qt::Key_Escape);
              return iDialog->result();
          },
          QDialog::Accepted },
        { "close box", ModalClose(), QDialog::Rejected },
    };
    for (const auto &c : cases) {
        TModalResponderGuard guard(c.Answer);
        EXPECT_EQ(ShowMessageDialog("Done.", false), c.Result) << c.Name;
    }
}

// Ctrl+C copies the text in both dialogs, and an added Shift makes no difference in the message. C
// without Ctrl, or Ctrl with another letter, must leave the clipboard alone. No key or Copy click
// may close the dialog.
TEST_F(MessageTest, CopyKeysAndButton)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    struct TCase
    {
        const char *Name;
        bool Question;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool Copies;
    };
    const TCase cases[] = {
        { "Ctrl+C in the message", false, Qt::Key_C, Qt::ControlModifier, true },
        { "Ctrl+Shift+C in the message",
          false,
          Qt::Key_C,
          Qt::ControlModifier | Qt::ShiftModifier,
          true },
        { "C alone in the message", false, Qt::Key_C, Qt::NoModifier, false },
        { "Ctrl+C in the question", true, Qt::Key_C, Qt::ControlModifier, true },
        { "C alone in the question", true, Qt::Key_C, Qt::NoModifier, false },
        { "Ctrl+X in the question", true, Qt::Key_X, Qt::ControlModifier, false },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A known content makes a missing copy visible: the clipboard then still reads "before".
        clipboard->setText("before");
        bool stayedOpen = false;
        TModalResponderGuard guard([&](QDialog *iDialog) {
            ModalPressKey(iDialog, c.Key, c.Modifiers);
            // Must be read before close(), which would hide the dialog in any case.
            stayedOpen = iDialog->isVisible();
            iDialog->close();
            return iDialog->result();
        });
        if (c.Question)
            AskText("first line\nsecond line");
        else
            ShowMessageText("first line\nsecond line");
        EXPECT_EQ(clipboard->text(), c.Copies ? "first line\nsecond line" : "before");
        EXPECT_TRUE(stayedOpen);
    }

    // The Copy button copies and leaves the dialog open.
    clipboard->setText("before");
    bool stayedOpen = false;
    TModalResponderGuard guard([&stayedOpen](QDialog *iDialog) {
        ModalClickButton(iDialog, "ButtonCopy");
        stayedOpen = iDialog->isVisible();
        // ModalClick only builds a responder; the second pair of parentheses runs it at once on
        // this dialog to end it.
        return ModalClick("ButtonOk")(iDialog);
    });
    ShowMessageDialog("copied <b>as written</b>", true);
    // The tags arrive as typed, so the copy takes the raw text and not a rendered form of it.
    EXPECT_EQ(clipboard->text(), "copied <b>as written</b>");
    EXPECT_TRUE(stayedOpen);
}

TEST_F(MessageTest, DialogGrowsWithItsTextWithinTheWorkArea)
{
    // Read from the screen at run time, because the limit depends on where the tests run.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Each call opens a new dialog under its own guard, so no size carries over to the next
    // measurement.
    auto sizeFor = [](const QString &iText) {
        TSeen seen;
        TModalResponderGuard guard(LookAndAnswer(seen, ModalClose()));
        ShowMessageText(iText);
        return seen.Size;
    };
    const QSize empty = sizeFor(QString());
    const QSize one = sizeFor("Done.");
    const QSize ten = sizeFor(QStringList(10, "a line").join('\n'));
    const QSize wide = sizeFor(QString(120, u'W'));
    const QSize huge = sizeFor(QStringList(500, QString(400, u'W')).join('\n'));
    // 185 by 88 is the smallest size: an empty text and a short one both get it.
    EXPECT_EQ(empty, QSize(185, 88));
    EXPECT_EQ(one, QSize(185, 88));
    // Ten short lines add only height, and one line of 120 letters adds only width.
    EXPECT_GT(ten.height(), one.height() + 100);
    EXPECT_EQ(ten.width(), 185);
    EXPECT_GT(wide.width(), 185);
    EXPECT_EQ(wide.height(), 88);
    EXPECT_LE(huge.height(), work.height());
    EXPECT_LE(huge.width(), work.width());
    // Together with the limit above, equality shows that 500 lines fill the work area's full
    // height and are cut off there.
    EXPECT_EQ(huge.height(), work.height());
}

TEST_F(MessageTest, ServerTextIsNotMarkup)
{
    TWinMessageDialogForm form;
    form.LoadMessage("<img src=\"x\"><b>bold</b>", false);
    // With Qt's default format a label guesses whether its text is rich text and could render
    // these tags.
    EXPECT_EQ(form.LabelMessage->textFormat(), Qt::PlainText);
}

// ---- The modal seam

TEST(ModalSeamTest, GuardsNestAndRestore)
{
    QDialog dialog;
    TModalResponderGuard outer(ModalDone(5));
    {
        TModalResponderGuard inner(ModalDone(6));
        EXPECT_EQ(ExecModal(&dialog), 6);
        EXPECT_EQ(inner.Shown().size(), 1);
    }
    EXPECT_EQ(ExecModal(&dialog), 5);
    ASSERT_EQ(outer.Shown().size(), 1);
    EXPECT_TRUE(outer.Shown().at(0).Answered);
    EXPECT_FALSE(dialog.isVisible());
}

// Two responders meet three calls. The first two return 1 and 2 in list order; the third finds the
// queue empty, is rejected instead of waiting, and is still logged, with Answered false. So
// Shown() has three entries and Unanswered() is 1.
TEST(ModalSeamTest, QueueAnswersInOrderAndRejectsTheRest)
{
    TModalResponderGuard guard(QList<TModalResponder> { ModalDone(1), ModalDone(2) });
    QMessageBox box(QMessageBox::Question, "Title", "A question?");
    box.setObjectName("QuestionBox");
    EXPECT_EQ(ExecModal(&box), 1);
    EXPECT_EQ(ExecModal(&box), 2);
    EXPECT_EQ(ExecModal(&box), int(QDialog::Rejected));
    ASSERT_EQ(guard.Shown().size(), 3);
    // The log takes the form name from the object name, which is why the box is given one.
    EXPECT_EQ(guard.Shown().at(0).FormName, "QuestionBox");
    EXPECT_EQ(guard.Shown().at(0).Caption, "Title");
    EXPECT_EQ(guard.Shown().at(0).Text, "A question?");
    EXPECT_FALSE(guard.Shown().at(2).Answered);
    EXPECT_EQ(guard.Unanswered(), 1);
    EXPECT_FALSE(box.isVisible());
}

TEST(ModalSeamTest, DeleteOnCloseDialogsAreDeletedAsExecWould)
{
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    // A QPointer turns null when its object is destroyed, so the check after the call shows that
    // the deletion is done by then and not still pending. The test must not delete the dialog
    // itself.
    QPointer<QDialog> dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_EQ(ExecModal(dialog), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.isNull());
}

TEST(ModalSeamTest, NoResponderOffscreenRejectsInsteadOfHanging)
{
    // The test program runs offscreen: a forgotten responder must not wait for a user.
    QDialog dialog;
    EXPECT_EQ(ExecModal(&dialog), int(QDialog::Rejected));
    EXPECT_FALSE(dialog.isVisible());
    // A null dialog is allowed and counts as rejected.
    EXPECT_EQ(ExecModal(nullptr), int(QDialog::Rejected));
}

TEST(ModalSeamTest, ResponderThatDeletesTheDialog)
{
    TModalResponderGuard guard([](QDialog *iDialog) {
        // deleteLater only posts an event; sending the deferred deletes at once destroys the
        // dialog while its responder is still running. ExecModal must therefore take 3 from the
        // responder's return value and not touch the dialog afterwards.
        iDialog->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return 3;
    });
    auto *dialog = new QDialog;
    EXPECT_EQ(ExecModal(dialog), 3);
}

} // namespace
