/*
 * Adds a file name field to the server file browser and returns the chosen path in DialogText. The
 * name comes from LoadFile, from typing or from the focused file row. OK trims and checks it, asks
 * the server whether that path exists and lets the user refuse to overwrite.
 */
#include "core/forms/WinSaveFile.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilString.h"
#include "core/forms/WinMessage.h"
#include "platform/grid/TreeList.h"

#include <QLineEdit>
#include <QVBoxLayout>

TWinSaveFileForm::TWinSaveFileForm(QWidget *iParent)
    : TWinServerFileForm(QStringLiteral("WinSaveFileForm"),
                         QStringLiteral("Upload"),
                         QStringLiteral("PopupFile"),
                         QStringLiteral("File"),
                         iParent)
{
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    BodyLayout->addWidget(EditName);
    // Called here and not by the base constructor, so that EditName already exists when the form
    // is restored and translated.
    FormCreate();
}

void TWinSaveFileForm::LoadFile(const QString &iPath, const QString &iRoot)
{
    if (!iRoot.isEmpty())
        ResetBreadcrumb(EditDirectory, iRoot);
    if (!iPath.isEmpty()) {
        QStringList parts;
        SplitTextToList(iPath, parts, QStringLiteral("/"), false, false, false);
        EditName->setText(parts.value(parts.size() - 1));
        LoadBreadcrumbPath(EditDirectory, ServerPathFolders(iPath));
    }
    // Comes last because the reload reads the folder from the breadcrumb and the row to focus from
    // EditName.
    LoadFileList();
}

QString TWinSaveFileForm::DefaultFocusName() const
{
    return EditName->text();
}

void TWinSaveFileForm::TreeFilesFocusedChanged(int iNode)
{
    // Folder rows leave the field alone, so a typed name survives browsing.
    if (IsFileRow(iNode))
        EditName->setText(RowName(iNode));
}

namespace {

bool IsValidFileName(const QString &iName)
{
    static const QString refused = QStringLiteral("\"*/:<>?\\|");
    // Control characters are refused too; "a/b" fails on the slash, which keeps the name to a
    // single path step.
    for (const QChar c : iName)
        if (c.unicode() < 32 || refused.contains(c))
            return false;
    return true;
}

} // namespace

void TWinSaveFileForm::ButtonOkClick()
{
    const QString name = TrimText(EditName->text());
    if (name.isEmpty()) {
        ShowMessageTranslated(QStringLiteral("File name is empty."));
        return;
    }
    if (!IsValidFileName(name)) {
        ShowMessageTranslated(QStringLiteral("Invalid file name."));
        return;
    }
    const QString path = GetBreadcrumbFilePath(EditDirectory, name);
    TCommand command(true);
    if (command.Run(
            QStringList { QStringLiteral("CHECK FILE"), QStringLiteral("FILE=[") + path + u']' })) {
        const TCommandTable &table = command.Table();
        const int field = table.FindFieldIndex(QStringLiteral("Exists"));
        // Zero is Yes; after No the dialog stays open for another name.
        if (field >= 0 && table.RecordCount() > 0 && table.GetValue(0, field).toBool()
            && AskTranslated(QStringLiteral("Name already exists. Overwrite?")) != 0)
            return;
    }
    DialogText = path;
    accept();
}
