/*
 * Keeps the objects of one workspace: finds them by name and class, takes and restores snapshots
 * for undo, reads and writes the server file, and passes notices among them. Snapshots and file
 * share one text form, made by SaveWorkspaceToText and read by LoadWorkspaceFromText. A file is
 * read into a scratch workspace first, and TakeContents moves its contents over only when that
 * succeeded. AddUndo belongs before a change, since it stores the state as it is at the call. Save
 * and Reload clear the modified mark on success only.
 */
#include "workspace/Workspace.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/Consolidate.h"
#include "workspace/Filter.h"
#include "workspace/Items.h"
#include "workspace/TreeItems.h"
#include "workspace/UtilStorage.h"
#include "workspace/UtilWorkspaceCommand.h"
#include "workspace/WorkspaceList.h"

#include <algorithm>

namespace {

// Copies the stored, settable properties of iSource to iTarget (both of one class).
void AssignProperties(const TPersistent *iSource,
                      TPersistent *iTarget,
                      const TPropertyTable *iTable)
{
    // Nested objects are copied property by property, so the target keeps its own; collections are
    // left out.
    ForEachProperty(iTable, [&](const TPropertyInfo &iInfo) {
        if (!iInfo.Stored || iInfo.ReadOnly)
            return;
        if (iInfo.Kind == pkObject && iInfo.Object)
            AssignProperties(iInfo.Object(iSource), iInfo.Object(iTarget), iInfo.Table);
        else if (iInfo.Kind != pkCollection && iInfo.Get && iInfo.Set)
            iInfo.Set(iTarget, iInfo.Get(iSource));
    });
}

} // namespace

TWorkspace::TWorkspace(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
{
}

TWorkspace::~TWorkspace() = default;

const TPropertyTable *TWorkspace::PropertyTable()
{
    // The workspace stores the base's properties only.
    static const TPropertyTable table { "TWorkspace", TWorkspaceControl::PropertyTable(), {} };
    return &table;
}

const TPropertyTable *TWorkspace::Properties() const
{
    return PropertyTable();
}

QString TWorkspace::Caption() const
{
    // A file "Sales" with changes shows as "Sales*".
    return FModified ? FFileName + u'*' : FFileName;
}

QString TWorkspace::FullFile() const
{
    return QStringLiteral("Workspace/") + FFileName;
}

bool TWorkspace::FindWorkspaceControl(const QString &iName, TWorkspaceControl *&oControl) const
{
    TComponent *component = FindComponent(iName);
    // InheritsFrom makes the static_cast valid. A component of that name but of another class
    // gives null, the same as no component.
    oControl = component && component->InheritsFrom(&TWorkspaceControl::staticMetaObject)
        ? static_cast<TWorkspaceControl *>(component)
        : nullptr;
    return oControl != nullptr;
}

bool TWorkspace::FindWorkspaceControl(const QString &iName) const
{
    TWorkspaceControl *control;
    return FindWorkspaceControl(iName, control);
}

bool TWorkspace::FindConsolidate(const QString &iName, TConsolidate *&oConsolidate) const
{
    TComponent *component = FindComponent(iName);
    oConsolidate = component && component->InheritsFrom(&TConsolidate::staticMetaObject)
        ? static_cast<TConsolidate *>(component)
        : nullptr;
    return oConsolidate != nullptr;
}

bool TWorkspace::FindConsolidate(const QString &iName) const
{
    TConsolidate *consolidate;
    return FindConsolidate(iName, consolidate);
}

bool TWorkspace::FindSpreadSheetConsolidate(const QString &iName,
                                            const TClassArray &iClasses,
                                            TConsolidate *&oConsolidate,
                                            QString &oError) const
{
    // The checks go from name to class to connection. oConsolidate stays set when a later check
    // fails, so success is told by the result and not by the pointer.
    oError.clear();
    if (!FindConsolidate(iName, oConsolidate)) {
        oError = TranslateFormat(QStringLiteral("Consolidate '%s' not found."), iName);
        return false;
    }
    // An empty iClasses lets every consolidation pass; otherwise one matching class, or an
    // ancestor of the object's class, is enough.
    if (!iClasses.isEmpty()
        && std::none_of(iClasses.begin(), iClasses.end(), [&](const QMetaObject *iClass) {
               return oConsolidate->InheritsFrom(iClass);
           })) {
        oError = TranslateFormat(QStringLiteral("Object '%s' is invalid."), iName);
        return false;
    }
    return oConsolidate->CheckConnect(oError);
}

void TWorkspace::Disconnect()
{
    // While the workspace is being destroyed its components are left alone.
    if (IsDestroying())
        return;
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent *component = Components(i);
        if (component->InheritsFrom(&TConsolidate::staticMetaObject))
            static_cast<TConsolidate *>(component)->Disconnect();
        else
            DisconnectItemList(component);
    }
}

