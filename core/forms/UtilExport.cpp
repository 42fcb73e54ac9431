#include "core/forms/UtilExport.h"

#include "core/forms/UtilModal.h"
#include "core/logic/UtilTranslate.h"
#include "core/forms/WinMessage.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TreeList.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <xlsxwriter.h>

#include <cmath>
#include <cstring>

// ---- File types and the save dialog

namespace {

struct TFormatEntry
{
    TExportFormat Format;
    const char *Text;
    const char *Extension;
};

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
    for (const TFilterValue &filter : iFilters)
        entries.append(TranslateText(filter.Text) + QStringLiteral(" (*") + filter.Extension
                       + QStringLiteral(")|*") + filter.Extension);
    return entries.join(u'|');
}

QString
ApplyFilterExtension(const QString &iFileName, const TFilterValueArray &iFilters, int iFilterIndex)
{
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
    for (qsizetype i = 0; i + 1 < entries.size(); i += 2)
        nameFilters.append(entries.at(i));
    QString start = ioFileName;
    for (;;) {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(nameFilters);
        if (!start.isEmpty())
            dialog.selectFile(start);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return false;
        const QString chosen = dialog.selectedFiles().value(0);
        if (chosen.isEmpty())
            return false;
        const int index = int(nameFilters.indexOf(dialog.selectedNameFilter())) + 1;
        const QString fileName = ApplyFilterExtension(chosen, iFilters, index);
        if (QFileInfo::exists(fileName)
            && AskFormatted(QStringLiteral("File \"%s\" already exists. Replace it?"),
                            QDir::toNativeSeparators(fileName))
                != 0) {
            start = fileName;
            continue;
        }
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
    QPointer<QWidget> Chart;
};

const QString ChartLinkName = QStringLiteral("GridChartViewLink");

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
    for (int record : model->PinnedRecords())
        table.Rows.append(dataRow(record, 0));

    // The records come sorted by the group columns; a group is a run of equal values.
    const QList<int> groups = iView->GroupColumns();
    const QList<int> &records = model->FilteredRecords();
    const auto sameGroup = [&](int iLeft, int iRight, int iDepth) {
        for (int level = 0; level <= iDepth; ++level)
            if (GridCompareValues(iView->Value(iLeft, groups.at(level)),
                                  iView->Value(iRight, groups.at(level)))
                != 0)
                return false;
        return true;
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        const int record = records.at(i);
        for (int level = 0; level < groups.size(); ++level) {
            if (i > 0 && sameGroup(records.at(i - 1), record, level))
                continue;
            qsizetype end = i + 1;
            while (end < records.size() && sameGroup(record, records.at(end), level))
                ++end;
            const TGridColumn &column = iView->Column(groups.at(level));
            TExportRow row;
            row.Group = true;
            row.Level = level;
            row.GroupText
                = QStringLiteral("%1: %2 (%3)")
                      .arg(column.Caption,
                           GridDisplayText(iView->Value(record, groups.at(level)), column.Editor),
                           QString::number(end - i));
            table.Rows.append(row);
        }
        table.Rows.append(dataRow(record, int(groups.size())));
    }
    return table;
}

