#include "excel/UtilAddinHooks.h"

#include "core/forms/UtilGlobals.h"
#include "excel/MorvexAddin_IMPL.h"

namespace {

// One log line for a routine that no unit has filled yet.
bool Unset(const char *iRoutine)
{
    if (AddinModule && AddinModule->Site())
        AddinModule->Site()->Log(
            QStringLiteral("%1 is not available yet.").arg(QLatin1StringView(iRoutine)));
    return false;
}

template<typename THook, typename... TArgs>
bool CallVoid(const THook &iHook, const char *iRoutine, TArgs &&...iArgs)
{
    if (!iHook)
        return Unset(iRoutine);
    iHook(std::forward<TArgs>(iArgs)...);
    return true;
}

} // namespace

TAddinHooks &AddinHooks()
{
    static TAddinHooks hooks;
    return hooks;
}

bool CallRefreshWorkbooks(bool iAutomatic, const QString &iInfo)
{
    const auto &hook = AddinHooks().RefreshWorkbooks;
    return hook ? hook(iAutomatic, iInfo) : Unset("RefreshWorkbooks");
}

bool CallInsertObjectInCell(const QString &iWorkspace,
                            const QString &iObject,
                            bool iCustomize,
                            bool iFilterSelectionInCell)
{
    const auto &hook = AddinHooks().InsertObjectInCell;
    return hook ? hook(iWorkspace, iObject, iCustomize, iFilterSelectionInCell)
                : Unset("InsertObjectInCell");
}

bool CallRefreshWorkbookCells(const QString &iTag)
{
    return CallVoid(AddinHooks().RefreshWorkbookCells, "RefreshWorkbookCells", iTag);
}

bool CallUpdateFilters(TAddinTaskPane *iPane)
{
    return CallVoid(AddinHooks().UpdateFilters, "UpdateFilters", iPane);
}

bool CallInputComment(TAddinTaskPane *iPane)
{
    return CallVoid(AddinHooks().InputComment, "InputComment", iPane);
}

bool CallInputFormula(TAddinTaskPane *iPane)
{
    return CallVoid(AddinHooks().InputFormula, "InputFormula", iPane);
}
