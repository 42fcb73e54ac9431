/*
 * Keeps one docked pane per window for each enabled task pane item and tells the panes about
 * creation, resizing, cell edits and destruction. Items build their docks when they are enabled or
 * when a window opens, and drop them when disabled, removed or when the window closes. A drag in
 * one window goes through Redock, which moves the item's docks in the other windows too. Calls
 * into a pane can come back and change the items or instances, so the code looks instances up
 * again or works on copies after such calls.
 */
#include "platform/excel/HostPaneDocks.h"

#include "platform/excel/HostWindow.h"

#include <QDockWidget>
#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QStatusBar>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

// By TTaskPanePosition.
constexpr Qt::DockWidgetArea Areas[] = { Qt::NoDockWidgetArea,
                                         Qt::TopDockWidgetArea,
                                         Qt::BottomDockWidgetArea,
                                         Qt::RightDockWidgetArea,
                                         Qt::LeftDockWidgetArea };

// The inverse of the table: an area's index is its position's number, so the right area, at index
// 3, gives TTaskPanePosition(3). A value not in the table gives pUnknown.
TTaskPanePosition PositionOf(Qt::DockWidgetArea iArea)
{
    const auto found = std::find(std::begin(Areas), std::end(Areas), iArea);
    return found == std::end(Areas) ? TTaskPanePosition::pUnknown
                                    : TTaskPanePosition(found - std::begin(Areas));
}

// A workbook window as the panes see it.
class THostPaneWindow final : public THostObject<IWindow>
{
public:
    explicit THostPaneWindow(THostWorkbook *iWorkbook)
        : FWorkbook(TComPtr<THostWorkbook>::Share(iWorkbook))
    {
    }
    QString Caption() override { return FWorkbook->Name(); }
    TComPtr<IWorkbook> Parent() override
    {
        // A workbook without an application has no parent to hand out, so the caller must expect
        // an empty pointer.
        if (!FWorkbook->Application())
            return {};
        return TComPtr<IWorkbook>::Share(FWorkbook.Get());
    }

private:
    TComPtr<THostWorkbook> FWorkbook;
};

// Runs an event of the add-in's pane; a failure shows in the window's status bar.
template<typename TCall> void PaneEvent(THostWindow *iWindow, TCall iCall)
{
    // Qt does not support exceptions leaving an event handler or slot, and many of these calls
    // start in one. Exceptions not derived from std::exception still pass through, and without a
    // window the message is dropped.
    try {
        iCall();
    } catch (const std::exception &iError) {
        if (iWindow)
            iWindow->statusBar()->showMessage(QString::fromUtf8(iError.what()));
    }
}

// Gives iDock the extent its pane asks for across its side of iWindow, not the one it had
// on the side it came from (a pane dragged from the side to the top keeps its full height).
void FitDock(QMainWindow *iWindow, QDockWidget *iDock)
{
    if (!iWindow || !iDock)
        return;
    const Qt::DockWidgetArea area = iWindow->dockWidgetArea(iDock);
    if (area == Qt::NoDockWidgetArea)
        return;
    // A dock at the top or bottom spans the window's width, so only its height can be set; at the
    // sides it is the width. With a hint of 300 by 200, the pane gets height 200 at the top and
    // width 300 at the right.
    const bool across = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    const QSize hint = iDock->sizeHint();
    iWindow->resizeDocks(
        { iDock }, { across ? hint.height() : hint.width() }, across ? Qt::Vertical : Qt::Horizontal);
}

} // namespace

class THostTaskPanes::TItem final : public ITaskPaneItem
{
public:
    // One pane in one window. The QPointers turn null when Qt deletes the object behind them, so
    // they are tested before use. Created is set once OnCreate has returned, and Shown can only
    // follow it.
    struct TInstance
    {
        QPointer<THostWindow> Window;
        QPointer<QDockWidget> Dock;
        QPointer<TTaskPane> Pane;
        bool Created = false;
        bool Shown = false; // its first show told the pane
    };

