/*
 * Switches three host settings off and back on, and moves the level count only after the host
 * calls of that step have succeeded.
 */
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
        // Counts the settings changed so far. If SetScreenUpdating throws, done is 2, so events
        // and then calculation go back, the reverse of the order in which they were changed.
        int done = 0;
        try {
            ExcelApplication->SetCalculation(xlCalculationManual);
            ++done;
            ExcelApplication->SetEnableEvents(false);
            ++done;
            ExcelApplication->SetScreenUpdating(false);
        } catch (...) {
            // The count stays 0, so no EndUpdate will restore: what was changed goes back now.
            try {
                if (done > 1)
                    ExcelApplication->SetEnableEvents(FEnableEvents);
                if (done > 0)
                    ExcelApplication->SetCalculation(FCalculation);
            } catch (...) {
            }
            throw;
        }
    }
    ++FUpdateCount;
}

void TExcelUpdate::EndUpdate()
{
    // Keeps an unmatched EndUpdate from taking the count below zero or writing stale settings to
    // the host.
    if (FUpdateCount == 0)
        return;
    if (FUpdateCount <= 1 && ExcelApplication) {
        ExcelApplication->SetCalculation(FCalculation);
        ExcelApplication->SetEnableEvents(FEnableEvents);
        ExcelApplication->SetScreenUpdating(FScreenUpdating);
    }
    --FUpdateCount;
}
