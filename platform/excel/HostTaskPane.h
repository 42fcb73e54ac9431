#pragma once

// Task panes as an add-in sees them: an item names a pane class with its factory, where its
// panes dock and whether they show; the host makes one pane instance per workbook window.
// Header-only: the add-in and the host each compile it; only interfaces and these inline
// types cross between them.

#include "platform/excel/ExcelObjects.h"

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

// One pane instance, made by its item's factory. The host sets its window and item before
// OnCreate and calls the events below; the widget itself goes into the window's dock.
class TTaskPane : public QWidget
{
public:
    using QWidget::QWidget;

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

private:
    TComPtr<IWindow> FWindow;
    ITaskPaneItem *FItem = nullptr;
};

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
