/*
 * Runs a non-modal find and replace window over one text editor, with a single window open at a
 * time. ShowFindForm creates the window or raises the open one, and FollowMemo points it at
 * another editor. Buttons and keys end in the same handlers, which first check that there is an
 * editor and then work through its cursor. The texts, options and position are read from the
 * settings during construction and written back once, on closing or at the latest on destruction.
 */
#include "console/WinFind.h"

#include "console/UtilRegistryIni.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// These names are used for both reading and writing; changing one makes values stored earlier
// unreachable.
const QString SettingsSection = QStringLiteral("Form\\WinFindForm");
const QString FormSection = QStringLiteral("Form");
const QString FindSection = QStringLiteral("Find");

// A QPointer becomes null by itself when the window is destroyed, so it does not dangle if the
// owner frees the window without closing it.
QPointer<TWinFindForm> OpenForm;

} // namespace

TWinFindForm::TWinFindForm(QWidget *iOwner)
    : QDialog(iOwner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WinFindForm"));
    setWindowTitle(QStringLiteral("Find and Replace"));
    // Closing also frees the window, so callers should fetch it through FindForm() instead of
    // keeping the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(360, 168);

    auto *layout = new QGridLayout(this);
    auto *left = new QVBoxLayout();
    LabelFind = new QLabel(QStringLiteral("Find"), this);
    LabelFind->setObjectName(QStringLiteral("LabelFind"));
    EditFind = new QLineEdit(this);
    EditFind->setObjectName(QStringLiteral("EditFind"));
    LabelFind->setBuddy(EditFind);
    LabelReplace = new QLabel(QStringLiteral("Replace"), this);
    LabelReplace->setObjectName(QStringLiteral("LabelReplace"));
    EditReplace = new QLineEdit(this);
    EditReplace->setObjectName(QStringLiteral("EditReplace"));
    LabelReplace->setBuddy(EditReplace);
    EditWholeWord = new QCheckBox(QStringLiteral("Whole word"), this);
    EditWholeWord->setObjectName(QStringLiteral("EditWholeWord"));
    EditMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    EditMatchCase->setObjectName(QStringLiteral("EditMatchCase"));
    for (QWidget *widget : { static_cast<QWidget *>(LabelFind),
                             static_cast<QWidget *>(EditFind),
                             static_cast<QWidget *>(LabelReplace),
                             static_cast<QWidget *>(EditReplace),
                             static_cast<QWidget *>(EditWholeWord),
                             static_cast<QWidget *>(EditMatchCase) })
        left->addWidget(widget);
    left->addStretch();

    auto *right = new QVBoxLayout();
    // Creates a button, names it and appends it to the right column, so the order of the calls
    // below is the order on screen.
    auto button = [this, right](const char *iName, const QString &iCaption) {
        auto *result = new QPushButton(iCaption, this);
        result->setObjectName(QLatin1String(iName));
        // Push buttons in a QDialog are auto-default, and Enter could otherwise click one of them.
        result->setAutoDefault(false);
        right->addWidget(result);
        return result;
    };
    ButtonFindFirst = button("ButtonFindFirst", QStringLiteral("Find First"));
    ButtonFindNext = button("ButtonFindNext", QStringLiteral("Find Next"));
    ButtonReplaceSelection = button("ButtonReplaceSelection", QStringLiteral("Replace Selection"));
    ButtonReplaceAll = button("ButtonReplaceAll", QStringLiteral("Replace All"));
    ButtonClose = button("ButtonClose", QStringLiteral("Close"));
    right->addStretch();
    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->setColumnStretch(0, 1);

    connect(ButtonFindFirst, &QPushButton::clicked, this, &TWinFindForm::ButtonFindFirstClick);
    connect(ButtonFindNext, &QPushButton::clicked, this, &TWinFindForm::ButtonFindNextClick);
    connect(ButtonReplaceSelection,
            &QPushButton::clicked,
            this,
            &TWinFindForm::ButtonReplaceSelectionClick);
    connect(ButtonReplaceAll, &QPushButton::clicked, this, &TWinFindForm::ButtonReplaceAllClick);
    connect(ButtonClose, &QPushButton::clicked, this, &TWinFindForm::ButtonCloseClick);
    // The filter sees Enter before the edit does. Without it the key would travel on to
    // keyPressEvent, which discards it.
    EditFind->installEventFilter(this);

    OpenForm = this;
    // Comes last because it writes the stored values into the edits and check boxes created above.
    FormCreate();
}

