#include "excel/ExcelWorkbook.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "core/forms/WinServerFile.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilNames.h"
#include "core/logic/UtilString.h"
#include "excel/ExcelCells.h"
#include "excel/ExcelConsolidate.h"
#include "excel/ExcelStyle.h"
#include "excel/MorvexAddin_IMPL.h"
#include "excel/UtilCell.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"
#include "workspace/Consolidate.h"
#include "workspace/Filter.h"
#include "workspace/UtilWorkspaceCommand.h"
#include "workspace/WorkspaceList.h"

#include <QMetaType>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace {

const QLatin1StringView MarkerPrefix("<<MorvexAddinFile=");
const QLatin1StringView MarkerEnd(">>");

// A marker line begins with the prefix and its first ">>" ends it, both in any letter case;
// oPath is the text between them, as it stands.
bool ParseMarkerLine(const QString &iLine, QString &oPath)
{
    if (!iLine.startsWith(MarkerPrefix, Qt::CaseInsensitive))
        return false;
    const qsizetype end = iLine.indexOf(MarkerEnd, 0, Qt::CaseInsensitive);
    if (end < 0 || end + MarkerEnd.size() != iLine.size())
        return false;
    // The prefix ends in "=", so its own text holds no ">>" and end lies after it.
    oPath = iLine.mid(MarkerPrefix.size(), end - MarkerPrefix.size());
    return true;
}

} // namespace

bool OpenServerWorkbook(const QString &iPath)
{
    QString localFile;
    if (!WorkingFolderFile(iPath, localFile))
        return false;
    const QString fileLine = QStringLiteral("FILE=[") + iPath + u']';
    TCommand command(true);
    // A path from a cell could otherwise add command lines under the user's session; both
    // requests carry the same path, so one check before the first covers them.
    QString error;
    if (!RunWorkspaceCommand(command, { QStringLiteral("CHECK FILE"), fileLine }, true, error))
        return false;
    const TCommandTable &table = command.Table();
    const qint32 exists = table.FindFieldIndex(QStringLiteral("Exists"));
    if (exists < 0 || table.RecordCount() < 1 || !table.GetValue(0, exists).toBool()) {
        ShowMessageFormatted(QStringLiteral("File \"%s\" not found."), iPath);
        return false;
    }

    if (!DownloadServerFile(command, iPath, localFile))
        return false;
    return OpenMarkedWorkbook(localFile, iPath);
}

bool WorkingFolderFile(const QString &iPath, QString &oFile)
{
    oFile.clear();
    if (WorkingFolder.isEmpty()) {
        ShowMessageTranslated(QStringLiteral("The working folder is not available."));
        return false;
    }
    const qsizetype slash = std::max(iPath.lastIndexOf(u'/'), iPath.lastIndexOf(u'\\'));
    oFile = WorkingFolder + u'/' + iPath.mid(slash + 1);
    return true;
}

bool OpenMarkedWorkbook(const QString &iFile, const QString &iPath)
{
    TComPtr<IWorkbook> workbook;
    try {
        workbook = ExcelApplication->Workbooks()->Open(iFile,
                                                       true,
                                                       false,
                                                       VarNull(),
                                                       VarNull(),
                                                       VarNull(),
                                                       false,
                                                       VarNull(),
                                                       VarNull(),
                                                       true,
                                                       VarNull(),
                                                       VarNull(),
                                                       true,
                                                       int(UserLcid));
    } catch (const TExcelError &iError) {
        ShowMessageText(iError.Message());
        return false;
    }
    if (!workbook)
        return false;
    SetWorkbookFileMarker(workbook.Get(), iPath);
    workbook->SetSaved(false);
    return true;
}

bool GetWorkbookFileMarker(IWorkbook *iWorkbook, QString &oPath)
{
    oPath.clear();
    const QStringList lines = SplitLines(iWorkbook->Comments());
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (ParseMarkerLine(lines.at(i), oPath))
            return true;
    }
    return false;
}

void SetWorkbookFileMarker(IWorkbook *iWorkbook, const QString &iPath)
{
    QStringList lines = SplitLines(iWorkbook->Comments());
    QString path;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (ParseMarkerLine(lines.at(i), path))
            lines.removeAt(i);
    }
    lines.append(MarkerPrefix + iPath + MarkerEnd);
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + QLatin1StringView("\r\n");
    iWorkbook->SetComments(text);
}

