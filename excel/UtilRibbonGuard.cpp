/*
 * Checks a button's preconditions against the global connection, the workspace list and the
 * workbook state. CheckRibbonGuards asks Holds about each guard in turn and, at the first failure,
 * shows what Message gives and stops.
 */
#include "excel/UtilRibbonGuard.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilConnection.h"
#include "excel/ExcelWorkbook.h"
#include "workspace/WorkspaceList.h"

#include <QString>

namespace {

bool Holds(TRibbonGuard iGuard)
{
    switch (iGuard) {
    case TRibbonGuard::Workbook:
        return HasActiveWorkbook();
    case TRibbonGuard::Connected:
        // The pointer is tested first, since it may be null; that counts as not connected.
        return AddinConnection && AddinConnection->Active();
    case TRibbonGuard::Workspace:
        return OpenWorkspaces && OpenWorkspaces->Count() > 0;
    }
    return false;
}

QString Message(TRibbonGuard iGuard)
{
    switch (iGuard) {
    case TRibbonGuard::Workbook:
        return QStringLiteral("No workbook.");
    case TRibbonGuard::Connected:
        return QStringLiteral("Not connected.");
    case TRibbonGuard::Workspace:
        return QStringLiteral("No workspace.");
    }
    return {};
}

} // namespace

bool CheckRibbonGuards(std::initializer_list<TRibbonGuard> iGuards)
{
    for (const TRibbonGuard guard : iGuards)
        if (!Holds(guard)) {
            ShowMessageTranslated(Message(guard));
            return false;
        }
    // An empty list also ends here, with true.
    return true;
}
