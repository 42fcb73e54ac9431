#include "excel/ExcelConsolidate.h"

#include "workspace/Consolidate.h"

void WriteConsolidate(TConsolidate *iConsolidate,
                      const QString &iMarkerText,
                      IWorkbook *iWorkbook,
                      IWorksheet *iWorksheet,
                      int iRow,
                      int iColumn)
{
    Q_UNUSED(iMarkerText);
    Q_UNUSED(iWorkbook);
    Q_UNUSED(iWorksheet);
    Q_UNUSED(iRow);
    Q_UNUSED(iColumn);
    QString error;
    iConsolidate->CheckConnect(error);
}
