/*
 * Keeps the tree of objects in a workspace and gives them their stored properties, lookups by name
 * or id, and a way to send notices. A link in the tree has two ends, the child's FParent and the
 * parent's FControls, and SetParent and Clear change both together. Freeing relies on this:
 * BeforeDestruction leaves the parent, then Clear frees the children, which take themselves out of
 * the list the same way. Notices go by the owner instead, so an object without a parent still
 * reaches its workspace.
 */
#include "workspace/WorkspaceControl.h"

#include "core/logic/UtilString.h"
#include "workspace/Workspace.h"

#include <QMetaClassInfo>

namespace {

// The class information iKey of iClass's own level; empty when only an ancestor has it.
QString OwnClassInfo(const QMetaObject *iClass, const char *iKey)
{
    if (!iClass)
        return QString();
    // The search also covers the ancestors and gives -1 when nothing has the key. Own entries
    // start at classInfoOffset, so one comparison rejects both cases: with two inherited entries
    // the offset is 2, and a hit at 0 or 1 belongs to an ancestor.
    const int index = iClass->indexOfClassInfo(iKey);
    if (index < iClass->classInfoOffset())
        return QString();
    return QString::fromLatin1(iClass->classInfo(index).value());
}

// Both sides of a comparison must pass through this, or letter case and outer blanks would count.
QString NameKey(const QString &iText)
{
    return TrimText(iText.toUpper());
}

} // namespace

TWorkspaceControl::TWorkspaceControl(TComponent *iOwner)
    : TComponent(iOwner)
    , FUid(CreateGuidText())
{
}

TWorkspaceControl::~TWorkspaceControl() = default;

void TWorkspaceControl::BeforeDestruction()
{
    // Leaving first keeps the parent's list free of a pointer to a dying object. Clear is virtual
    // and runs here, before the destructors, so a descendant's override is still reached.
    SetParent(nullptr);
    Clear();
    TComponent::BeforeDestruction();
}

const TPropertyTable *TWorkspaceControl::PropertyTable()
{
    // Static, because the table below keeps a pointer to it as its ancestor level.
    static const TPropertyTable component = {
        "TComponent",
        nullptr,
        {
            // Not stored: the text names an object in its header.
            { .Name = "Name",
              .Kind = pkString,
              .TypeName = "TComponentName",
              .Stored = false,
              .Get = PropertyGetter<&TComponent::Name>,
              .SetChecked =
                  [](TPersistent *iObject, const QVariant &iValue, QString &oError) {
                      return static_cast<TComponent *>(iObject)->SetName(iValue.toString(), oError);
                  } },
            { .Name = "Tag",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .Default = 0,
              .Get = PropertyGetter<&TComponent::Tag>,
              .Set = PropertySetter<&TComponent::SetTag> },
        },
    };
    static const TPropertyTable table = {
        "TWorkspaceControl",
        &component,
        {
            { .Name = "Uid",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .ResetOnRead = false, // a text without the line keeps the constructor's id
              .Get = PropertyGetter<&TWorkspaceControl::Uid>,
              .Set = PropertySetter<&TWorkspaceControl::SetUid> },
            { .Name = "Category",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TWorkspaceControl::Category>,
              .Set = PropertySetter<&TWorkspaceControl::SetCategory> },
            { .Name = "Color",
              .Kind = pkEnumeration,
              .TypeName = "TMainColor",
              .Identifiers = MainColorNames,
              .Get = PropertyGetter<&TWorkspaceControl::Color>,
              .Set = PropertySetter<&TWorkspaceControl::SetColor> },
            { .Name = "Info",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TWorkspaceControl::Info>,
              .Set = PropertySetter<&TWorkspaceControl::SetInfo> },
        },
    };
    return &table;
}

const TPropertyTable *TWorkspaceControl::Properties() const
{
    return PropertyTable();
}

QString TWorkspaceControl::DesignName(const QMetaObject *iClass)
{
    return OwnClassInfo(iClass, "DesignName");
}

QString TWorkspaceControl::DesignCaption(const QMetaObject *iClass)
{
    return OwnClassInfo(iClass, "DesignCaption");
}

// Properties is virtual, so the search starts from the table of the object's real class.
QVariant TWorkspaceControl::InspectorValue(const QString &iName) const
{
    const TPropertyInfo *info = FindProperty(Properties(), iName);
    return info ? PropertyDisplayValue(this, *info) : QVariant();
}