bool HasActiveWorkbook()
{
    if (!ExcelApplication)
        return false;
    const TComPtr<IWorkbook> book = ExcelApplication->ActiveWorkbook();
    return !VarIsNothing(VarDispatch(book.Get()));
}

namespace {

const QLatin1StringView HideMark("<<Hide>>");

// Holds the open workspaces in update for its lifetime; the count nests.
class TWorkspaceListUpdate
{
public:
    explicit TWorkspaceListUpdate(TWorkspaceList *iList)
        : FList(iList)
    {
        if (FList)
            FList->BeginUpdate();
    }
    ~TWorkspaceListUpdate()
    {
        if (FList)
            FList->EndUpdate();
    }
    TWorkspaceListUpdate(const TWorkspaceListUpdate &) = delete;
    TWorkspaceListUpdate &operator=(const TWorkspaceListUpdate &) = delete;

private:
    TWorkspaceList *FList;
};

bool LoggedOn()
{
    return AddinConnection && AddinConnection->Active();
}

// A chart on the active sheet may hold the selection; the walk's writes need a cell selected.
// Without an active worksheet there is nothing to fix.
void FixSelection()
{
    const TComPtr<IWorksheet> sheet = ExcelApplication->ActiveSheet();
    if (!sheet)
        return;
    const TComPtr<IShapes> shapes = sheet->Shapes();
    if (!shapes || shapes->Count() == 0)
        return;
    sheet->Activate();
    sheet->Cells(1, 1)->Select();
}

// One used cell: a consolidation marker re-rendered below itself, a filter marker's text
// written below it. (iRow, iColumn) is the cell under the marker.
void RefreshCell(IWorkbook *iBook,
                 IWorksheet *iSheet,
                 const QVariant &iValue,
                 int iRow,
                 int iColumn,
                 TNameHashList &ioMissing)
{
    // Only a text can be a marker: numbers and the like need no conversion.
    if (iValue.metaType().id() != QMetaType::QString)
        return;
    const QString text = CellValueToText(iValue).trimmed();
    TCellAction action = caNone;
    TWorkspace *workspace = nullptr;
    TWorkspaceControl *object = nullptr;
    QString path;
    if (!ParseCellAction(text, &ioMissing, action, workspace, object, path))
        return;
    if (action == caConsolidate) {
        if (auto *consolidate = dynamic_cast<TConsolidate *>(object))
            WriteConsolidate(consolidate, text, iBook, iSheet, iRow, iColumn);
    } else if (action == caFilter) {
        if (auto *filter = dynamic_cast<TFilter *>(object))
            WriteFilterCellText(iSheet, filter, iRow, iColumn);
    }
}

// Every used cell of every worksheet of iBook, each sheet bottom-up and right to left, so that
// a block rendered below a marker moves no cell the walk has still to visit.
void RefreshWorkbook(IWorkbook *iBook, TNameHashList &ioMissing)
{
    const TComPtr<IWorksheets> sheets = iBook->Worksheets();
    const int sheetCount = sheets->Count();
    for (int k = 1; k <= sheetCount; ++k) {
        const TComPtr<IWorksheet> sheet = sheets->Item(k);
        const TComPtr<IRange> used = sheet->UsedRange();
        const int top = used->Row();
        const int left = used->Column();
        const int rows = int(used->Rows()->Count());
        const int columns = int(used->Columns()->Count());
        for (int r = rows; r >= 1; --r) {
            for (int c = columns; c >= 1; --c)
                RefreshCell(iBook,
                            sheet.Get(),
                            used->Cells(r, c)->Value(),
                            top + r,
                            left + c - 1,
                            ioMissing);
        }
    }
}

// The hide mark in any letter case, with blanks around it; only a text can hold it.
bool IsHideMark(const QVariant &iValue)
{
    if (iValue.metaType().id() != QMetaType::QString)
        return false;
    return CellValueToText(iValue).trimmed().toUpper() == QLatin1StringView("<<HIDE>>");
}

} // namespace

bool RefreshWorkbooks(bool iAutomatic, const QString &iInfo)
{
    if (!LoggedOn() || !OpenWorkspaces || OpenWorkspaces->InUpdate())
        return false;
    if (iAutomatic && !AutomaticRefresh)
        return false;
    // The walk holds the list in update, so that a notice raised inside it starts no refresh.
    RefreshWorkbookCells(iInfo);
    return true;
}

