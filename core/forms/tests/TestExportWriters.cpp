// The export writers, each read back: XLSX with openpyxl, XLS with catdoc's xls2csv and xlrd,
// the text formats as bytes or parsed XML; the cell rules they share. Also the file types and
// extension rules of the save dialog.

#include "core/forms/UtilExport.h"
#include "core/forms/UtilExportText.h"
#include "core/forms/UtilExportXls.h"
#include "core/forms/UtilExportXlsx.h"
#include "tests/support/PrintQt.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

// Lets a failed comparison print the array as compact JSON. It stands in the global namespace,
// outside the unnamed one below, because gtest looks for PrintTo in the namespace of the
// argument's type.
void PrintTo(const QJsonArray &iArray, std::ostream *iStream)
{
    *iStream << QJsonDocument(iArray).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// Name (text), Amount (number "#,##0.00"), Size (number "#,###,###,##0 KB"), Kind (image
// combo of codes), Done (check box); a group row, then two records and one half-empty.
TExportTable SampleTable()
{
    TExportTable table;
    table.Title = "Sample";
    // Caption, editor, alignment and width. The test of the XLS records expects the width times
    // 256 / 7, cut to a whole number: 140 becomes 5120 (hex 1400) and 80 becomes 2925 (hex 0b6d).
    // Changing a width here changes those records.
    TExportColumn name { "Name", {}, Qt::AlignLeft, 140 };
    TExportColumn amount { "Amount", {}, Qt::AlignRight, 80 };
    amount.Editor.DisplayFormat = "#,##0.00";
    TExportColumn size { "Size", {}, Qt::AlignRight, 80 };
    size.Editor.DisplayFormat = "#,###,###,##0 KB";
    TExportColumn kind { "Kind", {}, Qt::AlignLeft, 60 };
    kind.Editor.Kind = TGridEditorKind::ImageCombo;
    // A record stores the code and the screen shows the item's text, so code 1 has to appear as
    // "One" in the files.
    kind.Editor.Items = { { 1, "One", -1 }, { 2, "Two", -1 } };
    TExportColumn done { "Done", {}, Qt::AlignCenter, 40 };
    done.Editor.Kind = TGridEditorKind::CheckBox;
    table.Columns = { name, amount, size, kind, done };

    // A group row has its text and neither values nor cell texts. Its level stays at the default,
    // which the XML and HTML tests see as 0.
    TExportRow group;
    group.Group = true;
    group.GroupText = "Region: North (3)";
    table.Rows.append(group);
    // Values hold the data with their types and Texts what the screen shows. The spreadsheet
    // writers take numbers and Booleans from the first, the text writers take the second, so
    // 1234.5 is a number in XLSX and "1,234.50" in CSV. Both lists need one entry per column.
    const auto record = [](QList<QVariant> iValues, QStringList iTexts) {
        TExportRow row;
        row.Level = 1;
        row.Values = iValues;
        row.Texts = iTexts;
        return row;
    };
    table.Rows.append(record({ "Alpha, Inc.", 1234.5, qint64(2), 1, true },
                             { "Alpha, Inc.", "1,234.50", "2 KB", "One", "True" }));
    // Quotes and a tab in one text: the quotes have to be doubled in both delimited formats, and
    // the tab would split the cell in the text file.
    table.Rows.append(record({ "Say \"Q\"\tnow", -3.25, qint64(0), 2, false },
                             { "Say \"Q\"\tnow", "-3.25", "0 KB", "Two", "False" }));
    // The umlauts fit into 8-bit characters but the sum sign does not, which forces the whole
    // string to 16 bits in XLS. The invalid variants stand for empty cells.
    table.Rows.append(record({ "Grüße ∑", QVariant(), QVariant(), QVariant(), QVariant() },
                             { "Grüße ∑", "", "", "", "" }));
    return table;
}

QString TempPath(const QTemporaryDir &iDir, const QString &iName)
{
    return iDir.filePath(iName);
}

// The XLS writer fills a byte array and does not touch the disk, so the tests save the bytes here
// for the readers that run as separate programs.
bool WriteFile(const QString &iPath, const QByteArray &iBytes)
{
    QFile file(iPath);
    return file.open(QIODevice::WriteOnly) && file.write(iBytes) == iBytes.size();
}

// Every cell of the first sheet as [value, number format, bold, indent].
QJsonArray ReadXlsx(const QString &iPath)
{
    // A missing indent comes as None and is turned into 0, and bold into a plain true or false, so
    // the cells can be compared as whole arrays.
    static const char *script = R"(
import sys, json, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
rows = [[[c.value, c.number_format, bool(c.font.b), int(c.alignment.indent or 0)]
         for c in row] for row in sheet.iter_rows()]
print(json.dumps(rows))
)";
    QProcess python;
    python.start("/usr/bin/python3", { "-c", QString::fromLatin1(script), iPath });
    // The failure is recorded here with the tool's own message, since a missing Python module is
    // the likeliest cause on a new machine. The empty array then fails the callers' checks of the
    // row count.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl (python3-openpyxl) could not read the file: "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The first sheet as catdoc's xls2csv gives it: cells separated by "|", strings unquoted.
QStringList ReadXls(const QString &iPath)
{
    QProcess reader;
    reader.start("xls2csv", { "-d", "utf-8", "-c", "|", "-q", "0", "-b", "", iPath });
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "xls2csv (catdoc) could not read the file: "
                      << reader.readAllStandardError().toStdString();
        return {};
    }
    QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // Only empty lines at the end are dropped. An empty line in between stays, so the position in
    // the list remains the row number of the sheet.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Every cell of the first sheet as [type, value, number format, bold, indent], read by xlrd,
// a reader that also checks the compound document's structure.
QJsonArray ReadXlsWithFormats(const QString &iPath)
{
    // formatting_info has to be on, because xlrd otherwise skips the formats, fonts and alignments
    // read below. A cell leads to them through its XF index. Cell types without an entry in the
    // table, such as dates and errors, come out as "other".
    static const char *script = R"(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
kinds = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
         xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_BLANK: "blank"}
rows = []
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        xf = book.xf_list[cell.xf_index]
        row.append([kinds.get(cell.ctype, "other"), cell.value,
                    book.format_map[xf.format_key].format_str,
                    bool(book.font_list[xf.font_index].bold), xf.alignment.indent_level])
    rows.append(row)
print(json.dumps(rows))
)";
    QProcess python;
    python.start("/usr/bin/python3", { "-c", QString::fromLatin1(script), iPath });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "xlrd (python3-xlrd) could not read the file: "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The records of the workbook stream as "type body" in hex, found through the compound
