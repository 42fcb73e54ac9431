#pragma once

// The host's side of the task panes: the items an add-in asked for and their instances, one
// dock per item in each workbook window, kept in window order.

#include "platform/excel/HostTaskPane.h"

#include <QObject>

#include <memory>
#include <vector>

class QDockWidget;
class THostWindow;
class THostWindowSet;

// The window's dock area for a position; none for pUnknown.
Qt::DockWidgetArea TaskPaneArea(TTaskPanePosition iPosition);

class THostTaskPanes final : public QObject
{
public:
    explicit THostTaskPanes(THostWindowSet &iSet);
    ~THostTaskPanes() override;

    // Adds the item and, when it is enabled, its pane to every window. Throws
    // std::invalid_argument, adding nothing, when the pane class has no factory.
    ITaskPaneItem &AddItem(const TTaskPaneItemSettings &iSettings);
    // Destroys its instances, then the item.
    void RemoveItem(ITaskPaneItem *iItem);
    int ItemCount() const { return int(FItems.size()); }

    // The window's instances are made or go (OnDestroy) with it.
    void WindowOpened(THostWindow *iWindow);
    void WindowClosing(THostWindow *iWindow);

    // The item's dock goes to iPosition in every window, the item's Position becomes it, and
    // every instance is told of the resize. False when the item does not allow that position.
    bool Redock(ITaskPaneItem *iItem, TTaskPanePosition iPosition);
    // The dock of the item's instance in the window, or null.
    QDockWidget *Dock(ITaskPaneItem *iItem, THostWindow *iWindow) const;

protected:
    bool eventFilter(QObject *iWatched, QEvent *iEvent) override;

private:
    class TItem;
    TItem *Find(ITaskPaneItem *iItem) const;

    THostWindowSet &FSet;
    std::vector<std::unique_ptr<TItem>> FItems;
    bool FMoving = false;
};
