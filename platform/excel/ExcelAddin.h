#pragma once

// How the host and an add-in library meet: the add-in object's connection interface, which the
// host calls at start and end, and the site the host hands it. Only interfaces cross the
// library boundary; both sides compile this header.

#include "platform/com/ComTypes.h"
#include "platform/excel/ExcelObjects.h"

#include <QString>

#include <memory>

struct TRibbonTab;
struct TTaskPaneItemSettings;
class ITaskPaneItem;

// A reference that does not keep its object alive: Resolve gives the object while it lives
// (or, for a workbook, while it is open), else E_FAIL and nothing.
class IWeakReference : public IUnknown
{
public:
    static constexpr TGuid Iid = ComGuid("{1C7A9F52-6E0B-4D3A-B8C1-4F2E9A7D5B60}");
    virtual HRESULT Resolve(const TGuid &iIid, void **oObject) = 0;

protected:
    ~IWeakReference() = default;
};

// What an object offers that a posted message may name without keeping it alive.
class IWeakReferenceSource : public IUnknown
{
public:
    static constexpr TGuid Iid = ComGuid("{8D3E6B14-2A9F-4C57-9E0D-7B1C5A3F2E86}");
    virtual HRESULT GetWeakReference(IWeakReference **oReference) = 0;

protected:
    ~IWeakReferenceSource() = default;
};

// The weak reference of one object, made by the object and cut by it when it goes (or closes).
class TComWeakReference final : public TComObject, public IWeakReference
{
public:
    explicit TComWeakReference(IUnknown *iObject)
        : FObject(iObject)
    {
    }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        if (iIid != IID_IUnknown && iIid != IWeakReference::Iid)
            return E_NOINTERFACE;
        *oObject = static_cast<IWeakReference *>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    HRESULT Resolve(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        return FObject ? FObject->QueryInterface(iIid, oObject) : E_FAIL;
    }
    void Disconnect() { FObject = nullptr; }

private:
    IUnknown *FObject; // Not counted; null once the object is gone.
};

// The host's side of one connected add-in.
class IAddinSite : public IUnknown
{
public:
    static constexpr TGuid Iid = ComGuid("{5E2F8A31-9C4D-4B76-A1E8-3D0B7C6F9A42}");

    // The host's colour scheme, 0 to 255.
    virtual int ColorScheme() = 0;
    // Posts a message to the add-in's OnSendMessage and returns at once. Messages arrive in
    // posting order, after the current event handler and never inside a formula evaluation.
    // A message whose target is gone by then is dropped; iTarget may be null. The target is held
    // weakly when it offers IWeakReferenceSource, else with a counted reference.
    virtual void SendMessage(int iMsg, IUnknown *iTarget, qint64 iLParam) = 0;

    // The add-in's ribbon tab, beside the host's commands in every window; null removes it.
    // The host keeps it until the add-in ends.
    virtual void SetRibbon(std::shared_ptr<TRibbonTab> iTab) = 0;
    // Every window reads the tab's description again.
    virtual void InvalidateRibbon() = 0;
    // A task-pane item with a pane in every workbook window while enabled; it goes when the
    // add-in ends. Throws std::invalid_argument, adding nothing, when its pane class has no
    // factory: the add-in's start then fails.
    virtual ITaskPaneItem *AddTaskPaneItem(const TTaskPaneItemSettings &iSettings) = 0;
    // The add-in's items in the order added; 0-based, null past the end.
    virtual int TaskPaneItemCount() = 0;
    virtual ITaskPaneItem *TaskPaneItem(int iIndex) = 0;
    // One line in the host's log, under the add-in's name; a site without a log drops it.
    virtual void Log(const QString &iLine) { Q_UNUSED(iLine); }

protected:
    ~IAddinSite() = default;
};

// What an add-in object offers to be started and ended by the host. Each call may throw; the
// host catches it.
class IAddinConnection : public IUnknown
{
public:
    static constexpr TGuid Iid = ComGuid("{B34D1E7C-0F62-4A8B-9D5E-6C27A1F83B94}");

    // The start: the host's application object (the add-in makes none of its own) and its site,
    // both of which the add-in may hold until OnDisconnection. A failure ends the add-in: the
    // host reports it and unloads the library without calling OnDisconnection.
    virtual HRESULT OnConnection(IApplication *iApplication, IAddinSite *iSite) = 0;
    // The end, before the host releases the object and unloads the library.
    virtual HRESULT OnDisconnection() = 0;
    virtual void OnColorSchemeChanged(int iColorScheme) = 0;
    // iTarget: the message's target, alive, or null when it was posted without one.
    virtual void OnSendMessage(int iMsg, IUnknown *iTarget, qint64 iLParam) = 0;

protected:
    ~IAddinConnection() = default;
};
