/*
 * Keeps two indexes over the same open workspaces and fetches missing ones from the server.
 * InsertWorkspace and DeleteWorkspace change the sorted array and the hash list together, so both
 * hold the same objects. FindOrLoad asks the hash list and falls back to Load, which goes through
 * connection, existence check, reading and insertion in that order. The selection is a bare
 * pointer into the array, so deleting and clearing reset it before an object is freed.
 */
#include "workspace/WorkspaceList.h"

#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/UtilWorkspaceCommand.h"
#include "workspace/Workspace.h"

namespace {

// Whether the server has the workspace file: the check ran, its table has exactly one record,
// and that record's "Exists" is true.
bool WorkspaceFileExists(const QString &iFile)
{
    TCommand command(true);
    QString error;
    if (!RunWorkspaceCommand(
            command,
            { QStringLiteral("CHECK FILE"), QStringLiteral("FILE=[Workspace/") + iFile + u']' },
            false,
            error))
        return false;
    const TCommandTable &table = command.Table();
    const qint32 field = table.FindFieldIndex(QStringLiteral("Exists"));
    // The record count is tested before row 0 is read and the field index before it is used, so an
    // empty table or one without the column gives false.
    return table.RecordCount() == 1 && field >= 0 && table.GetValue(0, field).toBool();
}

} // namespace

TWorkspaceList::TWorkspaceList(qint32 iHashSize)
    : FHash(iHashSize)
{
}

TWorkspaceList::~TWorkspaceList()
{
    Clear();
}

void TWorkspaceList::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
}

void TWorkspaceList::Clear()
{
    FSelected = nullptr;
    // Taken out first, so that nothing reached while a workspace is freed finds it listed.
    const TWorkspaceArray list = std::exchange(FList, TWorkspaceArray());
    FHash.Init();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        TComponent::Free(list.at(i));
}

bool TWorkspaceList::InsertWorkspace(TWorkspace *iWorkspace)
{
    if (!iWorkspace)
        return false;
    int index = 0;
    // The failed search leaves in index the place that keeps the array sorted, so no second search
    // is needed. With "Sales" open, "SALES" is refused here, before either index has changed.
    if (FindWorkspace(iWorkspace->FileName(), index))
        return false;
    FList.insert(index, iWorkspace);
    FHash.AddWorkspace(iWorkspace);
    return true;
}

void TWorkspaceList::DeleteWorkspace(TWorkspace *iWorkspace)
{
    if (!iWorkspace)
        return;
    int index = 0;
    // Only the listed object itself: another one of the same name is not the list's to free.
    if (FindWorkspace(iWorkspace->FileName(), index) != iWorkspace)
        return;
    if (FSelected == iWorkspace)
        FSelected = nullptr;
    FList.removeAt(index);
    // Both indexes let go of the object while it is still alive, because the hash list reads its
    // FileName to find the bucket.
    FHash.DeleteWorkspace(iWorkspace);
    TComponent::Free(iWorkspace);
    // Runs after each deletion, so removing a workspace that was not selected moves the selection
    // to the first entry too.
    if (!FList.isEmpty())
        FSelected = FList.first();
}

// Halves the range low .. high until a name matches or the range is empty; low is then the first
// place whose name sorts after iFile. With A, C, E listed and D sought, middle 1 (C) is smaller
// and low becomes 2, middle 2 (E) is greater and high becomes 1, so oIndex is 2, between C and E.
// An empty list gives 0.
TWorkspace *TWorkspaceList::FindWorkspace(const QString &iFile, int &oIndex) const
{
    const QString key = NoCaseKey(iFile);
    int low = 0;
    int high = int(FList.size()) - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int compare = CompareNoCaseKeys(NoCaseKey(FList.at(middle)->FileName()), key);
        if (compare < 0) {
            low = middle + 1;
        } else if (compare > 0) {
            high = middle - 1;
        } else {
            oIndex = middle;
            return FList.at(middle);
        }
    }
    oIndex = low;
    return nullptr;
}

TWorkspace *TWorkspaceList::FindWorkspace(const QString &iFile) const
{
    // Needs no starting value, as the halving search writes it on both of its outcomes.
    int index;
    return FindWorkspace(iFile, index);
}

int TWorkspaceList::FindIndex(const QString &iFile) const
{
    int index;
    return FindWorkspace(iFile, index) ? index : -1;
}

bool TWorkspaceList::FindWorkspace(const QString &iFile, TWorkspace *&oWorkspace) const
{
    // The hash key is trimmed and the array's is not: " Sales " finds "Sales" here but not by
    // halving.
    oWorkspace = FHash.FindWorkspace(iFile);
    return oWorkspace != nullptr;
}