// document's header and directory; the stream's padding ends the list.
QStringList XlsRecords(const QByteArray &iFile)
{
    // Reads four bytes, little-endian, and gives 0 outside the file. A damaged offset therefore
    // ends in a wrong or empty list, which fails the comparison, and not in a read beyond the
    // buffer.
    const auto word = [&](qsizetype iAt) -> quint32 {
        if (iAt < 0 || iAt + 4 > iFile.size())
            return 0;
        return qFromLittleEndian<quint32>(iFile.constData() + iAt);
    };
    // Offset 48 of the header holds the number of the directory's first sector. The header itself
    // takes the first 512 bytes, so sector n starts at 512 * (n + 1): sector 0 at 512, sector 1 at
    // 1024.
    const qsizetype directory = 512 * (qsizetype(word(48)) + 1);
    const qsizetype workbook = directory + 128; // the entry after the root's
    // In a directory entry of 128 bytes the stream's first sector stands at 116 and its size at
    // 120. The stream is then read as one piece without following the FAT, which works as long as
    // the writer puts its sectors one behind the other.
    const qsizetype start = 512 * (qsizetype(word(workbook + 116)) + 1);
    const qsizetype end = qMin(iFile.size(), start + qsizetype(word(workbook + 120)));
    QStringList records;
    for (qsizetype at = start; at + 4 <= end;) {
        // A record starts with two bytes of type and two of length. The bytes 09 08 10 00 read as
        // 0x00100809: type 0809 in the lower half, 16 bytes of body in the upper.
        const quint16 type = quint16(word(at) & 0xFFFF);
        const qsizetype length = word(at) >> 16;
        // Both have to be zero, because the EOF record (type 000A) also has the length 0 and must
        // stay in the list.
        if (type == 0 && length == 0)
            break;
        // The type is written in upper case and the body in lower case, so the expected records
        // have to follow the same pattern.
        records.append(QString::asprintf("%04X ", type)
                       + QString::fromLatin1(iFile.mid(at + 4, length).toHex()));
        at += 4 + length;
    }
    return records;
}

TEST(ExportTypes, FiltersOfferTheBitmapFirstAndOnlyForCharts)
{
    // The filters are joined as text and pattern in turn, all separated by "|", in the order in
    // which the dialog offers them.
    EXPECT_EQ(ExportFilterText(ExportFilters(false)),
              "XLSX File (*.xlsx)|*.xlsx|XLS File (*.xls)|*.xls|Text File (*.txt)|*.txt|"
              "CSV File (*.csv)|*.csv|XML File (*.xml)|*.xml|HTML File (*.html)|*.html");
    const TFilterValueArray chart = ExportFilters(true);
    ASSERT_EQ(chart.size(), 7);
    EXPECT_EQ(chart.first().Text, "Bitmap File");
    EXPECT_EQ(chart.first().Extension, ".bmp");
    // The list for a chart is the ordinary one with a single entry in front: 1 + 6 = 7.
    EXPECT_EQ(chart.mid(1).size(), ExportFilters(false).size());
}

// The index counts from one, so with the bitmap in front 1 gives .bmp and 7 gives .html. 0 and 8
// lie outside the list and leave the name alone. What counts as an extension is the dot, not a
// known type, so "Report.final" stays as it is.
TEST(ExportTypes, TheChosenFiltersExtensionIsAppendedOnlyToANameWithoutOne)
{
    const TFilterValueArray filters = ExportFilters(true);
    struct TCase
    {
        const char *Name;
        int Index;
        const char *Result;
    };
    const TCase cases[] = {
        { "/tmp/Report", 1, "/tmp/Report.bmp" },
        { "/tmp/Report", 2, "/tmp/Report.xlsx" },
        { "/tmp/Report", 7, "/tmp/Report.html" },
        { "/tmp/Report.csv", 2, "/tmp/Report.csv" },
        { "/tmp/Report.final", 2, "/tmp/Report.final" },
        { "/tmp.d/Report", 3, "/tmp.d/Report.xls" }, // a dot in the folder is no extension
        { "/tmp/Report", 0, "/tmp/Report" },
        { "/tmp/Report", 8, "/tmp/Report" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(testing::Message() << row.Name << " " << row.Index);
        EXPECT_EQ(ApplyFilterExtension(row.Name, filters, row.Index), row.Result);
    }
}

// The whole extension has to match: ".htm" is not taken for ".html", and "xlsx" without a dot is a
// name and no extension.
TEST(ExportTypes, TheExtensionSelectsTheFormatWhateverItsCase)
{
    const std::pair<const char *, TExportFormat> cases[] = {
        { "x.XLSX", TExportFormat::Xlsx },  { "x.xls", TExportFormat::Xls },
        { "x.Txt", TExportFormat::Text },   { "x.csv", TExportFormat::Csv },
        { "x.XML", TExportFormat::Xml },    { "x.html", TExportFormat::Html },
        { "x.BMP", TExportFormat::Bitmap }, { "x.pdf", TExportFormat::None },
        { "x.htm", TExportFormat::None },   { "x", TExportFormat::None },
        { "xlsx", TExportFormat::None },
    };
    for (const auto &[name, format] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExportFormatOf(name), format);
    }
}