// The edits can still be read here, since child widgets are freed by the base class after this
// body.
TWinFindForm::~TWinFindForm()
{
    // Also when the main window goes first and frees the window without closing it.
    SaveSettings();
}

TWinFindForm *TWinFindForm::FindForm()
{
    return OpenForm.data();
}

// For an open window both arguments are ignored: it keeps its editor and find text and only comes
// to the front.
TWinFindForm *TWinFindForm::ShowFindForm(QWidget *iOwner, QPlainTextEdit *iMemo)
{
    if (TWinFindForm *form = FindForm()) {
        form->show();
        form->raise();
        form->activateWindow();
        return form;
    }
    auto *form = new TWinFindForm(iOwner);
    // Runs after the constructor has loaded the stored find text, so a selection in the editor
    // takes precedence over it.
    form->LoadMemo(iMemo);
    form->show();
    return form;
}

// Does nothing while no window is open, so callers need not check first.
void TWinFindForm::FollowMemo(QPlainTextEdit *iMemo)
{
    if (TWinFindForm *form = FindForm())
        form->SetMemo(iMemo);
}

void TWinFindForm::CloseFindForm()
{
    // close() leads through closeEvent, which saves the settings and clears OpenForm.
    if (TWinFindForm *form = FindForm())
        form->close();
}

void TWinFindForm::FormCreate()
{
    const TRegistryIni ini(SettingsSection);
    // Without a stored position the dialog centres itself over the main window when shown.
    if (ini.ValueExists(FormSection, QStringLiteral("Top"))
        && ini.ValueExists(FormSection, QStringLiteral("Left"))) {
        // Marks the position as real, so that SaveSettings writes it back even if the window is
        // never shown.
        move(ini.ReadInteger(FormSection, QStringLiteral("Left"), x()),
             ini.ReadInteger(FormSection, QStringLiteral("Top"), y()));
        FPlaced = true;
    }
    // Each read passes the widget's present value as the default, so a missing key leaves the
    // widget unchanged.
    EditFind->setText(ini.ReadString(FindSection, QStringLiteral("Find"), EditFind->text()));
    EditReplace->setText(
        ini.ReadString(FindSection, QStringLiteral("Replace"), EditReplace->text()));
    EditWholeWord->setChecked(
        ini.ReadBool(FindSection, QStringLiteral("WholeWord"), EditWholeWord->isChecked()));
    EditMatchCase->setChecked(
        ini.ReadBool(FindSection, QStringLiteral("MatchCase"), EditMatchCase->isChecked()));
}

void TWinFindForm::SaveSettings()
{
    // A normal close saves first and the destructor calls again later; the flag turns that second
    // call into a no-op.
    if (FSaved)
        return;
    FSaved = true;
    TRegistryIni ini(SettingsSection);
    // A window that was never placed (never shown) has no position worth keeping.
    if (FPlaced) {
        // x() and y() count the window frame, as move() does in FormCreate, so the window does not
        // creep by the height of its title bar from one session to the next.
        ini.WriteInteger(FormSection, QStringLiteral("Top"), y());
        ini.WriteInteger(FormSection, QStringLiteral("Left"), x());
    }
    ini.WriteString(FindSection, QStringLiteral("Find"), EditFind->text());
    ini.WriteString(FindSection, QStringLiteral("Replace"), EditReplace->text());
    ini.WriteBool(FindSection, QStringLiteral("WholeWord"), EditWholeWord->isChecked());
    ini.WriteBool(FindSection, QStringLiteral("MatchCase"), EditMatchCase->isChecked());
}

void TWinFindForm::showEvent(QShowEvent *iEvent)
{
    // The base class centres a window that was not moved before, so the position is real only
    // after this call.
    QDialog::showEvent(iEvent);
    FPlaced = true;
}

void TWinFindForm::closeEvent(QCloseEvent *iEvent)
{
    SaveSettings();
    QDialog::closeEvent(iEvent);
    // Freed later; opening again makes a new window.
    if (iEvent->isAccepted() && OpenForm == this)
        OpenForm = nullptr;
}

void TWinFindForm::LoadMemo(QPlainTextEdit *iMemo)
{
    FMemo = iMemo;
    // A null editor is accepted; the find and replace handlers then return without doing anything.
    if (iMemo) {
        // A selection over several lines holds paragraph separators; the edit shows one line.
        const QString selected = iMemo->textCursor().selectedText();
        // Without a selection the find text loaded from the settings stays.
        if (!selected.isEmpty())
            EditFind->setText(selected);
    }
}

