// The add-in's panes: classes registered by name, and the manager's items in the host's
// windows, where an item finds its class when the host makes an instance and an item whose
// class is not registered makes none.

#include "excel/TypeTaskPane.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostPaneDocks.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

namespace {

// Records what it is told, with the class name it was made under.
class TProbePane final : public TAddinTaskPane
{
public:
    explicit TProbePane(QString iKind)
        : Kind(std::move(iKind))
    {
    }
    QString Kind;
    QList<bool> Calls;
    void EnableDisable(bool iEnabled) override
    {
        Calls << iEnabled;
        TAddinTaskPane::EnableDisable(iEnabled);
    }
};

TAddinTaskPaneClass ProbeClass(const QString &iKind)
{
    return [iKind] { return new TProbePane(iKind); };
}

QString KindOf(TAddinTaskPane *iPane)
{
    auto *probe = dynamic_cast<TProbePane *>(iPane);
    return probe ? probe->Kind : QString();
}

// Installs a class for one test and puts back what was there.
struct TClassGuard
{
    TClassGuard(const QString &iName, TAddinTaskPaneClass iClass)
        : Name(iName)
        , Previous(RegisterTaskPaneClass(iName, std::move(iClass)))
    {
    }
    ~TClassGuard() { RegisterTaskPaneClass(Name, Previous); }
    QString Name;
    TAddinTaskPaneClass Previous;
};

TEST(AddinTaskPaneClasses, RegisteredByNameAndReplaced)
{
    const QString name = QStringLiteral("TProbeRegistryPane");
    EXPECT_FALSE(RegisterTaskPaneClass(name, ProbeClass("first")));
    const TAddinTaskPaneClass previous = RegisterTaskPaneClass(name, ProbeClass("second"));
    ASSERT_TRUE(previous);
    const std::unique_ptr<TAddinTaskPane> old(previous());
    EXPECT_EQ(KindOf(old.get()), QStringLiteral("first"));
    const std::unique_ptr<TAddinTaskPane> current(CreateTaskPane(name));
    EXPECT_EQ(KindOf(current.get()), QStringLiteral("second"));
    // Names compare exactly; an unknown name makes nothing.
    EXPECT_EQ(CreateTaskPane(name.toLower()), nullptr);
    EXPECT_EQ(CreateTaskPane(QStringLiteral("TUnknownPane")), nullptr);
    // An empty class takes the name away.
    EXPECT_TRUE(RegisterTaskPaneClass(name, {}));
    EXPECT_EQ(CreateTaskPane(name), nullptr);
    // A pane without a window has no workbook.
    EXPECT_FALSE(current->Workbook());
}

// The host's side of the manager: its window set.
class TWindowsSite final : public TComObject, public IAddinSite
{
public:
    explicit TWindowsSite(THostWindowSet &iWindows)
        : FWindows(iWindows)
    {
    }
    HRESULT QueryInterface(const TGuid &, void **) override { return E_NOINTERFACE; }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }
    int ColorScheme() override { return 0; }
    void SendMessage(int, IUnknown *, qint64) override { }
    void SetRibbon(std::shared_ptr<TRibbonTab>) override { }
    void InvalidateRibbon() override { }
    ITaskPaneItem *AddTaskPaneItem(const TTaskPaneItemSettings &iSettings) override
    {
        return &FWindows.AddTaskPaneItem(iSettings);
    }
    int TaskPaneItemCount() override { return 0; }
    ITaskPaneItem *TaskPaneItem(int) override { return nullptr; }
    void Log(const QString &) override { }

private:
    THostWindowSet &FWindows;
};

TEST(AddinTaskPaneItems, InstancesPerWindowOfTheirClass)
{
    const TComPtr<THostApplication> app = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet windows(*app.Get());
    windows.NewWorkbook();
    windows.NewWorkbook();
    const TClassGuard filter(QStringLiteral("TadxExcelTaskPane1"), ProbeClass("filter"));
    // The object pane's class is not registered.
    const TClassGuard object(QStringLiteral("TadxExcelTaskPane2"), {});

    TTaskPaneManager manager;
    TWindowsSite site(windows);
    manager.Connect(&site);
    ASSERT_EQ(manager.Count(), 2);

    // The filter pane: one per window, each on its window's workbook.
    const std::vector<TAddinTaskPane *> panes = AddinTaskPanes(manager.Item(0));
    ASSERT_EQ(panes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(KindOf(panes[std::size_t(i)]), QStringLiteral("filter"));
        EXPECT_EQ(panes[std::size_t(i)]->Workbook().Get(), app->Workbooks()->Item(i + 1).Get());
    }
    // The object pane, not enabled at start, then enabled without a class: no instance.
    EXPECT_EQ(manager.Item(1)->InstanceCount(), 0);
    manager.Item(1)->SetEnabled(true);
    EXPECT_EQ(manager.Item(1)->InstanceCount(), 0);
    EXPECT_TRUE(AddinTaskPanes(manager.Item(1)).empty());

    // Registered later: the next window's instance finds the class.
    const TClassGuard later(QStringLiteral("TadxExcelTaskPane2"), ProbeClass("object"));
    windows.NewWorkbook();
    const std::vector<TAddinTaskPane *> objects = AddinTaskPanes(manager.Item(1));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(KindOf(objects[0]), QStringLiteral("object"));
    EXPECT_EQ(objects[0]->Workbook().Get(), app->Workbooks()->Item(3).Get());
    EXPECT_EQ(AddinTaskPanes(manager.Item(0)).size(), 3u);
    EXPECT_TRUE(AddinTaskPanes(nullptr).empty());
    EXPECT_EQ(manager.Item(2), nullptr);
}

} // namespace
