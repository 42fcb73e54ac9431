// Exporting what a grid or a tree list shows, read back in every format, and what an export
// does to a file that is already there.

#include "core/forms/UtilExport.h"
#include "core/forms/UtilExportXls.h"
#include "core/forms/UtilModal.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TreeList.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/PrintQt.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using TRows = QList<QStringList>;

// Region, City, Amount and a hidden column; grouped by region with the first group
// collapsed, sorted by city.
struct TGridFixture
{
    // Grid has to be declared before View: members are initialised in order of declaration, and
    // View's initialiser calls Grid.View().
    TGrid Grid;
    TGridTableView *View = Grid.View();

    TGridFixture()
    {
        const auto column = [](const char *iName, const char *iCaption) {
            TGridColumn result;
            result.Name = QLatin1String(iName);
            result.Caption = QLatin1String(iCaption);
            return result;
        };
        View->AddColumn(column("GridRegion", "Region"));
        View->AddColumn(column("GridCity", "City"));
        TGridColumn amount = column("GridAmount", "Amount");
        // The editor's format makes the grid show 1234.5 as 1,234.50. The text formats carry that
        // shown text, so the readers below bring it back to a plain number before comparing.
        amount.Editor.Kind = TGridEditorKind::SpinEdit;
        amount.Editor.Float = true;
        amount.Editor.DisplayFormat = "#,##0.00";
        amount.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        View->AddColumn(amount);
        TGridColumn secret = column("GridSecret", "Secret");
        // The hidden column still gets values, s1 to s4. GridExpected has three columns, so an
        // export that took hidden columns along would fail.
        secret.Visible = false;
        View->AddColumn(secret);
        // The regions alternate and the cities stand out of order within each region. A writer
        // that walked the records as stored would therefore miss GridExpected, where the third
        // record (Berlin) comes first.
        const QList<QVariantList> records = { { "North", "Hamburg", 5.0, "s1" },
                                              { "South", "Stuttgart", 7.0, "s2" },
                                              { "North", "Berlin", 1234.5, "s3" },
                                              { "South", "Munich", 2.5, "s4" } };
        View->BeginUpdate();
        View->SetRecordCount(int(records.size()));
        for (int r = 0; r < records.size(); ++r)
            for (int c = 0; c < 4; ++c)
                View->SetValue(r, c, records.at(r).at(c));
        View->EndUpdate();
        View->SetSortOrder({ { 1, Qt::AscendingOrder } });
        View->SetGroupColumns({ 0 });
        // Group 0 is North and exists only once the grouping is set, so this call has to follow
        // it. Its two records must still turn up in the exported files.
        View->SetGroupExpanded(0, false);
        // The chart test compares the bitmap's size with these two numbers.
        Grid.resize(300, 200);
    }
};

// What the grid shows, groups expanded.
const TRows GridExpected = {
    { "Region", "City", "Amount" }, { "Region: North (2)" }, { "North", "Berlin", "1234.5" },
    { "North", "Hamburg", "5" },    { "Region: South (2)" }, { "South", "Munich", "2.5" },
    { "South", "Stuttgart", "7" },
};

// Europe (expanded) > Germany (collapsed) > Berlin; Europe > France; Asia (collapsed) > Japan.
struct TTreeFixture
{
    TTreeList Tree;

    TTreeFixture()
    {
        TGridColumn name;
        name.Name = "TreeName";
        name.Caption = "Name";
        Tree.AddColumn(name);
        TGridColumn people;
        people.Name = "TreePeople";
        people.Caption = "People";
        people.Editor.DisplayFormat = "#,##0";
        Tree.AddColumn(people);
        Tree.BeginUpdate();
        const int europe = Node(-1, "Europe", 750);
        const int germany = Node(europe, "Germany", 84);
        Node(germany, "Berlin", 4);
        Node(europe, "France", 68);
        const int asia = Node(-1, "Asia", 4700);
        Node(asia, "Japan", 125);
        Tree.EndUpdate();
        // Everything is opened first and two nodes are closed again, which leaves Europe open.
        // Berlin and Japan then sit below closed parents, while France stays visible.
        Tree.ExpandAll();
        Tree.SetExpanded(germany, false);
        Tree.SetExpanded(asia, false);
    }

