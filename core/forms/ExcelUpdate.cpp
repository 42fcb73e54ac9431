#include "core/forms/ExcelUpdate.h"

#include "core/forms/UtilGlobals.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"

void TExcelUpdate::BeginUpdate()
{
    if (FUpdateCount <= 0 && ExcelApplication) {
        FCalculation = ExcelApplication->Calculation();
        FEnableEvents = ExcelApplication->EnableEvents();
        FScreenUpdating = ExcelApplication->ScreenUpdating();
        ExcelApplication->SetCalculation(xlCalculationManual);
        ExcelApplication->SetEnableEvents(false);
        ExcelApplication->SetScreenUpdating(false);
    }
    ++FUpdateCount;
}

void TExcelUpdate::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (FUpdateCount <= 1 && ExcelApplication) {
        ExcelApplication->SetCalculation(FCalculation);
        ExcelApplication->SetEnableEvents(FEnableEvents);
        ExcelApplication->SetScreenUpdating(FScreenUpdating);
    }
    --FUpdateCount;
}
