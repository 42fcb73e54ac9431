#pragma once

#include "core/logic/UtilMessageSink.h"

#include <QDialog>
#include <QString>
#include <QVariantList>

class QLabel;
class QPushButton;

// The add-in's message dialog: the text, OK and an optional Copy button.
class TWinMessageDialogForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinMessageDialogForm(QWidget *iParent = nullptr);

    void LoadMessage(const QString &iMessage, bool iCopy);

    QLabel *LabelMessage;
    QPushButton *ButtonCopy; // null once removed
    QPushButton *ButtonOk;

protected:
    void keyPressEvent(QKeyEvent *iEvent) override;

private:
    void FormCreate();
    void FormKeyDown(QKeyEvent *iEvent);
    void ButtonOkClick();
    void ButtonCopyClick();
};

// The add-in's question dialog: the text, Yes, No and an optional Cancel button. The answer
// goes to AskDialogResult: 0 Yes, 1 No, 2 Cancel.
class TWinAskDialogForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinAskDialogForm(QWidget *iParent = nullptr);

    void LoadAsk(const QString &iMessage, bool iCancel);

    QLabel *LabelMessage;
    QPushButton *ButtonYes;
    QPushButton *ButtonNo;
    QPushButton *ButtonCancel; // null once removed

protected:
    void keyPressEvent(QKeyEvent *iEvent) override;

private:
    void FormCreate();
    void FormKeyDown(QKeyEvent *iEvent);
    void ButtonYesClick();
    void ButtonNoClick();
    void ButtonCancelClick();

    bool FCancel = true;
};

// Shows iMessage as it stands; returns the dialog's result (QDialog::Accepted after OK).
int ShowMessageDialog(const QString &iMessage, bool iCopy);
void ShowMessageText(const QString &iText);

// The add-in's message sink: ShowMessageText.
class TDialogMessageSink : public IMessageSink
{
public:
    void ShowMessage(const QString &iText) override;
};
void ShowMessageTranslated(const QString &iText);
void ShowMessageFormatted(const QString &iText, const QVariantList &iArguments);
template<typename... TArgs>
void ShowMessageFormatted(const QString &iText, const TArgs &...iArguments)
{
    ShowMessageFormatted(iText, QVariantList { QVariant(iArguments)... });
}

// Asks iMessage as it stands; returns 0 Yes, 1 No, 2 Cancel.
int ShowAskDialog(const QString &iMessage, bool iCancel);
int AskText(const QString &iText);
int AskTranslated(const QString &iText);
int AskTranslatedCancel(const QString &iText, bool iCancel);
int AskFormatted(const QString &iText, const QVariantList &iArguments);
template<typename... TArgs> int AskFormatted(const QString &iText, const TArgs &...iArguments)
{
    return AskFormatted(iText, QVariantList { QVariant(iArguments)... });
}
int AskFormattedCancel(const QString &iText, const QVariantList &iArguments, bool iCancel);