void RefreshWorkbookCells(const QString &iTag)
{
    Q_UNUSED(iTag);
    if (!LoggedOn() || !ExcelApplication)
        return;
    // Also when the walk was not started by RefreshWorkbooks (a new chart): a workspace loaded
    // for a marker sends a notice, and a refresh nested in this walk would move the markers
    // it has not reached yet.
    const TWorkspaceListUpdate listUpdate(OpenWorkspaces);
    // A server gone mid-walk costs one time-out: the markers after it get its error at once,
    // and the user one message.
    const TConnection::TTransportFailureScope failures(AddinConnection);
    RunInsideExcelUpdate(ExcelUpdater, [] {
        FixSelection();
        const TComPtr<IWorkbooks> books = ExcelApplication->Workbooks();
        const int bookCount = books->Count();
        for (int i = 1; i <= bookCount; ++i) {
            TNameHashList missing(1024);
            // An error ends this workbook's walk only.
            RunInsideExcelUpdate(ExcelUpdater, [&] {
                const TComPtr<IWorkbook> book = books->Item(i);
                RefreshWorkbook(book.Get(), missing);
            });
        }
        if (AddinModule)
            AddinModule->Recalc();
    });
    if (const QString failure = failures.Failure(); !failure.isEmpty())
        ShowMessageText(failure);
}

void ShowHideMarkedCells(bool iHide)
{
    if (!ExcelApplication)
        return;
    RunInsideExcelUpdate(ExcelUpdater, [iHide] {
        const TComPtr<IWorkbook> book = ExcelApplication->ActiveWorkbook();
        if (!book)
            return;
        const TComPtr<IWorksheets> sheets = book->Worksheets();
        const int sheetCount = sheets->Count();
        for (int k = 1; k <= sheetCount; ++k) {
            const TComPtr<IRange> used = sheets->Item(k)->UsedRange();
            // A row's mark lies in column A, a column's in row 1.
            if (used->Column() == 1) {
                const int rows = int(used->Rows()->Count());
                for (int i = 1; i <= rows; ++i) {
                    const TComPtr<IRange> cell = used->Cells(i, 1);
                    if (IsHideMark(cell->Value()))
                        cell->EntireRow()->SetHidden(iHide);
                }
            }
            if (used->Row() == 1) {
                const int columns = int(used->Columns()->Count());
                for (int i = 1; i <= columns; ++i) {
                    const TComPtr<IRange> cell = used->Cells(1, i);
                    if (IsHideMark(cell->Value()))
                        cell->EntireColumn()->SetHidden(iHide);
                }
            }
        }
    });
}

void MarkSelectionToHide()
{
    if (!ExcelApplication)
        return;
    bool marked = false;
    bool completed = false;
    RunInsideExcelUpdate(ExcelUpdater, [&] {
        const TComPtr<IRange> selection = ExcelApplication->Selection();
        if (!selection)
            return;
        const auto mark = [](const TComPtr<IRange> &iCell) {
            iCell->SetValue(QString(HideMark));
            ApplyCellStyle(iCell.Get(), csMarker);
        };
        const TComPtr<IAreas> areas = selection->Areas();
        const int areaCount = areas->Count();
        for (int a = 1; a <= areaCount; ++a) {
            const TComPtr<IRange> area = areas->Item(a);
            if (area->Column() == 1) {
                const int rows = int(area->Rows()->Count());
                for (int i = 1; i <= rows; ++i)
                    mark(area->Cells(i, 1));
                marked = true;
            }
            if (area->Row() == 1) {
                const int columns = int(area->Columns()->Count());
                for (int i = 1; i <= columns; ++i)
                    mark(area->Cells(1, i));
                marked = true;
            }
        }
        completed = true;
    });
    if (completed && !marked)
        ShowMessageTranslated(QStringLiteral("First column or row not selected."));
}

void ClearSelectedCells()
{
    if (!ExcelApplication)
        return;
    RunInsideExcelUpdate(ExcelUpdater, [] {
        const TComPtr<IRange> selection = ExcelApplication->Selection();
        if (!selection)
            return;
        const TComPtr<IAreas> areas = selection->Areas();
        const int areaCount = areas->Count();
        for (int a = 1; a <= areaCount; ++a)
            areas->Item(a)->Clear();
    });
}