// Text around the digits has to be quoted, or a spreadsheet would read its letters as format
// codes. A part that is quoted already is joined with the blank before it, so 0 "x" becomes 0" x"
// with one pair of quotes. A format without a digit place gives no number format at all.
TEST(ExportCells, DisplayFormatsBecomeSpreadsheetNumberFormats)
{
    const std::pair<const char *, const char *> cases[] = {
        { "#,###,###,##0 KB", "#,###,###,##0\" KB\"" },
        { "#,##0.00", "#,##0.00" },
        { "EUR 0.0", "\"EUR \"0.0" },
        { "0 \"x\"", "0\" x\"" },
        { "", "" },
        { "text", "" },
    };
    for (const auto &[display, spreadsheet] : cases) {
        SCOPED_TRACE(display);
        EXPECT_EQ(SpreadsheetNumberFormat(display), spreadsheet);
    }
}

TEST(ExportText, TabsAndCommasSeparateCellsOfUtf8LinesWithAByteOrderMark)
{
    const TExportTable table = SampleTable();
    // What is quoted depends on the separator. "Alpha, Inc." and 1,234.50 stand bare between tabs
    // and need quotes between commas, while a text with quotes in it is quoted in both. A group
    // row ends after its text, without separators for the other columns, but the empty cells of a
    // record keep theirs.
    EXPECT_EQ(QString::fromUtf8(WriteDelimitedBytes(table, u'\t')),
              QString::fromUtf8("\xEF\xBB\xBF"
                                "Name\tAmount\tSize\tKind\tDone\r\n"
                                "Region: North (3)\r\n"
                                "Alpha, Inc.\t1,234.50\t2 KB\tOne\tTrue\r\n"
                                "\"Say \"\"Q\"\"\tnow\"\t-3.25\t0 KB\tTwo\tFalse\r\n"
                                "Grüße ∑\t\t\t\t\r\n"));
    EXPECT_EQ(QString::fromUtf8(WriteDelimitedBytes(table, u',')),
              QString::fromUtf8("\xEF\xBB\xBF"
                                "Name,Amount,Size,Kind,Done\r\n"
                                "Region: North (3)\r\n"
                                "\"Alpha, Inc.\",\"1,234.50\",2 KB,One,True\r\n"
                                "\"Say \"\"Q\"\"\tnow\",-3.25,0 KB,Two,False\r\n"
                                "Grüße ∑,,,,\r\n"));
}

TEST(ExportText, XmlCarriesEveryRowAndSurvivesControlCharacters)
{
    TExportTable table = SampleTable();
    // Row 0 is the group, so this is the first record. XML 1.0 forbids the bell character even as
    // an entity, and one in the file would make it unreadable; the writer puts U+FFFD in its
    // place. The markup characters must come back unchanged.
    table.Rows[1].Texts[0] = QStringLiteral("bell\x07 <&>");
    QXmlStreamReader xml(WriteXmlBytes(table));
    QStringList captions;
    QStringList rows;
    QStringList cells;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Column")
            captions.append(xml.attributes().value("Caption").toString());
        else if (xml.isStartElement() && xml.name() == u"Group") {
            // The attribute has to be read before the text, because readElementText moves the
            // reader on to the closing tag, where the attributes are gone.
            const QString level = xml.attributes().value("Level").toString();
            rows.append("G" + level + ":" + xml.readElementText());
        } else if (xml.isStartElement() && xml.name() == u"Row")
            cells.clear();
        else if (xml.isStartElement() && xml.name() == u"Cell")
            cells.append(xml.readElementText());
        else if (xml.isEndElement() && xml.name() == u"Row")
            rows.append(cells.join(u'|'));
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(captions, QStringList({ "Name", "Amount", "Size", "Kind", "Done" }));
    EXPECT_EQ(rows,
              QStringList({ "G0:Region: North (3)",
                            QStringLiteral("bell\uFFFD <&>|1,234.50|2 KB|One|True"),
                            "Say \"Q\"\tnow|-3.25|0 KB|Two|False",
                            "Grüße ∑||||" }));
}

