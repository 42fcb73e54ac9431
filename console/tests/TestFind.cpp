// The find and replace window: its options, replacing, keys, following the active editor and
// its settings between uses.

#include "console/UtilRegistryIni.h"
#include "console/UtilVariable.h"
#include "console/WinFind.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/PrintQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises the find window against a real editor, with no user input. The fixture builds a parent
// widget and an editor, and Open hands both to the window under test. Tests then call its click
// handlers directly or send it key presses, and read the outcome back from the editor's text,
// caret and selection. The window is a single shared instance that keeps its settings between
// uses, so TearDown closes it before the parent and the variables go, and the sandbox, a fixture
// member, outlives them.
class FindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before a window is opened and is paired with FinalizeVariables, which runs
        // last in TearDown once the widgets are gone.
        InitVariables();
        FMain = std::make_unique<QWidget>();
        FMemo = new QPlainTextEdit(FMain.get());
    }

    void TearDown() override
    {
        // The order matters: the window is closed while its parent and the variables still exist,
        // then resetting FMain deletes the editor along with it.
        TWinFindForm::CloseFindForm();
        FMain.reset();
        FinalizeVariables();
    }

    // Creates the window on the first call; while it is still open, a further call returns the
    // same object.
    TWinFindForm *Open() { return TWinFindForm::ShowFindForm(FMain.get(), FMemo); }

    // Replaces the text and then puts the caret at iCaret, a character offset that must lie within
    // iText. Setting a bare position also drops a selection, so a search begins from a known
    // state.
    void SetText(QPlainTextEdit *iMemo, const QString &iText, int iCaret = 0)
    {
        iMemo->setPlainText(iText);
        QTextCursor cursor = iMemo->textCursor();
        cursor.setPosition(iCaret);
        iMemo->setTextCursor(cursor);
    }

    // Delivers the press synchronously and straight to iWidget, so no focus or running event loop
    // is needed. A key the widget does not accept travels on to its parents, which is how a press
    // sent to an input field can reach the window.
    static void Key(QWidget *iWidget, int iKey)
    {
        QKeyEvent press(QEvent::KeyPress, iKey, Qt::NoModifier);
        QApplication::sendEvent(iWidget, &press);
    }

    // Gives the lower end of the selection whichever way it was made, or -1 for none, which no
    // real position can equal.
    static int SelectionStart(QPlainTextEdit *iMemo)
    {
        const QTextCursor cursor = iMemo->textCursor();
        return cursor.hasSelection() ? cursor.selectionStart() : -1;
    }

    TTestSandbox FSandbox;
    std::unique_ptr<QWidget> FMain;
    QPlainTextEdit *FMemo = nullptr; // Owned by FMain.
};

