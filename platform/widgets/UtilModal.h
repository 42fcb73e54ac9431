#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include <functional>

class QDialog;
class QWidget;

// Every modal window, message and question of the system is shown through ExecModal. A test
// installs a responder (TModalResponderGuard) that answers the dialog instead of a modal loop:
// it may fill fields, press buttons or keys, and returns the dialog's result.
//
//     TModalResponderGuard guard(ModalClick("ButtonYes"));
//     EXPECT_EQ(AskText("Go on?"), 0);
//     EXPECT_EQ(guard.Shown().value(0).Text, "Go on?");

using TModalResponder = std::function<int(QDialog *iDialog)>;

// Shows iDialog modally and returns its result (QDialog::result() after it closed). With a
// responder installed the dialog is shown without a loop and the responder answers it; a
// dialog that still shows afterwards is hidden. A dialog with WA_DeleteOnClose is deleted
// before the call returns, as QDialog::exec does.
int ExecModal(QDialog *iDialog);

// One dialog that went through ExecModal while a guard was installed.
struct TModalRecord
{
    QString FormName; // the dialog's object name
    QString ClassName; // its class
    QString Caption; // its window title when it was shown
    QString Text; // a QMessageBox's text, or the text of its label LabelMessage
    int Result = 0;
    bool Answered = false; // false: no responder was left and the dialog was rejected
};

// Installs responders for its lifetime and restores the previous ones when it goes.
// With one responder, every dialog goes to it; with a list, the dialogs take them in order and
// a dialog beyond the list is rejected (and recorded with Answered false).
class TModalResponderGuard
{
public:
    explicit TModalResponderGuard(TModalResponder iResponder);
    explicit TModalResponderGuard(QList<TModalResponder> iResponders);
    ~TModalResponderGuard();
    TModalResponderGuard(const TModalResponderGuard &) = delete;
    TModalResponderGuard &operator=(const TModalResponderGuard &) = delete;

    // The dialogs shown since the guard was installed, in order (nested guards see their own).
    const QList<TModalRecord> &Shown() const { return FShown; }
    int Unanswered() const;

private:
    friend int ExecModal(QDialog *iDialog);
    bool Respond(QDialog *iDialog, int &oResult);

    QList<TModalResponder> FResponders;
    bool FRepeat = false;
    int FNext = 0;
    QList<TModalRecord> FShown;
    TModalResponderGuard *FPrevious = nullptr;
};

// Ready-made responders.
TModalResponder ModalClick(const QString &iButtonName); // clicks the named button
TModalResponder ModalClose(); // the window's close box
TModalResponder ModalDone(int iResult); // closes with the given result

// Sends a key press and release to iWidget, as the keyboard would.
void ModalPressKey(QWidget *iWidget, int iKey, Qt::KeyboardModifiers iModifiers = Qt::NoModifier);
// Clicks the button named iButtonName inside iDialog; false when there is none.
bool ModalClickButton(QWidget *iDialog, const QString &iButtonName);
