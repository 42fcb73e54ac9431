#pragma once

#include "workspace/WorkspaceHashList.h"

#include <QList>
#include <QString>

class TWorkspace;

using TWorkspaceArray = QList<TWorkspace *>;

// The open workspaces (the global OpenWorkspaces): a sorted array searched by halving, compared
// by file name ignoring case (CompareTextNoCase, not trimmed), and a hash list of the same
// workspaces by upper-cased, trimmed name, which answers FindOrLoad. It owns its workspaces,
// keeps the selected one that the designer, the inspector and the ribbon work on, and forwards
// undo, redo and modified marks to it.
class TWorkspaceList
{
public:
    explicit TWorkspaceList(qint32 iHashSize);
    // Frees every workspace, the last first.
    ~TWorkspaceList();
    TWorkspaceList(const TWorkspaceList &) = delete;
    TWorkspaceList &operator=(const TWorkspaceList &) = delete;

    int Count() const { return int(FList.size()); }
    bool InUpdate() const { return FUpdateCount > 0; }
    const TWorkspaceHashList &Hash() const { return FHash; }
    TWorkspace *Selected() const { return FSelected; } // Not owned here: one of the list's.
    void SetSelected(TWorkspace *iWorkspace) { FSelected = iWorkspace; }
    // The entry at iIndex; null outside 0 .. Count - 1.
    TWorkspace *Workspace(int iIndex) const { return FList.value(iIndex); }

    void BeginUpdate() { ++FUpdateCount; }
    // Never below 0.
    void EndUpdate();
    // Frees every workspace (the last first) and selects none.
    void Clear();

    // Inserts iWorkspace at its sorted place and into the hash list; refused (false) when a
    // workspace of that file name (letter case ignored) is open. A refused workspace stays the
    // caller's.
    bool InsertWorkspace(TWorkspace *iWorkspace);
    // Removes and frees iWorkspace when it is the listed entry of its file name, then selects
    // the first remaining one (if any); any other object is left alone.
    void DeleteWorkspace(TWorkspace *iWorkspace);

    // The array: by halving; found gives the workspace and its index, not found null and the
    // index where it would be inserted.
    TWorkspace *FindWorkspace(const QString &iFile, int &oIndex) const;
    TWorkspace *FindWorkspace(const QString &iFile) const;
    // The index, or -1.
    int FindIndex(const QString &iFile) const;
    // The hash list.
    bool FindWorkspace(const QString &iFile, TWorkspace *&oWorkspace) const;
    TWorkspace *FindHashWorkspace(const QString &iFile) const;

    bool WorkspaceByIndex(int iIndex, TWorkspace *&oWorkspace) const;
    // -1 selects none; a valid index selects that entry; any other value does nothing.
    void SelectByIndex(int iIndex);
    // With none selected: shows "No workspace selected." and gives false.
    bool CheckSelected() const;
    bool CheckSelected(TWorkspace *&oWorkspace) const;
    // The selected workspace; false, without a message, when none is.
    bool LoadSelected(TWorkspace *&oWorkspace) const;

    // Disconnect of every open workspace in array order.
    void Disconnect();
    // On the selected workspace; nothing (false) when none is selected.
    void AddUndo();
    void AddRedo();
    bool LoadUndo();
    bool LoadRedo();
    void AddModified();
    void DeleteModified();

    // The open workspace of that hash key, else Load: costs no request once loaded.
    bool FindOrLoad(const QString &iFile, TWorkspace *&oWorkspace, QString &oError);
    // Checks that the server file exists, reads it into a new workspace and lists it; the
    // first workspace of an empty list is selected. A workspace whose load fails is freed.
    // When a workspace of that name (letter case ignored) is open already, the new one is
    // freed and the open one is given.
    bool Load(const QString &iFile, TWorkspace *&oWorkspace, QString &oError);
    bool Load(const QString &iFile, TWorkspace *&oWorkspace);
    // Saves every workspace in array order, clearing Modified of each saved one; the first
    // failure is shown with the file name and stops.
    bool SaveAll();

    // The file dialogs (WorkspaceListDialogs.cpp). Failures are shown. New saves an empty
    // workspace under the chosen name at once; Open selects a name that is open and loads the
    // others without an existence check, giving the last one opened or selected; Save As
    // saves a copy of iOldWorkspace under the chosen name and leaves the old one open. The
    // result is selected; a name that an open workspace holds is refused.
    bool NewDialog(TWorkspace *&oWorkspace);
    bool LoadDialog(TWorkspace *&oWorkspace);
    bool SaveAsDialog(TWorkspace *iOldWorkspace, TWorkspace *&oNewWorkspace);

private:
    TWorkspaceArray FList; // Owned.
    TWorkspaceHashList FHash;
    TWorkspace *FSelected = nullptr; // Not owned: one of FList.
    qint32 FUpdateCount = 0;
};