TEST_F(FindTest, SelectionBecomesTheFindTextOnlyWhenTheWindowIsCreated)
{
    SetText(FMemo, QStringLiteral("alpha beta"));
    // From 0 the first move reaches 6, the start of "beta", and the second reaches 10, so the
    // whole text is selected.
    FMemo->moveCursor(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    FMemo->moveCursor(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    TWinFindForm *form = Open();
    EXPECT_EQ(form->EditFind->text(), QStringLiteral("alpha beta"));
    EXPECT_FALSE(form->isModal());

    // A different selection must not leak into a window that is already open: the same object
    // comes back with its old find text.
    SetText(FMemo, QStringLiteral("gamma"));
    FMemo->selectAll();
    EXPECT_EQ(Open(), form);
    EXPECT_EQ(form->EditFind->text(), QStringLiteral("alpha beta"));

    // Another page's editor becomes the target; the find text stays.
    QPlainTextEdit other(FMain.get());
    // This editor lives on the stack although it has a parent. It is destroyed when the test body
    // ends, before TearDown resets FMain, and so takes itself out of the parent's children and is
    // deleted once.
    SetText(&other, QStringLiteral("x alpha beta"));
    other.selectAll();
    TWinFindForm::FollowMemo(&other);
    EXPECT_EQ(form->Memo(), &other);
    EXPECT_EQ(form->EditFind->text(), QStringLiteral("alpha beta"));
    Key(form, Qt::Key_F3);
    // F3 continues from the caret, which the full selection put at the end: nothing found.
    EXPECT_EQ(other.textCursor().selectedText(), QStringLiteral("x alpha beta"));
    // Find First ignores the caret at the end and searches from the top, so it hits "alpha beta"
    // at 2, behind "x ".
    form->ButtonFindFirstClick();
    EXPECT_EQ(SelectionStart(&other), 2);
}

TEST_F(FindTest, FindsWithEachOption)
{
    // One combination of the two options, with the positions at which matches must be selected, in
    // order.
    struct TCase
    {
        const char *Name;
        bool WholeWord;
        bool MatchCase;
        QList<int> Starts; // Find First, then Find Next until nothing more is found
    };
    // "cat concatenate Cat CAT"
    // Cat at 16, CAT at 20; "cat" inside concatenate at 7.
    const TCase cases[] = {
        { "no option", false, false, { 0, 7, 16, 20 } },
        { "whole word", true, false, { 0, 16, 20 } },
        { "match case", false, true, { 0, 7 } },
        { "whole word and match case", true, true, { 0 } },
    };
    TWinFindForm *form = Open();
    form->EditFind->setText(QStringLiteral("cat"));
    for (const TCase &item : cases) {
        // The caret is put at 10, inside "concatenate", so a Find First that began at the caret
        // would miss the matches at 0 and 7.
        SetText(FMemo, QStringLiteral("cat concatenate Cat CAT"), 10);
        form->EditWholeWord->setChecked(item.WholeWord);
        form->EditMatchCase->setChecked(item.MatchCase);
        QList<int> starts;
        form->ButtonFindFirstClick();
        // A Find Next without a hit leaves the selection where it was, so a repeated start ends
        // the loop. With "match case" it collects 0 and 7, sees 7 again and stops. The limit of
        // ten keeps a search that wraps around from looping forever; its extra starts would then
        // fail the comparison.
        for (int guard = 0; guard < 10; ++guard) {
            const int start = SelectionStart(FMemo);
            if (start < 0 || (!starts.isEmpty() && start == starts.last()))
                break;
            starts.append(start);
            form->ButtonFindNextClick();
        }
        EXPECT_EQ(starts, item.Starts) << item.Name;
    }
}

TEST_F(FindTest, ReplaceSelectionReplacesAnySelectionThenFindsTheNext)
{
    TWinFindForm *form = Open();
    form->EditFind->setText(QStringLiteral("b"));
    form->EditReplace->setText(QStringLiteral("X"));

    // Without a selection nothing happens, not even a search.
    SetText(FMemo, QStringLiteral("a b b"), 1);
    // The caret stands at 1 with two matches behind it, so a search would show up as a selection
    // or a moved caret.
    form->ButtonReplaceSelectionClick();
    EXPECT_EQ(FMemo->toPlainText(), QStringLiteral("a b b"));
    EXPECT_FALSE(FMemo->textCursor().hasSelection());
    EXPECT_EQ(FMemo->textCursor().position(), 1);

    // The selection need not match the find text.
    QTextCursor cursor = FMemo->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    FMemo->setTextCursor(cursor);
    // "a" at 0 is replaced although the find text is "b", and the search that follows selects the
    // "b" at 2. The next click replaces that one and moves on to 4.
    form->ButtonReplaceSelectionClick();
    EXPECT_EQ(FMemo->toPlainText(), QStringLiteral("X b b"));
    EXPECT_EQ(SelectionStart(FMemo), 2);
    form->ButtonReplaceSelectionClick();
    EXPECT_EQ(FMemo->toPlainText(), QStringLiteral("X X b"));
    EXPECT_EQ(SelectionStart(FMemo), 4);
}

TEST_F(FindTest, ReplaceAllStartsAtTheTopAndIsOneUndoStep)
{
    TWinFindForm *form = Open();
    form->EditFind->setText(QStringLiteral("a"));
    // The replacement holds the find text: each occurrence is replaced once.
    form->EditReplace->setText(QStringLiteral("aa"));
    form->EditMatchCase->setChecked(true);
    // The caret is put at 8, the end of the text, so the three replacements prove that the run
    // begins at the top. With case matched, the "A" at 2 stays.
    SetText(FMemo, QStringLiteral("a A\nba a"), 8);
    // Starts from an empty undo history. If one undo then restores the text and leaves nothing
    // more to undo, the replacements formed a single step.
    FMemo->document()->clearUndoRedoStacks();

    form->ButtonReplaceAllClick();
    EXPECT_EQ(FMemo->toPlainText(), QStringLiteral("aa A\nbaa aa"));
    FMemo->undo();
    EXPECT_EQ(FMemo->toPlainText(), QStringLiteral("a A\nba a"));
    EXPECT_FALSE(FMemo->document()->isUndoAvailable());

    // An empty find text replaces nothing.
    form->EditFind->clear();
    form->ButtonReplaceAllClick();
    EXPECT_EQ(FMemo->toPlainText(), QStringLiteral("a A\nba a"));
}

TEST_F(FindTest, KeysEnterEscapeAndF3)
{
    TWinFindForm *form = Open();
    form->EditFind->setText(QStringLiteral("x"));
    SetText(FMemo, QStringLiteral("x x x"), 5);

    // Return acts as Find First: the caret is at the end, yet the match at 0 is selected. F3 acts
    // as Find Next and goes on to 2 and 4, from either input field.
    Key(form->EditFind, Qt::Key_Return);
    EXPECT_EQ(SelectionStart(FMemo), 0);
    Key(form->EditFind, Qt::Key_F3);
    EXPECT_EQ(SelectionStart(FMemo), 2);
    Key(form->EditReplace, Qt::Key_F3);
    EXPECT_EQ(SelectionStart(FMemo), 4);

    // The guarded pointer turns null when the window is destroyed, so it can be tested where the
    // plain pointer would dangle.
    QPointer<TWinFindForm> guard(form);
    Key(form->EditReplace, Qt::Key_Escape);
    // No event loop runs here, so a deletion that was put off with deleteLater takes place only
    // when its event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(TWinFindForm::FindForm(), nullptr);
}

TEST_F(FindTest, WithoutAnEditorTheButtonsDoNothing)
{
    SetText(FMemo, QStringLiteral("x"));
    TWinFindForm *form = Open();
    form->EditFind->setText(QStringLiteral("x"));
    // The page and its editor went away.
    delete FMemo;
    // Deleting the editor has already removed it from FMain's children, so TearDown does not
    // delete it again. The window gets no call about it and must find out by itself that its
    // target is gone.
    FMemo = nullptr;
    EXPECT_EQ(form->Memo(), nullptr);
    // No expectation follows these calls: the test passes if the handlers return without touching
    // the deleted editor.
    form->ButtonFindFirstClick();
    form->ButtonFindNextClick();
    form->ButtonReplaceSelectionClick();
    form->ButtonReplaceAllClick();
}

TEST_F(FindTest, SettingsComeBackAfterClosingAndAfterTheMainWindowGoes)
{
    TWinFindForm *form = Open();
    form->EditFind->setText(QStringLiteral("needle"));
    form->EditReplace->setText(QStringLiteral("thread"));
    form->EditWholeWord->setChecked(true);
    form->move(40, 50);
    form->ButtonCloseClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Stops here if the old window is still alive, because Open would return that one and the
    // checks below would not show that the settings were stored and read back.
    ASSERT_EQ(TWinFindForm::FindForm(), nullptr);

    form = Open();
    EXPECT_EQ(form->EditFind->text(), QStringLiteral("needle"));
    EXPECT_EQ(form->EditReplace->text(), QStringLiteral("thread"));
    EXPECT_TRUE(form->EditWholeWord->isChecked());
    EXPECT_FALSE(form->EditMatchCase->isChecked());
    EXPECT_EQ(form->pos(), QPoint(40, 50));

    // The main window goes without closing the window first.
    form->EditMatchCase->setChecked(true);
    form->EditFind->setText(QStringLiteral("pin"));
    // Destroys the window together with its parent, without a close click and with no deferred
    // deletion to flush. From here until they are assigned again, form and FMemo dangle.
    FMain.reset();
    ASSERT_EQ(TWinFindForm::FindForm(), nullptr);
    FMain = std::make_unique<QWidget>();
    FMemo = new QPlainTextEdit(FMain.get());
    form = Open();
    EXPECT_EQ(form->EditFind->text(), QStringLiteral("pin"));
    EXPECT_TRUE(form->EditMatchCase->isChecked());
}

// The first window opened at the screen's corner, and that 0/0 was stored for the next time.
TEST_F(FindTest, FirstOpensOverTheMainWindowAndAnUnsetPositionIsNotStored)
{
    FMain->setGeometry(300, 200, 640, 480);
    FMain->show();
    {
        // Constructed and destroyed without being shown or moved, so it has no position worth
        // keeping. The two checks below require that neither coordinate was written.
        TWinFindForm unshown(FMain.get());
    }
    const TRegistryIni ini(QStringLiteral("Form\\WinFindForm"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Form"), QStringLiteral("Top")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Form"), QStringLiteral("Left")));

    TWinFindForm *form = Open();
    const QPoint offset = form->geometry().center() - FMain->geometry().center();
    // The limit is on the horizontal and vertical distances added together: centres 25 and 15
    // apart still pass, 25 and 16 do not.
    EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
    const QPoint shown = form->pos();
    form->ButtonCloseClick();
    // Read straight after the click, without flushing deferred deletions, so closing itself must
    // have stored the position. The default of -1 stands for a missing value.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), -1), shown.x());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Top"), -1), shown.y());
}

} // namespace