    TItem(THostTaskPanes &iOwner, const TTaskPaneItemSettings &iSettings)
        : FOwner(iOwner)
        , FSettings(iSettings)
        , FPosition(iSettings.Position)
    {
    }

    QString PaneClassName() const override { return FSettings.PaneClassName; }
    TTaskPanePosition Position() const override { return FPosition; }
    TTaskPaneDocks AllowedDocks() const override { return FSettings.AllowedDocks; }
    bool Enabled() const override { return FEnabled; }
    void SetEnabled(bool iEnabled) override
    {
        if (iEnabled == FEnabled)
            return;
        // The flag is set before any pane is made, because Create refuses to work for a disabled
        // item.
        FEnabled = iEnabled;
        if (!iEnabled) {
            DestroyAll();
            return;
        }
        for (const QPointer<THostWindow> &window : FOwner.FSet.Windows())
            if (window)
                Create(window);
    }
    int InstanceCount() const override { return int(FInstances.size()); }
    TTaskPane *Instance(int iIndex) const override
    {
        if (iIndex < 0 || iIndex >= InstanceCount())
            return nullptr;
        return FInstances[size_t(iIndex)].Pane;
    }
    void ShowTaskPane() override
    {
        if (!FEnabled)
            return;
        THostWindowSet &set = FOwner.FSet;
        // The active workbook's window is preferred, then the first window of the set; with no
        // window at all the call does nothing. A window that has no pane yet gets one here.
        THostWindow *window = set.WindowOf(set.Application().ActiveHostWorkbook());
        if (!window && !set.Windows().empty())
            window = set.Windows().front();
        if (!window)
            return;
        TInstance *instance = Of(window);
        if (!instance)
            instance = Create(window);
        if (instance && instance->Dock) {
            instance->Dock->show();
            instance->Dock->raise();
        }
    }

    // The area for the item's position: the first allowed when it allows none.
    Qt::DockWidgetArea Area() const
    {
        if (FSettings.AllowedDocks & TaskPaneDock(FPosition))
            return TaskPaneArea(FPosition);
        // The order of this list decides the fallback: a left position with only top and bottom
        // allowed ends up at the top.
        for (TTaskPanePosition position : { TTaskPanePosition::pRight,
                                            TTaskPanePosition::pLeft,
                                            TTaskPanePosition::pTop,
                                            TTaskPanePosition::pBottom })
            if (FSettings.AllowedDocks & TaskPaneDock(position))
                return TaskPaneArea(position);
        return Qt::RightDockWidgetArea;
    }
    Qt::DockWidgetAreas AllowedAreas() const
    {
        Qt::DockWidgetAreas areas;
        for (TTaskPanePosition position : { TTaskPanePosition::pRight,
                                            TTaskPanePosition::pLeft,
                                            TTaskPanePosition::pTop,
                                            TTaskPanePosition::pBottom })
            if (FSettings.AllowedDocks & TaskPaneDock(position))
                areas |= TaskPaneArea(position);
        // An empty set would leave the dock no place to go, so it falls back to the right, as Area
        // does.
        return areas ? areas : Qt::DockWidgetAreas(Qt::RightDockWidgetArea);
    }

    TInstance *Of(THostWindow *iWindow)
    {
        for (TInstance &instance : FInstances)
            if (instance.Window == iWindow)
                return &instance;
        return nullptr;
    }
    TInstance *OfDock(QObject *iDock)
    {
        for (TInstance &instance : FInstances)
            if (instance.Dock == iDock)
                return &instance;
        return nullptr;
    }

