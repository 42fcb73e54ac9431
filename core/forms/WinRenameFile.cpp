/*
 * Renames one server entry, whose full path LoadFile must supply before the dialog is shown. The
 * path is split for display, while the whole of it stays in FFile to tell the server which entry
 * is meant. OK sends that path with the new bare name, and the dialog closes only when
 * RunDialogCommand has put the server's answer in DialogText.
 */
#include "core/forms/WinRenameFile.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilTranslate.h"
#include "core/forms/WinServerFile.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TWinRenameFileForm::TWinRenameFileForm(QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("WinRenameFileForm"));
    setWindowTitle(QStringLiteral("Rename"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    const auto label = [this](const char *iName, const char *iText) {
        auto *result = new QLabel(QLatin1String(iText), this);
        result->setObjectName(QLatin1String(iName));
        return result;
    };
    const auto edit = [this](const char *iName) {
        auto *result = new QLineEdit(this);
        result->setObjectName(QLatin1String(iName));
        result->setMinimumWidth(260);
        return result;
    };
    LabelDirectory = label("LabelDirectory", "Directory");
    LabelOld = label("LabelOld", "Old Name");
    LabelNew = label("LabelNew", "New Name");
    EditDirectory = edit("EditDirectory");
    // The folder and the old name are for reading only; EditNew is the one field that takes input.
    EditDirectory->setEnabled(false);
    EditOld = edit("EditOld");
    EditOld->setEnabled(false);
    EditNew = edit("EditNew");
    RefuseCommandCharacters(EditNew);

    auto *fields = new QFormLayout;
    fields->addRow(LabelDirectory, EditDirectory);
    fields->addRow(LabelOld, EditOld);
    fields->addRow(LabelNew, EditNew);
    BuildNameDialog(this, fields, ButtonOk, ButtonCancel);

    connect(ButtonOk, &QPushButton::clicked, this, &TWinRenameFileForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinRenameFileForm::ButtonCancelClick);
    FormCreate();
}

void TWinRenameFileForm::FormCreate()
{
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateForm(this);
}

void TWinRenameFileForm::LoadFile(const QString &iFile)
{
    const QString path = SlashToBackslash(iFile);
    // The last "\" or ":" ends the folder part. "A/B/c.txt" becomes "A\B\c.txt" with split 3,
    // giving folder "A\B" and name "c.txt". Without a separator split is -1, so the folder is
    // empty and mid(0) takes the whole text as the name.
    const qsizetype split = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    FDirectory = split >= 0 ? path.left(split) : QString();
    FFile = path;
    const QString name = path.mid(split + 1);
    EditDirectory->setText(FDirectory);
    EditOld->setText(name);
    EditNew->setText(name);
}

void TWinRenameFileForm::ButtonOkClick()
{
    ButtonOk->setFocus();
    // FILE carries the full old path but NAME only the new last part, so the entry stays in its
    // folder.
    if (RunDialogCommand(QStringList { QStringLiteral("RENAME FILE"),
                                       QStringLiteral("FILE=[") + FFile + u']',
                                       QStringLiteral("NAME=[") + EditNew->text() + u']' },
                         QStringLiteral("File")))
        accept();
}

void TWinRenameFileForm::ButtonCancelClick()
{
    reject();
}

void TWinRenameFileForm::keyPressEvent(QKeyEvent *iEvent)
{
    if (!ClickDialogButton(iEvent, ButtonOk, ButtonCancel))
        QDialog::keyPressEvent(iEvent);
}