bool TWorkspace::FindFilter(const QString &iName, TFilter *&oFilter) const
{
    TComponent *component = FindComponent(iName);
    oFilter = component && component->InheritsFrom(&TFilter::staticMetaObject)
        ? static_cast<TFilter *>(component)
        : nullptr;
    return oFilter != nullptr;
}

bool TWorkspace::FindFilter(const QString &iName, TFilter *&oFilter, QString &oError) const
{
    oError.clear();
    if (FindFilter(iName, oFilter))
        return true;
    // The second search tells a name held by another class from a name that no component holds.
    oError = FindComponent(iName)
        ? TranslateFormat(QStringLiteral("\"%s\" is not a filter."), iName)
        : TranslateFormat(QStringLiteral("Filter \"%s\" not found."), iName);
    return false;
}

// Item lists

namespace {

// The owned component of that name when it is an instance of T.
template<typename T> T *FindOwned(const TWorkspace *iWorkspace, const QString &iName)
{
    TComponent *component = iWorkspace->FindComponent(iName);
    return component && component->InheritsFrom(&T::staticMetaObject) ? static_cast<T *>(component)
                                                                      : nullptr;
}

} // namespace

bool TWorkspace::FindItems(const QString &iName, TItems *&oItems) const
{
    oItems = FindOwned<TItems>(this, iName);
    return oItems != nullptr;
}

bool TWorkspace::FindItems(const QString &iName, TItems *&oItems, QString &oError) const
{
    oError.clear();
    if (FindItems(iName, oItems))
        return true;
    oError = FindComponent(iName)
        ? TranslateFormat(QStringLiteral("\"%s\" is not items."), iName)
        : TranslateFormat(QStringLiteral("Items \"%s\" not found."), iName);
    return false;
}

bool TWorkspace::FindTreeItems(const QString &iName, TTreeItems *&oTreeItems) const
{
    oTreeItems = FindOwned<TTreeItems>(this, iName);
    return oTreeItems != nullptr;
}

bool TWorkspace::FindTreeItems(const QString &iName, TTreeItems *&oTreeItems, QString &oError) const
{
    oError.clear();
    if (FindTreeItems(iName, oTreeItems))
        return true;
    oError = FindComponent(iName)
        ? TranslateFormat(QStringLiteral("\"%s\" is not tree items."), iName)
        : TranslateFormat(QStringLiteral("Tree items \"%s\" not found."), iName);
    return false;
}

// True when the component was an item list and has been disconnected. Items and tree items are
// tested one by one, and each is cast to its own class for the call.
bool TWorkspace::DisconnectItemList(TComponent *iComponent)
{
    if (!iComponent)
        return false;
    if (iComponent->InheritsFrom(&TItems::staticMetaObject)) {
        static_cast<TItems *>(iComponent)->Disconnect();
        return true;
    }
    if (iComponent->InheritsFrom(&TTreeItems::staticMetaObject)) {
        static_cast<TTreeItems *>(iComponent)->Disconnect();
        return true;
    }
    return false;
}

bool TWorkspace::Close()
{
    // No member is used after this call, so the return holds even when the call frees this object.
    if (OpenWorkspaces)
        OpenWorkspaces->DeleteWorkspace(this);
    return true;
}

TComponent *TWorkspace::FindComponentByClass(const QMetaObject *iClass) const
{
    for (int i = 0; i < ComponentCount(); ++i) {
        if (Components(i)->InheritsFrom(iClass))
            return Components(i);
    }
    return nullptr;
}

TComponent *TWorkspace::FindComponentByClassName(const QMetaObject *iClass,
                                                 const QString &iName) const
{
    // The name is the component's own, not that of its class. Both sides are upper-cased and
    // trimmed, so " sales " finds "Sales".
    const QString key = TrimText(iName.toUpper());
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent *component = Components(i);
        if (component->InheritsFrom(iClass) && TrimText(component->Name().toUpper()) == key)
            return component;
    }
    return nullptr;
}