TWorkspace *TWorkspaceList::FindHashWorkspace(const QString &iFile) const
{
    return FHash.FindWorkspace(iFile);
}

bool TWorkspaceList::WorkspaceByIndex(int iIndex, TWorkspace *&oWorkspace) const
{
    oWorkspace = Workspace(iIndex);
    return oWorkspace != nullptr;
}

void TWorkspaceList::SelectByIndex(int iIndex)
{
    if (iIndex == -1)
        FSelected = nullptr;
    else if (iIndex >= 0 && iIndex < FList.size())
        FSelected = FList.at(iIndex);
}

bool TWorkspaceList::CheckSelected() const
{
    TWorkspace *workspace;
    return CheckSelected(workspace);
}

bool TWorkspaceList::CheckSelected(TWorkspace *&oWorkspace) const
{
    if (LoadSelected(oWorkspace))
        return true;
    ReportMessage(TranslateText(QStringLiteral("No workspace selected.")));
    return false;
}

bool TWorkspaceList::LoadSelected(TWorkspace *&oWorkspace) const
{
    oWorkspace = FSelected;
    return oWorkspace != nullptr;
}

void TWorkspaceList::Disconnect()
{
    for (TWorkspace *workspace : std::as_const(FList))
        workspace->Disconnect();
}

void TWorkspaceList::AddUndo()
{
    if (FSelected)
        FSelected->AddUndo();
}

void TWorkspaceList::AddRedo()
{
    if (FSelected)
        FSelected->AddRedo();
}

bool TWorkspaceList::LoadUndo()
{
    return FSelected && FSelected->LoadUndo();
}

bool TWorkspaceList::LoadRedo()
{
    return FSelected && FSelected->LoadRedo();
}

void TWorkspaceList::AddModified()
{
    if (FSelected)
        FSelected->SetModified(true);
}

void TWorkspaceList::DeleteModified()
{
    if (FSelected)
        FSelected->SetModified(false);
}

bool TWorkspaceList::FindOrLoad(const QString &iFile, TWorkspace *&oWorkspace, QString &oError)
{
    oError.clear();
    if (FindWorkspace(iFile, oWorkspace))
        return true;
    return Load(iFile, oWorkspace, oError);
}

bool TWorkspaceList::Load(const QString &iFile, TWorkspace *&oWorkspace, QString &oError)
{
    oError.clear();
    oWorkspace = nullptr;
    // Tested before the existence check, which gives false for a failed request as well and would
    // make a lost connection look like a missing file.
    const TConnection *connection = ClientConnection();
    if (!connection || !connection->Active()) {
        oError = TranslateText(QStringLiteral("Not connected."));
        return false;
    }
    if (!WorkspaceFileExists(iFile)) {
        oError = TranslateFormat(QStringLiteral("Workspace \"%s\" not found."), iFile);
        return false;
    }
    TOwned<TWorkspace> workspace(new TWorkspace);
    // LoadComponents is handed nothing but the error text, so the workspace has to know its file
    // name beforehand.
    workspace->SetFileName(iFile);
    if (!workspace->LoadComponents(oError))
        return false;
    if (!InsertWorkspace(workspace.get())) {
        // A workspace of that name, letter case ignored, is open: the list keeps it, and the
        // new one, which nobody would own, goes.
        oWorkspace = FindWorkspace(iFile);
        return oWorkspace != nullptr;
    }
    // Ownership passes only now that the list has taken the object; until here each return frees
    // it through the holder.
    oWorkspace = workspace.release();
    if (FList.size() == 1 && !FSelected)
        FSelected = oWorkspace;
    // Sent last, so that whoever receives it finds the workspace listed and, if it is the first,
    // selected.
    oWorkspace->SendNotice(nkWorkspaceLoad, QStringLiteral("WorkspaceList_Load"));
    return true;
}

bool TWorkspaceList::Load(const QString &iFile, TWorkspace *&oWorkspace)
{
    QString error;
    return Load(iFile, oWorkspace, error);
}

bool TWorkspaceList::SaveAll()
{
    for (TWorkspace *workspace : std::as_const(FList)) {
        QString error;
        // The workspaces saved before a failure stay saved and unmarked; those after the failing
        // one are not touched.
        if (!workspace->SaveComponents(error)) {
            ReportMessage(workspace->FileName() + QStringLiteral("\r\n") + error);
            return false;
        }
        workspace->SetModified(false);
    }
    return true;
}