    TInstance *Create(THostWindow *iWindow)
    {
        // Keeps to one instance per window: a second call returns the existing one. The pointer
        // returned from here points into FInstances and is good only until that vector changes.
        if (!FEnabled || Of(iWindow))
            return Of(iWindow);
        TTaskPane *pane = nullptr;
        // If the factory throws, pane stays null and the general message below replaces the
        // exception's text in the status bar.
        PaneEvent(iWindow, [&] { pane = FSettings.Factory(); });
        if (!pane) {
            iWindow->statusBar()->showMessage(
                QStringLiteral("The task pane \"%1\" could not be made.")
                    .arg(FSettings.PaneClassName));
            return nullptr;
        }
        auto *dock = new QDockWidget(iWindow);
        dock->setObjectName(FSettings.PaneClassName);
        dock->setWindowTitle(pane->windowTitle().isEmpty() ? FSettings.PaneClassName
                                                           : pane->windowTitle());
        dock->setAllowedAreas(AllowedAreas());
        dock->setFeatures(FSettings.AllowDragging
                              ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable
                              : QDockWidget::DockWidgetClosable);
        // An empty title bar widget takes the place of the normal one, which hides the header.
        if (!FSettings.AlwaysShowHeader)
            dock->setTitleBarWidget(new QWidget(dock));
        // The dock becomes the pane's parent here, so deleting the dock later deletes the pane
        // with it.
        dock->setWidget(pane);
        pane->AttachHost(this, HostAdopt<IWindow>(new THostPaneWindow(iWindow->Workbook())));
        QObject::connect(pane, &QWidget::windowTitleChanged, dock, &QWidget::setWindowTitle);
        // FMoving tells the host's moves from the user's; without that test, Redock's own
        // addDockWidget calls could start another Redock. The queued fit has the dock as its
        // context, so Qt drops it if the dock is deleted first, and a window that is gone reaches
        // FitDock as null.
        QObject::connect(
            dock,
            &QDockWidget::dockLocationChanged,
            &FOwner,
            [this, dock, window = QPointer<THostWindow>(iWindow)](Qt::DockWidgetArea iArea) {
                // A drag by the user; the host's own moves are not re-docks.
                if (!FOwner.FMoving && iArea != Qt::NoDockWidgetArea
                    && PositionOf(iArea) != FPosition) {
                    FOwner.Redock(this, PositionOf(iArea));
                    // The drop sizes the dock after this signal, from the gap it was dragged
                    // into; the fit follows once that is done.
                    QMetaObject::invokeMethod(
                        dock, [window, dock] { FitDock(window, dock); }, Qt::QueuedConnection);
                }
            });
        // The filter goes on before the dock joins the window. A show during addDockWidget still
        // finds no instance and is passed over, which the visibility check after OnCreate makes up
        // for.
        dock->installEventFilter(&FOwner);
        iWindow->addDockWidget(Area(), dock);

        FInstances.push_back({ iWindow, dock, pane, false });
        // In window order, whatever order they were made in.
        const auto &windows = FOwner.FSet.Windows();
        // With windows A, B, C and panes made for C and then A, the ranks 2 and 0 put A's pane
        // first. A window not in the set ranks after the others.
        const auto rank = [&](const TInstance &iInstance) {
            return std::find(windows.begin(), windows.end(), iInstance.Window) - windows.begin();
        };
        std::stable_sort(FInstances.begin(),
                         FInstances.end(),
                         [&](const TInstance &iFirst, const TInstance &iSecond) {
                             return rank(iFirst) < rank(iSecond);
                         });
        PaneEvent(iWindow, [&] { pane->OnCreate(); });
        // OnCreate runs the pane's own code, which may disable the item or cause more panes to be
        // made, so the instance is looked up afresh instead of being kept from before the call.
        // The return value is looked up again after FirstShow for the same reason.
        TInstance *made = Of(iWindow);
        if (made)
            made->Created = true;
        // Shown before OnCreate (the window was on screen already): its first show now.
        if (made && made->Dock && made->Dock->isVisible())
            FirstShow(*made);
        return Of(iWindow);
    }

