/*
 * Routes a modal dialog either into Qt's own modal loop or to a responder taken from the innermost
 * installed guard. Guards form a stack through ActiveGuard and their FPrevious links; the one on
 * top when a dialog is shown supplies the answer and receives the record. With no guard the real
 * loop runs, except on the offscreen platform, where the dialog is rejected with a warning. The
 * ready-made responders drive a dialog through its ordinary click, close and done paths, which may
 * destroy it, so ExecModal looks through a QPointer before it touches the dialog again.
 */
#include "platform/widgets/UtilModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace {

TModalResponderGuard *ActiveGuard = nullptr;

QString DialogText(QDialog *iDialog)
{
    if (auto *box = qobject_cast<QMessageBox *>(iDialog))
        return box->text();
    if (auto *label = iDialog->findChild<QLabel *>(QStringLiteral("LabelMessage")))
        return label->text();
    return QString();
}

// Nothing can answer a modal loop on the offscreen platform: a test that forgot its responder
// would hang until its time-out.
bool NoOneCanAnswer()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

TModalResponderGuard::TModalResponderGuard(TModalResponder iResponder)
    : FResponders { std::move(iResponder) }
    , FRepeat(true)
    , FPrevious(ActiveGuard)
{
    ActiveGuard = this;
}

// FRepeat stays false here, so FNext walks the list and each responder is used once; an empty list
// answers nothing.
TModalResponderGuard::TModalResponderGuard(QList<TModalResponder> iResponders)
    : FResponders(std::move(iResponders))
    , FPrevious(ActiveGuard)
{
    ActiveGuard = this;
}

TModalResponderGuard::~TModalResponderGuard()
{
    // Guards live on the stack, so they end in reverse order.
    ActiveGuard = FPrevious;
}

int TModalResponderGuard::Unanswered() const
{
    int count = 0;
    for (const TModalRecord &record : FShown)
        if (!record.Answered)
            ++count;
    return count;
}

// FNext advances before the responder runs, so a dialog opened from inside a responder takes the
// next entry. An empty std::function counts as no answer but still uses up its place in the list.
// oResult is untouched when the return value is false.
bool TModalResponderGuard::Respond(QDialog *iDialog, int &oResult)
{
    TModalResponder responder;
    if (FRepeat && !FResponders.isEmpty())
        responder = FResponders.first();
    else if (FNext < FResponders.size())
        responder = FResponders.at(FNext++);
    if (!responder)
        return false;
    oResult = responder(iDialog);
    return true;
}

int ExecModal(QDialog *iDialog)
{
    if (!iDialog)
        return QDialog::Rejected;
    if (!ActiveGuard && !NoOneCanAnswer())
        return iDialog->exec();

    QPointer<QDialog> guard(iDialog);
    // With the attribute off, closing the dialog inside the responder leaves the object alone, and
    // the delete at the end is the one that frees it.
    const bool deleteOnClose = iDialog->testAttribute(Qt::WA_DeleteOnClose);
    iDialog->setAttribute(Qt::WA_DeleteOnClose, false);

    // Filled before the show, because the responder may change the texts or destroy the dialog.
    TModalRecord record;
    record.FormName = iDialog->objectName();
    record.ClassName = QString::fromLatin1(iDialog->metaObject()->className());
    record.Caption = iDialog->windowTitle();
    record.Text = DialogText(iDialog);

    TModalResponderGuard *responding = ActiveGuard;
    // The responder sees the dialog as the user would: shown, sized and laid out.
    iDialog->setResult(0);
    iDialog->show();
    int result = QDialog::Rejected;
    if (responding && responding->Respond(iDialog, result)) {
        record.Answered = true;
    } else {
        qWarning("ExecModal: no responder answers %s \"%s\"; it is rejected",
                 qPrintable(record.ClassName),
                 qPrintable(record.FormName));
        if (guard)
            iDialog->reject();
    }
    if (guard && iDialog->isVisible())
        iDialog->hide();
    record.Result = result;
    if (responding)
        responding->FShown.append(record);

    if (guard && deleteOnClose)
        delete iDialog;
    return result;
}

TModalResponder ModalClick(const QString &iButtonName)
{
    return [iButtonName](QDialog *iDialog) {
        // The click can run slots that destroy the dialog, so the result is read through the
        // QPointer.
        QPointer<QDialog> dialog(iDialog);
        if (!ModalClickButton(iDialog, iButtonName))
            qWarning("ModalClick: %s has no button %s",
                     qPrintable(iDialog->objectName()),
                     qPrintable(iButtonName));
        return dialog ? dialog->result() : int(QDialog::Rejected);
    };
}

TModalResponder ModalClose()
{
    return [](QDialog *iDialog) {
        QPointer<QDialog> dialog(iDialog);
        iDialog->close();
        return dialog ? dialog->result() : int(QDialog::Rejected);
    };
}

TModalResponder ModalDone(int iResult)
{
    return [iResult](QDialog *iDialog) {
        iDialog->done(iResult);
        return iResult;
    };
}

void ModalPressKey(QWidget *iWidget, int iKey, Qt::KeyboardModifiers iModifiers)
{
    QString text;
    // Only printable ASCII without Ctrl, Alt or Meta carries text. Qt::Key_A is the code of the
    // capital letter, so it gives "a" alone and "A" with Shift; Ctrl+A has empty text.
    if (iKey >= Qt::Key_Space && iKey <= Qt::Key_AsciiTilde
        && !(iModifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        const QChar ch(iKey);
        text = (iModifiers & Qt::ShiftModifier) ? QString(ch.toUpper()) : QString(ch.toLower());
    }
    // Keys go to the focused control first and travel up to the window when it ignores them.
    QPointer<QWidget> target = iWidget->focusWidget();
    if (!target || !iWidget->isAncestorOf(target))
        target = iWidget;
    QKeyEvent press(QEvent::KeyPress, iKey, iModifiers, text);
    QApplication::sendEvent(target, &press);
    // The press can destroy its target, and then nothing is left to receive the release.
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, iKey, iModifiers, text);
    QApplication::sendEvent(target, &release);
}

// True means that the button was found, not that it acted: click() does nothing on a disabled
// button.
bool ModalClickButton(QWidget *iDialog, const QString &iButtonName)
{
    auto *button = iDialog ? iDialog->findChild<QAbstractButton *>(iButtonName) : nullptr;
    if (!button)
        return false;
    button->click();
    return true;
}