    // Adds a node below iParent, or at the top level for -1, and fills both columns. The number it
    // returns is what the caller passes as the parent of the next level.
    int Node(int iParent, const char *iName, int iPeople)
    {
        const int node = Tree.AddNode(iParent);
        Tree.SetValue(node, 0, QString::fromLatin1(iName));
        Tree.SetValue(node, 1, iPeople);
        return node;
    }
};

// Closed nodes keep their children out of the export, so Berlin and Japan are missing here. That
// is the opposite of the grid, whose closed groups are written with their records.
const TRows TreeExpected = {
    { "Name", "People" }, { "Europe", "750" }, { "Germany", "84" },
    { "France", "68" },   { "Asia", "4700" },
};

// A file that cannot be opened reads as empty bytes. The comparisons with "original" fail then as
// well, so a file that has vanished does not go unnoticed.
QByteArray ReadFile(const QString &iPath)
{
    QFile file(iPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates what was there, and a short write counts as a failure. The callers
// assert on the result, since the tests mean nothing without the old file in place.
bool WriteFile(const QString &iPath, const QByteArray &iBytes)
{
    QFile file(iPath);
    return file.open(QIODevice::WriteOnly) && file.write(iBytes) == iBytes.size();
}

// Numbers as plain numbers, so that every format compares alike.
QString PlainNumber(QString iText)
{
    iText.remove(u',');
    bool ok = false;
    const double value = iText.toDouble(&ok);
    // QString::number keeps six significant digits by default. That is enough for the fixtures'
    // 1234.5 and 4700, but a longer number would come back rounded and hide a difference.
    return ok ? QString::number(value) : iText;
}

// Turns a tab or comma separated file into rows: checks and drops the byte order mark, splits at
// CR LF, cuts the cells and evens out the numbers. A bare LF does not end a line here.
TRows Delimited(const QByteArray &iBytes, QChar iSeparator)
{
    TRows rows;
    // ASSERT_TRUE returns without a value and so does not compile in a function that returns rows.
    // The readers use EXPECT and go on, and the caller's comparison then fails too.
    EXPECT_TRUE(iBytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(iBytes.mid(3));
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList cells;
        // The fixtures hold no separators, so quoted cells are only the formatted numbers.
        static const QRegularExpression cell(QStringLiteral("\"([^\"]*)\"|([^,\\t]*)"));
        if (iSeparator == u',') {
            auto it = cell.globalMatch(line);
            // The second alternative also matches nothing at all. In "North,Berlin" the matches
            // are 0 to 5, an empty one at 5, 6 to 12 and an empty one at 12. An empty match that
            // starts where the last cell ended is no cell and is skipped. A truly empty cell
            // starts behind its comma and is kept. Starting at -1 keeps an empty first cell too.
            qsizetype position = -1;
            while (it.hasNext()) {
                const auto match = it.next();
                if (match.capturedStart() == position)
                    continue;
                position = match.capturedEnd();
                cells.append(match.captured(1).isNull() ? match.captured(2) : match.captured(1));
            }
        } else {
            cells = line.split(iSeparator);
        }
        for (QString &c : cells)
            c = PlainNumber(c);
        rows.append(cells);
    }
    return rows;
}

// Walks the XML as a stream and collects into one list of cells, which is emptied at the start of
// the columns and of a row and stored at their end. A group becomes a row of one cell.
// readElementText also consumes the closing tag, so the ends of Group and Cell never reach the
// branches.
TRows XmlRows(const QByteArray &iBytes)
{
    TRows rows;
    QXmlStreamReader xml(iBytes);
    QStringList cells;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Columns")
            cells.clear();
        else if (xml.isStartElement() && xml.name() == u"Column")
            cells.append(xml.attributes().value("Caption").toString());
        else if (xml.isEndElement() && xml.name() == u"Columns")
            rows.append(cells);
        else if (xml.isStartElement() && xml.name() == u"Group")
            rows.append({ xml.readElementText() });
        else if (xml.isStartElement() && xml.name() == u"Row")
            cells.clear();
        else if (xml.isStartElement() && xml.name() == u"Cell")
            cells.append(PlainNumber(xml.readElementText()));
        else if (xml.isEndElement() && xml.name() == u"Row")
            rows.append(cells);
    }
    // atEnd also turns true when the reader hits an error. Without this check a file cut off in
    // the middle would look like one with fewer rows.
    EXPECT_FALSE(xml.hasError());
    return rows;
}

// Takes the header cells and the data cells alike, so the captions come back as the first row. The
// dot in the patterns matches no line break, so a table row is found only if it stands on one
// line. Entities are not decoded, which the fixtures do not need.
TRows HtmlRows(const QByteArray &iBytes)
{
    TRows rows;
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"));
    static const QRegularExpression cell(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
    auto rowIt = row.globalMatch(QString::fromUtf8(iBytes));
    while (rowIt.hasNext()) {
        QStringList cells;
        auto cellIt = cell.globalMatch(rowIt.next().captured(1));
        while (cellIt.hasNext())
            cells.append(PlainNumber(cellIt.next().captured(1)));
        rows.append(cells);
    }
    return rows;
}

// Reads the workbook with openpyxl in a Python process, so the export is judged by a reader that
// shares no code with the writer. The script prints the active sheet as JSON, with numbers as
// numbers and empty cells as null.
TRows XlsxRows(const QString &iPath)
{
    static const char *script = R"(
import sys, json, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([[c.value for c in row] for row in sheet.iter_rows()]))
)";
    QProcess python;
    python.start("/usr/bin/python3", { "-c", QString::fromLatin1(script), iPath });
    // The exit code means something only after the process has ended, so the wait has to come
    // first in the condition.
    EXPECT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
        << python.readAllStandardError().toStdString();
    TRows rows;
    for (const QJsonValue &line : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &value : line.toArray())
            cells.append(value.isDouble() ? QString::number(value.toDouble()) : value.toString());
        // openpyxl fills a row up to the width of the sheet, so a group row arrives with two empty
        // cells behind its text. They are cut to match the one cell in GridExpected.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows.append(cells);
    }
    return rows;
}

