// The module's application events, the messages it posts to itself and its recalculation.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilConnection.h"
#include "excel/ExcelWorkbook.h"
#include "excel/TaskPaneFinder.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "excel/UtilCell.h"
#include "platform/excel/HostTaskPane.h"

#include <QDir>

#include <exception>

namespace {

// Takes the host's events into the module and works off the messages the module sends itself. An
// event arrives at TExcelAppEvents, passes through Guard, which logs an exception instead of
// letting it out to the host, and ends in the module's method of the same name. An opened workbook
// is not handled inside its event: WorkbookOpen sends a message, and SendMessages does the refresh
// when the site delivers it. Events flow only between ConnectAppEvents and DisconnectAppEvents.
QString ExceptionText()
{
    try {
        // Rethrows the exception being handled to sort it by type. This works only inside a catch
        // block; with no exception in hand the bare throw ends the program.
        throw;
    } catch (const std::exception &iError) {
        return QString::fromUtf8(iError.what());
    } catch (...) {
        return QStringLiteral("an unknown exception");
    }
}

// iPath is the working folder or lies below it, compared as the file system compares names.
// An empty working folder holds nothing.
bool InWorkingFolder(const QString &iPath)
{
    if (WorkingFolder.isEmpty() || iPath.isEmpty())
        return false;
    // Both sides are normalized first, so that "." and ".." parts, doubled slashes or a closing
    // slash do not spoil the comparison.
    const QString folder = QDir::cleanPath(WorkingFolder);
    const QString path = QDir::cleanPath(iPath);
    if (path == folder)
        return true;
    // The slash keeps out neighbours that share the beginning: for C:/Work, C:/Work/a lies inside
    // and C:/Work2/a does not. A root such as C:/ already ends in one.
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// The filter pane a message names, while it lives.
TAddinTaskPane *MessagePane(IUnknown *iWParam)
{
    const TComPtr<ITaskPaneInstance> instance = ComQuery<ITaskPaneInstance>(iWParam);
    auto *pane = dynamic_cast<TAddinTaskPane *>(instance ? instance->Pane() : nullptr);
    // A pane of the right class is still refused when it belongs to another item, such as the
    // object pane's.
    if (!pane || !FilterTaskPaneItem || pane->Item() != FilterTaskPaneItem)
        return nullptr;
    return pane;
}

} // namespace

// --- Events ---------------------------------------------------------------------------------

template<typename TCall> void TExcelAppEvents::Guard(const char *iEvent, TCall iCall)
{
    try {
        iCall();
    } catch (...) {
        // Without a site the error is dropped silently.
        if (IAddinSite *site = FModule.Site())
            site->Log(
                QStringLiteral("%1 failed: %2").arg(QLatin1StringView(iEvent), ExceptionText()));
    }
}

void TExcelAppEvents::SheetBeforeDoubleClick(IWorksheet *iSheet, IRange *iTarget, bool &ioCancel)
{
    Guard("SheetBeforeDoubleClick",
          [&] { FModule.SheetBeforeDoubleClick(iSheet, iTarget, ioCancel); });
}

void TExcelAppEvents::WorkbookActivate(IWorkbook *iWorkbook)
{
    Guard("WorkbookActivate", [&] { FModule.WorkbookActivate(iWorkbook); });
}

void TExcelAppEvents::WorkbookBeforeClose(IWorkbook *iWorkbook, bool &ioCancel)
{
    Guard("WorkbookBeforeClose", [&] { FModule.WorkbookBeforeClose(iWorkbook, ioCancel); });
}

void TExcelAppEvents::WorkbookNewChart(IWorkbook *iWorkbook, IDispatch *iChart)
{
    Guard("WorkbookNewChart", [&] { FModule.WorkbookNewChart(iWorkbook, iChart); });
}

void TExcelAppEvents::WorkbookOpen(IWorkbook *iWorkbook)
{
    Guard("WorkbookOpen", [&] { FModule.WorkbookOpen(iWorkbook); });
}

void TAddinModule::ConnectAppEvents()
{
    // A second call replaces the listener, so no event is handled twice.
    DisconnectAppEvents();
    FExcelAppEvents = std::make_unique<TExcelAppEvents>(*this);
    FApplication->AddEventListener(FExcelAppEvents.get());
}

void TAddinModule::DisconnectAppEvents()
{
    // The member is empty before the host is called, while the local pointer keeps the listener
    // alive until it has been removed. With no listener the application is not touched.
    if (const std::unique_ptr<TExcelAppEvents> events = std::move(FExcelAppEvents))
        FApplication->RemoveEventListener(events.get());
}

void TAddinModule::SheetBeforeDoubleClick(IWorksheet *iSheet, IRange *iTarget, bool &ioCancel)
{
    // Excel's own edit only when no cell action took the double-click.
    if (RunCellAction(iSheet, iTarget))
        ioCancel = true;
}

void TAddinModule::WorkbookActivate(IWorkbook *)
{
    ConnectCommandBars();
}

void TAddinModule::WorkbookBeforeClose(IWorkbook *iWorkbook, bool &)
{
    // A download in the working folder closes without the question; the cancel flag stays
    // Excel's.
    if (!iWorkbook || iWorkbook->Saved())
        return;
    // Nothing is written to disk: the changes are only marked as saved and are lost on closing. A
    // workbook that was never saved has an empty path and keeps Excel's question.
    if (InWorkingFolder(iWorkbook->Path()))
        iWorkbook->SetSaved(true);
}

void TAddinModule::WorkbookNewChart(IWorkbook *, IDispatch *)
{
    CallRefreshWorkbookCells(QStringLiteral("NewChart"));
}

void TAddinModule::WorkbookOpen(IWorkbook *iWorkbook)
{
    SendMessage(MessageWorkbookOpened, iWorkbook);
}

// --- Messages -------------------------------------------------------------------------------

void TAddinModule::SendMessage(int iMsg, IUnknown *iWParam, qint64 iLParam)
{
    // Without a site the message is lost, not kept for later.
    if (FSite)
        FSite->SendMessage(iMsg, iWParam, iLParam);
}

void TAddinModule::SendMessages(int iMsg, IUnknown *iWParam, qint64)
{
    switch (iMsg) {
    case MessageOpenLogonWorkbook: {
        if (!AddinConnection)
            return;
        // Sales.xlsx becomes Workspace_SpreadSheet/Sales.xlsx, while Plan/Sales.xlsx goes on
        // unchanged. A text of blanks counts as no workbook.
        QString path = AddinConnection->Workbook();
        if (path.trimmed().isEmpty())
            return;
        // A bare name lies in the server's spreadsheet folder; the text goes on untrimmed.
        if (!path.contains(u'/') && !path.contains(u'\\'))
            path = QStringLiteral("Workspace_SpreadSheet/") + path;
        OpenServerWorkbook(path);
        return;
    }
    case MessageWorkbookOpened: {
        // The host drops the message once the workbook has closed.
        const TComPtr<IWorkbook> workbook = ComQuery<IWorkbook>(iWParam);
        if (!workbook)
            return;
        if (AutomaticRefresh)
            CallRefreshWorkbooks(true,
                                 QStringLiteral("SendMessages_SubWorkbookOpen_A_")
                                     + workbook->Name() + QStringLiteral("_11025"));
        // The panes whatever Automatic Refresh says.
        UpdateAllTaskPanes(QStringLiteral("SendMessages_SubWorkbookOpen_B_11025"));
        return;
    }
    // The pane is looked up again on delivery, as it may have gone since the message was sent;
    // then nothing happens.
    case MessageInputComment:
        if (TAddinTaskPane *pane = MessagePane(iWParam))
            CallInputComment(pane);
        return;
    case MessageInputFormula:
        if (TAddinTaskPane *pane = MessagePane(iWParam))
            CallInputFormula(pane);
        return;
    default:
        return;
    }
}

void TAddinModule::Recalc()
{
    // A host error ends here, so the caller does not learn whether the calculation ran.
    try {
        FApplication->CalculateFull();
    } catch (...) {
    }
}
