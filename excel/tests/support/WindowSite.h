#pragma once

// The host's side of a started add-in for tests that open host windows in their own process.

#include "platform/excel/ExcelAddin.h"
#include "platform/excel/HostTaskPane.h"
#include "platform/excel/HostWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <vector>

// The host's side of the add-in, forwarding to windows of this process; it counts the
// invalidations and keeps the log lines.
class TWindowSite final : public TComObject, public IAddinSite
{
public:
    explicit TWindowSite(THostWindowSet &iSet)
        : FSet(iSet)
    {
    }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        if (iIid != IID_IUnknown && iIid != IAddinSite::Iid)
            return E_NOINTERFACE;
        *oObject = static_cast<IAddinSite *>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    int ColorScheme() override { return 0; }
    void SendMessage(int, IUnknown *, qint64) override { }
    void SetRibbon(std::shared_ptr<TRibbonTab> iTab) override { FSet.SetAddinRibbon(iTab); }
    void InvalidateRibbon() override
    {
        ++Invalidations;
        FSet.InvalidateRibbon();
    }
    ITaskPaneItem *AddTaskPaneItem(const TTaskPaneItemSettings &iSettings) override
    {
        FItems.push_back(&FSet.AddTaskPaneItem(iSettings));
        return FItems.back();
    }
    int TaskPaneItemCount() override { return int(FItems.size()); }
    ITaskPaneItem *TaskPaneItem(int iIndex) override
    {
        return iIndex >= 0 && iIndex < TaskPaneItemCount() ? FItems[std::size_t(iIndex)] : nullptr;
    }
    void Log(const QString &iLine) override { LogLines << iLine; }

    // What the host does when the add-in has ended.
    void End()
    {
        for (ITaskPaneItem *item : FItems)
            FSet.RemoveTaskPaneItem(item);
        FItems.clear();
        FSet.SetAddinRibbon(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int Invalidations = 0;
    QStringList LogLines;

private:
    THostWindowSet &FSet;
    std::vector<ITaskPaneItem *> FItems;
};