TExportTable TreeListExportTable(const TTreeList *iTree)
{
    TExportTable table;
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

// ---- Shared cell rules

QString SpreadsheetNumberFormat(const QString &iDisplayFormat)
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < iDisplayFormat.size(); ++i) {
        const QChar c = iDisplayFormat.at(i);
        if (c == u'#' || c == u'0' || c == u',' || c == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return QString();
    const auto literal = [](QString iText) {
        iText.remove(u'"');
        return iText.isEmpty() ? iText : u'"' + iText + u'"';
    };
    return literal(iDisplayFormat.left(first)) + iDisplayFormat.mid(first, last - first + 1)
        + literal(iDisplayFormat.mid(last + 1));
}

bool SpreadsheetNumber(const QVariant &iValue, const TExportColumn &iColumn, double &oNumber)
{
    if (iColumn.Editor.Kind == TGridEditorKind::ImageCombo
        || iColumn.Editor.Kind == TGridEditorKind::CheckBox)
        return false;
    switch (iValue.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        oNumber = iValue.toDouble();
        return std::isfinite(oNumber);
    default:
        return false;
    }
}

namespace {

bool IsBooleanCell(const QVariant &iValue, const TExportColumn &iColumn)
{
    return iColumn.Editor.Kind == TGridEditorKind::CheckBox
        && iValue.metaType().id() == QMetaType::Bool;
}

const QByteArray Utf8Bom("\xEF\xBB\xBF");

} // namespace

// ---- Text, CSV, XML, HTML

QByteArray WriteDelimitedBytes(const TExportTable &iTable, QChar iSeparator)
{
    const bool csv = iSeparator == u',';
    const auto field = [&](QString iText) {
        if (!csv) {
            // One line per row and one tab per column, whatever the cell holds.
            for (QChar &c : iText)
                if (c == u'\t' || c == u'\r' || c == u'\n')
                    c = u' ';
            return iText;
        }
        if (iText.contains(u',') || iText.contains(u'"') || iText.contains(u'\r')
            || iText.contains(u'\n')) {
            iText.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            return u'"' + iText + u'"';
        }
        return iText;
    };
    QString text;
    QStringList cells;
    for (const TExportColumn &column : iTable.Columns)
        cells.append(field(column.Caption));
    text += cells.join(iSeparator) + QStringLiteral("\r\n");
    for (const TExportRow &row : iTable.Rows) {
        cells.clear();
        if (row.Group)
            cells.append(field(row.GroupText));
        else
            for (const QString &cell : row.Texts)
                cells.append(field(cell));
        text += cells.join(iSeparator) + QStringLiteral("\r\n");
    }
    return Utf8Bom + text.toUtf8();
}

namespace {

// XML 1.0 cannot carry most control characters, not even escaped.
QString XmlText(QString iText)
{
    for (QChar &c : iText)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = QChar(0xFFFD);
    return iText;
}

} // namespace

QByteArray WriteXmlBytes(const TExportTable &iTable)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Table"));
    if (!iTable.Title.isEmpty())
        xml.writeAttribute(QStringLiteral("Title"), XmlText(iTable.Title));
    xml.writeStartElement(QStringLiteral("Columns"));
    for (const TExportColumn &column : iTable.Columns) {
        xml.writeStartElement(QStringLiteral("Column"));
        xml.writeAttribute(QStringLiteral("Caption"), XmlText(column.Caption));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Rows"));
    for (const TExportRow &row : iTable.Rows) {
        if (row.Group) {
            xml.writeStartElement(QStringLiteral("Group"));
            xml.writeAttribute(QStringLiteral("Level"), QString::number(row.Level));
            xml.writeCharacters(XmlText(row.GroupText));
            xml.writeEndElement();
            continue;
        }
        xml.writeStartElement(QStringLiteral("Row"));
        xml.writeAttribute(QStringLiteral("Level"), QString::number(row.Level));
        for (const QString &cell : row.Texts)
            xml.writeTextElement(QStringLiteral("Cell"), XmlText(cell));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray WriteHtmlBytes(const TExportTable &iTable)
{
    const auto align = [](Qt::Alignment iAlignment) {
        if (iAlignment & Qt::AlignRight)
            return QStringLiteral("right");
        if (iAlignment & Qt::AlignHCenter)
            return QStringLiteral("center");
        return QStringLiteral("left");
    };
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                           "<title>%1</title>\r\n<style>\r\n"
                           "table { border-collapse: collapse; }\r\n"
                           "th, td { border: 1px solid #c0c0c0; padding: 2px 6px; }\r\n"
                           "th { background: #e8e8e8; }\r\n"
                           "tr.group td { background: #f0f0f0; font-weight: bold; }\r\n"
                           "</style>\r\n</head>\r\n<body>\r\n<table>\r\n<thead>\r\n<tr>")
                .arg(iTable.Title.toHtmlEscaped());
    for (const TExportColumn &column : iTable.Columns)
        html += QStringLiteral("<th>%1</th>").arg(column.Caption.toHtmlEscaped());
    html += QStringLiteral("</tr>\r\n</thead>\r\n<tbody>\r\n");
    for (const TExportRow &row : iTable.Rows) {
        if (row.Group) {
            html += QStringLiteral("<tr class=\"group\"><td colspan=\"%1\" "
                                   "style=\"padding-left: %2em\">%3</td></tr>\r\n")
                        .arg(qMax<qsizetype>(1, iTable.Columns.size()))
                        .arg(row.Level)
                        .arg(row.GroupText.toHtmlEscaped());
            continue;
        }
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < row.Texts.size(); ++c) {
            QString style = QStringLiteral("text-align: ") + align(iTable.Columns.at(c).Alignment);
            if (c == 0 && row.Level > 0)
                style += QStringLiteral("; padding-left: %1em").arg(row.Level + 0.5);
            html += QStringLiteral("<td style=\"%1\">%2</td>")
                        .arg(style, row.Texts.at(c).toHtmlEscaped());
        }
        html += QStringLiteral("</tr>\r\n");
    }
    html += QStringLiteral("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    return html.toUtf8();
}

// ---- XLSX

bool WriteXlsxFile(const TExportTable &iTable, const QString &iFile, QString &oError)
{
    if (iTable.Rows.size() + 1 > LXW_ROW_MAX || iTable.Columns.size() > LXW_COL_MAX) {
        oError = QStringLiteral("The table has more rows or columns than a sheet holds.");
        return false;
    }
    lxw_workbook *workbook = workbook_new(QFile::encodeName(iFile).constData());
    if (!workbook) {
        oError = QStringLiteral("The file cannot be created.");
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    QHash<QString, lxw_format *> formats;
    const auto format = [&](const QString &iNumber, int iIndent, bool iBold) -> lxw_format * {
        if (iNumber.isEmpty() && iIndent == 0 && !iBold)
            return nullptr;
        const QString key = iNumber + u'|' + QString::number(iIndent) + (iBold ? u'b' : u'n');
        lxw_format *&result = formats[key];
        if (!result) {
            result = workbook_add_format(workbook);
            if (!iNumber.isEmpty())
                format_set_num_format(result, iNumber.toUtf8().constData());
            if (iIndent > 0)
                format_set_indent(result, uint8_t(qMin(iIndent, 250)));
            if (iBold)
                format_set_bold(result);
        }
        return result;
    };

    lxw_error error = LXW_NO_ERROR;
    const auto check = [&error](lxw_error iResult) {
        if (error == LXW_NO_ERROR)
            error = iResult;
    };
    QList<QString> numberFormats;
    for (qsizetype c = 0; c < iTable.Columns.size(); ++c) {
        const TExportColumn &column = iTable.Columns.at(c);
        numberFormats.append(SpreadsheetNumberFormat(column.Editor.DisplayFormat));
        check(worksheet_set_column(
            sheet, lxw_col_t(c), lxw_col_t(c), qMax(1, column.Width) / 7.0, nullptr));
        check(worksheet_write_string(sheet,
                                     0,
                                     lxw_col_t(c),
                                     column.Caption.toUtf8().constData(),
                                     format(QString(), 0, true)));
    }
    for (qsizetype r = 0; r < iTable.Rows.size() && error == LXW_NO_ERROR; ++r) {
        const TExportRow &row = iTable.Rows.at(r);
        const lxw_row_t line = lxw_row_t(r + 1);
        if (row.Group) {
            check(worksheet_write_string(sheet,
                                         line,
                                         0,
                                         row.GroupText.toUtf8().constData(),
                                         format(QString(), row.Level, true)));
            continue;
        }
        for (qsizetype c = 0; c < row.Values.size() && c < iTable.Columns.size(); ++c) {
            const TExportColumn &column = iTable.Columns.at(c);
            const QVariant &value = row.Values.at(c);
            const int indent = iTable.Tree && c == 0 ? row.Level : 0;
            double number = 0;
            if (IsBooleanCell(value, column)) {
                check(worksheet_write_boolean(
                    sheet, line, lxw_col_t(c), value.toBool(), format(QString(), indent, false)));
            } else if (SpreadsheetNumber(value, column, number)) {
                check(worksheet_write_number(
                    sheet, line, lxw_col_t(c), number, format(numberFormats.at(c), indent, false)));
            } else if (!row.Texts.at(c).isEmpty()) {
                check(worksheet_write_string(sheet,
                                             line,
                                             lxw_col_t(c),
                                             row.Texts.at(c).toUtf8().constData(),
                                             format(QString(), indent, false)));
            }
        }
    }
    const lxw_error closed = workbook_close(workbook);
    check(closed);
    if (error != LXW_NO_ERROR) {
        oError = QString::fromUtf8(lxw_strerror(error));
        return false;
    }
    return true;
}

// ---- XLS: the old binary format (BIFF8 records in a compound document)

namespace {

void Put16(QByteArray &ioBytes, quint16 iValue)
{
    char buffer[2];
    qToLittleEndian(iValue, buffer);
    ioBytes.append(buffer, 2);
}

void Put32(QByteArray &ioBytes, quint32 iValue)
{
    char buffer[4];
    qToLittleEndian(iValue, buffer);
    ioBytes.append(buffer, 4);
}

void PutDouble(QByteArray &ioBytes, double iValue)
{
    quint64 bits;
    std::memcpy(&bits, &iValue, sizeof bits);
    char buffer[8];
    qToLittleEndian(bits, buffer);
    ioBytes.append(buffer, 8);
}

void PutUtf16(QByteArray &ioBytes, QStringView iText)
{
    for (const QChar c : iText)
        Put16(ioBytes, c.unicode());
}

bool IsLatin1(QStringView iText)
{
    for (const QChar c : iText)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

constexpr int BiffMaxData = 8224;
constexpr int BiffMaxString = 32767;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

class TBiffWriter
{
public:
    QByteArray Data;

    void Record(quint16 iType, const QByteArray &iBody)
    {
        Put16(Data, iType);
        Put16(Data, quint16(iBody.size()));
        Data.append(iBody);
    }
};

// The shared string table with its CONTINUE records: a string's header never splits, and
// characters that go on in the next record are preceded by their width flag again.
class TSstWriter
{
public:
    explicit TSstWriter(TBiffWriter &iWriter)
        : FWriter(iWriter)
    {
    }

    void Begin(quint32 iTotal, quint32 iUnique)
    {
        FType = 0x00FC;
        Put32(FBody, iTotal);
        Put32(FBody, iUnique);
    }

    // Gives the stream position of the string's header and its offset in its record.
    void Add(const QString &iText, quint32 &oPosition, quint16 &oOffset)
    {
        const bool wide = !IsLatin1(iText);
        const int width = wide ? 2 : 1;
        if (FBody.size() + 3 + (iText.isEmpty() ? 0 : width) > BiffMaxData)
            Flush();
        oPosition = quint32(FWriter.Data.size() + 4 + FBody.size());
        oOffset = quint16(4 + FBody.size());
        Put16(FBody, quint16(iText.size()));
        FBody.append(char(wide ? 1 : 0));
        qsizetype done = 0;
        while (done < iText.size()) {
            qsizetype room = (BiffMaxData - FBody.size()) / width;
            if (room <= 0) {
                Flush();
                FBody.append(char(wide ? 1 : 0));
                room = (BiffMaxData - FBody.size()) / width;
            }
            const qsizetype count = qMin(room, iText.size() - done);
            const QStringView part = QStringView(iText).mid(done, count);
            if (wide)
                PutUtf16(FBody, part);
            else
                FBody.append(part.toLatin1());
            done += count;
        }
    }

    void End() { Flush(); }

private:
    void Flush()
    {
        FWriter.Record(FType, FBody);
        FBody.clear();
        FType = 0x003C; // CONTINUE
    }

    TBiffWriter &FWriter;
    QByteArray FBody;
    quint16 FType = 0x00FC;
};

struct TXlsCell
{
    enum TKind { NumberCell, TextCell, BooleanCell } Kind = NumberCell;
    quint16 Row = 0;
    quint16 Column = 0;
    quint16 Xf = 15;
    double Number = 0;
    quint32 Text = 0; // index into the string table
    bool Boolean = false;
};

// One cell format: number format index, font index (0 plain, 5 bold), indent.
struct TXlsXf
{
    quint16 Format = 0;
    quint16 Font = 0;
    quint8 Indent = 0;
    bool operator==(const TXlsXf &) const = default;
};

QByteArray FontRecord(bool iBold)
{
    QByteArray body;
    Put16(body, 200); // 10 points in twips
    Put16(body, iBold ? 1 : 0); // the bold flag repeats the weight
    Put16(body, 0x7FFF); // automatic colour
    Put16(body, iBold ? 700 : 400);
    Put16(body, 0);
    body.append(char(0)); // underline
    body.append(char(0)); // family
    body.append(char(0)); // character set
    body.append(char(0));
    const QString name = QStringLiteral("Arial");
    body.append(char(name.size()));
    body.append(char(0)); // 8-bit characters
    body.append(name.toLatin1());
    return body;
}

QByteArray XfRecord(const TXlsXf &iXf, bool iStyle)
{
    QByteArray body;
    Put16(body, iXf.Font);
    Put16(body, iXf.Format);
    Put16(body, iStyle ? 0xFFF5 : 0x0001); // style XF / cell XF of the Normal style, locked
    body.append(char(0x20)); // general horizontal alignment, bottom
    body.append(char(0)); // no rotation
    body.append(char(iXf.Indent & 0x0F));
    body.append(char(iStyle ? 0x00 : 0xFC)); // attributes given by this XF
    Put32(body, 0); // no borders
    Put32(body, 0);
    Put16(body, 0x20C0); // pattern colours: automatic
    return body;
}

// Wraps the workbook stream into a compound document: header, FAT, DIFAT, one directory
// sector and the stream in 512-byte sectors. The stream is padded to 4096 bytes so that it
// never belongs in the mini stream.
QByteArray CompoundDocument(QByteArray iStream)
{
    constexpr int SectorSize = 512;
    constexpr int EntriesPerSector = SectorSize / 4;
    if (iStream.size() < 4096)
        iStream.append(QByteArray(4096 - iStream.size(), '\0'));
    const qsizetype streamSectors = (iStream.size() + SectorSize - 1) / SectorSize;
    qsizetype fatSectors = 0;
    qsizetype difatSectors = 0;
    for (;;) {
        const qsizetype total = streamSectors + 1 + fatSectors + difatSectors;
        const qsizetype fat = (total + EntriesPerSector - 1) / EntriesPerSector;
        const qsizetype difat
            = fat > 109 ? (fat - 109 + EntriesPerSector - 2) / (EntriesPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const quint32 firstDifat = quint32(fatSectors);
    const quint32 directory = quint32(fatSectors + difatSectors);
    const quint32 firstStream = directory + 1;

    QList<quint32> fat(fatSectors * EntriesPerSector, FreeSector);
    for (qsizetype i = 0; i < fatSectors; ++i)
        fat[i] = FatSector;
    for (qsizetype i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DifatSector;
    fat[directory] = EndOfChain;
    for (qsizetype i = 0; i < streamSectors; ++i)
        fat[firstStream + i] = i + 1 < streamSectors ? quint32(firstStream + i + 1) : EndOfChain;

    QByteArray file;
    file.reserve((1 + fatSectors + difatSectors + 1 + streamSectors) * SectorSize);
    file.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    file.append(QByteArray(16, '\0'));
    Put16(file, 0x003E);
    Put16(file, 0x0003);
    Put16(file, 0xFFFE);
    Put16(file, 9); // 512-byte sectors
    Put16(file, 6); // 64-byte mini sectors
    file.append(QByteArray(6, '\0'));
    Put32(file, 0);
    Put32(file, quint32(fatSectors));
    Put32(file, directory);
    Put32(file, 0);
    Put32(file, 4096);
    Put32(file, EndOfChain); // no mini FAT
    Put32(file, 0);
    Put32(file, difatSectors > 0 ? firstDifat : EndOfChain);
    Put32(file, quint32(difatSectors));
    for (qsizetype i = 0; i < 109; ++i)
        Put32(file, i < fatSectors ? quint32(i) : FreeSector);

    for (quint32 entry : std::as_const(fat))
        Put32(file, entry);
    for (qsizetype d = 0; d < difatSectors; ++d) {
        for (qsizetype i = 0; i < EntriesPerSector - 1; ++i) {
            const qsizetype sector = 109 + d * (EntriesPerSector - 1) + i;
            Put32(file, sector < fatSectors ? quint32(sector) : FreeSector);
        }
        Put32(file, d + 1 < difatSectors ? quint32(firstDifat + d + 1) : EndOfChain);
    }

    const auto entry =
        [&file](const QString &iName, quint8 iType, quint32 iChild, quint32 iStart, quint32 iSize) {
            QByteArray name;
            PutUtf16(name, iName);
            if (!iName.isEmpty())
                Put16(name, 0);
            name.append(QByteArray(64 - name.size(), '\0'));
            file.append(name);
            Put16(file, iName.isEmpty() ? 0 : quint16((iName.size() + 1) * 2));
            file.append(char(iType));
            file.append(char(iType == 0 ? 0 : 1)); // black
            Put32(file, NoStream);
            Put32(file, NoStream);
            Put32(file, iChild);
            file.append(QByteArray(16 + 4 + 8 + 8, '\0'));
            Put32(file, iStart);
            Put32(file, iSize);
            Put32(file, 0);
        };
    entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    entry(QStringLiteral("Workbook"), 2, NoStream, firstStream, quint32(iStream.size()));
    entry(QString(), 0, NoStream, 0, 0);
    entry(QString(), 0, NoStream, 0, 0);

    file.append(iStream);
    if (const qsizetype rest = file.size() % SectorSize)
        file.append(QByteArray(SectorSize - rest, '\0'));
    return file;
}

} // namespace

bool WriteXlsBytes(const TExportTable &iTable, QByteArray &oBytes, QString &oError)
{
    if (iTable.Rows.size() + 1 > XlsMaxRows || iTable.Columns.size() > XlsMaxColumns) {
        oError = QStringLiteral("The table has more than %1 rows or %2 columns, the limit of the "
                                "XLS format.")
                     .arg(XlsMaxRows)
                     .arg(XlsMaxColumns);
        return false;
    }

    // Number formats, cell formats and strings first: the workbook part lists them all.
    QStringList numberFormats; // custom formats from 164 on
    QList<TXlsXf> xfs; // cell formats from 16 on
    const auto xfIndex = [&](const QString &iNumber, bool iBold, int iIndent) -> quint16 {
        TXlsXf xf;
        if (!iNumber.isEmpty()) {
            qsizetype format = numberFormats.indexOf(iNumber);
            if (format < 0) {
                numberFormats.append(iNumber);
                format = numberFormats.size() - 1;
            }
            xf.Format = quint16(164 + format);
        }
        xf.Font = iBold ? 5 : 0;
        xf.Indent = quint8(qBound(0, iIndent, 15));
        if (xf == TXlsXf())
            return 15;
        qsizetype index = xfs.indexOf(xf);
        if (index < 0) {
            xfs.append(xf);
            index = xfs.size() - 1;
        }
        return quint16(16 + index);
    };
    QStringList strings;
    QHash<QString, quint32> stringIndex;
    quint32 stringTotal = 0;
    QString tooLong;
    const auto addString = [&](const QString &iText) -> quint32 {
        if (iText.size() > BiffMaxString)
            tooLong = iText.left(20);
        ++stringTotal;
        const auto found = stringIndex.constFind(iText);
        if (found != stringIndex.constEnd())
            return found.value();
        strings.append(iText);
        return stringIndex[iText] = quint32(strings.size() - 1);
    };

    QList<TXlsCell> cells;
    for (qsizetype c = 0; c < iTable.Columns.size(); ++c) {
        TXlsCell cell;
        cell.Kind = TXlsCell::TextCell;
        cell.Column = quint16(c);
        cell.Xf = xfIndex(QString(), true, 0);
        cell.Text = addString(iTable.Columns.at(c).Caption);
        cells.append(cell);
    }
    QStringList columnFormats;
    for (const TExportColumn &column : iTable.Columns)
        columnFormats.append(SpreadsheetNumberFormat(column.Editor.DisplayFormat));
    for (qsizetype r = 0; r < iTable.Rows.size(); ++r) {
        const TExportRow &row = iTable.Rows.at(r);
        TXlsCell cell;
        cell.Row = quint16(r + 1);
        if (row.Group) {
            cell.Kind = TXlsCell::TextCell;
            cell.Xf = xfIndex(QString(), true, row.Level);
            cell.Text = addString(row.GroupText);
            cells.append(cell);
            continue;
        }
        for (qsizetype c = 0; c < row.Values.size() && c < iTable.Columns.size(); ++c) {
            const TExportColumn &column = iTable.Columns.at(c);
            const QVariant &value = row.Values.at(c);
            const int indent = iTable.Tree && c == 0 ? row.Level : 0;
            cell.Column = quint16(c);
            if (IsBooleanCell(value, column)) {
                cell.Kind = TXlsCell::BooleanCell;
                cell.Boolean = value.toBool();
                cell.Xf = xfIndex(QString(), false, indent);
            } else if (SpreadsheetNumber(value, column, cell.Number)) {
                cell.Kind = TXlsCell::NumberCell;
                cell.Xf = xfIndex(columnFormats.at(c), false, indent);
            } else if (!row.Texts.at(c).isEmpty()) {
                cell.Kind = TXlsCell::TextCell;
                cell.Text = addString(row.Texts.at(c));
                cell.Xf = xfIndex(QString(), false, indent);
            } else {
                continue;
            }
            cells.append(cell);
        }
    }
    if (!tooLong.isEmpty()) {
        oError = QStringLiteral("A text is longer than %1 characters: \"%2...\".")
                     .arg(BiffMaxString)
                     .arg(tooLong);
        return false;
    }
    if (16 + xfs.size() > 4000) {
        oError = QStringLiteral("Too many cell formats.");
        return false;
    }

    TBiffWriter biff;
    QByteArray body;
    const auto bof = [](quint16 iKind) {
        QByteArray result;
        Put16(result, 0x0600);
        Put16(result, iKind);
        Put16(result, 0x0DBB);
        Put16(result, 0x07CC);
        Put32(result, 0);
        Put32(result, 0x00000006);
        return result;
    };
    biff.Record(0x0809, bof(0x0005));
    body.clear();
    Put16(body, 1200); // UTF-16
    biff.Record(0x0042, body);
    body.clear();
    for (quint16 value : { 0, 0, 0x3000, 0x2000, 0x0038, 0, 0, 1, 0x0258 })
        Put16(body, value);
    biff.Record(0x003D, body);
    for (int font = 0; font < 4; ++font)
        biff.Record(0x0031, FontRecord(false));
    biff.Record(0x0031, FontRecord(true)); // index 5: index 4 does not exist
    for (qsizetype f = 0; f < numberFormats.size(); ++f) {
        body.clear();
        Put16(body, quint16(164 + f));
        Put16(body, quint16(numberFormats.at(f).size()));
        body.append(char(1));
        PutUtf16(body, numberFormats.at(f));
        biff.Record(0x041E, body);
    }
    for (int style = 0; style < 15; ++style)
        biff.Record(0x00E0, XfRecord(TXlsXf(), true));
    biff.Record(0x00E0, XfRecord(TXlsXf(), false));
    for (const TXlsXf &xf : std::as_const(xfs))
        biff.Record(0x00E0, XfRecord(xf, false));
    body.clear();
    Put16(body, 0x8000); // built-in style of XF 0
    body.append(char(0)); // Normal
    body.append(char(0xFF));
    biff.Record(0x0293, body);

    const QString sheetName = QStringLiteral("Sheet1");
    body.clear();
    Put32(body, 0); // patched below
    body.append(char(0));
    body.append(char(0));
    body.append(char(sheetName.size()));
    body.append(char(0));
    body.append(sheetName.toLatin1());
    const qsizetype sheetOffsetAt = biff.Data.size() + 4;
    biff.Record(0x0085, body);

    TSstWriter sst(biff);
    sst.Begin(stringTotal, quint32(strings.size()));
    const int bucket = qMax(8, int((strings.size() + 127) / 128));
    QByteArray extSst;
    Put16(extSst, quint16(bucket));
    for (qsizetype s = 0; s < strings.size(); ++s) {
        quint32 position = 0;
        quint16 offset = 0;
        sst.Add(strings.at(s), position, offset);
        if (s % bucket == 0) {
            Put32(extSst, position);
            Put16(extSst, offset);
            Put16(extSst, 0);
        }
    }
    sst.End();
    biff.Record(0x00FF, extSst);
    biff.Record(0x000A, QByteArray());

    qToLittleEndian(quint32(biff.Data.size()), biff.Data.data() + sheetOffsetAt);
    biff.Record(0x0809, bof(0x0010));
    for (qsizetype c = 0; c < iTable.Columns.size(); ++c) {
        body.clear();
        Put16(body, quint16(c));
        Put16(body, quint16(c));
        Put16(body, quint16(qBound(256, iTable.Columns.at(c).Width * 256 / 7, 65535)));
        Put16(body, 15);
        Put16(body, 0);
        Put16(body, 0);
        biff.Record(0x007D, body);
    }
    body.clear();
    Put32(body, 0);
    Put32(body, quint32(iTable.Rows.size() + 1));
    Put16(body, 0);
    Put16(body, quint16(iTable.Columns.size()));
    Put16(body, 0);
    biff.Record(0x0200, body);
    for (const TXlsCell &cell : std::as_const(cells)) {
        body.clear();
        Put16(body, cell.Row);
        Put16(body, cell.Column);
        Put16(body, cell.Xf);
        switch (cell.Kind) {
        case TXlsCell::NumberCell:
            PutDouble(body, cell.Number);
            biff.Record(0x0203, body);
            break;
        case TXlsCell::TextCell:
            Put32(body, cell.Text);
            biff.Record(0x00FD, body);
            break;
        case TXlsCell::BooleanCell:
            body.append(char(cell.Boolean ? 1 : 0));
            body.append(char(0));
            biff.Record(0x0205, body);
            break;
        }
    }
    body.clear();
    for (quint16 value : { 0x06B6, 0, 0, 0x40, 0, 0, 0 })
        Put16(body, value);
    Put32(body, 0);
    biff.Record(0x023E, body);
    biff.Record(0x000A, QByteArray());

    oBytes = CompoundDocument(biff.Data);
    return true;
}

// ---- Export of a grid or tree list

namespace {

enum class TExportResult { Written, Failed, NotReplaceable };

bool IsReplaceable(const QString &iFile)
{
    const QFileInfo info(iFile);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A read-only file stays, as the platform's delete would leave it.
    return !info.isDir() && (info.permissions() & QFileDevice::WriteOwner);
}

bool WriteBytes(QSaveFile &ioFile, const QByteArray &iBytes)
{
    return ioFile.write(iBytes) == iBytes.size();
}

// Writes the table (or the chart) to a temporary file beside iFile and puts it in place only
// when complete; the old file stays until then.
TExportResult WriteExport(const TExportTable &iTable,
                          TExportFormat iFormat,
                          QWidget *iChart,
                          QSize iChartSize,
                          const QString &iFile)
{
    if (!IsReplaceable(iFile))
        return TExportResult::NotReplaceable;
    QSaveFile file(iFile);
    if (!file.open(QIODevice::WriteOnly))
        return TExportResult::Failed;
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
            const QSize own = iChart->size().isEmpty() ? iChartSize : iChart->size();
            painter.scale(double(iChartSize.width()) / own.width(),
                          double(iChartSize.height()) / own.height());
            iChart->render(&painter);
        }
        written = image.save(&file, "BMP");
        break;
    }
    case TExportFormat::None:
        break;
    }
    if (!written) {
        file.cancelWriting();
        return TExportResult::Failed;
    }
    return file.commit() ? TExportResult::Written : TExportResult::Failed;
}

bool FinishExport(TExportResult iResult, bool iInteractive, const QString &iFile)
{
    switch (iResult) {
    case TExportResult::Written:
        return true;
    case TExportResult::NotReplaceable:
        ShowMessageFormatted(QStringLiteral("Unable to delete file \"%s\"."),
                             QDir::toNativeSeparators(iFile));
        return false;
    case TExportResult::Failed:
        if (iInteractive)
            ShowMessageFormatted(QStringLiteral("Unable to export file \"%s\"."),
                                 QDir::toNativeSeparators(iFile));
        return false;
    }
    return false;
}

QString TitleOf(const QString &iFile)
{
    return QFileInfo(iFile).completeBaseName();
}

} // namespace

bool ExportGrid(TGrid *iGrid, bool iInteractive, const QString &iFileName)
{
    if (!iGrid)
        return false;
    QWidget *chart = GridChartView(iGrid);
    QString fileName = iFileName;
    if (iInteractive && !ShowExportDialog(fileName, ExportFilters(chart != nullptr)))
        return false;
    // The type is known before anything is touched: an unknown one leaves the old file alone.
    const TExportFormat format = ExportFormatOf(fileName);
    if (format == TExportFormat::None || (format == TExportFormat::Bitmap && !chart))
        return FinishExport(TExportResult::Failed, iInteractive, fileName);
    TExportTable table;
    if (format != TExportFormat::Bitmap) {
        table = GridExportTable(iGrid->View());
        table.Title = TitleOf(fileName);
    }
    return FinishExport(
        WriteExport(table, format, chart, iGrid->size(), fileName), iInteractive, fileName);
}

bool ExportTreeList(TTreeList *iTreeList, bool iInteractive, const QString &iFileName)
{
    if (!iTreeList)
        return false;
    QString fileName = iFileName;
    if (iInteractive && !ShowExportDialog(fileName, ExportFilters(false)))
        return false;
    const TExportFormat format = ExportFormatOf(fileName);
    if (format == TExportFormat::None || format == TExportFormat::Bitmap)
        return FinishExport(TExportResult::Failed, iInteractive, fileName);
    TExportTable table = TreeListExportTable(iTreeList);
    table.Title = TitleOf(fileName);
    return FinishExport(
        WriteExport(table, format, nullptr, QSize(), fileName), iInteractive, fileName);
}
