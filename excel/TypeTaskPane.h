#pragma once

// The add-in's task panes: the base class of the filter and object panes, the pane classes
// registered by name, and the task-pane manager whose items the host shows.

#include "platform/excel/HostTaskPane.h"

#include <QString>

#include <functional>
#include <vector>

class IWorkbook;

// How the filter pane lays out its filters: side by side when docked at the top or bottom,
// as a tree when docked left or right.
enum TTaskPaneOrientation { toHorizontal, toVertical };

// Base of the add-in's panes.
class TAddinTaskPane : public TTaskPane
{
public:
    using TTaskPane::TTaskPane;

    // The workbook of the pane's window (the very object Workbooks.Item gives); nothing
    // while the pane has no window or its workbook has closed.
    TComPtr<IWorkbook> Workbook() const;
    // Enables or disables the pane's input while the host is busy (a cell edit).
    virtual void EnableDisable(bool iEnabled);
};

// Makes a new pane of one class.
using TAddinTaskPaneClass = std::function<TAddinTaskPane *()>;

// Registers a pane class under its name; a class already registered under that name is
// replaced and given back (empty when there was none). An empty class removes the name.
TAddinTaskPaneClass RegisterTaskPaneClass(const QString &iName, TAddinTaskPaneClass iClass);
// A new pane of the class registered under iName; null when none is.
TAddinTaskPane *CreateTaskPane(const QString &iName);

// One item of the manager as designed: its pane class by name and where it docks.
struct TTaskPaneItemDesign
{
    QString PaneClassName;
    TTaskPanePosition Position = TTaskPanePosition::pRight;
    TTaskPaneDocks AllowedDocks = TaskPaneAllDocks;
    bool Enabled = true;
    bool AlwaysShowHeader = true;
    bool AllowDragging = true;
};

// The module's task-pane items: item 0 the filter pane ("TadxExcelTaskPane1"), item 1 the
// object pane ("TadxExcelTaskPane2"). Connect hands them to the host, whose items then make
// an instance per window by looking the class up at that moment.
class TTaskPaneManager
{
public:
    TTaskPaneManager();

    const std::vector<TTaskPaneItemDesign> &Designs() const { return FDesigns; }
    // Adds every item to the site; what was added stays listed when a later one throws.
    void Connect(IAddinSite *iSite);
    // Forgets the host's items (the host removes them when the add-in ends).
    void Disconnect() { FItems.clear(); }

    int Count() const { return int(FItems.size()); }
    // The host's item by index; null before Connect or past the end.
    ITaskPaneItem *Item(int iIndex) const;

private:
    std::vector<TTaskPaneItemDesign> FDesigns;
    std::vector<ITaskPaneItem *> FItems;
};

// The panes of an item that are add-in panes, in window order; none for a null item.
std::vector<TAddinTaskPane *> AddinTaskPanes(ITaskPaneItem *iItem);