void TWorkspace::LoadCategories(QStringList &iCategories) const
{
    // A workspace being destroyed leaves the caller's list as it was, not even cleared.
    if (IsDestroying())
        return;
    iCategories.clear();
    for (int i = 0; i < ComponentCount(); ++i) {
        const TComponent *component = Components(i);
        if (!component->InheritsFrom(&TWorkspaceControl::staticMetaObject))
            continue;
        const QString category
            = TrimText(static_cast<const TWorkspaceControl *>(component)->Category());
        // A category comes once, in the order of its first component. The comparison regards
        // letter case, so "Sales" and "sales" both stay.
        if (!category.isEmpty() && !iCategories.contains(category))
            iCategories.append(category);
    }
}

// Undo and redo

void TWorkspace::AddUndo()
{
    QString text;
    QString error;
    // Saved before the slots move, so a failure leaves undo and redo as they were.
    if (!SaveWorkspaceToText(this, text, error)) {
        ReportMessage(error);
        return;
    }
    // A text over the limit drops the older snapshots and is kept alone. The size counts UTF-16
    // units, not bytes.
    if (text.size() > UndoTextLimit) {
        for (QString &slot : FUndo)
            slot.clear();
    } else {
        // Runs from the last slot down, so that no text is overwritten before it has moved: with
        // three slots, A, B, C become free, A, B, and C is lost.
        for (size_t i = FUndo.size() - 1; i > 0; --i)
            FUndo[i] = std::move(FUndo[i - 1]);
    }
    FUndo[0] = std::move(text);
    // The redo text belongs to the state before the newest change and would bring back an outdated
    // one.
    FRedo.clear();
}

void TWorkspace::AddRedo()
{
    QString text;
    QString error;
    if (!SaveWorkspaceToText(this, text, error)) {
        ReportMessage(error);
        return;
    }
    // There is one level only: a second undo replaces the redo text of the first.
    FRedo = std::move(text);
}

bool TWorkspace::LoadUndo()
{
    if (FUndo[0].isEmpty())
        return false;
    // Has to precede Clear, as it saves the state that the undo leaves.
    AddRedo();
    Clear();
    QString error;
    if (!LoadWorkspaceFromText(this, FUndo[0], error)) {
        ReportMessage(error);
        return false;
    }
    // The used snapshot is removed only after it has loaded: with three slots, A, B, C become B,
    // C, empty.
    for (size_t i = 0; i + 1 < FUndo.size(); ++i)
        FUndo[i] = std::move(FUndo[i + 1]);
    FUndo.back().clear();
    return true;
}

bool TWorkspace::LoadRedo()
{
    if (FRedo.isEmpty())
        return false;
    // A copy, because AddUndo empties FRedo before the text is read.
    const QString text = FRedo;
    AddUndo(); // the state left can be undone again; this empties the redo snapshot
    Clear();
    QString error;
    if (!LoadWorkspaceFromText(this, text, error)) {
        ReportMessage(error);
        return false;
    }
    // Needed when AddUndo could not save and returned before it emptied the redo text; otherwise
    // the same redo could run twice.
    FRedo.clear();
    return true;
}

// The server file

bool TWorkspace::LoadComponents(QString &oError)
{
    oError.clear();
    TCommand command(true);
    if (!RunWorkspaceCommand(
            command,
            { QStringLiteral("GET FILE"), QStringLiteral("FILE=[") + FullFile() + u']' },
            false,
            oError))
        return false;
    const TCommandTable &table = command.Table();
    const qint32 field = table.FindFieldIndex(QStringLiteral("Text"));
    if (field < 0)
        return false;
    // A file without text rows is an empty workspace, not an error.
    if (table.RecordCount() == 0) {
        Clear();
        return true;
    }
    QString text;
    for (qint32 record = 0; record < table.RecordCount(); ++record) {
        // A row is one line of the text; the line ends that SaveComponents took off are put back
        // here.
        text += table.GetValue(record, field).toString();
        text += QLatin1StringView("\r\n");
    }
    // Read into a fresh workspace that starts from this one's properties and name, so that a
    // broken text leaves this one as it was.
    TOwned<TWorkspace> fresh(new TWorkspace);
    // Keeps SendNotice quiet while the fresh workspace is filled.
    fresh->FScratch = true;
    AssignProperties(this, fresh.get(), Properties());
    QString error;
    fresh->SetName(Name(), error);
    if (!LoadWorkspaceFromText(fresh.get(), text, oError))
        return false;
    // Clear comes first to free the names that the incoming objects bring along.
    Clear();
    TakeContents(fresh.get());
    return true;
}