TRows XlsRows(const QString &iPath)
{
    QProcess reader;
    // UTF-8 output, cells separated by "|", no quoting and no mark between sheets: a line of
    // output is then a row that can simply be split.
    reader.start("xls2csv", { "-d", "utf-8", "-c", "|", "-q", "0", "-b", "", iPath });
    EXPECT_TRUE(reader.waitForFinished(60000) && reader.exitCode() == 0);
    TRows rows;
    for (QString line : QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n')) {
        line.remove(u'\r');
        if (line.isEmpty())
            continue;
        QStringList cells = line.split(u'|');
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        for (QString &c : cells)
            c = PlainNumber(c);
        rows.append(cells);
    }
    return rows;
}

// Chooses the reader by the same ExportFormatOf that is used for the export. The formats without a
// reader, such as the bitmap, give no rows, which matches neither expected list.
TRows ReadBack(const QString &iPath)
{
    switch (ExportFormatOf(iPath)) {
    case TExportFormat::Text:
        return Delimited(ReadFile(iPath), u'\t');
    case TExportFormat::Csv:
        return Delimited(ReadFile(iPath), u',');
    case TExportFormat::Xml:
        return XmlRows(ReadFile(iPath));
    case TExportFormat::Html:
        return HtmlRows(ReadFile(iPath));
    case TExportFormat::Xlsx:
        return XlsxRows(iPath);
    case TExportFormat::Xls:
        return XlsRows(iPath);
    default:
        return {};
    }
}

// Group rows of the text formats carry empty cells after the text in the spreadsheets.
TRows WithoutTrailingBlanks(TRows iRows)
{
    // The first cell stays even when it is empty, so a blank row still counts as a row in the
    // comparison.
    for (QStringList &row : iRows)
        while (row.size() > 1 && row.last().isEmpty())
            row.removeLast();
    return iRows;
}