    // OnDestroy, then the dock goes unless its window is going with it.
    void Destroy(THostWindow *iWindow, bool iKeepDock)
    {
        const auto found
            = std::find_if(FInstances.begin(), FInstances.end(), [&](const TInstance &iInstance) {
                  return iInstance.Window == iWindow;
              });
        if (found == FInstances.end())
            return;
        // The instance is copied and erased before OnDestroy runs, so a call back into the item no
        // longer finds it and cannot destroy it twice. The pane is tested again afterwards because
        // OnDestroy may have deleted it.
        const TInstance instance = *found;
        FInstances.erase(found);
        if (instance.Pane) {
            PaneEvent(iWindow, [&] { instance.Pane->OnDestroy(); });
            if (instance.Pane)
                instance.Pane->DetachHost();
        }
        if (!iKeepDock && instance.Dock) {
            if (instance.Window)
                instance.Window->removeDockWidget(instance.Dock);
            delete instance.Dock.data();
        }
    }
    void DestroyAll()
    {
        // Destroy takes out one instance per pass, and the front is read anew each time, so the
        // loop copes with a list that OnDestroy changes.
        while (!FInstances.empty())
            Destroy(FInstances.front().Window, false);
    }

    // The pane's first OnResize, once it is made and on screen.
    void FirstShow(TInstance &ioInstance)
    {
        if (ioInstance.Shown || !ioInstance.Created)
            return;
        // Set before the call, so a show event raised from within OnResize does not report a first
        // show again. The pane pointer is copied because ioInstance may move or vanish during the
        // call.
        ioInstance.Shown = true;
        if (const QPointer<TTaskPane> pane = ioInstance.Pane)
            PaneEvent(ioInstance.Window, [&] { pane->OnResize(); });
    }

    void SetPosition(TTaskPanePosition iPosition) { FPosition = iPosition; }
    std::vector<TInstance> &Instances() { return FInstances; }

private:
    THostTaskPanes &FOwner;
    TTaskPaneItemSettings FSettings;
    TTaskPanePosition FPosition;
    bool FEnabled = false;
    std::vector<TInstance> FInstances;

    friend class THostTaskPanes;
};

Qt::DockWidgetArea TaskPaneArea(TTaskPanePosition iPosition)
{
    // The position is used directly as an index, so it must be one of the five values the table
    // covers.
    return Areas[int(iPosition)];
}

THostTaskPanes::THostTaskPanes(THostWindowSet &iSet)
    : FSet(iSet)
{
}

THostTaskPanes::~THostTaskPanes()
{
    // The docks go while the items are still alive, since the docks' signal handlers hold a plain
    // pointer to their item.
    for (const std::unique_ptr<TItem> &item : FItems)
        item->DestroyAll();
}

ITaskPaneItem &THostTaskPanes::AddItem(const TTaskPaneItemSettings &iSettings)
{
    // Checked before anything is stored, so a rejected item leaves the list as it was.
    if (!iSettings.Factory)
        throw std::invalid_argument(QStringLiteral("The task pane class \"%1\" has no factory.")
                                        .arg(iSettings.PaneClassName)
                                        .toStdString());
    // The item joins the list before it is enabled, because enabling makes panes at once and both
    // Redock and the event filter find items through FItems. Held by unique_ptr, it keeps its
    // address when the vector grows, so the returned reference stays good until the item is
    // removed.
    FItems.push_back(std::make_unique<TItem>(*this, iSettings));
    TItem &item = *FItems.back();
    item.SetEnabled(iSettings.Enabled);
    return item;
}

void THostTaskPanes::RemoveItem(ITaskPaneItem *iItem)
{
    const auto found
        = std::find_if(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TItem> &iOwned) {
              return iOwned.get() == iItem;
          });
    if (found == FItems.end())
        return;
    (*found)->DestroyAll();
    FItems.erase(found);
}

// Only compares addresses, so a pointer to an item already removed gives null without being read.
THostTaskPanes::TItem *THostTaskPanes::Find(ITaskPaneItem *iItem) const
{
    for (const std::unique_ptr<TItem> &item : FItems)
        if (item.get() == iItem)
            return item.get();
    return nullptr;
}

