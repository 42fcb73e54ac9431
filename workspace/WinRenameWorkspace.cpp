/*
 * Asks for a new name for one workspace file and has the server rename it. LoadFile must run
 * before the dialog is shown, because the name it keeps in FFile becomes the FILE line of the
 * command. The dialog closes with OK only after the command succeeded, and DialogText then carries
 * the server's name back to the caller.
 */
#include "workspace/WinRenameWorkspace.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/forms/WinServerFile.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TWinRenameWorkspaceForm::TWinRenameWorkspaceForm(QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("WinRenameWorkspaceForm"));
    setWindowTitle(QStringLiteral("Rename Workspace"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    LabelOld = new QLabel(QStringLiteral("Old Name"), this);
    LabelOld->setObjectName(QStringLiteral("LabelOld"));
    LabelNew = new QLabel(QStringLiteral("New Name"), this);
    LabelNew->setObjectName(QStringLiteral("LabelNew"));
    EditOld = new QLineEdit(this);
    EditOld->setObjectName(QStringLiteral("EditOld"));
    EditOld->setMinimumWidth(260);
    EditOld->setEnabled(false);
    EditNew = new QLineEdit(this);
    EditNew->setObjectName(QStringLiteral("EditNew"));
    EditNew->setMinimumWidth(260);
    RefuseCommandCharacters(EditNew);

    auto *fields = new QFormLayout;
    fields->addRow(LabelOld, EditOld);
    fields->addRow(LabelNew, EditNew);
    // Sets ButtonOk and ButtonCancel, so it has to come before the connects below.
    BuildNameDialog(this, fields, ButtonOk, ButtonCancel);

    connect(ButtonOk, &QPushButton::clicked, this, &TWinRenameWorkspaceForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinRenameWorkspaceForm::ButtonCancelClick);

    AssignImages(this);
    ApplyTouchMode(this);
    // Translated last, when the title, labels and buttons exist with their source texts.
    TranslateForm(this);
}

void TWinRenameWorkspaceForm::LoadFile(const QString &iFile)
{
    FFile = iFile;
    EditOld->setText(iFile);
    EditNew->setText(iFile);
}

void TWinRenameWorkspaceForm::ButtonOkClick()
{
    // Takes a pending edit first.
    ButtonOk->setFocus();
    // A failed command leaves the dialog open with the typed name. After success a path such as
    // "Workspace\Sales" has its last separator at 9, so mid(10) keeps "Sales"; without a separator
    // both searches give -1 and mid(0) keeps the whole text.
    if (!RunDialogCommand(QStringList { QStringLiteral("RENAME FILE"),
                                        QStringLiteral("FILE=[Workspace/") + FFile + u']',
                                        QStringLiteral("NAME=[") + EditNew->text() + u']' },
                          QStringLiteral("File")))
        return;
    // The server gives the new path; the name follows its last "\" or ":".
    DialogText
        = DialogText.mid(qMax(DialogText.lastIndexOf(u'\\'), DialogText.lastIndexOf(u':')) + 1);
    accept();
}

void TWinRenameWorkspaceForm::ButtonCancelClick()
{
    reject();
}

void TWinRenameWorkspaceForm::keyPressEvent(QKeyEvent *iEvent)
{
    // Keys that ClickDialogButton does not take keep their usual dialog handling.
    if (!ClickDialogButton(iEvent, ButtonOk, ButtonCancel))
        QDialog::keyPressEvent(iEvent);
}
