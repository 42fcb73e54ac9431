// The exchange of the add-in's worksheet functions for their values and back. Each level holds
// the update guard for its whole walk; a host error ends the walk of the level where it was
// raised, with what was done so far, and the level above goes on with its next sheet or book.

#include "excel/UtilCell.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"

#include <QString>
#include <QStringView>
#include <QVariant>

namespace {

const QString FunctionMarker = QStringLiteral("<<MorvexAddinFunction>>");
const QString FunctionHeader = FunctionMarker + QStringLiteral("\r\n");

// BeginUpdate on entry and EndUpdate on leaving, whatever ends the walk. A host error of either
// ends only this level's walk, as one raised inside it would.
class TUpdateHold
{
public:
    TUpdateHold()
    {
        if (ExcelUpdater) {
            ExcelUpdater->BeginUpdate();
            FHeld = true;
        }
    }
    ~TUpdateHold()
    {
        if (FHeld) {
            try {
                ExcelUpdater->EndUpdate();
            } catch (const TExcelError &) {
            }
        }
    }
    TUpdateHold(const TUpdateHold &) = delete;
    TUpdateHold &operator=(const TUpdateHold &) = delete;

private:
    bool FHeld = false;
};

// Runs iWalk (which adds to ioCount as it goes) under the guard; a host error ends it with the
// count reached so far.
template<typename TWalk> int GuardedWalk(TWalk iWalk)
{
    int count = 0;
    try {
        TUpdateHold hold;
        iWalk(count);
    } catch (const TExcelError &) {
    }
    return count;
}

// Every cell of every area, column by column and within a column row by row; each cell
// addressed relative to its area.
template<typename TVisit> void WalkCells(IRange *iRange, int &ioCount, TVisit iVisit)
{
    const TComPtr<IAreas> areas = iRange->Areas();
    const int areaCount = areas->Count();
    for (int a = 1; a <= areaCount; ++a) {
        const TComPtr<IRange> area = areas->Item(a);
        const int columns = area->Columns()->Count();
        const int rows = area->Rows()->Count();
        for (int c = 1; c <= columns; ++c)
            for (int r = 1; r <= rows; ++r)
                if (iVisit(area->Cells(r, c).Get()))
                    ++ioCount;
    }
}

// The levels above a range: each holds the guard for its walk and adds up the counts below.
template<typename TRangeWalk> int WalkSheet(IWorksheet *iSheet, TRangeWalk iWalk)
{
    return GuardedWalk([&](int &ioCount) { ioCount += iWalk(iSheet->UsedRange().Get()); });
}

template<typename TSheetWalk> int WalkWorkbook(IWorkbook *iWorkbook, TSheetWalk iWalk)
{
    return GuardedWalk([&](int &ioCount) {
        const TComPtr<IWorksheets> sheets = iWorkbook->Worksheets();
        const int count = sheets->Count();
        for (int i = 1; i <= count; ++i)
            ioCount += iWalk(sheets->Item(i).Get());
    });
}

template<typename TBookWalk> int WalkAllWorkbooks(TBookWalk iWalk)
{
    if (!ExcelApplication)
        return 0;
    return GuardedWalk([&](int &ioCount) {
        const TComPtr<IWorkbooks> books = ExcelApplication->Workbooks();
        const int count = books->Count();
        for (int i = 1; i <= count; ++i)
            ioCount += iWalk(books->Item(i).Get());
    });
}

bool ReplaceCell(IRange *iCell, bool iSaveToComment)
{
    const QString formula = CellValueToText(iCell->Formula());
    if (formula.isEmpty() || !IsAddinFunctionText(formula))
        return false;
    iCell->SetFormula(iCell->Value());
    if (iSaveToComment)
        SetCellComment(iCell, FunctionHeader + formula);
    return true;
}

bool RestoreCell(IRange *iCell)
{
    QString comment;
    if (!GetCellComment(iCell, comment) || !comment.startsWith(FunctionHeader, Qt::CaseInsensitive))
        return false;
    iCell->SetFormula(comment.mid(FunctionHeader.size()));
    ClearCellComment(iCell);
    return true;
}

} // namespace

bool IsAddinFunctionText(const QString &iFormula)
{
    // A case-blind search finds what a search of the upper-cased text finds, without the copy.
    for (const QLatin1StringView prefix : { QLatin1StringView("MVX_DB_"),
                                            QLatin1StringView("MVX_WS_"),
                                            QLatin1StringView("MVX_TEST") })
        if (iFormula.contains(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

int ReplaceFunctionsRange(IRange *iRange, bool iSaveToComment)
{
    return GuardedWalk([&](int &ioCount) {
        WalkCells(
            iRange, ioCount, [&](IRange *iCell) { return ReplaceCell(iCell, iSaveToComment); });
    });
}

int ReplaceFunctionsWorksheet(IWorksheet *iSheet, bool iSaveToComment)
{
    return WalkSheet(iSheet,
                     [&](IRange *iRange) { return ReplaceFunctionsRange(iRange, iSaveToComment); });
}

int ReplaceFunctionsWorkbook(IWorkbook *iWorkbook, bool iSaveToComment)
{
    return WalkWorkbook(iWorkbook, [&](IWorksheet *iSheet) {
        return ReplaceFunctionsWorksheet(iSheet, iSaveToComment);
    });
}

int ReplaceFunctionsAllWorkbooks(bool iSaveToComment)
{
    return WalkAllWorkbooks(
        [&](IWorkbook *iWorkbook) { return ReplaceFunctionsWorkbook(iWorkbook, iSaveToComment); });
}

int RestoreFunctionsRange(IRange *iRange)
{
    return GuardedWalk([&](int &ioCount) {
        WalkCells(iRange, ioCount, [](IRange *iCell) { return RestoreCell(iCell); });
    });
}

int RestoreFunctionsWorksheet(IWorksheet *iSheet)
{
    return WalkSheet(iSheet, RestoreFunctionsRange);
}

int RestoreFunctionsWorkbook(IWorkbook *iWorkbook)
{
    return WalkWorkbook(iWorkbook, RestoreFunctionsWorksheet);
}

int RestoreFunctionsAllWorkbooks()
{
    return WalkAllWorkbooks(RestoreFunctionsWorkbook);
}
