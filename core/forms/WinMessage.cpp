/*
 * Shows message boxes and questions in two small dialogs, with wrapper functions that translate or
 * format the text first. Both dialogs start from a fixed design size, drop the button that is not
 * wanted and then let FitToMessage size and centre the window for the text. A message box reports
 * through the dialog result, while a question leaves its answer in the shared AskDialogResult: 0
 * for Yes, 1 for No, 2 for Cancel. ShowAskDialog reads that value as soon as the dialog has ended.
 */
#include "core/forms/WinMessage.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilTranslate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const int ButtonWidth = 81;
const int ButtonSpacing = 7;
const int LabelMargin = 8;
const int RightMargin = 7; // three buttons and their gaps fill the design width

QLabel *CreateMessageLabel(QWidget *iForm)
{
    auto *label = new QLabel(iForm);
    label->setObjectName(QStringLiteral("LabelMessage"));
    // Texts from the server are shown as they came, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The form sizes itself to the text; a text taller than the screen is cut, not the buttons.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return label;
}

QPushButton *CreateButton(QWidget *iForm, const char *iName)
{
    auto *button = new QPushButton(iForm);
    button->setObjectName(QLatin1String(iName));
    button->setFixedWidth(ButtonWidth);
    return button;
}

// Other modifiers held along with Ctrl do not matter, so Ctrl+Shift+C copies as well.
bool IsCopyKey(const QKeyEvent *iEvent)
{
    return iEvent->key() == Qt::Key_C && (iEvent->modifiers() & Qt::ControlModifier);
}

// Grows the client area by what the label grew, widens it to the label's width plus the
// margins, cuts it to the work area of the screen and centres the form there.
void FitToMessage(QDialog *iForm, QLabel *iLabel, const QString &iMessage, QSize iClient)
{
    const int before = iLabel->fontMetrics().height();
    iLabel->setText(iMessage);
    const QSize label = iLabel->sizeHint();
    if (label.height() > before)
        iClient.rheight() += label.height() - before;
    // The label does not wrap, so the longest line sets the width: 300 gives 300 + 2 * 8 = 316.
    // Shorter texts leave the design width, which the buttons need.
    if (label.width() + 2 * LabelMargin >= iClient.width())
        iClient.setWidth(label.width() + 2 * LabelMargin);

    QScreen *screen = iForm->screen() ? iForm->screen() : QGuiApplication::primaryScreen();
    // Without a screen the rectangle is invalid, and both the cut and the move are skipped.
    const QRect work = screen ? screen->availableGeometry() : QRect();
    if (work.isValid()) {
        iClient.setHeight(qMin(iClient.height(), work.height()));
        iClient.setWidth(qMin(iClient.width(), work.width()));
    }
    // Replaces the fixed size set by the constructor. It comes after the cut and before the move,
    // which uses the same final size.
    iForm->setFixedSize(iClient);
    if (work.isValid())
        iForm->move(work.center() - QPoint(iClient.width() / 2, iClient.height() / 2));
}

void CopyToClipboard(const QLabel *iLabel)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(iLabel->text());
}

} // namespace

// ---- TWinMessageDialogForm

TWinMessageDialogForm::TWinMessageDialogForm(QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("WinMessageDialogForm"));
    setWindowTitle(QStringLiteral("Message"));
    LabelMessage = CreateMessageLabel(this);
    ButtonCopy = CreateButton(this, "ButtonCopy");
    ButtonCopy->setText(QStringLiteral("Copy"));
    ButtonOk = CreateButton(this, "ButtonOk");
    ButtonOk->setText(QStringLiteral("OK"));
    ButtonOk->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(ButtonSpacing);
    buttons->addStretch();
    buttons->addWidget(ButtonCopy);
    buttons->addWidget(ButtonOk);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(LabelMargin, LabelMargin, RightMargin, LabelMargin);
    layout->addWidget(LabelMessage, 1);
    layout->addLayout(buttons);
    // The width holds both buttons: 8 + 2 * 81 + 7 + 7 = 184. The same size is the starting point
    // in LoadMessage, so the two must be changed together.
    setFixedSize(185, 88);

    connect(ButtonOk, &QPushButton::clicked, this, &TWinMessageDialogForm::ButtonOkClick);
    connect(ButtonCopy, &QPushButton::clicked, this, &TWinMessageDialogForm::ButtonCopyClick);
    FormCreate();
}

