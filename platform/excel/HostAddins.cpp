/*
 * Finds add-ins in the registry, loads their libraries, starts them and later takes them down
 * again. Load and Attach differ only in how they obtain the object; both hand it to Add, which
 * gives it a site, starts its connection and joins its functions to the formula engine. The site
 * is the add-in's way back to the host: it reaches shared state and its own record, and queues
 * messages that deferred calls deliver one at a time. End disconnects the newest add-in first, and
 * Unload drops what belongs to the library before the library itself may be closed.
 */
#include "platform/excel/HostAddins.h"

#include "platform/com/ComAddin.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "platform/registry/Registry.h"

#include "platform/widgets/UtilModal.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QInputDialog>

#include <cstdio>
#include <deque>
#include <dlfcn.h>
#include <exception>
#include <stdexcept>

namespace {

using TGetClassObject = HRESULT (*)(const TGuid &, const TGuid &, void **);
using TCanUnloadNow = HRESULT (*)();

// The order is a precedence: the first root that has an entry wins, both for a key's text and for
// an add-in listed under both roots.
constexpr TRegRoot RootsInOrder[] = { TRegRoot::CurrentUser, TRegRoot::LocalMachine };

// The (Default) text of a key, the current user's before all users'; "" when neither has one.
QString ReadDefault(const QString &iPath)
{
    for (const TRegRoot root : RootsInOrder) {
        TRegKey key;
        if (!key.Open(root, iPath, false))
            continue;
        // The empty name reads the key's default value. Blank text counts as none after trimming,
        // so the search goes on to the next root.
        const QString value = key.ReadString(QString()).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// Rethrows the exception to learn its type, so iError must hold one. Library code can throw types
// outside std::exception; those get a fixed text.
QString ExceptionText(std::exception_ptr iError)
{
    try {
        std::rethrow_exception(iError);
    } catch (const std::exception &iException) {
        QString text = QString::fromUtf8(iException.what());
        // The reports end their own sentence.
        if (text.endsWith(u'.'))
            text.chop(1);
        return text;
    } catch (...) {
        return QStringLiteral("an unknown exception");
    }
}

// A failed step of loading one add-in.
struct TLoadError
{
    // Step and Detail become "not loaded, <Step>: <Detail>." in the report made by Add, so Detail
    // carries no full stop of its own.
    QString Step;
    QString Detail;
};

} // namespace

// What the sites share with the host, so that an add-in holding its site past the end finds
// the host gone instead of freed memory.
struct THostAddins::TState
{
    THostApplication *Application = nullptr; // Null after End.
    // Null until SetWindows is called; each use of it tests for null first.
    THostWindowSet *Windows = nullptr;
    int ColorScheme = 0;
    // Messages that did not reach their add-in, counted both when they are posted and when they
    // are due.
    int Dropped = 0;
};

// A message waiting for its add-in; its target held weakly when it can be.
struct TPostedMessage
{
    int Msg = 0;
    // Tells a message sent without a target from one whose target has died since: in both cases
    // the pointer is null at delivery, but only the second is dropped.
    bool HasTarget = false;
    // Set when the target offers IWeakReferenceSource, so that a waiting message does not keep the
    // object alive; otherwise Strong holds it until delivery.
    TComPtr<IWeakReference> Weak;
    TComPtr<IUnknown> Strong;
    qint64 LParam = 0;
};

class THostAddinSite;

struct THostAddins::TAddin
{
    QString ProgId;
    // Null for an object given to Attach; Unload then has no library to keep or close.
    void *Library = nullptr;
    // Points into Library and may be null, as the export is optional. Without it the library stays
    // loaded.
    TCanUnloadNow CanUnloadNow = nullptr;
    TComPtr<IUnknown> Object;
    TComPtr<IAddinConnection> Connection; // Set while started.
    TComPtr<IDispatch> Functions; // Joined to the formula engine.
    TComPtr<THostAddinSite> Site;
    std::deque<TPostedMessage> Posted;
    // What the add-in handed over; it goes before the library does.
    std::shared_ptr<TRibbonTab> Ribbon;
    // Borrowed pointers: the window set makes the items and removes them again in Unload.
    std::vector<ITaskPaneItem *> PaneItems;
    std::function<void(const QString &)> Report;
};

// The site of one add-in.
class THostAddinSite final : public TComObject, public IAddinSite
{
public:
    THostAddinSite(std::shared_ptr<THostAddins::TState> iState,
                   std::weak_ptr<THostAddins::TAddin> iAddin)
        : FState(std::move(iState))
        , FAddin(std::move(iAddin))
    {
    }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        // Both interfaces are answered with the same pointer, so comparing two references by their
        // IUnknown recognises the site as one object.
        if (iIid != IID_IUnknown && iIid != IAddinSite::Iid)
            return E_NOINTERFACE;
        *oObject = static_cast<IAddinSite *>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    int ColorScheme() override { return FState->ColorScheme; }

    // Queues the message instead of calling the add-in, so the sender returns before its own
    // OnSendMessage runs. A message that cannot be queued is counted in Dropped, without an error
    // to the sender.
    void SendMessage(int iMsg, IUnknown *iTarget, qint64 iLParam) override
    {
        const std::shared_ptr<THostAddins::TAddin> addin = FAddin.lock();
        if (!addin || !FState->Application) {
            ++FState->Dropped;
            return;
        }
        TPostedMessage message;
        message.Msg = iMsg;
        message.LParam = iLParam;
        message.HasTarget = iTarget != nullptr;
        // A null target yields no source and takes the other branch, where Strong stays null and
        // HasTarget false: a valid message without a target.
        if (const TComPtr<IWeakReferenceSource> source = ComQuery<IWeakReferenceSource>(iTarget)) {
            if (Failed(source->GetWeakReference(message.Weak.Receive())) || !message.Weak) {
                // Gone already (a closed workbook).
                ++FState->Dropped;
                return;
            }
        } else {
            message.Strong = TComPtr<IUnknown>::Share(iTarget);
        }
        // Queued before its deferred call is posted. The call shares the state but holds the
        // add-in weakly, so it can run after the site and the add-in are gone; Deliver then only
        // counts a drop.
        addin->Posted.push_back(std::move(message));
        // One deferred call per message: each takes the oldest message of its add-in.
        FState->Application->PostDeferred(
            [state = FState, weak = FAddin] { Deliver(*state, weak.lock()); });
    }

    void SetRibbon(std::shared_ptr<TRibbonTab> iTab) override
    {
        const std::shared_ptr<THostAddins::TAddin> addin = FAddin.lock();
        if (!addin || !FState->Windows)
            return;
        // Taken before the tab is replaced, while the old one can still be compared. An add-in
        // that passes null clears the window only when its own tab is the one shown, and so leaves
        // another add-in's ribbon in place.
        const bool shown = addin->Ribbon && FState->Windows->AddinRibbon() == addin->Ribbon;
        addin->Ribbon = std::move(iTab);
        if (addin->Ribbon || shown)
            FState->Windows->SetAddinRibbon(addin->Ribbon);
    }
    void InvalidateRibbon() override
    {
        // Acts only while this add-in's tab is the one shown; another add-in's ribbon is not
        // refreshed on its behalf.
        const std::shared_ptr<THostAddins::TAddin> addin = FAddin.lock();
        if (addin && addin->Ribbon && FState->Windows
            && FState->Windows->AddinRibbon() == addin->Ribbon)
            FState->Windows->InvalidateRibbon();
    }
    ITaskPaneItem *AddTaskPaneItem(const TTaskPaneItemSettings &iSettings) override
    {
        const std::shared_ptr<THostAddins::TAddin> addin = FAddin.lock();
        // Thrown into the add-in's code, as the caller expects an item it can use. The returned
        // pointer is good until Unload removes the pane.
        if (!addin || !FState->Windows)
            throw std::logic_error("the host shows no task panes");
        ITaskPaneItem &item = FState->Windows->AddTaskPaneItem(iSettings);
        addin->PaneItems.push_back(&item);
        return &item;
    }
    int TaskPaneItemCount() override
    {
        const std::shared_ptr<THostAddins::TAddin> addin = FAddin.lock();
        return addin ? int(addin->PaneItems.size()) : 0;
    }
    ITaskPaneItem *TaskPaneItem(int iIndex) override
    {
        const std::shared_ptr<THostAddins::TAddin> addin = FAddin.lock();
        // The index is 0-based, unlike those of the object model: with two items 0 and 1 are
        // valid, and 2 or -1 gives null.
        if (!addin || iIndex < 0 || iIndex >= int(addin->PaneItems.size()))
            return nullptr;
        return addin->PaneItems[std::size_t(iIndex)];
    }
    void Log(const QString &iLine) override
    {
        if (const std::shared_ptr<THostAddins::TAddin> addin = FAddin.lock())
            addin->Report(QStringLiteral("Add-in \"%1\": %2").arg(addin->ProgId, iLine));
    }

private:
    // Static and fed by the deferred call's own references, so it does not need the site to be
    // alive. With messages A and B posted, the first call delivers A and the second B, whichever
    // call was posted for which.
    static void Deliver(THostAddins::TState &ioState,
                        const std::shared_ptr<THostAddins::TAddin> &iAddin)
    {
        // Unload empties the queue but leaves the deferred calls pending. Each of those ends here
        // and counts one drop, which is how the cleared messages enter the count.
        if (!iAddin || iAddin->Posted.empty()) {
            ++ioState.Dropped;
            return;
        }
        // Taken off the queue before the add-in is called: messages it posts from its handler join
        // the back, and a failing message is not delivered twice.
        TPostedMessage message = std::move(iAddin->Posted.front());
        iAddin->Posted.pop_front();
        TComPtr<IUnknown> target = message.Strong;
        if (message.Weak)
            message.Weak->Resolve(IID_IUnknown, reinterpret_cast<void **>(target.Receive()));
        // A weak target that no longer resolves leaves target null. The add-in is not called with
        // null in place of an object it was meant to get.
        if (!iAddin->Connection || (message.HasTarget && !target)) {
            ++ioState.Dropped;
            return;
        }
        // The exception stops here because the caller is the host's queue of deferred calls, not
        // the sender of the message.
        try {
            iAddin->Connection->OnSendMessage(message.Msg, target.Get(), message.LParam);
        } catch (...) {
            iAddin->Report(QStringLiteral("Add-in \"%1\": message %2 failed: %3")
                               .arg(iAddin->ProgId)
                               .arg(message.Msg)
                               .arg(ExceptionText(std::current_exception())));
        }
    }

    std::shared_ptr<THostAddins::TState> FState;
    // Weak because the record holds the site: a shared pointer back would keep both alive for
    // good.
    std::weak_ptr<THostAddins::TAddin> FAddin;
};

THostAddins::THostAddins(THostApplication &iApplication)
    : FApplication(iApplication)
    , FState(std::make_shared<TState>())
{
    FState->Application = &iApplication;
    // The variant types of the COM layer are known by name before any library registers its
    // own copy of them: Qt keeps the first registration, which must not be a library's that
    // goes away.
    qRegisterMetaType<TVarError>();
    qRegisterMetaType<TVarDispatch>();
}

THostAddins::~THostAddins()
{
    // Before the windows are told, since Unload still needs them to take away panes and the
    // ribbon.
    End();
    if (THostWindowSet *windows = FState->Windows)
        windows->SetAddins(nullptr);
}

void THostAddins::SetWindows(THostWindowSet *iWindows)
{
    FState->Windows = iWindows;
}

void THostAddins::Report(const QString &iMessage)
{
    // Printed and recorded before the handler runs, so a handler that reads the messages finds
    // this one among them.
    std::fprintf(stderr, "morvex-host: %s\n", qPrintable(iMessage));
    FMessages << iMessage;
    if (FReportHandler)
        FReportHandler(iMessage);
}

void THostAddins::LoadFromRegistry()
{
    QStringList seen;
    for (const TRegRoot root : RootsInOrder) {
        TRegKey list;
        if (!list.Open(root, ComAddinsKey, false))
            continue;
        for (const QString &progId : list.KeyNames()) {
            // Marked as seen whatever its LoadBehavior is: an entry of the current user with
            // another value than 3 also keeps the same ProgId under the local machine from
            // loading. ProgIds are compared without regard to case.
            if (seen.contains(progId, Qt::CaseInsensitive))
                continue;
            seen << progId;
            if (list.SubKey(progId).ReadDword(QStringLiteral("LoadBehavior")) == 3)
                Load(progId);
        }
    }
}

// Follows the chain from ProgId to class id, library path, library, class factory and object. Each
// key is looked up in both roots on its own, so the class id may come from the user's and the path
// from the machine's. A broken link throws TLoadError, which Add turns into a report and false.
bool THostAddins::Load(const QString &iProgId)
{
    return Add(iProgId, [](TAddin &ioAddin) {
        const QString clsidPath
            = QStringLiteral("Software\\Classes\\%1\\CLSID").arg(ioAddin.ProgId);
        const QString clsidText = ReadDefault(clsidPath);
        TGuid clsid;
        if (clsidText.isEmpty())
            throw TLoadError { QStringLiteral("class id"), QStringLiteral("no %1").arg(clsidPath) };
        if (!TGuid::FromString(clsidText, clsid))
            throw TLoadError { QStringLiteral("class id"),
                               QStringLiteral("\"%1\" is no class id").arg(clsidText) };

        // Built from the parsed id rather than from the text as it was read.
        const QString serverPath
            = QStringLiteral("Software\\Classes\\CLSID\\%1\\InprocServer32").arg(clsid.ToString());
        const QString file = ReadDefault(serverPath);
        if (file.isEmpty())
            throw TLoadError { QStringLiteral("InprocServer32"),
                               QStringLiteral("no library path in %1").arg(serverPath) };
        // Only an absolute path: a bare name would load whatever the library search finds.
        if (!QDir::isAbsolutePath(file))
            throw TLoadError { QStringLiteral("library"),
                               QStringLiteral("\"%1\" is no absolute path").arg(file) };
        if (!QFileInfo(file).isFile())
            throw TLoadError { QStringLiteral("library"),
                               QStringLiteral("\"%1\" does not exist").arg(file) };

        // RTLD_NOW makes an unresolved function fail here, where it is reported, instead of at its
        // first call; RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
        // The handle goes into the record at once, so that a throw further down still leads Unload
        // to it.
        ioAddin.Library = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!ioAddin.Library)
            throw TLoadError { QStringLiteral("library"), QString::fromLocal8Bit(dlerror()) };
        const auto getClassObject
            = reinterpret_cast<TGetClassObject>(dlsym(ioAddin.Library, "DllGetClassObject"));
        ioAddin.CanUnloadNow
            = reinterpret_cast<TCanUnloadNow>(dlsym(ioAddin.Library, "DllCanUnloadNow"));
        if (!getClassObject)
            throw TLoadError { QStringLiteral("DllGetClassObject"),
                               QStringLiteral("\"%1\" does not export it").arg(file) };

        // Local to this step: when a later check throws, the factory is released on the way out,
        // before Add's handler unloads the library it belongs to.
        TComPtr<IClassFactory> factory;
        HRESULT result = getClassObject(
            clsid, IID_IClassFactory, reinterpret_cast<void **>(factory.Receive()));
        if (Failed(result) || !factory)
            throw TLoadError { QStringLiteral("DllGetClassObject"),
                               QStringLiteral("failed with %1").arg(HResultText(result)) };
        result = factory->CreateInstance(
            nullptr, IID_IUnknown, reinterpret_cast<void **>(ioAddin.Object.Receive()));
        factory = {};
        if (Failed(result) || !ioAddin.Object)
            throw TLoadError { QStringLiteral("CreateInstance"),
                               QStringLiteral("failed with %1").arg(HResultText(result)) };
    });
}

// The caller keeps its own reference; the record takes another. A null object returns false
// without a report, and a ProgId that is already loaded returns true with iObject left unused.
bool THostAddins::Attach(const QString &iProgId, IUnknown *iObject)
{
    if (!iObject)
        return false;
    return Add(iProgId,
               [iObject](TAddin &ioAddin) { ioAddin.Object = TComPtr<IUnknown>::Share(iObject); });
}

// Runs iMake on a fresh record and enters it in FAddins only when every step has succeeded, so the
// list holds no half-started add-in. On failure Unload accepts the record at whatever stage it is,
// as it skips what was not set.
bool THostAddins::Add(const QString &iProgId, const std::function<void(TAddin &)> &iMake)
{
    if (Object(iProgId))
        return true;
    // Shared, because the site and the deferred calls refer to it weakly and lock it for each use.
    auto addin = std::make_shared<TAddin>();
    addin->ProgId = iProgId;
    addin->Report = [this](const QString &iMessage) { Report(iMessage); };
    try {
        iMake(*addin);
        // The connection is optional: an object without one is not started and gets no messages,
        // but can still supply functions.
        if (const TComPtr<IAddinConnection> connection
            = ComQuery<IAddinConnection>(addin->Object.Get())) {
            addin->Site = TComPtr<THostAddinSite>::Adopt(new THostAddinSite(FState, addin));
            // Set before the start, so that a message posted from it finds its add-in.
            addin->Connection = connection;
            HRESULT started = E_FAIL;
            QString why;
            // A failing result and an exception both end up as a text in why, so both are reported
            // under the step "start".
            try {
                started = connection->OnConnection(&FApplication, addin->Site.Get());
                why = QStringLiteral("failed with %1").arg(HResultText(started));
            } catch (...) {
                why = ExceptionText(std::current_exception());
            }
            if (Failed(started)) {
                // A set Connection means a started add-in, which this one is not.
                addin->Connection = {};
                throw TLoadError { QStringLiteral("start"), why };
            }
        }
        TComPtr<IDispatch> dispatch;
        addin->Object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(dispatch.Receive()));
        if (dispatch) {
            std::uint32_t count = 0;
            // Answering to IDispatch is not enough: only an object that also has type information
            // is joined to the formula engine.
            if (Succeeded(dispatch->GetTypeInfoCount(&count)) && count > 0) {
                addin->Functions = dispatch;
                FApplication.Engine().AddFunctionLibrary(dispatch.Get());
            }
        }
    } catch (const TLoadError &iError) {
        Report(QStringLiteral("Add-in \"%1\" not loaded, %2: %3.")
                   .arg(iProgId, iError.Step, iError.Detail));
        Unload(*addin);
        return false;
    } catch (...) {
        Report(QStringLiteral("Add-in \"%1\" not loaded: %2.")
                   .arg(iProgId, ExceptionText(std::current_exception())));
        Unload(*addin);
        return false;
    }
    FAddins.push_back(std::move(addin));
    return true;
}

