#include "excel/ExcelWorkbook.h"

#include "platform/excel/ExcelObjects.h"

bool OpenServerWorkbook(const QString &iPath)
{
    Q_UNUSED(iPath);
    return false;
}

bool GetWorkbookFileMarker(IWorkbook *iWorkbook, QString &oPath)
{
    Q_UNUSED(iWorkbook);
    oPath.clear();
    return false;
}

void SetWorkbookFileMarker(IWorkbook *iWorkbook, const QString &iPath)
{
    Q_UNUSED(iWorkbook);
    Q_UNUSED(iPath);
}
