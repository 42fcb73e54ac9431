#pragma once

#include "workspace/WorkspaceControl.h"

#include <QString>
#include <QStringList>

#include <array>

// A workspace: the owner of every object placed in it, stored as one text file under the
// server folder "Workspace", with twenty undo snapshots and one redo snapshot of its text. It
// fans the notices of its objects out to its other objects and to the notice receivers.
class TConsolidate;
class TFilter;
class TItems;
class TTreeItems;

class TWorkspace : public TWorkspaceControl
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "Workspace")
    Q_CLASSINFO("DesignCaption", "Workspace")

public:
    static constexpr int UndoCount = 20;
    // A snapshot longer than this empties every undo slot before it takes slot 0.
    static constexpr qsizetype UndoTextLimit = 10000000;

    explicit TWorkspace(TComponent *iOwner = nullptr);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override;
    static const TPropertyTable *PropertyTable();

    // FileName, followed by "*" when Modified.
    QString Caption() const;
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &iFileName) { FFileName = iFileName; }
    // "Workspace/" + FileName: the server path of every file command.
    QString FullFile() const;
    bool Modified() const { return FModified; }
    void SetModified(bool iModified) { FModified = iModified; }

    // The owned object of that name (letter case ignored) when it is a TWorkspaceControl.
    bool FindWorkspaceControl(const QString &iName, TWorkspaceControl *&oControl) const;
    bool FindWorkspaceControl(const QString &iName) const;
    // The owned object of that name (letter case ignored) when it is a TConsolidate.
    bool FindConsolidate(const QString &iName, TConsolidate *&oConsolidate) const;
    bool FindConsolidate(const QString &iName) const;
    // For the worksheet functions: the consolidation of that name, of one of iClasses or a
    // descendant (an empty list accepts every kind), connected unless it already is. False
    // with the translated "Consolidate '%s' not found.", "Object '%s' is invalid." or the
    // error of its connect.
    bool FindSpreadSheetConsolidate(const QString &iName,
                                    const TClassArray &iClasses,
                                    TConsolidate *&oConsolidate,
                                    QString &oError) const;
    // The owned object of that name (letter case ignored) when it is a TFilter. With oError:
    // the translated "Filter "%s" not found." when no object has the name, ""%s" is not a
    // filter." when it has another class, formatted with iName; emptied first.
    bool FindFilter(const QString &iName, TFilter *&oFilter) const;
    bool FindFilter(const QString &iName, TFilter *&oFilter, QString &oError) const;
    // Item lists. The owned object of that name (letter case ignored) when it is a TItems or a
    // TTreeItems. With oError: the translated "Items "%s" not found." / "Tree items "%s" not
    // found." when no object has the name, ""%s" is not items." / ""%s" is not tree items."
    // when it has another class, formatted with iName; emptied first.
    bool FindItems(const QString &iName, TItems *&oItems) const;
    bool FindItems(const QString &iName, TItems *&oItems, QString &oError) const;
    bool FindTreeItems(const QString &iName, TTreeItems *&oTreeItems) const;
    bool FindTreeItems(const QString &iName, TTreeItems *&oTreeItems, QString &oError) const;
    // Disconnect of iComponent when it is an item list: the step of the workspace-wide
    // disconnect for item lists. False for any other object.
    static bool DisconnectItemList(TComponent *iComponent);
    // Removes the workspace from the open workspaces, which frees it; always true. The object
    // must not be used afterwards.
    bool Close();

    // The first owned component, in owner order, that is an instance of iClass or of a
    // descendant; null when none.
    TComponent *FindComponentByClass(const QMetaObject *iClass) const;
    // The same, whose Name equals iName, both upper-cased and trimmed.
    TComponent *FindComponentByClassName(const QMetaObject *iClass, const QString &iName) const;

    // Empties iCategories and adds each owned object's trimmed, non-empty Category once, in
    // owner order. Nothing while the workspace is being freed.
    void LoadCategories(QStringList &iCategories) const;

    // Every consolidation's and item list's Disconnect, in owner order, so that each queries
    // the server again when next used. Nothing while the workspace is being freed.
    void Disconnect();

    // Undo and redo (slot 0 is the newest). A conversion failure is shown and changes nothing.
    void AddUndo();
    void AddRedo();
    bool LoadUndo();
    bool LoadRedo();
    // The snapshot texts, for views and tests.
    const QString &UndoText(int iSlot) const { return FUndo.at(size_t(iSlot)); }
    const QString &RedoText() const { return FRedo; }

    // Reads the workspace from its server file. On any failure the workspace stays as it was:
    // the text is read into a fresh workspace and its objects move over only on success.
    bool LoadComponents(QString &oError);
    // Writes the workspace to its server file. Server errors come back unshown; a conversion
    // error is shown and returned.
    bool SaveComponents(QString &oError);
    // LoadComponents, and on success Modified = False.
    bool Reload(QString &oError);
    // SaveComponents, and on success Modified = False.
    bool Save(QString &oError);

    // The fan-out: every other owned object in owner order, then each notice receiver.
    // Nothing while the workspace is being freed.
    void SendNotice(TNoticeKind iKind, const QString &iNoticeInfo);
    void SendNotice(TNoticeKind iKind, TComponent *iSender, const QString &iNoticeInfo);
    void SendNotice(TNoticeKind iKind,
                    TComponent *iSender,
                    const QString &iParameter1,
                    const QString &iNoticeInfo);
    void SendNotice(TNoticeKind iKind,
                    TComponent *iSender,
                    const QString &iParameter1,
                    const QString &iParameter2,
                    const QString &iNoticeInfo);

protected:
    ~TWorkspace() override;

private:
    // Moves the objects and stored properties of iSource into this emptied workspace.
    void TakeContents(TWorkspace *iSource);

    QString FFileName;
    bool FModified = false;
    // A workspace that a reload reads into before the objects move over: it delivers no
    // notice, so that a text that fails to read leaves no trace outside it.
    bool FScratch = false;
    std::array<QString, UndoCount> FUndo;
    QString FRedo;
};
