/*
 * Keeps a table of pane factories by name and describes the two task-pane items that use them. The
 * manager's constructor sets up the designs, Connect turns each into an item of the host, and the
 * host later calls the item's factory, which looks the name up in the table. A class therefore has
 * to be registered before the host makes its first instance, not before Connect.
 */
#include "excel/TypeTaskPane.h"

#include "platform/excel/ExcelObjects.h"

#include <QHash>

namespace {

// A static inside the function is built on first use, so a class can be registered even while
// other static objects are being initialised.
QHash<QString, TAddinTaskPaneClass> &PaneClasses()
{
    static QHash<QString, TAddinTaskPaneClass> classes;
    return classes;
}

} // namespace

TComPtr<IWorkbook> TAddinTaskPane::Workbook() const
{
    IWindow *window = Window();
    return window ? window->Parent() : TComPtr<IWorkbook>();
}

void TAddinTaskPane::EnableDisable(bool iEnabled)
{
    setEnabled(iEnabled);
}

TAddinTaskPaneClass RegisterTaskPaneClass(const QString &iName, TAddinTaskPaneClass iClass)
{
    // take removes the old entry and returns it, or an empty function when there was none. An
    // empty iClass then simply leaves the name removed.
    TAddinTaskPaneClass previous = PaneClasses().take(iName);
    if (iClass)
        PaneClasses().insert(iName, std::move(iClass));
    return previous;
}

TAddinTaskPane *CreateTaskPane(const QString &iName)
{
    const auto found = PaneClasses().constFind(iName);
    return found != PaneClasses().cend() && *found ? (*found)() : nullptr;
}

TTaskPaneManager::TTaskPaneManager()
{
    TTaskPaneItemDesign filter;
    filter.PaneClassName = QStringLiteral("TadxExcelTaskPane1");
    filter.Position = TTaskPanePosition::pLeft;
    filter.AllowedDocks = TaskPaneAllDocks;
    filter.Enabled = true;
    TTaskPaneItemDesign object;
    object.PaneClassName = QStringLiteral("TadxExcelTaskPane2");
    object.Position = TTaskPanePosition::pRight;
    object.AllowedDocks
        = TaskPaneDock(TTaskPanePosition::pRight) | TaskPaneDock(TTaskPanePosition::pLeft);
    object.Enabled = false;
    FDesigns = { filter, object };
}

// Items are added in the order of FDesigns, so Item uses the same indexes. The factory holds its
// own copy of the name, since the host calls it after the loop has ended.
void TTaskPaneManager::Connect(IAddinSite *iSite)
{
    // Without this, a second Connect would append its items after the old ones and Item(0) would
    // still give an old one.
    FItems.clear();
    for (const TTaskPaneItemDesign &design : FDesigns) {
        TTaskPaneItemSettings settings;
        settings.PaneClassName = design.PaneClassName;
        // The class is looked up when the host makes an instance, not now.
        settings.Factory
            = [name = design.PaneClassName]() -> TTaskPane * { return CreateTaskPane(name); };
        settings.Position = design.Position;
        settings.AllowedDocks = design.AllowedDocks;
        settings.Enabled = design.Enabled;
        settings.AlwaysShowHeader = design.AlwaysShowHeader;
        settings.AllowDragging = design.AllowDragging;
        FItems.push_back(iSite->AddTaskPaneItem(settings));
    }
}

ITaskPaneItem *TTaskPaneManager::Item(int iIndex) const
{
    return iIndex >= 0 && iIndex < Count() ? FItems[std::size_t(iIndex)] : nullptr;
}

std::vector<TAddinTaskPane *> AddinTaskPanes(ITaskPaneItem *iItem)
{
    std::vector<TAddinTaskPane *> panes;
    if (!iItem)
        return panes;
    // The cast also skips null instances, so callers can use each pointer without a check.
    for (int i = 0; i < iItem->InstanceCount(); ++i)
        if (auto *pane = dynamic_cast<TAddinTaskPane *>(iItem->Instance(i)))
            panes.push_back(pane);
    return panes;
}