void TWinFindForm::FormActivate()
{
    setWindowOpacity(1.0);
}

void TWinFindForm::FormDeactivate()
{
    // About 78 percent opaque, so the text beneath shows through while the user works in the
    // editor.
    setWindowOpacity(200.0 / 255.0);
}

void TWinFindForm::changeEvent(QEvent *iEvent)
{
    // The same event reports both gaining and losing activation; isActiveWindow() tells which of
    // the two happened.
    if (iEvent->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    }
    QDialog::changeEvent(iEvent);
}

void TWinFindForm::keyPressEvent(QKeyEvent *iEvent)
{
    switch (iEvent->key()) {
    // Escape takes the path of the Close button, so the settings are saved in closeEvent.
    case Qt::Key_Escape:
        ButtonCloseClick();
        return;
    // Reaches the dialog from whichever child has the focus, provided that child leaves the key
    // unhandled.
    case Qt::Key_F3:
        ButtonFindNextClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No default button: Enter outside the find edit does nothing.
        return;
    default:
        QDialog::keyPressEvent(iEvent);
    }
}

bool TWinFindForm::eventFilter(QObject *iObject, QEvent *iEvent)
{
    if (iObject == EditFind && iEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(iEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter starts at the top each time, so pressing it again finds the same first match;
            // F3 moves on to the next. Returning true keeps the key from the edit.
            ButtonFindFirstClick();
            return true;
        }
    }
    return QDialog::eventFilter(iObject, iEvent);
}

// No backward flag is set, so searches run forward. Find and Replace All share these flags and
// thus agree on what counts as a match.
QTextDocument::FindFlags TWinFindForm::FindFlags() const
{
    QTextDocument::FindFlags flags;
    if (EditWholeWord->isChecked())
        flags |= QTextDocument::FindWholeWords;
    if (EditMatchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    return flags;
}

// Needs an editor; both callers check first. textCursor() returns a copy, so the move takes effect
// only through setTextCursor, which also drops the selection.
void TWinFindForm::MoveToStart()
{
    QTextCursor cursor = FMemo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    FMemo->setTextCursor(cursor);
}

void TWinFindForm::ButtonFindNextClick()
{
    // The search does not wrap: after the last match, further calls change nothing until the caret
    // is moved back.
    if (!FMemo || EditFind->text().isEmpty())
        return;
    // Forward from the caret; a failed search leaves the selection as it was.
    FMemo->find(EditFind->text(), FindFlags());
}

// The caret moves before the search, so when nothing is found it stays at the start and the former
// selection is gone.
void TWinFindForm::ButtonFindFirstClick()
{
    if (!FMemo)
        return;
    MoveToStart();
    ButtonFindNextClick();
}

void TWinFindForm::ButtonReplaceSelectionClick()
{
    if (!FMemo)
        return;
    QTextCursor cursor = FMemo->textCursor();
    // Whatever is selected gets replaced, whether or not it matches the find text.
    if (!cursor.hasSelection())
        return;
    // The edit block joins removal and insertion into one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertText(EditReplace->text());
    cursor.endEditBlock();
    // Puts the caret behind the inserted text, so the search that follows selects the next match
    // and repeated clicks walk through the document.
    FMemo->setTextCursor(cursor);
    ButtonFindNextClick();
}

void TWinFindForm::ButtonReplaceAllClick()
{
    if (!FMemo || EditFind->text().isEmpty())
        return;
    MoveToStart();
    QTextDocument *document = FMemo->document();
    const QString replace = EditReplace->text();
    const QTextDocument::FindFlags flags = FindFlags();
    QTextCursor edit(document);
    // An edit block covers the whole document, so the changes made through the other cursor below
    // also become a single undo step.
    edit.beginEditBlock();
    QTextCursor found = document->find(EditFind->text(), 0, flags);
    while (!found.isNull()) {
        // Inserting replaces the match and leaves the cursor behind the new text. Replacing "a"
        // with "aa" in "aba" gives "aaba", continues at position 2, finds the last "a" at 3 and
        // ends with "aabaa".
        found.insertText(replace);
        // Continue after the inserted text, so a replacement that holds the find text is
        // not found again.
        found = document->find(EditFind->text(), found.position(), flags);
    }
    // Must be reached on every path after beginEditBlock, or the document stays inside an open
    // edit block.
    edit.endEditBlock();
}

void TWinFindForm::ButtonCloseClick()
{
    // Deletion is deferred to the event loop, so the click or key handler that led here can still
    // return normally.
    close();
}
