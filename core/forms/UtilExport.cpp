/*
 * Turns a grid, its chart or a tree list into a file whose format follows from the extension of
 * the chosen name. ExportGrid and ExportTreeList take the same path: the save dialog when
 * interactive, the format lookup, a TExportTable copied from the view, WriteExport for the bytes
 * and FinishExport for the messages and the result. One table of formats feeds both the dialog's
 * filters and the lookup, so the two stay in step. The link from a grid to its chart lives in a
 * child object of the grid and decides whether a bitmap can be made.
 */
#include "core/forms/UtilExport.h"

#include "core/forms/UtilExportText.h"
#include "core/forms/UtilExportXls.h"
#include "core/forms/UtilExportXlsx.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilTranslate.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TreeList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>

// ---- File types and the save dialog

namespace {

struct TFormatEntry
{
    TExportFormat Format;
    const char *Text;
    const char *Extension;
};

// The order here is the order of the dialog's entries. A new format needs a row here and a case in
// WriteExport; without the case its export ends as failed.
const TFormatEntry FormatEntries[] = {
    { TExportFormat::Bitmap, "Bitmap File", ".bmp" }, { TExportFormat::Xlsx, "XLSX File", ".xlsx" },
    { TExportFormat::Xls, "XLS File", ".xls" },       { TExportFormat::Text, "Text File", ".txt" },
    { TExportFormat::Csv, "CSV File", ".csv" },       { TExportFormat::Xml, "XML File", ".xml" },
    { TExportFormat::Html, "HTML File", ".html" },
};

// The extension as Windows takes it: from the last "." of the file name on; empty without.
QString FileExtension(const QString &iFileName)
{
    const QString name = QFileInfo(iFileName).fileName();
    // Only the last part of the path is searched, so a dot in a folder name does not count.
    // "a.b.txt" gives ".txt"; "report." gives ".", which is not empty and so keeps
    // ApplyFilterExtension from adding anything.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

TFilterValueArray ExportFilters(bool iChart)
{
    TFilterValueArray filters;
    for (const TFormatEntry &entry : FormatEntries)
        if (iChart || entry.Format != TExportFormat::Bitmap)
            filters.append(
                TFilterValue { QLatin1String(entry.Text), QLatin1String(entry.Extension) });
    return filters;
}

QString ExportFilterText(const TFilterValueArray &iFilters)
{
    QStringList entries;
    // One entry gives two parts, for example "Text File (*.txt)|*.txt"; ShowExportDialog relies on
    // this pairing when it splits the text again.
    for (const TFilterValue &filter : iFilters)
        entries.append(TranslateText(filter.Text) + QStringLiteral(" (*") + filter.Extension
                       + QStringLiteral(")|*") + filter.Extension);
    return entries.join(u'|');
}

QString
ApplyFilterExtension(const QString &iFileName, const TFilterValueArray &iFilters, int iFilterIndex)
{
    // The index counts from 1, so 0 means that no entry was chosen. With the text entry chosen
    // "report" becomes "report.txt", while "report.dat" stays as it is and later finds no format.
    if (!FileExtension(iFileName).isEmpty() || iFilterIndex < 1 || iFilterIndex > iFilters.size())
        return iFileName;
    return iFileName + iFilters.at(iFilterIndex - 1).Extension;
}

TExportFormat ExportFormatOf(const QString &iFileName)
{
    const QString extension = FileExtension(iFileName).toUpper();
    for (const TFormatEntry &entry : FormatEntries)
        if (extension == QString::fromLatin1(entry.Extension).toUpper())
            return entry.Format;
    return TExportFormat::None;
}

bool ShowExportDialog(QString &ioFileName, const TFilterValueArray &iFilters)
{
    // Qt's dialog would ask its own overwrite question outside the modal seam, untranslated.
    QStringList nameFilters;
    const QStringList entries = ExportFilterText(iFilters).split(u'|');
    // The parts at even positions are the captions. Qt reads the pattern from the parentheses in a
    // caption, so the bare patterns at odd positions are left out.
    for (qsizetype i = 0; i + 1 < entries.size(); i += 2)
        nameFilters.append(entries.at(i));
    QString start = ioFileName;
    // Each round builds a new dialog. It ends with a cancelled dialog, an empty choice or an
    // accepted name; a refused replacement starts over at the refused name.
    for (;;) {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The question must also wait for the final name: for "report" with the text entry the
        // file to check is "report.txt", which is known only after ApplyFilterExtension.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(nameFilters);
        if (!start.isEmpty())
            dialog.selectFile(start);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return false;
        const QString chosen = dialog.selectedFiles().value(0);
        if (chosen.isEmpty())
            return false;
        // A filter that is not found gives -1 + 1 = 0, which ApplyFilterExtension takes as no
        // entry.
        const int index = int(nameFilters.indexOf(dialog.selectedNameFilter())) + 1;
        const QString fileName = ApplyFilterExtension(chosen, iFilters, index);
        // The answer 0 is the consent to replace; any other answer leads back to the dialog.
        if (QFileInfo::exists(fileName)
            && AskFormatted(QStringLiteral("File \"%s\" already exists. Replace it?"),
                            QDir::toNativeSeparators(fileName))
                != 0) {
            start = fileName;
            continue;
        }
        // The caller's name changes only here, so a cancelled dialog leaves it as it was.
        ioFileName = fileName;
        return true;
    }
}

// ---- Chart views

namespace {

// Lives as a child of the grid, so that it goes with it.
class TGridChartLink : public QObject
{
public:
    using QObject::QObject;
    // Becomes null by itself when the chart is deleted, so GridChartView never returns a dangling
    // widget.
    QPointer<QWidget> Chart;
};

const QString ChartLinkName = QStringLiteral("GridChartViewLink");

// Finds the link among the grid's own children, not deeper, so that a link inside a nested widget
// is not taken for this one. The class has no Q_OBJECT macro, hence the search for a plain QObject
// by name and the dynamic_cast after it. Null without a grid or before the first SetGridChartView.
TGridChartLink *ChartLink(const TGrid *iGrid)
{
    if (!iGrid)
        return nullptr;
    return dynamic_cast<TGridChartLink *>(
        iGrid->findChild<QObject *>(ChartLinkName, Qt::FindDirectChildrenOnly));
}

} // namespace

void SetGridChartView(TGrid *iGrid, QWidget *iChartView)
{
    if (!iGrid)
        return;
    TGridChartLink *link = ChartLink(iGrid);
    // A grid gets one link at most: later calls change its pointer. Setting a null chart keeps the
    // link, and GridChartView then returns null as if there were none.
    if (!link) {
        link = new TGridChartLink(iGrid);
        link->setObjectName(ChartLinkName);
    }
    link->Chart = iChartView;
}

QWidget *GridChartView(const TGrid *iGrid)
{
    const TGridChartLink *link = ChartLink(iGrid);
    return link ? link->Chart.data() : nullptr;
}

// ---- The table to export

TExportTable GridExportTable(const TGridTableView *iView)
{
    TExportTable table;
    const QList<int> columns = iView->ExportColumns();
    for (int column : columns) {
        const TGridColumn &source = iView->Column(column);
        table.Columns.append(
            TExportColumn { source.Caption, source.Editor, source.Alignment, source.Width });
    }
    // Values and Texts are filled in step with table.Columns, so one index serves all three; the
    // cell functions depend on that.
    const auto dataRow = [&](int iRecord, int iLevel) {
        TExportRow row;
        row.Level = iLevel;
        for (int column : columns) {
            row.Values.append(iView->Value(iRecord, column));
            row.Texts.append(iView->DisplayText(iRecord, column));
        }
        return row;
    };

    const TGridViewModel *model = iView->ViewModel();
    // Pinned records come first, at level 0 and outside any group; the group counts below do not
    // include them.
    for (int record : model->PinnedRecords())
        table.Rows.append(dataRow(record, 0));

    // The records come sorted by the group columns; a group is a run of equal values.
    const QList<int> groups = iView->GroupColumns();
    const QList<int> &records = model->FilteredRecords();
    // Two records share a group at a depth only when all outer levels match too. An equal value
    // under another parent therefore opens a group of its own.
    const auto sameGroup = [&](int iLeft, int iRight, int iDepth) {
        for (int level = 0; level <= iDepth; ++level)
            if (GridCompareValues(iView->Value(iLeft, groups.at(level)),
                                  iView->Value(iRight, groups.at(level)))
                != 0)
                return false;
        return true;
    };
    // Example with two group columns and the records A/x, A/x, A/y: the first record opens "A"
    // with count 3 and "x" with count 2, the second opens nothing, and the third opens only "y"
    // with count 1.
    for (qsizetype i = 0; i < records.size(); ++i) {
        const int record = records.at(i);
        for (int level = 0; level < groups.size(); ++level) {
            // The first record has no predecessor and opens a group at every level. Later ones
            // open a group only where they differ from the record before.
            if (i > 0 && sameGroup(records.at(i - 1), record, level))
                continue;
            // The run ends at the first record that differs at this level or further out, so end -
            // i is the number of records in the group.
            qsizetype end = i + 1;
            while (end < records.size() && sameGroup(record, records.at(end), level))
                ++end;
            const TGridColumn &column = iView->Column(groups.at(level));
            TExportRow row;
            row.Group = true;
            row.Level = level;
            // All three values go into one arg call, which replaces them in a single pass; a "%2"
            // inside a caption or value stays plain text.
            row.GroupText
                = QStringLiteral("%1: %2 (%3)")
                      .arg(column.Caption,
                           GridDisplayText(iView->Value(record, groups.at(level)), column.Editor),
                           QString::number(end - i));
            table.Rows.append(row);
        }
        // Headers have the levels 0 to groups.size() - 1, so a record lies one level below its
        // innermost header. Without group columns it gets level 0.
        table.Rows.append(dataRow(record, int(groups.size())));
    }
    return table;
}

TExportTable TreeListExportTable(const TTreeList *iTree)
{
    TExportTable table;
    // Marks the levels of the rows as tree depth; a tree has no group rows.
    table.Tree = true;
    const QList<int> columns = iTree->ExportColumns();
    for (int column : columns) {
        const TGridColumn &source = iTree->Column(column);
        table.Columns.append(
            TExportColumn { source.Caption, source.Editor, source.Alignment, source.Width });
    }
    for (const auto &[node, level] : iTree->ExportNodes()) {
        TExportRow row;
        row.Level = level;
        for (int column : columns) {
            row.Values.append(iTree->Value(node, column));
            row.Texts.append(iTree->DisplayText(node, column));
        }
        table.Rows.append(row);
    }
    return table;
}

// ---- Export of a grid or tree list

namespace {

// NotReplaceable is kept apart from Failed because FinishExport reports it even when the export is
// not interactive.
enum class TExportResult { Written, Failed, NotReplaceable };

bool IsReplaceable(const QString &iFile)
{
    const QFileInfo info(iFile);
    // exists() follows a link and is false when the target is gone. The link test keeps such a
    // name from counting as free.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A read-only file stays, as the platform's delete would leave it.
    return !info.isDir() && (info.permissions() & QFileDevice::WriteOwner);
}

// A short write counts as a failure, so a partly written file is not committed.
bool WriteBytes(QSaveFile &ioFile, const QByteArray &iBytes)
{
    return ioFile.write(iBytes) == iBytes.size();
}

// Writes the table (or the chart) to a temporary file beside iFile and puts it in place only
// when complete; the old file stays until then. A failure gives its reason when one is known.
TExportResult WriteExport(const TExportTable &iTable,
                          TExportFormat iFormat,
                          QWidget *iChart,
                          QSize iChartSize,
                          const QString &iFile,
                          QString &oReason)
{
    if (!IsReplaceable(iFile))
        return TExportResult::NotReplaceable;
    QSaveFile file(iFile);
    if (!file.open(QIODevice::WriteOnly)) {
        oReason = file.errorString();
        return TExportResult::Failed;
    }
    // Stays false when no branch writes anything, as with format None or a bitmap without a chart;
    // the export then ends as failed and the old file stays.
    bool written = false;
    QString error;
    switch (iFormat) {
    case TExportFormat::Text:
        written = WriteBytes(file, WriteDelimitedBytes(iTable, u'\t'));
        break;
    case TExportFormat::Csv:
        written = WriteBytes(file, WriteDelimitedBytes(iTable, u','));
        break;
    case TExportFormat::Xml:
        written = WriteBytes(file, WriteXmlBytes(iTable));
        break;
    case TExportFormat::Html:
        written = WriteBytes(file, WriteHtmlBytes(iTable));
        break;
    case TExportFormat::Xls: {
        QByteArray bytes;
        written = WriteXlsBytes(iTable, bytes, error) && WriteBytes(file, bytes);
        break;
    }
    case TExportFormat::Xlsx: {
        // WriteXlsxFile needs a path, so the workbook is built in a temporary directory and its
        // bytes are copied into the save file. The order of the declarations matters: xlsx is
        // destroyed, and so closed, before dir removes the directory.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.xlsx"));
        QFile xlsx(path);
        written = dir.isValid() && WriteXlsxFile(iTable, path, error)
            && xlsx.open(QIODevice::ReadOnly) && WriteBytes(file, xlsx.readAll());
        break;
    }
    case TExportFormat::Bitmap: {
        if (!iChart || iChartSize.isEmpty())
            break;
        QImage image(iChartSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // The chart is drawn at its own size and stretched to the wanted one: a chart of 400 x
            // 300 for an image of 800 x 600 is scaled by 2 both ways. A chart with an empty size
            // is drawn unscaled, which also avoids a division by zero.
            const QSize own = iChart->size().isEmpty() ? iChartSize : iChart->size();
            painter.scale(double(iChartSize.width()) / own.width(),
                          double(iChartSize.height()) / own.height());
            iChart->render(&painter);
        }
        // The painter's block has ended by now; painting must be finished before the image is
        // saved.
        written = image.save(&file, "BMP");
        break;
    }
    case TExportFormat::None:
        break;
    }
    if (!written) {
        // A reason from the format's writer goes first and the file's own error is used only
        // without one. Both can be missing, and then the message names just the file.
        oReason
            = error.isEmpty() && file.error() != QFileDevice::NoError ? file.errorString() : error;
        file.cancelWriting();
        return TExportResult::Failed;
    }
    // The finished file takes the place of the old one here; this can still fail, for example when
    // the target is locked.
    if (!file.commit()) {
        oReason = file.errorString();
        return TExportResult::Failed;
    }
    return TExportResult::Written;
}

// The reason of a failed export goes on a line of its own under the file's name.
bool FinishExport(TExportResult iResult,
                  bool iInteractive,
                  const QString &iFile,
                  const QString &iReason = QString())
{
    switch (iResult) {
    case TExportResult::Written:
        return true;
    // Shown whatever iInteractive says, unlike the failure below, which a caller without
    // interaction learns only from the result.
    case TExportResult::NotReplaceable:
        ShowMessageFormatted(QStringLiteral("Unable to delete file \"%s\"."),
                             QDir::toNativeSeparators(iFile));
        return false;
    case TExportResult::Failed:
        if (iInteractive) {
            QString text = TranslateFormat(QStringLiteral("Unable to export file \"%s\"."),
                                           QDir::toNativeSeparators(iFile));
            if (!iReason.isEmpty())
                text += QStringLiteral("\r\n") + iReason;
            ShowMessageText(text);
        }
        return false;
    }
    return false;
}

QString TitleOf(const QString &iFile)
{
    // Drops the folder and the last extension only: "report.v2.xlsx" gives "report.v2".
    return QFileInfo(iFile).completeBaseName();
}

} // namespace

bool ExportGrid(TGrid *iGrid, bool iInteractive, const QString &iFileName)
{
    if (!iGrid)
        return false;
    QWidget *chart = GridChartView(iGrid);
    QString fileName = iFileName;
    // Without interaction the caller's name is taken as it is: no extension is added and nobody is
    // asked before an existing file is replaced.
    if (iInteractive && !ShowExportDialog(fileName, ExportFilters(chart != nullptr)))
        return false;
    // The type is known before anything is touched: an unknown one leaves the old file alone.
    const TExportFormat format = ExportFormatOf(fileName);
    if (format == TExportFormat::None || (format == TExportFormat::Bitmap && !chart))
        return FinishExport(TExportResult::Failed, iInteractive, fileName);
    TExportTable table;
    // A bitmap needs no table. Any other format exports the table view's data even while a chart
    // is shown.
    if (format != TExportFormat::Bitmap) {
        table = GridExportTable(iGrid->View());
        table.Title = TitleOf(fileName);
    }
    QString reason;
    // The grid's size on screen becomes the size of the bitmap; the other formats ignore it.
    const TExportResult result = WriteExport(table, format, chart, iGrid->size(), fileName, reason);
    return FinishExport(result, iInteractive, fileName, reason);
}

bool ExportTreeList(TTreeList *iTreeList, bool iInteractive, const QString &iFileName)
{
    if (!iTreeList)
        return false;
    QString fileName = iFileName;
    if (iInteractive && !ShowExportDialog(fileName, ExportFilters(false)))
        return false;
    const TExportFormat format = ExportFormatOf(fileName);
    // The dialog does not offer bitmaps here, but a typed or passed name can still end in ".bmp".
    if (format == TExportFormat::None || format == TExportFormat::Bitmap)
        return FinishExport(TExportResult::Failed, iInteractive, fileName);
    TExportTable table = TreeListExportTable(iTreeList);
    table.Title = TitleOf(fileName);
    QString reason;
    const TExportResult result = WriteExport(table, format, nullptr, QSize(), fileName, reason);
    return FinishExport(result, iInteractive, fileName, reason);
}
