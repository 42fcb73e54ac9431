/*
 * Records what an add-in hands its host and lets a test play the host's part. The add-in registers
 * pane items and a ribbon tab through the site, and the test reads them back from public fields.
 * Registering an item creates no pane: that happens when the test calls OpenWindow on it, once per
 * simulated window. The site owns the items and each item owns its panes, so RemoveAll ends them
 * together.
 */
#pragma once

// The host's side of a started add-in, as the test's own: it records the tab it is handed and
// the task-pane items, and makes an item's panes when a test opens a window.

#include "platform/excel/ExcelAddin.h"
#include "platform/excel/HostRibbon.h"
#include "platform/excel/HostTaskPane.h"

#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class TFakePaneItem final : public ITaskPaneItem
{
public:
    explicit TFakePaneItem(const TTaskPaneItemSettings &iSettings)
        : Settings(iSettings)
        , FEnabled(iSettings.Enabled)
    {
    }

    TTaskPaneItemSettings Settings;

    QString PaneClassName() const override { return Settings.PaneClassName; }
    TTaskPanePosition Position() const override { return Settings.Position; }
    TTaskPaneDocks AllowedDocks() const override { return Settings.AllowedDocks; }
    bool Enabled() const override { return FEnabled; }
    // Disabling destroys the open panes, so pointers from Instance dangle afterwards. Enabling
    // again brings none back; that takes another OpenWindow.
    void SetEnabled(bool iEnabled) override
    {
        FEnabled = iEnabled;
        if (!iEnabled)
            FPanes.clear();
    }
    int InstanceCount() const override { return int(FPanes.size()); }
    // Valid from 0 to InstanceCount() - 1; at() throws otherwise, and -1 turns into a huge index
    // that throws too.
    TTaskPane *Instance(int iIndex) const override { return FPanes.at(std::size_t(iIndex)).get(); }
    void ShowTaskPane() override { }

    // A window opens: an instance when the item is enabled and its factory makes one.
    void OpenWindow()
    {
        if (!FEnabled)
            return;
        if (TTaskPane *pane = Settings.Factory()) {
            // The host is attached before OnCreate so that the pane can already reach its item
            // there.
            pane->AttachHost(this, {});
            FPanes.emplace_back(pane);
            pane->OnCreate();
        }
    }

private:
    bool FEnabled;
    std::vector<std::unique_ptr<TTaskPane>> FPanes;
};

class TFakeSite final : public TComObject, public IAddinSite
{
public:
    int Scheme = 0;
    bool ThrowOnSetRibbon = false;
    // Keeps its earlier value when SetRibbon throws.
    std::shared_ptr<TRibbonTab> Tab;
    int Invalidations = 0;
    QStringList Lines;
    std::vector<std::unique_ptr<TFakePaneItem>> Items;

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (iIid != IID_IUnknown && iIid != IAddinSite::Iid)
            return E_NOINTERFACE;
        // The caller receives its own reference and must Release it.
        AddRef();
        *oObject = static_cast<IAddinSite *>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    int ColorScheme() override { return Scheme; }
    void SendMessage(int, IUnknown *, qint64) override { }
    void SetRibbon(std::shared_ptr<TRibbonTab> iTab) override
    {
        // A null tab passes even with the flag set, so clearing the ribbon still works.
        if (iTab && ThrowOnSetRibbon)
            throw std::runtime_error("The ribbon cannot be shown");
        Tab = std::move(iTab);
    }
    void InvalidateRibbon() override { ++Invalidations; }
    ITaskPaneItem *AddTaskPaneItem(const TTaskPaneItemSettings &iSettings) override
    {
        // Held by pointer, so addresses given out earlier survive growth of the vector.
        Items.push_back(std::make_unique<TFakePaneItem>(iSettings));
        return Items.back().get();
    }
    int TaskPaneItemCount() override { return int(Items.size()); }
    ITaskPaneItem *TaskPaneItem(int iIndex) override { return Items.at(std::size_t(iIndex)).get(); }
    void Log(const QString &iLine) override { Lines << iLine; }
    // What the host does when the add-in ends.
    void RemoveAll()
    {
        Items.clear();
        Tab = {};
    }
};
