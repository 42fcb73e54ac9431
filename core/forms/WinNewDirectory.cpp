/*
 * Asks for one folder name and has the server create that folder below the directory set by
 * LoadDirectory. LoadDirectory has to run before OK, because ButtonOkClick puts FDirectory in
 * front of the typed name. On success RunDialogCommand leaves the server's answer in DialogText
 * and the dialog is accepted; after a failure it stays open.
 */
#include "core/forms/WinNewDirectory.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilTranslate.h"
#include "core/forms/WinMessage.h"
#include "core/forms/WinServerFile.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TWinNewDirectoryForm::TWinNewDirectoryForm(QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("WinNewDirectoryForm"));
    setWindowTitle(QStringLiteral("New Directory"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    LabelDirectory = new QLabel(QStringLiteral("Directory"), this);
    LabelDirectory->setObjectName(QStringLiteral("LabelDirectory"));
    EditDirectory = new QLineEdit(this);
    EditDirectory->setObjectName(QStringLiteral("EditDirectory"));
    EditDirectory->setMinimumWidth(260);
    // The name goes between "[" and "]" in the command text, so those marks must not be typed into
    // it.
    RefuseCommandCharacters(EditDirectory);

    auto *fields = new QFormLayout;
    fields->addRow(LabelDirectory, EditDirectory);
    BuildNameDialog(this, fields, ButtonOk, ButtonCancel);

    connect(ButtonOk, &QPushButton::clicked, this, &TWinNewDirectoryForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinNewDirectoryForm::ButtonCancelClick);
    FormCreate();
}

void TWinNewDirectoryForm::FormCreate()
{
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateForm(this);
}

void TWinNewDirectoryForm::LoadDirectory(const QString &iDirectory)
{
    FDirectory = iDirectory;
}

void TWinNewDirectoryForm::ButtonOkClick()
{
    ButtonOk->setFocus();
    // A name of blanks alone counts as empty.
    if (EditDirectory->text().trimmed().isEmpty()) {
        ShowMessageTranslated(QStringLiteral("Directory name is empty."));
        return;
    }
    // With FDirectory "Docs" and "New" typed, the second line reads DIRECTORY=[Docs/New].
    if (RunDialogCommand(QStringList { QStringLiteral("CREATE DIRECTORY"),
                                       QStringLiteral("DIRECTORY=[") + FDirectory + u'/'
                                           + EditDirectory->text() + u']' },
                         QStringLiteral("Directory")))
        accept();
}

void TWinNewDirectoryForm::ButtonCancelClick()
{
    reject();
}

void TWinNewDirectoryForm::keyPressEvent(QKeyEvent *iEvent)
{
    // A key that clicked a button ends here; passing Escape on as well would make QDialog reject a
    // second time.
    if (!ClickDialogButton(iEvent, ButtonOk, ButtonCancel))
        QDialog::keyPressEvent(iEvent);
}