void TWinMessageDialogForm::FormCreate()
{
    AssignImages(this);
    ApplyTouchMode(this);
    // The message is not a caption of the form; the wrappers translate it where that is wanted.
    TranslateFormExcept(this, { LabelMessage });
}

void TWinMessageDialogForm::LoadMessage(const QString &iMessage, bool iCopy)
{
    // Deleting the button also takes it out of the layout, and the stretch before it fills the
    // gap. It cannot come back, so a later call with iCopy true does not restore it. Ctrl+C keeps
    // working because it reads the label directly.
    if (!iCopy && ButtonCopy) {
        delete ButtonCopy;
        ButtonCopy = nullptr;
    }
    FitToMessage(this, LabelMessage, iMessage, QSize(185, 88));
}

void TWinMessageDialogForm::keyPressEvent(QKeyEvent *iEvent)
{
    // FormKeyDown reports through the event's accepted flag. Keys it ignores go on to QDialog,
    // which for instance lets Enter press the default button.
    FormKeyDown(iEvent);
    if (!iEvent->isAccepted())
        QDialog::keyPressEvent(iEvent);
}

void TWinMessageDialogForm::FormKeyDown(QKeyEvent *iEvent)
{
    if (IsCopyKey(iEvent)) {
        CopyToClipboard(LabelMessage);
        iEvent->accept();
    } else if (iEvent->key() == Qt::Key_Escape && iEvent->modifiers() == Qt::NoModifier) {
        // Escape counts as OK, so the dialog ends as accepted where QDialog alone would reject it.
        ButtonOk->click();
        iEvent->accept();
    } else {
        // Key events arrive already accepted, so without this call the base class would never get
        // the other keys.
        iEvent->ignore();
    }
}

void TWinMessageDialogForm::ButtonOkClick()
{
    accept();
}

void TWinMessageDialogForm::ButtonCopyClick()
{
    CopyToClipboard(LabelMessage);
}

// ---- TWinAskDialogForm

TWinAskDialogForm::TWinAskDialogForm(QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("WinAskDialogForm"));
    setWindowTitle(QStringLiteral("Message"));
    LabelMessage = CreateMessageLabel(this);
    ButtonYes = CreateButton(this, "ButtonYes");
    ButtonYes->setText(QStringLiteral("Yes"));
    ButtonNo = CreateButton(this, "ButtonNo");
    ButtonNo->setText(QStringLiteral("No"));
    ButtonCancel = CreateButton(this, "ButtonCancel");
    ButtonCancel->setText(QStringLiteral("Cancel"));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(ButtonSpacing);
    buttons->addStretch();
    buttons->addWidget(ButtonYes);
    buttons->addWidget(ButtonNo);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(LabelMargin, LabelMargin, RightMargin, LabelMargin);
    layout->addWidget(LabelMessage, 1);
    layout->addLayout(buttons);
    // The width is 8 + 3 * 81 + 2 * 7 + 7 = 272, the margins around three buttons and two gaps.
    // LoadAsk starts from the same size.
    setFixedSize(272, 90);

    connect(ButtonYes, &QPushButton::clicked, this, &TWinAskDialogForm::ButtonYesClick);
    connect(ButtonNo, &QPushButton::clicked, this, &TWinAskDialogForm::ButtonNoClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinAskDialogForm::ButtonCancelClick);
    FormCreate();
}

void TWinAskDialogForm::FormCreate()
{
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateFormExcept(this, { LabelMessage });
    // The answer is set in advance because closing the window from its title bar runs none of the
    // button handlers. Until LoadAsk says otherwise, that counts as Cancel.
    AskDialogResult = 2;
}

