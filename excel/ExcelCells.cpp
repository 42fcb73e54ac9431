/*
 * Walks used cells one at a time, either handing a sheet's input cells to SaveInputCell or
 * gathering the filters that marker texts in a workbook resolve to; a small third function puts
 * one filter's text into a cell. The walks share no state between calls, and each resets its
 * output parameter on entry. Both stay within the used range, so cells outside it are not looked
 * at.
 */
#include "excel/ExcelCells.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilNames.h"
#include "core/logic/UtilTranslate.h"
#include "excel/UtilCell.h"
#include "platform/excel/ExcelObjects.h"
#include "workspace/Filter.h"

#include <QMetaType>

namespace {

// The walks try a missing workspace once: more buckets than a workbook names workspaces.
constexpr int MissingWorkspaceBuckets = 1024;

} // namespace

bool SaveCellValues(IWorksheet *iWorksheet, int &oCount)
{
    oCount = 0;
    // Turned true only after the last cell, so every early way out of the lambda reports false.
    bool saved = false;
    RunInsideExcelUpdate(ExcelUpdater, [&] {
        const TComPtr<IRange> used = iWorksheet->UsedRange();
        const int rows = int(used->Rows()->Count());
        const int columns = int(used->Columns()->Count());
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= columns; ++column) {
                // Indexes count from the used range's own corner: if that range starts at C5,
                // Cells(1, 1) is C5, not A1.
                const TComPtr<IRange> cell = used->Cells(row, column);
                if (!IsInputCell(cell.Get()))
                    continue;
                QString error;
                if (!SaveInputCell(cell.Get(), true, error)) {
                    ShowMessageText(TranslateText(QStringLiteral("Worksheet"))
                                    + QStringLiteral(": ") + iWorksheet->Name()
                                    + QStringLiteral("\r\n") + TranslateText(QStringLiteral("Cell"))
                                    + QStringLiteral(": ") + cell->Address()
                                    + QStringLiteral("\r\n\r\n") + error);
                    // Leaves only the lambda. If the third input cell fails, the function returns
                    // false with oCount at 2.
                    return;
                }
                ++oCount;
            }
        }
        saved = true;
    });
    return saved;
}

void CollectWorkbookFilters(IWorkbook *iWorkbook, QList<TFilter *> &oList)
{
    oList.clear();
    TNameHashList missing(MissingWorkspaceBuckets);
    const TComPtr<IWorksheets> sheets = iWorkbook->Worksheets();
    const int sheetCount = sheets->Count();
    for (int index = 1; index <= sheetCount; ++index) {
        const TComPtr<IRange> used = sheets->Item(index)->UsedRange();
        const int rows = int(used->Rows()->Count());
        const int columns = int(used->Columns()->Count());
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= columns; ++column) {
                const QVariant value = used->Cells(row, column)->Value();
                // Only a text can be a marker.
                if (value.typeId() != QMetaType::QString)
                    continue;
                TCellAction action = caNone;
                TWorkspace *workspace = nullptr;
                TWorkspaceControl *object = nullptr;
                QString path;
                if (!ParseCellAction(
                        CellValueToText(value).trimmed(), &missing, action, workspace, object, path)
                    || action != caFilterPane)
                    continue;
                // Null when the marker names no object or one of another type; such markers are
                // passed over.
                auto *filter = dynamic_cast<TFilter *>(object);
                if (filter && !oList.contains(filter))
                    oList.append(filter);
            }
        }
    }
}

void WriteFilterCellText(IWorksheet *iWorksheet, TFilter *iFilter, int iRow, int iColumn)
{
    iWorksheet->Cells(iRow, iColumn)->SetValue(iFilter->CellText());
}
