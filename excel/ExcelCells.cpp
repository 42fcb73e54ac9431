#include "excel/ExcelCells.h"

#include "platform/excel/ExcelObjects.h"
#include "workspace/Filter.h"

bool SaveCellValues(IWorksheet *iWorksheet, int &oCount)
{
    Q_UNUSED(iWorksheet);
    oCount = 0;
    return false;
}

void CollectWorkbookFilters(IWorkbook *iWorkbook, QList<TFilter *> &oList)
{
    Q_UNUSED(iWorkbook);
    oList.clear();
}

void WriteFilterCellText(IWorksheet *iWorksheet, TFilter *iFilter, int iRow, int iColumn)
{
    iWorksheet->Cells(iRow, iColumn)->SetValue(iFilter->CellText());
}
