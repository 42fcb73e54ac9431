#include "excel/ExcelWorkbook.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "core/forms/WinServerFile.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilString.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"
#include "workspace/UtilWorkspaceCommand.h"

#include <QStringList>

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

bool RefreshWorkbooks(bool iAutomatic, const QString &iInfo)
{
    Q_UNUSED(iAutomatic);
    Q_UNUSED(iInfo);
    return false;
}

void RefreshWorkbookCells(const QString &iTag)
{
    Q_UNUSED(iTag);
}

void ShowHideMarkedCells(bool iHide)
{
    Q_UNUSED(iHide);
}

void MarkSelectionToHide() { }

void ClearSelectedCells() { }
