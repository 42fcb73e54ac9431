#pragma once

#include "core/forms/UtilGlobals.h"
#include "core/logic/TypeDeclarations.h"
#include "core/logic/UtilNames.h"
#include "workspace/TypeNotice.h"
#include "workspace/TypeProperty.h"

#include <QList>
#include <QString>
#include <QVariant>

class TWorkspace;

// The base of every workspace object: id, category, colour and info text, a parent in the
// object tree (by which objects nest in the workspace text; ownership stays with the
// workspace), the class's design name and caption, property values for the inspector, and
// both ends of the notice mechanism.
//
// A concrete class declares its design name and caption as class information, so that they
// answer for the class as well as for an object:
//     Q_CLASSINFO("DesignName", "ItemsFilter")
//     Q_CLASSINFO("DesignCaption", "Items Filter")
// A class without them (this one, TFilter, TConsolidate) is abstract.
class TWorkspaceControl : public TComponent, public IPublished
{
    Q_GADGET

public:
    explicit TWorkspaceControl(TComponent *iOwner);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    // The class's property table; descendants with properties of their own override it.
    const TPropertyTable *Properties() const override;
    static const TPropertyTable *PropertyTable();

    // Class level: the design name and caption of iClass itself; empty for an abstract class.
    static QString DesignName(const QMetaObject *iClass);
    static QString DesignCaption(const QMetaObject *iClass);
    QString DesignName() const { return DesignName(MetaObject()); }
    QString DesignCaption() const { return DesignCaption(MetaObject()); }

    // The value of the published property iName for the inspector; Empty for a name that is
    // none of the object's properties. Descendants override it for computed rows.
    virtual QVariant InspectorValue(const QString &iName) const;
    // Frees every child; descendants that hold loaded data clear it too.
    virtual void Clear();
    virtual void ReceiveNotice(TNoticeKind iKind,
                               TComponent *iSender,
                               const QString &iParameter1,
                               const QString &iParameter2,
                               const QString &iNoticeInfo);
    // Called when the text that this object was read from has been read whole: loading ends.
    virtual void Loaded();

    bool IsLoadingDestroying() const { return IsLoading() || IsDestroying(); }
    bool IsUpdate() const { return FUpdate > 0; }
    void AddUpdate() { ++FUpdate; }
    void DeleteUpdate() { --FUpdate; }

    // The owner when it is a TWorkspace, else null.
    TWorkspace *Workspace() const;

    TWorkspaceControl *Parent() const { return FParent; } // Not owned.
    // Leaves the old parent's children and joins the end of the new one's; the current parent
    // changes nothing. Refused (false) when iParent is this object or one of its descendants.
    bool SetParent(TWorkspaceControl *iParent);
    int ControlCount() const { return FControls.size(); }
    TWorkspaceControl *Controls(int iIndex) const { return FControls.value(iIndex); }
    const QList<TWorkspaceControl *> &ControlList() const { return FControls; }

    // Direct children only; names and ids compared trimmed and upper-cased.
    bool FindControlByName(const QString &iName, TWorkspaceControl *&oControl) const;
    bool FindControlByUid(const QString &iUid, TWorkspaceControl *&oControl) const;

    QString Uid() const { return FUid; }
    void SetUid(const QString &iUid) { FUid = iUid; }
    QString Category() const { return FCategory; }
    void SetCategory(const QString &iCategory) { FCategory = iCategory; }
    TMainColor Color() const { return FColor; }
    void SetColor(TMainColor iColor) { FColor = iColor; }
    QString Info() const { return FInfo; }
    void SetInfo(const QString &iInfo) { FInfo = iInfo; }

    // Through the workspace to its other objects and the notice receivers; an object without a
    // workspace sends nothing.
    void SendWorkspaceNotice(TNoticeKind iKind, const QString &iNoticeInfo);
    void
    SendWorkspaceNotice(TNoticeKind iKind, const QString &iParameter1, const QString &iNoticeInfo);
    void SendWorkspaceNotice(TNoticeKind iKind,
                             const QString &iParameter1,
                             const QString &iParameter2,
                             const QString &iNoticeInfo);

protected:
    ~TWorkspaceControl() override;
    // Leaves the parent and frees the children (Clear), while the object is whole.
    void BeforeDestruction() override;

private:
    TWorkspaceControl *FParent = nullptr; // Not owned.
    QList<TWorkspaceControl *> FControls; // Not owned: the workspace owns them.
    qint32 FUpdate = 0;
    QString FUid;
    QString FCategory;
    TMainColor FColor = mcDefault;
    QString FInfo;
};

// The control's owner when it is a TWorkspace, else null.
TWorkspace *GetControlWorkspace(const TWorkspaceControl *iControl);
bool GetControlWorkspace(const TWorkspaceControl *iControl, TWorkspace *&oWorkspace);
// For a TWorkspaceControl its workspace as above; null for anything else.
TWorkspace *GetObjectWorkspace(const TPersistent *iObject);
bool GetObjectWorkspace(const TPersistent *iObject, TWorkspace *&oWorkspace);