TEST(ExportText, HtmlEscapesTextsAndSpansGroupRows)
{
    TExportTable table = SampleTable();
    // Would turn bold in a browser if it were written raw. The test looks for the escaped form and
    // also makes sure that the raw one is absent.
    table.Rows[1].Texts[0] = "<b>A&B</b>";
    const QString html = QString::fromUtf8(WriteHtmlBytes(table));
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(html.contains("<title>Sample</title>"));
    EXPECT_TRUE(
        html.contains("<th>Name</th><th>Amount</th><th>Size</th><th>Kind</th><th>Done</th>"));
    // The span has to equal the number of columns, five here, and the padding comes from the
    // group's level.
    EXPECT_TRUE(
        html.contains("<td colspan=\"5\" style=\"padding-left: 0em\">Region: North (3)</td>"));
    EXPECT_TRUE(html.contains("&lt;b&gt;A&amp;B&lt;/b&gt;"));
    EXPECT_FALSE(html.contains("<b>A&B"));
    EXPECT_TRUE(html.contains("<td style=\"text-align: right\">1,234.50</td>"));
    EXPECT_TRUE(html.contains("Grüße ∑"));
}

TEST(ExportSpreadsheet, XlsxKeepsNumbersWithTheirFormats)
{
    QTemporaryDir dir;
    const QString path = TempPath(dir, "sample.xlsx");
    QString error;
    ASSERT_TRUE(WriteXlsxFile(SampleTable(), path, error)) << error.toStdString();
    const QJsonArray rows = ReadXlsx(path);
    // The header, the group row and three records. The assertion also stops the test when the
    // reader has failed, before any cell is looked up.
    ASSERT_EQ(rows.size(), 5);
    // Gives the four entries of one cell, so at(0) on the result is the cell's value.
    const auto cell
        = [&](int iRow, int iColumn) { return rows.at(iRow).toArray().at(iColumn).toArray(); };
    EXPECT_EQ(cell(0, 0), QJsonArray({ "Name", "General", true, 0 }));
    EXPECT_EQ(cell(0, 4).at(0), "Done");
    EXPECT_EQ(cell(1, 0), QJsonArray({ "Region: North (3)", "General", true, 0 }));
    EXPECT_EQ(cell(2, 0).at(0), "Alpha, Inc.");
    EXPECT_EQ(cell(2, 1), QJsonArray({ 1234.5, "#,##0.00", false, 0 }));
    // The value stays 2 and " KB" lives in the number format alone, so the spreadsheet can go on
    // calculating with the column.
    EXPECT_EQ(cell(2, 2), QJsonArray({ 2, "#,###,###,##0\" KB\"", false, 0 }));
    EXPECT_EQ(cell(2, 3).at(0), "One"); // an image combo's text, not its code
    EXPECT_EQ(cell(2, 4).at(0), true);
    EXPECT_EQ(cell(3, 0).at(0), "Say \"Q\"\tnow");
    EXPECT_EQ(cell(3, 1).at(0), -3.25);
    EXPECT_EQ(cell(3, 4).at(0), false);
    EXPECT_EQ(cell(4, 0).at(0), "Grüße ∑");
    // A cell without a value comes back as null and not as an empty text.
    EXPECT_TRUE(cell(4, 1).at(0).isNull());
}

TEST(ExportSpreadsheet, XlsxIndentsTreeLevels)
{
    TExportTable table;
    table.Tree = true;
    table.Columns = { { "Node", {}, Qt::AlignLeft, 100 }, { "Value", {}, Qt::AlignRight, 60 } };
    // The levels go down and up again, so an indent added up from row to row would end wrong on
    // the last one.
    for (int level : { 0, 1, 2, 1 }) {
        TExportRow row;
        row.Level = level;
        row.Values = { QString("L%1").arg(level), level * 10 };
        row.Texts = { QString("L%1").arg(level), QString::number(level * 10) };
        table.Rows.append(row);
    }
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(WriteXlsxFile(table, TempPath(dir, "tree.xlsx"), error));
    const QJsonArray rows = ReadXlsx(TempPath(dir, "tree.xlsx"));
    ASSERT_EQ(rows.size(), 5);
    QList<int> indents;
    // Starts at 1 because row 0 is the header; entry 3 of a cell is its indent.
    for (int r = 1; r < 5; ++r)
        indents.append(rows.at(r).toArray().at(0).toArray().at(3).toInt());
    EXPECT_EQ(indents, QList<int>({ 0, 1, 2, 1 }));
    EXPECT_EQ(rows.at(3).toArray().at(1).toArray().at(3), 0); // only the first column
}

TEST(ExportSpreadsheet, XlsIsReadBackByAnotherReader)
{
    QTemporaryDir dir;
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteXlsBytes(SampleTable(), bytes, error)) << error.toStdString();
    ASSERT_TRUE(WriteFile(TempPath(dir, "sample.xls"), bytes));
    // xls2csv shows numbers unformatted and no Boolean cells.
    EXPECT_EQ(ReadXls(TempPath(dir, "sample.xls")),
              QStringList({ "Name|Amount|Size|Kind|Done",
                            "Region: North (3)",
                            "Alpha, Inc.|1234.5|2|One",
                            "Say \"Q\"\tnow|-3.25|0|Two",
                            "Grüße ∑" }));
}