void TWorkspace::TakeContents(TWorkspace *iSource)
{
    AssignProperties(iSource, this, Properties());
    QString error;
    if (Name().isEmpty())
        SetName(iSource->Name(), error);
    // Taken before the components move, while the source still has its controls; the parents are
    // set after the loop, when the objects have their new owner.
    const QList<TWorkspaceControl *> children = iSource->ControlList();
    // A successful InsertComponent takes the component away from the source, so index 0 is the
    // next one each time and the count falls to zero.
    while (iSource->ComponentCount() > 0) {
        TComponent *component = iSource->Components(0);
        if (!InsertComponent(component, error)) {
            // An object owned here but placed in no tree outlives Clear: the newcomer yields.
            component->SetName(CreateComponentName(component->ClassName(), component->Name(), this),
                               error);
            InsertComponent(component, error);
        }
    }
    for (TWorkspaceControl *child : children)
        child->SetParent(this);
}

bool TWorkspace::SaveComponents(QString &oError)
{
    oError.clear();
    QString text;
    if (!SaveWorkspaceToText(this, text, oError)) {
        ReportMessage(oError);
        return false;
    }
    QStringList input
        = { QStringLiteral("SET FILE"), QStringLiteral("FILE=[") + FullFile() + u']' };
    // CheckCommandInput refuses line breaks, so the text is sent line by line: "a" CR LF "b"
    // becomes TEXT=a and TEXT=b.
    const QStringList lines = SplitLines(text);
    input.reserve(input.size() + lines.size());
    for (const QString &line : lines)
        input.append(QStringLiteral("TEXT=") + line);
    TCommand command(true);
    // Runs without messages: a failure here is told in oError only, while a failed
    // SaveWorkspaceToText was already shown.
    return RunWorkspaceCommand(command, input, false, oError);
}

bool TWorkspace::Reload(QString &oError)
{
    if (!LoadComponents(oError))
        return false;
    FModified = false;
    return true;
}

bool TWorkspace::Save(QString &oError)
{
    if (!SaveComponents(oError))
        return false;
    FModified = false;
    return true;
}

// Notices

void TWorkspace::SendNotice(TNoticeKind iKind, const QString &iNoticeInfo)
{
    SendNotice(iKind, nullptr, QString(), QString(), iNoticeInfo);
}

void TWorkspace::SendNotice(TNoticeKind iKind, TComponent *iSender, const QString &iNoticeInfo)
{
    SendNotice(iKind, iSender, QString(), QString(), iNoticeInfo);
}

void TWorkspace::SendNotice(TNoticeKind iKind,
                            TComponent *iSender,
                            const QString &iParameter1,
                            const QString &iNoticeInfo)
{
    SendNotice(iKind, iSender, iParameter1, QString(), iNoticeInfo);
}

void TWorkspace::SendNotice(TNoticeKind iKind,
                            TComponent *iSender,
                            const QString &iParameter1,
                            const QString &iParameter2,
                            const QString &iNoticeInfo)
{
    if (IsDestroying() || FScratch)
        return;
    // The count is fixed before the loop, so objects that a receiver appends get no notice in this
    // round.
    const int count = ComponentCount();
    for (int i = 0; i < count; ++i) {
        TComponent *component = Components(i); // null when a receiver freed objects
        if (component && component != iSender
            && component->InheritsFrom(&TWorkspaceControl::staticMetaObject))
            static_cast<TWorkspaceControl *>(component)->ReceiveNotice(
                iKind, iSender, iParameter1, iParameter2, iNoticeInfo);
    }
    // A copy, so a receiver may add or remove entries of NoticeReceivers during the loop. Unlike
    // the loop above, this one does not skip iSender.
    const TWorkspaceControlArray receivers = NoticeReceivers;
    for (TWorkspaceControl *receiver : receivers) {
        if (receiver)
            receiver->ReceiveNotice(iKind, iSender, iParameter1, iParameter2, iNoticeInfo);
    }
}
