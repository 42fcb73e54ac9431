// The workspace list's New, Open and Save As, apart from the list itself: they need the
// windows, which the model's sanitizer build leaves out.

#include "workspace/WorkspaceList.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilNames.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/UtilStorage.h"
#include "workspace/WinLoadWorkspace.h"
#include "workspace/WinSaveWorkspace.h"
#include "workspace/Workspace.h"

namespace {

QString OpenMessage(const QString &iFile)
{
    return TranslateFormat(QStringLiteral("Workspace \"%s\" is open."), iFile);
}

// The save dialog for a new name; on OK the checked name is in DialogText.
bool AskSaveName(const TWorkspaceList &iList, const QString &iFile, bool iSaveAs)
{
    auto *form = new TWinSaveWorkspaceForm;
    form->IsOpen = [&iList](const QString &iName) { return iList.FindWorkspace(iName); };
    form->SaveFile(iFile, iSaveAs);
    return ExecModal(form) == QDialog::Accepted;
}

} // namespace

bool TWorkspaceList::NewDialog(TWorkspace *&oWorkspace)
{
    oWorkspace = nullptr;
    if (!AskSaveName(*this, QString(), false))
        return false;
    const QString file = DialogText;
    // The dialog refuses an open name; this keeps anything else from writing over its file.
    if (FindWorkspace(file)) {
        ReportMessage(OpenMessage(file));
        return false;
    }
    TOwned<TWorkspace> workspace(new TWorkspace);
    workspace->SetFileName(file);
    QString error;
    if (!workspace->SaveComponents(error)) {
        ReportMessage(error);
        return false;
    }
    if (!InsertWorkspace(workspace.get())) {
        ReportMessage(OpenMessage(file));
        return false;
    }
    oWorkspace = workspace.release();
    FSelected = oWorkspace;
    oWorkspace->SendNotice(nkWorkspaceNew, QStringLiteral("WorkspaceList_NewDialog"));
    return true;
}

bool TWorkspaceList::LoadDialog(TWorkspace *&oWorkspace)
{
    oWorkspace = nullptr;
    auto *form = new TWinLoadWorkspaceForm;
    form->LoadFile();
    if (ExecModal(form) != QDialog::Accepted)
        return false;
    const QStringList files = DialogTexts;
    for (const QString &file : files) {
        TWorkspace *workspace = nullptr;
        if (FindWorkspace(file, workspace)) {
            FSelected = oWorkspace = workspace;
            continue;
        }
        TOwned<TWorkspace> loaded(new TWorkspace);
        loaded->SetFileName(file);
        QString error;
        if (!loaded->LoadComponents(error)) {
            ReportMessage(error);
            continue;
        }
        if (!InsertWorkspace(loaded.get())) {
            // Open under a name the hash does not match: that one is taken, never a second copy.
            FSelected = oWorkspace = FindWorkspace(file);
            continue;
        }
        FSelected = oWorkspace = loaded.release();
        oWorkspace->SendNotice(nkWorkspaceLoad, QStringLiteral("WorkspaceList_LoadDialog"));
    }
    return oWorkspace != nullptr;
}

bool TWorkspaceList::SaveAsDialog(TWorkspace *iOldWorkspace, TWorkspace *&oNewWorkspace)
{
    oNewWorkspace = nullptr;
    if (!CheckSelected() || !iOldWorkspace)
        return false;
    if (!AskSaveName(*this, iOldWorkspace->FileName(), true))
        return false;
    const QString file = DialogText;
    if (FindWorkspace(file)) {
        ReportMessage(OpenMessage(file));
        return false;
    }
    QString text;
    QString error;
    if (!SaveWorkspaceToText(iOldWorkspace, text, error)) {
        ReportMessage(error);
        return false;
    }
    TOwned<TWorkspace> workspace(new TWorkspace);
    workspace->SetFileName(file);
    if (!LoadWorkspaceFromText(workspace.get(), text, error) || !workspace->SaveComponents(error)) {
        ReportMessage(error);
        return false;
    }
    if (!InsertWorkspace(workspace.get())) {
        ReportMessage(OpenMessage(file));
        return false;
    }
    FSelected = oNewWorkspace = workspace.release();
    return true;
}
