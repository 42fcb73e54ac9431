// The module's database and update buttons: logon, the manager program and Recalc.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinLogon.h"
#include "core/logic/UtilCatalog.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilTranslate.h"
#include "excel/UtilAddinHooks.h"
#include "excel/UtilManager.h"
#include "excel/UtilRibbonGuard.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/shell/Shell.h"
#include "workspace/WorkspaceList.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The manager's path from the registry when that file exists, else the user's choice in an
// open-file dialog; empty when the dialog was cancelled.
QString ManagerProgram()
{
    const QString path = ReadManagerPath();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(TranslateText(QStringLiteral("Manager"))
                         + QStringLiteral(" (Manager.exe)"));
    if (ExecModal(&dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

void TAddinModule::ButtonDatabaseLogonClick(TRibbonControl &)
{
    // The dialog connects itself.
    if (!TWinLogonForm::Execute())
        return;
    LoadDateTimeDimensions(DateDimensions, TimeDimensions);
    UpdateRibbonAndTaskPane();
    CallRefreshWorkbooks(true, QStringLiteral("ButtonDatabaseLogon"));
    // Opens the logon's workbook once this handler has returned.
    SendMessage(MessageOpenLogonWorkbook, nullptr, 0);
}

void TAddinModule::ButtonDatabaseManagerClick(TRibbonControl &)
{
    if (ShellActivateWindow(ManagerWindowTitle()))
        return;
    const QString program = ManagerProgram();
    if (program.isEmpty() || !AddinConnection)
        return;
    // Not waited for; a failed start is not reported.
    ShellStartProgram(program, ManagerArguments(*AddinConnection), QString(), false);
}

void TAddinModule::ButtonUpdateRecalcClick(TRibbonControl &)
{
    if (!CheckRibbonGuards({ TRibbonGuard::Workbook, TRibbonGuard::Connected }))
        return;
    IApplication *application = FApplication.Get();
    const int calculation = application->Calculation();
    try {
        application->SetEnableEvents(false);
        application->SetCalculation(xlCalculationManual);
        // Every consolidation runs again, whatever Automatic Refresh says.
        if (OpenWorkspaces)
            OpenWorkspaces->Disconnect();
        CallRefreshWorkbooks(false, QStringLiteral("ButtonUpdateRecalc"));
    } catch (...) {
        // The step's own error is the one that goes on.
        try {
            application->SetCalculation(calculation);
        } catch (...) {
        }
        try {
            application->SetEnableEvents(true);
        } catch (...) {
        }
        throw;
    }
    application->SetCalculation(calculation);
    application->SetEnableEvents(true);
}