TEST(ExportSpreadsheet, XlsCellsKeepTheirTypesFormatsAndIndents)
{
    TExportTable table = SampleTable();
    table.Tree = true; // levels indent the first column
    QTemporaryDir dir;
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteXlsBytes(table, bytes, error)) << error.toStdString();
    ASSERT_TRUE(WriteFile(TempPath(dir, "sample.xls"), bytes));
    const QJsonArray rows = ReadXlsWithFormats(TempPath(dir, "sample.xls"));
    ASSERT_EQ(rows.size(), 5);
    const auto cell
        = [&](int iRow, int iColumn) { return rows.at(iRow).toArray().at(iColumn).toArray(); };
    EXPECT_EQ(cell(0, 0), QJsonArray({ "text", "Name", "General", true, 0 }));
    EXPECT_EQ(cell(1, 0), QJsonArray({ "text", "Region: North (3)", "General", true, 0 }));
    // The record has level 1, so its first cell is indented by 1, while the other cells of the row
    // stay at 0.
    EXPECT_EQ(cell(2, 0), QJsonArray({ "text", "Alpha, Inc.", "General", false, 1 }));
    EXPECT_EQ(cell(2, 1), QJsonArray({ "number", 1234.5, "#,##0.00", false, 0 }));
    EXPECT_EQ(cell(2, 2), QJsonArray({ "number", 2, "#,###,###,##0\" KB\"", false, 0 }));
    EXPECT_EQ(cell(2, 3), QJsonArray({ "text", "One", "General", false, 0 }));
    // xlrd returns Booleans as 1 and 0, so only the type in front tells them from numbers.
    EXPECT_EQ(cell(2, 4), QJsonArray({ "boolean", 1, "General", false, 0 }));
    EXPECT_EQ(cell(3, 4), QJsonArray({ "boolean", 0, "General", false, 0 }));
    EXPECT_EQ(cell(4, 0).at(1), "Grüße ∑");
    // "empty" means that no record exists for the cell. A formatted cell without content would be
    // "blank".
    EXPECT_EQ(cell(4, 1).at(0), "empty");
}

TEST(ExportSpreadsheet, XlsRecordsOfASmallTableAreExactlyThese)
{
    // Every cell kind, custom number formats, bold and indented cell formats, a string of
    // 16-bit characters: the records byte for byte, as readers other than ours expect them.
    TExportTable table = SampleTable();
    table.Tree = true;
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteXlsBytes(table, bytes, error)) << error.toStdString();
    // The header, the FAT and the directory take one sector of 512 bytes each. The short workbook
    // stream is filled up to 4096 bytes, because the compound document format keeps smaller
    // streams in a separate mini stream.
    EXPECT_EQ(bytes.size(), 3 * 512 + 4096);
    // Workbook: BOF, code page, window, fonts (the fifth bold), the two number formats.
    QStringList expected {
        "0809 00060500bb0dcc070000000006000000",
        "0042 b004",
        "003D 000000000030002038000000000001005802",
    };
    // Four equal fonts come before the bold one because the format leaves out font index 4: the
    // fifth font record is addressed as 5, which is what the bold XF below begins with.
    expected += QStringList(4, "0031 c8000000ff7f90010000000000000500417269616c");
    // The tables' own number formats are numbered from 164 (hex a4). The second one has 18
    // characters (hex 12), the digits and the quoted " KB", and the last two XFs refer to a4 and
    // a5.
    expected += {
        "0031 c8000100ff7fbc020000000000000500417269616c",
        "041E a40008000123002c002300230030002e0030003000",
        "041E a50012000123002c002300230023002c002300230023002c00230023003000220020004b0042002200",
    };
    // 15 style XFs, the default cell XF; bold, indented, one per number format.
    expected += QStringList(15, "00E0 00000000f5ff200000000000000000000000c020");
    // XFs are addressed by position. The 15 styles take 0 to 14, the default cell format is 15
    // (hex 0f), bold 16, indented 17, and the two number formats are 18 and 19. The cell records
    // below carry these numbers as 0f00 to 1300, so an XF added in between would shift them all.
    expected += {
        "00E0 000000000100200000fc0000000000000000c020",
        "00E0 050000000100200000fc0000000000000000c020",
        "00E0 000000000100200001fc0000000000000000c020",
        "00E0 0000a4000100200000fc0000000000000000c020",
        "00E0 0000a5000100200000fc0000000000000000c020",
        // The Normal style, the sheet's entry, the strings with their index, EOF.
        "0293 008000ff",
        "0085 8503000000000600536865657431",
        "00FC "
        "0b0000000b0000000400004e616d65060000416d6f756e7404000053697a650400004b696e64040000446f6e65"
        "110000526567696f6e3a204e6f727468202833290b0000416c7068612c20496e632e0300004f6e650b00005361"
        "7920225122096e6f7703000054776f07000147007200fc00df00650020001122",
        "00FF 0800f90200000c0000004603000059000000",
        "000A ",
        // Sheet: BOF, column widths, dimensions, the cells row by row, window, EOF.
        "0809 00061000bb0dcc070000000006000000",
        "007D 0000000000140f0000000000",
        "007D 010001006d0b0f0000000000",
        "007D 020002006d0b0f0000000000",
        "007D 0300030092080f0000000000",
        "007D 04000400b6050f0000000000",
        "0200 0000000005000000000005000000",
        "00FD 00000000100000000000",
        "00FD 00000100100001000000",
        "00FD 00000200100002000000",
        "00FD 00000300100003000000",
        "00FD 00000400100004000000",
        "00FD 01000000100005000000",
        "00FD 02000000110006000000",
        "0203 02000100120000000000004a9340",
        "0203 0200020013000000000000000040",
        "00FD 020003000f0007000000",
        "0205 020004000f000100",
        "00FD 03000000110008000000",
        "0203 0300010012000000000000000ac0",
        "0203 0300020013000000000000000000",
        "00FD 030003000f0009000000",
        "0205 030004000f000000",
        "00FD 0400000011000a000000",
        "023E b60600000000400000000000000000000000",
        "000A ",
    };
    // A cell record begins with row, column and XF, two bytes each and the low byte first. "0203
    // 020001001200" is thus a number in row 2, column 1 with XF 18, followed by 1234.5 as an
    // eight-byte double. A text cell (00FD) ends with its index in the string table, where "Alpha,
    // Inc." is number 6.
    const QStringList records = XlsRecords(bytes);
    // Runs to the end of the longer list. value() gives an empty text beyond the shorter one, so a
    // missing or surplus record is reported with its number.
    for (qsizetype i = 0; i < qMax(records.size(), expected.size()); ++i)
        EXPECT_EQ(records.value(i), expected.value(i)) << "record " << i;
}