// One name for each format a grid and a tree list have in common; the extension alone selects the
// writer. The bitmap is left out because it needs a chart view.
const QStringList Formats
    = { "report.xlsx", "report.xls", "report.txt", "report.csv", "report.xml", "report.html" };

// The second argument says whether the save dialog is shown. With false the path is taken as it
// is; with true it is the name the dialog starts with. All formats are written from the same grid,
// so one export must also leave it fit for the next.
TEST(ExportViews, AGroupedGridExportsEveryRecordWithItsGroupsExpanded)
{
    TGridFixture f;
    // If the group were open already, the export could pass without opening anything.
    ASSERT_FALSE(f.View->IsGroupExpanded(0));
    QTemporaryDir dir;
    for (const QString &name : Formats) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        EXPECT_TRUE(ExportGrid(&f.Grid, false, path));
        EXPECT_EQ(WithoutTrailingBlanks(ReadBack(path)), GridExpected);
    }
    EXPECT_FALSE(f.View->IsGroupExpanded(0)); // the screen stays as it was
}

TEST(ExportViews, ATreeListExportsItsNodesAsExpandedOnScreen)
{
    TTreeFixture f;
    QTemporaryDir dir;
    for (const QString &name : Formats) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        EXPECT_TRUE(ExportTreeList(&f.Tree, false, path));
        EXPECT_EQ(WithoutTrailingBlanks(ReadBack(path)), TreeExpected);
    }
    // Upper case works as well, and the bitmap is not a tree list's type.
    EXPECT_TRUE(ExportTreeList(&f.Tree, false, dir.filePath("x.XLSX")));
    // Read directly as XLSX, which shows that the upper-case extension really led to that writer.
    EXPECT_EQ(XlsxRows(dir.filePath("x.XLSX")), TreeExpected);
    EXPECT_FALSE(ExportTreeList(&f.Tree, false, dir.filePath("x.bmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("x.bmp")));
}

TEST(ExportViews, AnUnknownExtensionLeavesAnExistingFileAsItWas)
{
    // The file used to be deleted before the extension was looked at.
    TGridFixture f;
    TTreeFixture t;
    QTemporaryDir dir;
    const QString path = dir.filePath("x.pdf");
    ASSERT_TRUE(WriteFile(path, "original"));
    {
        TModalResponderGuard guard(ModalClick("ButtonOk"));
        EXPECT_FALSE(ExportGrid(&f.Grid, false, path));
        EXPECT_FALSE(ExportTreeList(&t.Tree, false, path));
        EXPECT_FALSE(ExportGrid(&f.Grid, false, dir.filePath("y.bmp"))); // no chart view
        // The guard answers a message box if one comes and records it, so the empty list proves
        // that these three failures stayed silent. Without the dialog the caller learns of them
        // from the return value.
        EXPECT_TRUE(guard.Shown().isEmpty());
    }
    EXPECT_EQ(ReadFile(path), "original");

    // Chosen in the dialog, the failure is said.
    TModalResponderGuard guard(QList<TModalResponder> {
        [&](QDialog *iDialog) {
            auto *dialog = qobject_cast<QFileDialog *>(iDialog);
            dialog->selectFile(path);
            iDialog->accept();
            return dialog->result();
        },
        ModalClick("ButtonYes"), // replace it?
        ModalClick("ButtonOk"),
    });
    EXPECT_FALSE(ExportGrid(&f.Grid, true, "x"));
    // One dialog for each responder, in this order: the file dialog, the question whether to
    // replace the file, and the message about the failure at index 2.
    ASSERT_EQ(guard.Shown().size(), 3);
    EXPECT_EQ(guard.Shown().at(2).Text, "Unable to export file \"" + path + "\".");
    EXPECT_EQ(ReadFile(path), "original");
    // Hidden files are listed too, so a temporary file left beside the target would show up, and
    // so would a y.bmp from the refused bitmap.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "x.pdf" }));
}

TEST(ExportViews, AReadOnlyFileIsNotReplacedAndThatIsAlwaysSaid)
{
    TGridFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("report.csv");
    ASSERT_TRUE(WriteFile(path, "original"));
    // The right to read stays, since the old content is compared at the end.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TModalResponderGuard guard(ModalClick("ButtonOk"));
    EXPECT_FALSE(ExportGrid(&f.Grid, false, path));
    // Unlike an unknown extension, this failure is shown even though the export ran without the
    // dialog.
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().first().Text, "Unable to delete file \"" + path + "\".");
    EXPECT_EQ(ReadFile(path), "original");
}

TEST(ExportViews, AFailedExportKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    TGridFixture f;
    // Without groups the sheet consists of the header and the records and nothing else, so
    // XlsMaxRows records are exactly one row too many.
    f.View->SetGroupColumns({});
    f.View->BeginUpdate();
    f.View->SetRecordCount(XlsMaxRows); // with the header, one row beyond the format
    f.View->EndUpdate();
    QTemporaryDir dir;
    const QString path = dir.filePath("report.xls");
    ASSERT_TRUE(WriteFile(path, "original"));
    {
        TModalResponderGuard guard(ModalClick("ButtonOk"));
        EXPECT_FALSE(ExportGrid(&f.Grid, false, path));
        EXPECT_TRUE(guard.Shown().isEmpty());
    }
    EXPECT_EQ(ReadFile(path), "original");
    // This has to be checked before the XLSX below is written, which adds a second file to the
    // folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({ "report.xls" }));
    // The same as XLSX fits and replaces it.
    const QString xlsx = dir.filePath("report.xlsx");
    ASSERT_TRUE(WriteFile(xlsx, "original"));
    EXPECT_TRUE(ExportGrid(&f.Grid, false, xlsx));
    // An XLSX file is a ZIP archive, and those begin with the letters PK. That is enough to see
    // that the old content is gone.
    EXPECT_TRUE(ReadFile(xlsx).startsWith("PK"));
}

// Answers the save dialog: notes its filters, picks one and a file name.
TModalResponder ChooseFile(QStringList &oFilters, int iFilter, QString iFile)
{
    // The filter list is captured by reference, so it has to outlive the guard that holds this
    // responder. The index and the file name are copied, because the caller's arguments may be
    // temporaries that are gone when the dialog opens.
    return [&oFilters, iFilter, iFile](QDialog *iDialog) {
        auto *dialog = qobject_cast<QFileDialog *>(iDialog);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        oFilters = dialog->nameFilters();
        // The index counts from zero here, while ApplyFilterExtension counts from one. An index
        // outside the list selects an empty filter name instead of crashing.
        dialog->selectNameFilter(oFilters.value(iFilter));
        dialog->selectFile(iFile);
        iDialog->accept(); // QFileDialog::accept, through the public base
        // The result is read from the dialog because QFileDialog can refuse to close on accept.
        return dialog->result();
    };
}

TEST(ExportViews, AChartViewOffersTheBitmapFirstAndIsDrawnAtTheGridsSize)
{
    TGridFixture f;
    QTemporaryDir dir;
    QStringList filters;
    {
        TModalResponderGuard guard(ChooseFile(filters, 0, dir.filePath("Plain")));
        EXPECT_TRUE(ExportGrid(&f.Grid, true, "Plain"));
    }
    EXPECT_EQ(filters.size(), 6);
    EXPECT_EQ(filters.value(0), "XLSX File (*.xlsx)");
    EXPECT_TRUE(QFile::exists(dir.filePath("Plain.xlsx")));

    auto *chart = new QWidget(&f.Grid);
    // The widget paints nothing itself. With this flag Qt fills it with the palette's window
    // colour, which gives the test a plain red area to look for.
    chart->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    chart->setPalette(palette);
    // Half the grid's size on purpose. The pixel checked below, (150, 100), lies just outside a
    // chart of this size, so red there shows that the chart was drawn as large as the grid and not
    // merely copied onto a bigger image.
    chart->resize(150, 100);
    SetGridChartView(&f.Grid, chart);
    {
        TModalResponderGuard guard(ChooseFile(filters, 0, dir.filePath("Report")));
        EXPECT_TRUE(ExportGrid(&f.Grid, true, "Report"));
    }
    EXPECT_EQ(filters.size(), 7);
    EXPECT_EQ(filters.value(0), "Bitmap File (*.bmp)");
    QImage image;
    ASSERT_TRUE(image.load(dir.filePath("Report.bmp"), "BMP"));
    EXPECT_EQ(image.size(), QSize(300, 200));
    EXPECT_EQ(image.pixelColor(150, 100), QColor(Qt::red));

    delete chart; // the grid's table view is active again
    // The grid must not hold on to a deleted chart. With none set, a bitmap has no source and is
    // refused again.
    EXPECT_EQ(GridChartView(&f.Grid), nullptr);
    EXPECT_FALSE(ExportGrid(&f.Grid, false, dir.filePath("Again.bmp")));
}

QString GoldenPath(const QString &iName)
{
    // The macro has to expand to a string literal, since it is joined with the rest of the path at
    // compile time.
    return QStringLiteral(MORVEX_SOURCE_DIR "/core/forms/tests/data/golden/") + iName;
}

// The parts of an XLSX file with their bytes, but the document properties, which carry the
// time of writing.
QStringList XlsxParts(const QString &iPath)
{
    // Prints the name and the SHA-256 of each unpacked part, sorted by name. The order of the
    // parts in the archive and their compression therefore do not count, only their content.
    static const char *script = R"(
import sys, zipfile, hashlib
with zipfile.ZipFile(sys.argv[1]) as archive:
    for name in sorted(archive.namelist()):
        if name != "docProps/core.xml":
            print(name, hashlib.sha256(archive.read(name)).hexdigest())
)";
    QProcess python;
    python.start("/usr/bin/python3", { "-c", QString::fromLatin1(script), iPath });
    EXPECT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
        << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(ExportViews, AnOrdinaryGridIsWrittenByteForByteAsBefore)
{
    // Files without formula-like texts, line breaks, tabs, quotes or big integers must not
    // change: other programs read them today.
    TGridFixture f;
    QTemporaryDir dir;
    const QStringList names
        = { "grid.xlsx", "grid.xls", "grid.txt", "grid.csv", "grid.xml", "grid.html" };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        ASSERT_TRUE(ExportGrid(&f.Grid, false, path));
        // An XLSX file cannot be compared as a whole, because it carries the time of writing, so
        // its parts are compared instead. The other formats must match to the last byte.
        if (ExportFormatOf(name) == TExportFormat::Xlsx)
            EXPECT_EQ(XlsxParts(path), XlsxParts(GoldenPath(name)));
        else
            EXPECT_EQ(ReadFile(path), ReadFile(GoldenPath(name)));
    }
}