void TWinAskDialogForm::LoadAsk(const QString &iMessage, bool iCancel)
{
    FCancel = iCancel;
    QSize client(272, 90);
    if (!iCancel && ButtonCancel) {
        // Yes and No move one place to the right, where No and Cancel stood.
        delete ButtonCancel;
        ButtonCancel = nullptr;
        // One button and one gap less: 272 - (81 + 7) = 184.
        client.rwidth() -= ButtonWidth + ButtonSpacing;
        // Closing the dialog without a button answers No.
        AskDialogResult = 1;
    }
    FitToMessage(this, LabelMessage, iMessage, client);
}

void TWinAskDialogForm::keyPressEvent(QKeyEvent *iEvent)
{
    FormKeyDown(iEvent);
    if (!iEvent->isAccepted())
        QDialog::keyPressEvent(iEvent);
}

void TWinAskDialogForm::FormKeyDown(QKeyEvent *iEvent)
{
    if (IsCopyKey(iEvent)) {
        CopyToClipboard(LabelMessage);
        iEvent->accept();
    } else if (iEvent->key() == Qt::Key_Escape && iEvent->modifiers() == Qt::NoModifier) {
        // Without a Cancel button Escape does nothing.
        if (FCancel && ButtonCancel)
            ButtonCancel->click();
        // Accepted even when there is no Cancel button; if it were ignored, QDialog would close
        // the dialog on Escape and the question would be answered unasked.
        iEvent->accept();
    } else {
        iEvent->ignore();
    }
}

void TWinAskDialogForm::ButtonYesClick()
{
    AskDialogResult = 0;
    accept();
}

void TWinAskDialogForm::ButtonNoClick()
{
    AskDialogResult = 1;
    // No also accepts, so the dialog result cannot tell it from Yes. Callers have to use
    // AskDialogResult.
    accept();
}

void TWinAskDialogForm::ButtonCancelClick()
{
    AskDialogResult = 2;
    reject();
}

// ---- Wrappers

int ShowMessageDialog(const QString &iMessage, bool iCopy)
{
    // This form is on the stack, so it must not be given WA_DeleteOnClose as the heap-allocated
    // dialogs are.
    TWinMessageDialogForm form;
    form.LoadMessage(iMessage, iCopy);
    return ExecModal(&form);
}

void ShowMessageText(const QString &iText)
{
    ShowMessageDialog(iText, false);
}

void TDialogMessageSink::ShowMessage(const QString &iText)
{
    ShowMessageText(iText);
}

void ShowMessageTranslated(const QString &iText)
{
    // The text is translated here, before it reaches the label that FormCreate leaves out of
    // translation.
    ShowMessageDialog(TranslateText(iText), false);
}

void ShowMessageFormatted(const QString &iText, const QVariantList &iArguments)
{
    ShowMessageDialog(TranslateFormat(iText, iArguments), false);
}

int ShowAskDialog(const QString &iMessage, bool iCancel)
{
    TWinAskDialogForm form;
    form.LoadAsk(iMessage, iCancel);
    // The return value is dropped on purpose of the shared answer, which is read right away
    // because the next question overwrites it.
    ExecModal(&form);
    return AskDialogResult;
}

// Without a Cancel button the answer is 0 or 1, closing the window included, so callers need not
// handle 2.
int AskText(const QString &iText)
{
    return ShowAskDialog(iText, false);
}

int AskTranslated(const QString &iText)
{
    return ShowAskDialog(TranslateText(iText), false);
}

// Only with iCancel true can 2 be returned, and then closing the window gives it as well.
int AskTranslatedCancel(const QString &iText, bool iCancel)
{
    return ShowAskDialog(TranslateText(iText), iCancel);
}

int AskFormatted(const QString &iText, const QVariantList &iArguments)
{
    return ShowAskDialog(TranslateFormat(iText, iArguments), false);
}

int AskFormattedCancel(const QString &iText, const QVariantList &iArguments, bool iCancel)
{
    return ShowAskDialog(TranslateFormat(iText, iArguments), iCancel);
}