TEST(ExportSpreadsheet, XlsStringsCrossRecordBoundariesIntact)
{
    // The shared string table is split into records of 8224 bytes; a string that goes on in
    // the next record must keep its characters and their width.
    TExportTable table;
    table.Columns = { { "Text", {}, Qt::AlignLeft, 100 } };
    QStringList expected { "Text" };
    for (int i = 0; i < 400; ++i) {
        QString text = QString("row %1 ").arg(i, 4, 10, QChar('0'));
        // A third of the texts contain a character that needs 16 bits, the others fit into 8, and
        // the lengths run from 20 to 56. The record boundaries therefore fall at different places
        // within strings of both widths.
        text += QString(i % 3 == 0 ? "Ω" : "x").repeated(20 + i % 37);
        // One byte per character still makes this longer than a whole record, so it has to go on
        // in at least one more.
        if (i == 200)
            text += QString("long-").repeated(3000); // 15,000 characters on its own
        TExportRow row;
        row.Values = { text };
        row.Texts = { text };
        table.Rows.append(row);
        expected.append(text);
    }
    table.Rows.append(table.Rows.at(5)); // a repeated string is stored once
    // expected starts with the caption, so record 5 stands at index 6.
    expected.append(expected.at(6));
    QTemporaryDir dir;
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteXlsBytes(table, bytes, error)) << error.toStdString();
    ASSERT_TRUE(WriteFile(TempPath(dir, "strings.xls"), bytes));
    const QStringList read = ReadXls(TempPath(dir, "strings.xls"));
    // 402 lines: the caption, 400 texts and the repeated one.
    ASSERT_EQ(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        ASSERT_EQ(read.at(i), expected.at(i)) << "row " << i;
}

TEST(ExportSpreadsheet, XlsLargerThanOneFatSectorAndItsLimits)
{
    // More than 128 sectors of stream need a second FAT sector.
    TExportTable table;
    table.Columns = { { "N", {}, Qt::AlignRight, 60 }, { "Twice", {}, Qt::AlignRight, 60 } };
    for (int i = 0; i < 10000; ++i) {
        TExportRow row;
        row.Values = { i, i * 2 };
        row.Texts = { QString::number(i), QString::number(i * 2) };
        table.Rows.append(row);
    }
    QTemporaryDir dir;
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteXlsBytes(table, bytes, error)) << error.toStdString();
    // A FAT entry takes four bytes, so one FAT sector of 512 bytes describes 128 sectors, or 65536
    // bytes. The size shows that the table is really big enough to reach the second one.
    EXPECT_GT(bytes.size(), 128 * 512);
    ASSERT_TRUE(WriteFile(TempPath(dir, "big.xls"), bytes));
    const QStringList read = ReadXls(TempPath(dir, "big.xls"));
    ASSERT_EQ(read.size(), 10001);
    EXPECT_EQ(read.at(1), "0|0");
    EXPECT_EQ(read.last(), "9999|19998");

    // One row more than the format holds is refused, not cut.
    table.Rows.resize(XlsMaxRows);
    EXPECT_FALSE(WriteXlsBytes(table, bytes, error));
    // The message has to name the limit, so that the user learns why the file was refused.
    EXPECT_TRUE(error.contains("65536")) << error.toStdString();
    // Back to a row count that fits, so that the next refusal can come from the columns alone.
    table.Rows.resize(10);
    table.Columns.resize(XlsMaxColumns + 1);
    EXPECT_FALSE(WriteXlsBytes(table, bytes, error));
}

TEST(ExportSpreadsheet, XlsOfMoreThan109FatSectorsChainsTheirList)
{
    // The header lists 109 FAT sectors; a stream of more than 7 MB needs DIFAT sectors.
    TExportTable table;
    for (int c = 0; c < 8; ++c)
        table.Columns.append({ QString("C%1").arg(c), {}, Qt::AlignRight, 60 });
    // With the header this fills the sheet to its last row, the largest table the writer has to
    // accept.
    table.Rows.resize(XlsMaxRows - 1);
    for (int r = 0; r < table.Rows.size(); ++r) {
        TExportRow &row = table.Rows[r];
        for (int c = 0; c < 8; ++c) {
            // The values count on from cell to cell. The last record is number 65534 and starts at
            // 65534 * 8 = 524272, so sectors joined in the wrong order would show up as wrong
            // numbers.
            row.Values.append(r * 8 + c);
            row.Texts.append(QString());
        }
    }
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(WriteXlsBytes(table, bytes, error)) << error.toStdString();
    // 109 FAT sectors describe 109 * 128 sectors of 512 bytes, 7143424 bytes in all. Below that
    // size the header's own list would do and the test would miss its case.
    EXPECT_GT(bytes.size(), 109 * 128 * 512);
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(TempPath(dir, "huge.xls"), bytes));
    const QStringList read = ReadXls(TempPath(dir, "huge.xls"));
    ASSERT_EQ(read.size(), XlsMaxRows);
    EXPECT_EQ(read.at(1), "0|1|2|3|4|5|6|7");
    EXPECT_EQ(read.last(), "524272|524273|524274|524275|524276|524277|524278|524279");
    // A second reader, since xlrd follows the sector chains with its own code and looks at their
    // structure as well.
    const QJsonArray rows = ReadXlsWithFormats(TempPath(dir, "huge.xls"));
    ASSERT_EQ(rows.size(), XlsMaxRows);
    EXPECT_EQ(rows.last().toArray().at(7).toArray().at(1), 524279);
}

