#include "excel/ExcelNotice.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "excel/ExcelWorkbook.h"
#include "excel/TaskPaneFinder.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "platform/excel/HostTaskPane.h"
#include "workspace/UtilGlobalState.h"

#include <exception>

namespace {

// Runs iWork; what it throws is shown, not passed on.
template<typename TWork> void ShowErrors(TWork iWork)
{
    try {
        iWork();
    } catch (const std::exception &iError) {
        ShowMessageText(QString::fromUtf8(iError.what()));
    } catch (...) {
        ShowMessageText(QStringLiteral("an unknown exception"));
    }
}

} // namespace

TExcelNotice::TExcelNotice(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
{
}

TExcelNotice::~TExcelNotice() = default;

void TExcelNotice::ReceiveNotice(TNoticeKind iKind,
                                 TComponent *iSender,
                                 const QString &iParameter1,
                                 const QString &iParameter2,
                                 const QString &iNoticeInfo)
{
    if (IsDestroying())
        return;
    // The panes are rebuilt after a delete whatever the refresh gave.
    switch (iKind) {
    case nkCustomize:
    case nkFilterChange:
    case nkWorkspaceLoad:
        ShowErrors([&] { RefreshWorkbooks(true, iNoticeInfo); });
        break;
    case nkFilterDelete:
        ShowErrors([&] { RefreshWorkbooks(true, iNoticeInfo); });
        ShowErrors([] { UpdateAllFilterTaskPanes(); });
        break;
    case nkNone:
    case nkConnect:
    case nkDisconnect:
    case nkFilterCaption:
    case nkFilterName:
    case nkLogon:
    case nkWorkspaceNew:
        break;
    }
    // Each pane on its own: one that fails leaves the others to follow the change. The count
    // is read at each step, for a pane may close a window.
    for (int index = 0; FilterTaskPaneItem && index < FilterTaskPaneItem->InstanceCount();
         ++index) {
        auto *pane = dynamic_cast<TAddinTaskPane *>(FilterTaskPaneItem->Instance(index));
        if (pane)
            ShowErrors([&] {
                CallReceiveNotice(pane, iKind, iSender, iParameter1, iParameter2, iNoticeInfo);
            });
    }
}

bool RegisterExcelNotice()
{
    SetNoticeReceiverFactory([]() -> TWorkspaceControl * { return new TExcelNotice; });
    return true;
}
