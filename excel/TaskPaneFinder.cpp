#include "excel/TaskPaneFinder.h"

#include "core/forms/UtilGlobals.h"
#include "excel/ObjectTaskPane.h"
#include "excel/TypeTaskPane.h"
#include "platform/excel/ExcelObjects.h"

bool FindFilterTaskPane(IWorkbook *, TAddinTaskPane *&)
{
    return false;
}

bool FindActiveFilterTaskPane(TAddinTaskPane *&)
{
    return false;
}

bool FindObjectTaskPane(IWorkbook *, TadxExcelTaskPane2 *&)
{
    return false;
}

void ShowObjectTaskPane() { }

void UpdateAllTaskPanes(const QString &) { }

void UpdateAllFilterTaskPanes() { }

void UpdateAllObjectTaskPanes() { }
