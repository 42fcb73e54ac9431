#pragma once

// Task panes as an add-in sees them: an item names a pane class with its factory, where its
// panes dock and whether they show; the host makes one pane instance per workbook window.
// Header-only: the add-in and the host each compile it; only interfaces and these inline
// types cross between them.

#include "platform/excel/ExcelAddin.h"

#include <QWidget>

#include <functional>

// A workbook window of the host.
class IWindow : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{0B4F4C2E-7D61-4E0A-9C39-2F51B7A0D6E4}");
    virtual QString Caption() = 0;
    // The workbook the window shows: the very object that Workbooks.Item gives; nothing once
    // the workbook has closed.
    virtual TComPtr<IWorkbook> Parent() = 0;

protected:
    ~IWindow() = default;
};

enum class TTaskPanePosition { pUnknown, pTop, pBottom, pRight, pLeft };

// A set of dock positions.
using TTaskPaneDocks = unsigned;
constexpr TTaskPaneDocks TaskPaneDock(TTaskPanePosition iPosition)
{
    return 1u << unsigned(iPosition);
}
constexpr TTaskPaneDocks TaskPaneAllDocks = TaskPaneDock(TTaskPanePosition::pTop)
    | TaskPaneDock(TTaskPanePosition::pBottom) | TaskPaneDock(TTaskPanePosition::pRight)
    | TaskPaneDock(TTaskPanePosition::pLeft);

class ITaskPaneItem;
class TTaskPane;
class TTaskPaneObject;

// A pane instance as a message names it (TTaskPane::Object): its pane while that lives.
class ITaskPaneInstance : public IUnknown
{
public:
    static constexpr TGuid Iid = ComGuid("{4A7E1C09-5B32-4D8F-A6E0-9C13F2B7D584}");
    // Null once the pane has gone.
    virtual TTaskPane *Pane() = 0;

protected:
    ~ITaskPaneInstance() = default;
};

// One pane instance, made by its item's factory. The host sets its window and item before
// OnCreate and calls the events below; the widget itself goes into the window's dock.
class TTaskPane : public QWidget
{
public:
    using QWidget::QWidget;
    ~TTaskPane() override;

    // The instance as a message may name it: held weakly, so that a message naming a pane
    // that has gone by its delivery is dropped.
    IUnknown *Object();

    // The window showing this instance.
    IWindow *Window() const { return FWindow.Get(); }
    ITaskPaneItem *Item() const { return FItem; }

    // After the instance is docked in its window.
    virtual void OnCreate() { }
    // Before the instance goes (its window closes, its item is disabled or removed).
    virtual void OnDestroy() { }
    // Its dock changed size or position.
    virtual void OnResize() { }
    // A cell edit in its window is committed: the edited cell is the active cell and still
    // holds its old content.
    virtual void OnAfterCellEdit() { }

    // Host side.
    void AttachHost(ITaskPaneItem *iItem, TComPtr<IWindow> iWindow)
    {
        FItem = iItem;
        FWindow = std::move(iWindow);
    }
    // After OnDestroy: from now on a message naming the instance is dropped.
    void DetachHost();

private:
    TComPtr<IWindow> FWindow;
    ITaskPaneItem *FItem = nullptr;
    TComPtr<TTaskPaneObject> FObject;
};

// The COM face of a pane instance; cut from the pane when the pane goes.
class TTaskPaneObject final : public TComObject,
                              public ITaskPaneInstance,
                              public IWeakReferenceSource
{
public:
    explicit TTaskPaneObject(TTaskPane *iPane)
        : FPane(iPane)
    {
    }
    ~TTaskPaneObject() override
    {
        if (FWeak)
            FWeak->Disconnect();
    }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        if (iIid == IID_IUnknown || iIid == ITaskPaneInstance::Iid)
            *oObject = static_cast<ITaskPaneInstance *>(this);
        else if (iIid == IWeakReferenceSource::Iid)
            *oObject = static_cast<IWeakReferenceSource *>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    TTaskPane *Pane() override { return FPane; }
    HRESULT GetWeakReference(IWeakReference **oReference) override
    {
        if (!oReference)
            return E_POINTER;
        *oReference = nullptr;
        if (!FPane)
            return E_FAIL;
        if (!FWeak)
            FWeak = TComPtr<TComWeakReference>::Adopt(
                new TComWeakReference(static_cast<ITaskPaneInstance *>(this)));
        FWeak->AddRef();
        *oReference = FWeak.Get();
        return S_OK;
    }
    void Disconnect()
    {
        FPane = nullptr;
        if (FWeak)
            FWeak->Disconnect();
    }

private:
    TTaskPane *FPane;
    TComPtr<TComWeakReference> FWeak;
};

inline TTaskPane::~TTaskPane()
{
    DetachHost();
}

inline void TTaskPane::DetachHost()
{
    if (FObject)
        FObject->Disconnect();
}

inline IUnknown *TTaskPane::Object()
{
    if (!FObject)
        FObject = TComPtr<TTaskPaneObject>::Adopt(new TTaskPaneObject(this));
    return static_cast<ITaskPaneInstance *>(FObject.Get());
}

// What an add-in asks for; the host reports an item without a factory and adds none.
struct TTaskPaneItemSettings
{
    QString PaneClassName;
    std::function<TTaskPane *()> Factory;
    TTaskPanePosition Position = TTaskPanePosition::pRight;
    TTaskPaneDocks AllowedDocks = TaskPaneAllDocks;
    bool Enabled = true;
    bool AlwaysShowHeader = true;
    bool AllowDragging = true;
};

class ITaskPaneItem
{
public:
    virtual QString PaneClassName() const = 0;
    // Where its panes dock: the last re-dock in any window sets it for all.
    virtual TTaskPanePosition Position() const = 0;
    virtual TTaskPaneDocks AllowedDocks() const = 0;
    virtual bool Enabled() const = 0;
    // Enabling makes an instance in every window; disabling destroys them.
    virtual void SetEnabled(bool iEnabled) = 0;
    // The instances, one per window showing the item, in window order; 0-based.
    virtual int InstanceCount() const = 0;
    virtual TTaskPane *Instance(int iIndex) const = 0;
    // Shows the active window's instance (made when it has none); nothing while disabled.
    virtual void ShowTaskPane() = 0;

protected:
    ~ITaskPaneItem() = default;
};