TEST(ExportViews, TheDialogAsksBeforeReplacingAndACancelWritesNothing)
{
    TGridFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("Report.csv");
    ASSERT_TRUE(WriteFile(path, "original"));
    QStringList filters;
    {
        // No shows the dialog again; there the user cancels.
        TModalResponderGuard guard(QList<TModalResponder> {
            ChooseFile(filters, 3, dir.filePath("Report")),
            ModalClick("ButtonNo"),
            ModalDone(QDialog::Rejected),
        });
        EXPECT_FALSE(ExportGrid(&f.Grid, true, "Report"));
        ASSERT_EQ(guard.Shown().size(), 3);
        // The dialog was given just "Report", yet the question names Report.csv. The extension of
        // the chosen filter (index 3, CSV) must be added before the check for an existing file, or
        // the file would be replaced unasked.
        EXPECT_EQ(guard.Shown().at(1).Text, "File \"" + path + "\" already exists. Replace it?");
    }
    EXPECT_EQ(ReadFile(path), "original");
    {
        TModalResponderGuard guard(QList<TModalResponder> {
            ChooseFile(filters, 3, dir.filePath("Report")),
            ModalClick("ButtonYes"),
        });
        EXPECT_TRUE(ExportGrid(&f.Grid, true, "Report"));
    }
    // After Yes the old text must be gone and the file must hold the whole table.
    EXPECT_EQ(Delimited(ReadFile(path), u','), GridExpected);
}

} // namespace
