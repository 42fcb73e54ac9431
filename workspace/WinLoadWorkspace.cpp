/*
 * Turns the rows selected in the file list into DialogTexts and closes with OK; a double click
 * takes the same path through the OK button.
 */
#include "workspace/WinLoadWorkspace.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "platform/grid/TreeList.h"

#include <QPushButton>

TWinLoadWorkspaceForm::TWinLoadWorkspaceForm(QWidget *iParent)
    : TWinWorkspaceFileForm(
        QStringLiteral("WinLoadWorkspaceForm"), QStringLiteral("Open Workspace"), iParent)
{
    connect(TreeWorkspace, &TTreeList::NodeDblClick, this, [this] { TreeWorkspaceDblClick(); });
    FormCreate();
}

void TWinLoadWorkspaceForm::LoadFile()
{
    LoadFileList();
}

void TWinLoadWorkspaceForm::ButtonOkClick()
{
    QStringList names;
    for (int node : TreeWorkspace->SelectedNodesInOrder())
        names.append(RowName(node));
    if (names.isEmpty()) {
        ShowMessageTranslated(QStringLiteral("Nothing selected."));
        return;
    }
    // Set before accept, since the caller reads it once the dialog has ended.
    DialogTexts = names;
    accept();
}

void TWinLoadWorkspaceForm::TreeWorkspaceDblClick()
{
    ButtonOk->click();
}