// Gives back what the record holds, outermost first: the engine's functions, waiting messages,
// panes and ribbon, then the references, then the library. The order matters, since releasing an
// object runs the library's code. It does not call OnDisconnection; End does that beforehand.
void THostAddins::Unload(TAddin &ioAddin)
{
    if (ioAddin.Functions) {
        // The engine may already be gone when the host shuts down; there is then nothing to leave.
        if (TFormulaEngine *engine = FApplication.EngineIfAlive())
            engine->RemoveFunctionLibrary(ioAddin.Functions.Get());
    }
    // Nothing of the library may be called after it is gone, messages included; its panes
    // and its ribbon's handlers are its code too.
    ioAddin.Posted.clear();
    if (THostWindowSet *windows = FState->Windows) {
        for (ITaskPaneItem *item : ioAddin.PaneItems)
            windows->RemoveTaskPaneItem(item);
        // A tab that is not shown needs no change to the windows; the reset further down releases
        // it.
        if (ioAddin.Ribbon && windows->AddinRibbon() == ioAddin.Ribbon) {
            windows->SetAddinRibbon(nullptr);
            // The pages left for deletion hold the tab's controls and handlers.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    ioAddin.PaneItems.clear();
    ioAddin.Ribbon = {};
    ioAddin.Functions = {};
    ioAddin.Connection = {};
    ioAddin.Object = {};
    ioAddin.Site = {};
    if (!ioAddin.Library)
        return;
    // Kept rather than closed, because something outside may still hold an object of the library.
    // UnloadFree decides, and does so for every library kept so far.
    FKept.emplace_back(ioAddin.Library, reinterpret_cast<void *>(ioAddin.CanUnloadNow));
    ioAddin.Library = nullptr;
    UnloadFree();
}

// Asks each kept library again at every call, so one that refused gets another chance at the next
// unload and at End.
void THostAddins::UnloadFree()
{
    std::erase_if(FKept, [](const std::pair<void *, void *> &iKept) {
        const auto canUnloadNow = reinterpret_cast<TCanUnloadNow>(iKept.second);
        // The starting value means "not yet": a library without the export, or one whose export
        // throws, stays loaded.
        HRESULT canUnload = S_FALSE;
        try {
            canUnload = canUnloadNow ? canUnloadNow() : S_FALSE;
        } catch (...) {
        }
        // A library whose objects are still referenced stays loaded.
        if (canUnload != S_OK)
            return false;
        dlclose(iKept.first);
        return true;
    });
}

QStringList THostAddins::Loaded() const
{
    QStringList result;
    for (const std::shared_ptr<TAddin> &addin : FAddins)
        result << addin->ProgId;
    return result;
}

// A borrowed pointer without a reference of its own; a caller that keeps it must add one. Null
// when no such add-in is loaded.
IUnknown *THostAddins::Object(const QString &iProgId) const
{
    for (const std::shared_ptr<TAddin> &addin : FAddins)
        if (addin->ProgId.compare(iProgId, Qt::CaseInsensitive) == 0)
            return addin->Object.Get();
    return nullptr;
}

int THostAddins::ColorScheme() const
{
    return FState->ColorScheme;
}

// 0 and 255 are accepted, 256 and -1 return false. The present value returns true without telling
// the add-ins, as nothing has changed.
bool THostAddins::SetColorScheme(int iColorScheme)
{
    if (iColorScheme < 0 || iColorScheme > 255)
        return false;
    if (iColorScheme == FState->ColorScheme)
        return true;
    // Stored before the add-ins are told, so one that asks its site for ColorScheme in the handler
    // reads the new value.
    FState->ColorScheme = iColorScheme;
    // Walks a copy, whose shared pointers keep the records alive and the loop valid even if a
    // handler causes add-ins to be loaded or ended.
    for (const std::shared_ptr<TAddin> &addin : std::vector(FAddins)) {
        if (!addin->Connection)
            continue;
        // Caught for each add-in by itself, so one that fails does not keep the rest from hearing
        // of the change.
        try {
            addin->Connection->OnColorSchemeChanged(iColorScheme);
        } catch (...) {
            Report(QStringLiteral("Add-in \"%1\": the colour scheme change failed: %2")
                       .arg(addin->ProgId, ExceptionText(std::current_exception())));
        }
    }
    return true;
}

void THostAddins::RunPostedMessages()
{
    FApplication.RunDeferredCalls();
}

int THostAddins::DroppedMessages() const
{
    return FState->Dropped;
}

// Last loaded, first ended. It can be called again: with the list empty, only the kept libraries
// are asked once more.
void THostAddins::End()
{
    while (!FAddins.empty()) {
        const std::shared_ptr<TAddin> addin = FAddins.back();
        // Out of the list before OnDisconnection, so Object and Loaded no longer name it, while
        // the local pointer keeps the record alive and the site usable during that call.
        FAddins.pop_back();
        if (addin->Connection) {
            try {
                // A failing result is only reported; Unload follows in either case.
                const HRESULT result = addin->Connection->OnDisconnection();
                if (Failed(result))
                    Report(QStringLiteral("Add-in \"%1\": its end failed with %2.")
                               .arg(addin->ProgId, HResultText(result)));
            } catch (...) {
                Report(QStringLiteral("Add-in \"%1\": its end failed: %2.")
                           .arg(addin->ProgId, ExceptionText(std::current_exception())));
            }
        }
        Unload(*addin);
    }
    // Add-ins unloaded later in the loop may have held objects of libraries that refused earlier.
    UnloadFree();
}

// Returns false when the user cancels, and true on acceptance even if the number was left as it
// was. The dialog's range is the one SetColorScheme accepts.
bool ChooseColorScheme(QWidget *iParent, THostAddins &ioAddins)
{
    QInputDialog dialog(iParent);
    dialog.setObjectName(QStringLiteral("ColorSchemeDialog"));
    dialog.setWindowTitle(QStringLiteral("Colour scheme"));
    dialog.setLabelText(QStringLiteral("Colour scheme (0 to 255):"));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(0, 255);
    dialog.setIntValue(ioAddins.ColorScheme());
    if (ExecModal(&dialog) != QDialog::Accepted)
        return false;
    return ioAddins.SetColorScheme(dialog.intValue());
}