void THostTaskPanes::WindowOpened(THostWindow *iWindow)
{
    // Disabled items make nothing here; they catch up on the open windows when they are enabled.
    for (const std::unique_ptr<TItem> &item : FItems)
        item->Create(iWindow);
    iWindow->AddAfterCellEdit([this, iWindow](IRange *) {
        // Each item's pane of this window, in item order; a pane may disable an item.
        for (size_t index = 0; index < FItems.size(); ++index)
            if (TItem::TInstance *instance = FItems[index]->Of(iWindow))
                if (QPointer<TTaskPane> pane = instance->Pane)
                    pane->OnAfterCellEdit();
    });
}

void THostTaskPanes::WindowClosing(THostWindow *iWindow)
{
    // The panes hear OnDestroy now, but the docks are left for the window to delete as its
    // children.
    for (const std::unique_ptr<TItem> &item : FItems)
        item->Destroy(iWindow, true);
}

bool THostTaskPanes::Redock(ITaskPaneItem *iItem, TTaskPanePosition iPosition)
{
    TItem *item = Find(iItem);
    if (!item || !(item->AllowedDocks() & TaskPaneDock(iPosition)))
        return false;
    // The position belongs to the item, so a drag in one window changes it for the others and for
    // windows opened later.
    item->SetPosition(iPosition);
    const Qt::DockWidgetArea area = TaskPaneArea(iPosition);
    {
        // While this is set, the location handler starts no further Redock and the event filter
        // sends no OnResize. It is restored at the end of the block, before the panes are told.
        const QScopedValueRollback moving(FMoving, true);
        for (const TItem::TInstance &instance : item->Instances()) {
            if (!instance.Window || !instance.Dock)
                continue;
            // In the window where the user dragged, the dock is already in place and is not added
            // again.
            if (instance.Window->dockWidgetArea(instance.Dock) != area)
                instance.Window->addDockWidget(area, instance.Dock);
            FitDock(instance.Window, instance.Dock);
        }
    }
    // Each pane gets one OnResize here for the whole move. The loop runs over a copy, because a
    // pane's handler may change the item's instances.
    for (const TItem::TInstance &instance : std::vector<TItem::TInstance>(item->Instances()))
        if (instance.Pane)
            PaneEvent(instance.Window, [&] { instance.Pane->OnResize(); });
    return true;
}

QDockWidget *THostTaskPanes::Dock(ITaskPaneItem *iItem, THostWindow *iWindow) const
{
    TItem *item = Find(iItem);
    TItem::TInstance *instance = item ? item->Of(iWindow) : nullptr;
    return instance ? instance->Dock.data() : nullptr;
}

bool THostTaskPanes::eventFilter(QObject *iWatched, QEvent *iEvent)
{
    const QEvent::Type type = iEvent->type();
    if (type != QEvent::Show && type != QEvent::Resize)
        return QObject::eventFilter(iWatched, iEvent);
    for (const std::unique_ptr<TItem> &item : FItems) {
        TItem::TInstance *instance = item->OfDock(iWatched);
        if (!instance)
            continue;
        if (type == QEvent::Show) {
            // The resize of a first show comes before it, while the dock is still hidden.
            item->FirstShow(*instance);
        } else if (!FMoving && instance->Shown && instance->Pane
                   && static_cast<QWidget *>(iWatched)->isVisible()) {
            const auto *resize = static_cast<QResizeEvent *>(iEvent);
            // Resize events that leave the size unchanged are not passed on. Earlier tests hold
            // back those from before the first show, from a hidden dock or from Redock, which
            // reports its own.
            if (resize->size() != resize->oldSize())
                PaneEvent(instance->Window, [&] { instance->Pane->OnResize(); });
        }
        // A dock belongs to one item, so the search ends here; it also keeps the loop from going
        // on over a list the pane's handler may have changed.
        break;
    }
    // The event is only observed, and the dock still handles it itself.
    return QObject::eventFilter(iWatched, iEvent);
}
