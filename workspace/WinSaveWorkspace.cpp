/*
 * Lets the user type a name or take one from the list, and accepts it only after the checks in
 * ButtonOkClick. Moving through the rows copies the focused row's name into EditName, so the edit
 * is the one source of the result. The checks run from the local ones to the server's, and a
 * refusal shows a message and keeps the dialog open.
 */
#include "workspace/WinSaveWorkspace.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilTranslate.h"
#include "platform/grid/TreeList.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

// An empty name passes here; ButtonOkClick refuses it before. "Q1/Q2" fails at the slash, a tab at
// the code test.
bool IsValidWorkspaceName(const QString &iName)
{
    for (const QChar c : iName)
        if (c.unicode() < 32 || QStringView(u"\"*/:<>?\\|=[]").contains(c))
            return false;
    return true;
}

TWinSaveWorkspaceForm::TWinSaveWorkspaceForm(QWidget *iParent)
    : TWinWorkspaceFileForm(
        QStringLiteral("WinSaveWorkspaceForm"), QStringLiteral("Save Workspace"), iParent)
{
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    BodyLayout->addWidget(EditName);
    // The kit signals only focus changes made through SetFocusedNode; the user's moves come
    // from the view's selection model.
    connect(TreeWorkspace->View()->selectionModel(),
            &QItemSelectionModel::currentChanged,
            this,
            [this](const QModelIndex &iCurrent) {
                TreeWorkspaceFocusedChanged(TreeWorkspace->Model()->NodeOfIndex(iCurrent));
            });
    FormCreate();
}

void TWinSaveWorkspaceForm::SaveFile(const QString &iFile, bool iSaveAs)
{
    setWindowTitle(TranslateText(iSaveAs ? QStringLiteral("Save Workspace As")
                                         : QStringLiteral("New Workspace")));
    // Set before the list is filled: when a row matches, its focus change writes the same name
    // again; when none does, iFile stays in the edit.
    EditName->setText(iFile);
    LoadFileList(iFile);
}

void TWinSaveWorkspaceForm::TreeWorkspaceFocusedChanged(int iNode)
{
    // Without a valid row, as when the list is emptied, the typed name stays.
    if (TreeWorkspace->IsNode(iNode))
        EditName->setText(RowName(iNode));
}

void TWinSaveWorkspaceForm::ButtonOkClick()
{
    const QString name = EditName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessageTranslated(QStringLiteral("File name is empty."));
        return;
    }
    if (!IsValidWorkspaceName(name)) {
        ShowMessageTranslated(QStringLiteral("Invalid file name."));
        return;
    }
    // IsOpen is optional; left unset, this test is skipped.
    if (IsOpen && IsOpen(name)) {
        ShowMessageFormatted(QStringLiteral("Workspace \"%s\" is open."), name);
        return;
    }
    TCommand command(true);
    // The one file line without brackets, as the server has always been asked here.
    if (command.Run(QStringList { QStringLiteral("CHECK FILE"),
                                  QStringLiteral("FILE=Workspace/") + name })) {
        const TCommandTable &table = command.Table();
        const int field = table.FindFieldIndex(QStringLiteral("Exists"));
        if (field >= 0 && table.RecordCount() > 0 && table.GetValue(0, field).toBool()) {
            ShowMessageTranslated(QStringLiteral("Name already exists."));
            return;
        }
    }
    DialogText = name;
    accept();
}