void TWorkspaceControl::Clear()
{
    // Takes the first child anew each round, since freeing a child normally shortens the list
    // through its SetParent(nullptr): with A and B, freeing A makes B the first. An iterator would
    // not survive that.
    while (!FControls.isEmpty()) {
        TWorkspaceControl *child = FControls.first();
        TComponent::Free(child);
        // A child whose freeing is already under way further up stays; take it out here.
        if (!FControls.isEmpty() && FControls.first() == child) {
            FControls.removeFirst();
            // Cuts the other end too, so that the child keeps no pointer to a parent that may go
            // before it.
            child->FParent = nullptr;
        }
    }
}

void TWorkspaceControl::ReceiveNotice(
    TNoticeKind, TComponent *, const QString &, const QString &, const QString &)
{
}

// An override should call this one as well, or the object stays marked as loading.
void TWorkspaceControl::Loaded()
{
    SetLoading(false);
}

// Looks at the owner, not at the object itself: a TWorkspace that no other workspace owns gets
// null here.
TWorkspace *TWorkspaceControl::Workspace() const
{
    TComponent *owner = Owner();
    return owner && owner->InheritsFrom(&TWorkspace::staticMetaObject)
        ? static_cast<TWorkspace *>(owner)
        : nullptr;
}

bool TWorkspaceControl::SetParent(TWorkspaceControl *iParent)
{
    if (iParent == FParent)
        return true;
    // Walks up from the new parent before anything changes, so a refusal leaves the tree as it
    // was. If A holds B and B holds C, A.SetParent(C) visits C, B, then A and is refused. A null
    // parent skips the walk and just detaches.
    for (const TWorkspaceControl *parent = iParent; parent; parent = parent->FParent) {
        if (parent == this) // the object tree would become a ring
            return false;
    }
    if (FParent)
        FParent->FControls.removeOne(this);
    FParent = iParent;
    if (FParent)
        FParent->FControls.append(this);
    return true;
}

// The first match in child order wins, and oControl is null after a failure.
bool TWorkspaceControl::FindControlByName(const QString &iName, TWorkspaceControl *&oControl) const
{
    const QString key = NameKey(iName);
    for (TWorkspaceControl *control : FControls) {
        if (NameKey(control->Name()) == key) {
            oControl = control;
            return true;
        }
    }
    oControl = nullptr;
    return false;
}

// SetUid does not check for duplicates, so of two children with the same id the earlier one is
// found.
bool TWorkspaceControl::FindControlByUid(const QString &iUid, TWorkspaceControl *&oControl) const
{
    const QString key = NameKey(iUid);
    for (TWorkspaceControl *control : FControls) {
        if (NameKey(control->FUid) == key) {
            oControl = control;
            return true;
        }
    }
    oControl = nullptr;
    return false;
}

void TWorkspaceControl::SendWorkspaceNotice(TNoticeKind iKind, const QString &iNoticeInfo)
{
    SendWorkspaceNotice(iKind, QString(), QString(), iNoticeInfo);
}

void TWorkspaceControl::SendWorkspaceNotice(TNoticeKind iKind,
                                            const QString &iParameter1,
                                            const QString &iNoticeInfo)
{
    SendWorkspaceNotice(iKind, iParameter1, QString(), iNoticeInfo);
}

void TWorkspaceControl::SendWorkspaceNotice(TNoticeKind iKind,
                                            const QString &iParameter1,
                                            const QString &iParameter2,
                                            const QString &iNoticeInfo)
{
    // Passes this object as the sender, which lets the workspace leave it out of the fan-out.
    if (TWorkspace *workspace = Workspace())
        workspace->SendNotice(iKind, this, iParameter1, iParameter2, iNoticeInfo);
}

TWorkspace *GetControlWorkspace(const TWorkspaceControl *iControl)
{
    return iControl ? iControl->Workspace() : nullptr;
}

bool GetControlWorkspace(const TWorkspaceControl *iControl, TWorkspace *&oWorkspace)
{
    oWorkspace = GetControlWorkspace(iControl);
    return oWorkspace != nullptr;
}

TWorkspace *GetObjectWorkspace(const TPersistent *iObject)
{
    // The class check must come before the static_cast below, which checks nothing itself.
    if (!iObject || !iObject->InheritsFrom(&TWorkspaceControl::staticMetaObject))
        return nullptr;
    return GetControlWorkspace(static_cast<const TWorkspaceControl *>(iObject));
}

bool GetObjectWorkspace(const TPersistent *iObject, TWorkspace *&oWorkspace)
{
    oWorkspace = GetObjectWorkspace(iObject);
    return oWorkspace != nullptr;
}