// The first character alone decides. The apostrophe makes a spreadsheet take the content as text,
// and a text that already starts with one gets no second. A tab or a carriage return in front
// counts as dangerous too, a blank or a line feed does not.
TEST(ExportCells, OnlyTextsThatStartLikeAFormulaGetAnApostrophe)
{
    const std::pair<const char *, const char *> cases[] = {
        { "=1+1", "'=1+1" }, { "+A1", "'+A1" },   { "-2", "'-2" },
        { "@x", "'@x" },     { "\t=1", "'\t=1" }, { "\rx", "'\rx" },
        { " =1", " =1" }, // a blank first is harmless
        { "a=b", "a=b" },    { "'=x", "'=x" },    { "", "" },
        { "\n=1", "\n=1" }, // a spreadsheet starts no formula at a line break
    };
    for (const auto &[text, written] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NeutralizedText(QString::fromUtf8(text)), QString::fromUtf8(written));
    }
}

// ExportIsText goes by the type of the value and not by how it looks, so the number -2.0 keeps its
// sign untouched while the text "-2" gets an apostrophe. NaN counts as a number. An image combo is
// the exception: its code is a number, but what is written is the caption.
TEST(ExportCells, NumbersBooleansAndDatesAreNeverTakenForTexts)
{
    const TExportColumn text { "T", {}, Qt::AlignLeft, 60 };
    TExportColumn combo { "C", {}, Qt::AlignLeft, 60 };
    combo.Editor.Kind = TGridEditorKind::ImageCombo;
    const std::tuple<const char *, QVariant, const TExportColumn &, bool> cases[] = {
        { "text", QString("-2"), text, true },
        { "double", -2.0, text, false },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), text, false },
        { "Int64", qint64(-2), text, false },
        { "Boolean", true, text, false },
        { "date", QDate(2024, 1, 2), text, false },
        { "date and time", QDateTime(QDate(2024, 1, 2), QTime(3, 4)), text, false },
        { "image-combo code", -1, combo, true }, // the text shown is a caption
        { "empty", QVariant(), text, true },
    };
    for (const auto &[name, value, column, isText] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExportIsText(value, column), isText);
    }
}

// One column of values with the texts shown.
TExportTable ValueTable(const QList<QVariant> &iValues)
{
    TExportTable table;
    table.Columns = { { "Value", {}, Qt::AlignLeft, 60 } };
    for (const QVariant &value : iValues) {
        TExportRow row;
        row.Values = { value };
        // The shown text is simply the value as a string, so -2.0 and "-2" look the same and
        // differ in their type alone.
        row.Texts = { value.toString() };
        table.Rows.append(row);
    }
    return table;
}

TEST(ExportText, DelimitedFilesNeutraliseFormulaTextsAndQuoteWhatWouldSplitARow)
{
    // Tabs and line breaks used to become blanks in text files, and "=1+1" a live formula.
    const TExportTable table = ValueTable({ QString("=1+1"),
                                            -2.0,
                                            QString("-2"),
                                            QString("a\tb"),
                                            QString("x\r\ny"),
                                            QString("q\"q"),
                                            QString("a,b"),
                                            QString("plain") });
    // mid(3) cuts off the byte order mark. The second and third records show the same text: the
    // number goes out as -2, the text as '-2. The tab is quoted here and the comma is not; in the
    // CSV below it is the other way round. Line breaks and quotes need quoting in both.
    EXPECT_EQ(
        QString::fromUtf8(WriteDelimitedBytes(table, u'\t').mid(3)),
        "Value\r\n'=1+1\r\n-2\r\n'-2\r\n\"a\tb\"\r\n\"x\r\ny\"\r\n\"q\"\"q\"\r\na,b\r\nplain\r\n");
    EXPECT_EQ(
        QString::fromUtf8(WriteDelimitedBytes(table, u',').mid(3)),
        "Value\r\n'=1+1\r\n-2\r\n'-2\r\na\tb\r\n\"x\r\ny\"\r\n\"q\"\"q\"\r\n\"a,b\"\r\nplain\r\n");
}

TEST(ExportText, XmlKeepsTheCarriageReturn)
{
    // Written raw, every XML reader folds CR LF to LF.
    TExportTable table = ValueTable({ QString("line1\r\nline2") });
    // An attribute needs the same care, as a reader turns a raw carriage return in it into a
    // blank.
    table.Columns.first().Caption = "Cap\rtion";
    const QByteArray bytes = WriteXmlBytes(table);
    EXPECT_TRUE(bytes.contains("<Cell>line1&#13;\nline2</Cell>")) << bytes.toStdString();
    QXmlStreamReader xml(bytes);
    QStringList texts;
    // readNextStartElement returns false at each closing tag, so atEnd has to keep the loop going.
    // The body also runs on those closing tags, which is why it asks for a start element again.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == u"Column")
            texts.append(xml.attributes().value("Caption").toString());
        if (xml.isStartElement() && xml.name() == u"Cell")
            texts.append(xml.readElementText());
    }
    EXPECT_EQ(texts, QStringList({ "Cap\rtion", "line1\r\nline2" }));
}

TEST(ExportText, HtmlBreaksLinesAndKeepsBlanksOnlyWhereACellHasThem)
{
    const TExportTable table = ValueTable({ QString("line1\r\nline2\nline3"),
                                            QString("a  b\tc"),
                                            QString("plain words"),
                                            QString(" =1"),
                                            QString("  padded  "),
                                            QString("x \r  y\t z") });
    const QString html = QString::fromUtf8(WriteHtmlBytes(table));
    // CR LF makes one break and not two, and this cell needs no special white-space style.
    EXPECT_TRUE(html.contains("<td style=\"text-align: left\">line1<br>line2<br>line3</td>"));
    EXPECT_TRUE(html.contains("<td style=\"text-align: left\">plain words</td>"));
    // Blanks a spreadsheet's import would drop or fold: non-breaking where a line starts,
    // "&#32;" after another blank or a tab.
    const QString preWrap = "<td style=\"text-align: left; white-space: pre-wrap\">";
    EXPECT_TRUE(html.contains(preWrap + "a &#32;b\tc</td>")) << html.toStdString();
    // Both leading blanks become non-breaking. At the end the first blank follows a letter and
    // stays, while the second follows a blank and is written as an entity.
    EXPECT_TRUE(html.contains(preWrap + "&nbsp;&nbsp;padded &#32;</td>"));
    // The single CR also breaks the line, so the two blanks behind it count as leading ones, and
    // the blank after the tab becomes an entity.
    EXPECT_TRUE(html.contains(preWrap + "x <br>&nbsp;&nbsp;y\t&#32;z</td>"));
    // Calc drops the blank and would start the formula.
    EXPECT_TRUE(html.contains("<td style=\"text-align: left\">' =1</td>"));
}

TEST(ExportSpreadsheet, IntegersADoubleWouldChangeGoInAsTheirDigits)
{
    // 2^53, or 9007199254740992, is the limit up to which a double holds all integers. One more
    // would be rounded back to this number, so the neighbours on both sides have to be written as
    // text.
    const qint64 exact = qint64(1) << 53;
    const TExportTable table = ValueTable({ QVariant(exact + 1),
                                            QVariant(-exact - 1),
                                            QVariant(exact),
                                            QVariant(quint64(exact) + 1),
                                            QVariant(-2.5) });
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(WriteXlsxFile(table, TempPath(dir, "big.xlsx"), error)) << error.toStdString();
    QByteArray bytes;
    ASSERT_TRUE(WriteXlsBytes(table, bytes, error)) << error.toStdString();
    ASSERT_TRUE(WriteFile(TempPath(dir, "big.xls"), bytes));
    const QJsonArray xlsx = ReadXlsx(TempPath(dir, "big.xlsx"));
    const QJsonArray xls = ReadXlsWithFormats(TempPath(dir, "big.xls"));
    ASSERT_EQ(xlsx.size(), 6);
    ASSERT_EQ(xls.size(), 6);
    // The limit itself and -2.5 fit into a double and stay numbers. The three integers beyond the
    // limit, one of them unsigned, come back as strings of their digits.
    const QList<QJsonValue> expected
        = { "9007199254740993", "-9007199254740993", double(exact), "9007199254740993", -2.5 };
    for (int r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE(r);
        // r + 1 skips the caption. The value is entry 0 of an XLSX cell but entry 1 of an XLS
        // cell, where the type stands first.
        EXPECT_EQ(xlsx.at(r + 1).toArray().at(0).toArray().at(0), expected.at(r));
        EXPECT_EQ(xls.at(r + 1).toArray().at(0).toArray().at(1), expected.at(r));
    }
}

TEST(ExportSpreadsheet, ATextLongerThanACellHoldsIsRefusedWithTheReason)
{
    // 33000 characters, a little over the limit of 32767.
    const QString longText = QString("abc").repeated(11000);
    QTemporaryDir dir;
    QString error;
    // The same text is tried as a cell and as the text of a group row, since both end up in a
    // spreadsheet cell.
    for (bool group : { false, true }) {
        SCOPED_TRACE(group ? "group text" : "cell text");
        TExportTable table = ValueTable({ longText });
        table.Rows.first().Group = group;
        table.Rows.first().GroupText = longText;
        EXPECT_FALSE(WriteXlsxFile(table, TempPath(dir, "long.xlsx"), error));
        // The message quotes the first 20 characters, enough to find the text without filling the
        // screen.
        EXPECT_EQ(error, "A text is longer than 32767 characters: \"abcabcabcabcabcabcab...\".");
        QByteArray bytes;
        // Without this the message of the XLSX writer would still be there, and the next
        // comparison would pass even if the XLS writer set none.
        error.clear();
        EXPECT_FALSE(WriteXlsBytes(table, bytes, error));
        EXPECT_EQ(error, "A text is longer than 32767 characters: \"abcabcabcabcabcabcab...\".");
    }
    // The longest text a cell holds goes in whole.
    const TExportTable table = ValueTable({ longText.left(SpreadsheetMaxText) });
    ASSERT_TRUE(WriteXlsxFile(table, TempPath(dir, "max.xlsx"), error)) << error.toStdString();
    EXPECT_EQ(ReadXlsx(TempPath(dir, "max.xlsx")).at(1).toArray().at(0).toArray().at(0),
              longText.left(SpreadsheetMaxText));
}

} // namespace
