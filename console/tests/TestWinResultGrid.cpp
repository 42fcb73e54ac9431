// The records and columns grids: the texts of the values, the header row, best fit and the
// tab-separated export (read back by Python's csv and by Calc), over result tables made in the
// test.

#include "console/UtilGrid.h"
#include "console/UtilResultModel.h"
#include "core/logic/UtilCommandTable.h"
#include "tests/support/ExportReaders.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fields go in before records, and each record lists its values in the order of the fields. The
// table is shared because the records model is loaded with a shared pointer, so one table can be
// loaded several times.
std::shared_ptr<TCommandTable> MakeTable(const QList<TField> &iFields,
                                         const QList<TVariantArray> &iRecords)
{
    auto table = std::make_shared<TCommandTable>();
    for (const TField &field : iFields)
        table->AddField(field);
    for (const TVariantArray &record : iRecords)
        table->AddRecord(record);
    return table;
}

std::shared_ptr<TCommandTable> SalesTable()
{
    return MakeTable({ { 0, QStringLiteral("Region"), ftString },
                       { 1, QStringLiteral("Amount"), ftDouble },
                       { 2, QStringLiteral("Year"), ftInteger },
                       { 3, QStringLiteral("Id"), ftInt64 },
                       { 4, QStringLiteral("Closed"), ftBoolean } },
                     { { QStringLiteral("North"), 1234.5, 2024, qint64(9000000000LL), true },
                       { QStringLiteral("South"), -0.004, 2025, qint64(-7), false } });
}

// Gives an empty array for a file that cannot be opened, so callers compare with content that is
// not empty.
QByteArray ReadFile(const QString &iPath)
{
    QFile file(iPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expected texts use a comma for groups and a point for decimals, so the default locale is
// pinned to C for each test. Afterwards the system's locale is set, not whichever default was
// there before.
class ResultGrid : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(ResultGrid, DoublesShowGroupedWithTheDecimalPlaces)
{
    struct TCase
    {
        const char *Name;
        double Value;
        int Decimals;
        // The locale is handed over with each case, so the German row works although the default
        // locale is C.
        QLocale Locale;
        const char *Expected;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const TCase cases[] = {
        { "two decimals, grouped", 1234567.891, 2, QLocale::c(), "1,234,567.89" },
        { "negative", -1234.5, 2, QLocale::c(), "-1,234.50" },
        { "no decimals, no separator", 1234.6, 0, QLocale::c(), "1,235" },
        { "small without grouping", 12, 0, QLocale::c(), "12" },
        { "rounding carries", 999.999, 2, QLocale::c(), "1,000.00" },
        { "sixteen decimals", 0.5, 16, QLocale::c(), "0.5000000000000000" },
        { "regional separators", 1234.5, 2, german, "1.234,50" },
        { "rounds to zero without a sign", -0.004, 2, QLocale::c(), "0.00" },
        { "negative rounding to one", -0.5, 0, QLocale::c(), "-1" },
    };
    // Rounding has to come before grouping and before the sign: 999.999 becomes 1000.00 and only
    // then needs its separator, and -0.004 becomes zero and then has no minus. Halves round away
    // from zero, so -0.5 without decimals gives -1, not 0.
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FormatRecordsDouble(row.Value, row.Decimals, row.Locale),
                  QString::fromLatin1(row.Expected));
    }
}

TEST_F(ResultGrid, FieldTypesHaveTheirWords)
{
    // The position in the list is the value of the type constant, from ftNone to ftString. A type
    // added in between shifts the words after it, and the list must follow.
    const QStringList words = { "None", "Boolean", "Double", "Int64", "Integer", "String" };
    for (int type = ftNone; type <= ftString; ++type)
        EXPECT_EQ(FieldTypeText(type), words.at(type));
    // The known types are 0 to 5, so 6 and -1 are the first values outside on either side.
    EXPECT_EQ(FieldTypeText(6), QStringLiteral("Unknown"));
    EXPECT_EQ(FieldTypeText(-1), QStringLiteral("Unknown"));
}

TEST_F(ResultGrid, RecordsShowEachTypeAsText)
{
    TRecordsGridModel model;
    // The tester watches the model's signals and indexes during each change and aborts on an
    // inconsistency. It has to exist before Load to see the reset, and being declared after the
    // model it is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Load(SalesTable(), 2);

    EXPECT_EQ(model.ColCount(), 5);
    // There are two ways of counting: RowCount includes the header row and gives 3 for two
    // records, whereas Qt's rowCount leaves out the fixed header and gives 2.
    EXPECT_EQ(model.RowCount(), 3);
    EXPECT_EQ(model.FixedRows(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    const QStringList header = { "Region", "Amount", "Year", "Id", "Closed" };
    const QStringList first = { "North", "1,234.50", "2024", "9000000000", "True" };
    const QStringList second = { "South", "0.00", "2025", "-7", "False" };
    // Each text is read in both ways. Row 0 of Cells equals the horizontal header, and row 1 of
    // Cells equals row 0 of the Qt model.
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(model.Cells(col, 0), header.at(col));
        EXPECT_EQ(model.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(),
                  header.at(col));
        EXPECT_EQ(model.Cells(col, 1), first.at(col));
        EXPECT_EQ(model.Cells(col, 2), second.at(col));
        EXPECT_EQ(model.data(model.index(0, col)).toString(), first.at(col));
    }
    // Valid columns are 0 to 4 and valid rows 0 to 2. A position just outside gives an empty text
    // and no failure.
    EXPECT_EQ(model.Cells(5, 1), QString());
    EXPECT_EQ(model.Cells(0, 3), QString());
}

TEST_F(ResultGrid, NumbersAreRightAlignedAndEverythingElseIsNot)
{
    TRecordsGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Load(SalesTable(), 2);
    const bool right[] = { false, true, true, true, false }; // Region Amount Year Id Closed
    for (int col = 0; col < 5; ++col) {
        SCOPED_TRACE(col);
        // An invalid variant means that the model leaves the alignment to the view, which is what
        // text and Boolean columns do.
        const QVariant alignment = model.data(model.index(1, col), Qt::TextAlignmentRole);
        EXPECT_EQ(alignment.isValid() && (alignment.toInt() & Qt::AlignRight), right[col]);
    }

    // Without records the names form a scrolling row: they are no numbers.
    model.Load(MakeTable({ { 0, QStringLiteral("Amount"), ftDouble } }, {}), 2);
    // The field is a Double, but row 0 of the model is now the field name, so the type of the
    // column alone must not decide the alignment.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::TextAlignmentRole).isValid());
}

TEST_F(ResultGrid, HeaderRowIsFixedOnlyWithRecords)
{
    TStringGrid grid;
    TRecordsGridModel model;
    // The grid is bound to the model once, before any result, and has to follow each later Load by
    // itself.
    grid.SetGridModel(&model);

    // Before any result: one empty cell.
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Cells(0, 0), QString());

    model.Load(MakeTable({ { 0, QStringLiteral("Item"), ftString } }, {}), 2);
    // With no records there is nothing to scroll below a fixed row, so the name moves from the
    // header into the body and the header is hidden.
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
    EXPECT_EQ(model.rowCount(), 1); // the header row scrolls like a record
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Item"));

    model.Load(MakeTable({ { 0, QStringLiteral("Item"), ftString } }, { { QStringLiteral("A") } }),
               2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_FALSE(grid.horizontalHeader()->isHidden());
    // The count is 1 as before, but the row is now the record; the name has moved into the visible
    // header.
    EXPECT_EQ(model.rowCount(), 1);

    // No fields: one column with an empty header, one row per record.
    model.Load(MakeTable({}, {}), 2);
    // A grid without any column could not hold a cell, so one empty cell remains, the same as
    // before the first result.
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Cells(0, 0), QString());
}

TEST_F(ResultGrid, ColumnsGridListsNamesAndTypes)
{
    TColumnsGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Even before a result the grid has one cell, like the records grid.
    EXPECT_EQ(model.ColCount(), 1);
    EXPECT_EQ(model.RowCount(), 1);

    // The table is a temporary and ends with this statement. The checks below hold only if the
    // model has kept what it shows.
    model.Load(*SalesTable());
    EXPECT_EQ(model.ColCount(), 2);
    // Five fields and the header row give 6, and the field at position i stands in row i + 1:
    // Amount, field 1, is in row 2.
    EXPECT_EQ(model.RowCount(), 6);
    EXPECT_EQ(model.FixedRows(), 1);
    EXPECT_EQ(model.Cells(0, 0), QStringLiteral("Name"));
    EXPECT_EQ(model.Cells(1, 0), QStringLiteral("Type"));
    EXPECT_EQ(model.Cells(0, 2), QStringLiteral("Amount"));
    EXPECT_EQ(model.Cells(1, 2), QStringLiteral("Double"));
    EXPECT_EQ(model.Cells(1, 4), QStringLiteral("Int64"));

    // Without fields only the first row is left, and it is not fixed, by the same rule as for
    // records.
    model.Load(TCommandTable());
    EXPECT_EQ(model.RowCount(), 1);
    EXPECT_EQ(model.FixedRows(), 0);
}

TEST_F(ResultGrid, BestFitTakesTheWidestCellPlus14)
{
    TStringGrid grid;
    TRecordsGridModel model;
    grid.SetGridModel(&model);
    model.Load(MakeTable({ { 0, QStringLiteral("Name"), ftString },
                           { 1, QStringLiteral("Blank"), ftString } },
                         { { QStringLiteral("a somewhat longer name"), QString() },
                           { QStringLiteral("x"), QString() } }),
               2);
    // The widths are measured with the grid's own font, since the expected pixels depend on the
    // font of the machine.
    const QFontMetrics metrics(grid.font());

    BestFitColumns(&grid, true);
    EXPECT_EQ(grid.ColWidths(0),
              metrics.horizontalAdvance(QStringLiteral("a somewhat longer name")) + 14);
    // Both records are empty in this column, so its name is the widest text: the header takes part
    // in the fit.
    EXPECT_EQ(grid.ColWidths(1), metrics.horizontalAdvance(QStringLiteral("Blank")) + 14);

    model.Load(MakeTable({ { 0, QString(), ftString } }, { { QString() } }), 2);
    BestFitColumns(&grid, true);
    EXPECT_EQ(grid.ColWidths(0), 14); // every cell empty

    // Without best fit every column, a hidden one too, gets the default width.
    model.Load(SalesTable(), 2);
    BestFitColumns(&grid, true);
    // A width of -1 hides the column. The call without best fit below must bring it back, which is
    // why the loop checks each column.
    grid.SetColWidths(1, -1);
    EXPECT_EQ(grid.ColWidths(1), -1);
    BestFitColumns(&grid, false);
    for (int col = 0; col < grid.ColCount(); ++col)
        EXPECT_EQ(grid.ColWidths(col), grid.DefaultColWidth()) << col;
}

// Large tables are fitted from estimates; the result must still be the widest text, also where
// the longest text is not the widest one and the extremes sit in the middle of the table.
TEST_F(ResultGrid, BestFitOfALargeTableFindsTheWidestText)
{
    // Three times the limit puts the table well beyond the size that is still measured cell by
    // cell.
    const int records = TRecordsGridModel::ExactFitRecords * 3;
    QList<TVariantArray> rows;
    for (int i = 0; i < records; ++i) {
        // The ordinary texts repeat after 97 rows and stay short, so the two special rows below
        // are the only candidates for the widest one.
        QString text = QStringLiteral("item %1").arg(i % 97);
        // Twelve wide letters against a longer row of narrow ones: a fit that goes by the number
        // of characters would pick the wrong text.
        if (i == records / 2)
            text = QStringLiteral("WWWWWWWWWWWW");
        if (i == records / 3)
            text = QStringLiteral("iiiiiiiiiiiiiiiiiiiii.");
        // The widest amounts are a negative number with many decimals and a larger positive one,
        // placed in different rows away from both ends. A fit that samples only the first or last
        // rows would miss them.
        const double amount = i == records / 4 ? -98765.4321 : (i == records / 5 ? 123456.7 : i);
        const qint64 id = i == records / 6 ? -123456789012LL : i;
        rows.append({ text, amount, id, i % 2 == 0 });
    }
    auto table = MakeTable({ { 0, QStringLiteral("Text"), ftString },
                             { 1, QStringLiteral("Amount"), ftDouble },
                             { 2, QStringLiteral("Id"), ftInt64 },
                             { 3, QStringLiteral("Flag"), ftBoolean } },
                           rows);
    TStringGrid grid;
    TRecordsGridModel model;
    grid.SetGridModel(&model);
    // The number of decimals changes which amount is wide. Without decimals they show as -98,765
    // and 123,457, seven characters each, so the widths of the glyphs decide; with sixteen the
    // fraction makes up most of the text.
    for (const int decimals : { 0, 2, 16 }) {
        SCOPED_TRACE(decimals);
        model.Load(table, decimals);
        BestFitColumns(&grid, true);
        const QFontMetrics metrics(grid.font());
        for (int col = 0; col < grid.ColCount(); ++col) {
            // The expected width is found the slow way, by measuring each cell and the header, so
            // it does not depend on the estimates under test.
            int widest = 0;
            for (int row = 0; row < grid.RowCount(); ++row)
                widest = qMax(widest, metrics.horizontalAdvance(grid.Cells(col, row)));
            EXPECT_EQ(grid.ColWidths(col), widest + 14) << "column " << col;
        }
    }
}

TEST_F(ResultGrid, CurrentCellAndHiddenColumns)
{
    TStringGrid grid;
    TRecordsGridModel model;
    grid.SetGridModel(&model);
    model.Load(SalesTable(), 2);
    // Column first, then row, with the header counted: row 2 is the record South, whose amount of
    // -0.004 shows as 0.00.
    grid.SetCurrentCell(1, 2);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Cells(grid.Col(), grid.Row()), QStringLiteral("0.00"));

    grid.SetColWidths(2, 0);
    EXPECT_EQ(grid.ColWidths(2), 0); // narrow, not hidden
    grid.SetColWidths(2, -1);
    EXPECT_EQ(grid.ColWidths(2), -1);
    // Any hiding ends as soon as a width is set again.
    grid.SetColWidths(2, 50);
    EXPECT_EQ(grid.ColWidths(2), 50);
}

TEST_F(ResultGrid, ExportWritesTabSeparatedRowsWithADashLine)
{
    QTemporaryDir dir;
    TStringGrid grid;
    TRecordsGridModel model;
    grid.SetGridModel(&model);
    model.Load(SalesTable(), 2);
    // Hidden and zero-width columns look alike on the screen, but only the hidden one is left out
    // of the export.
    grid.SetColWidths(2, -1);
    grid.SetColWidths(3, 0);

    const QString path = dir.filePath(QStringLiteral("records.txt"));
    QString error;
    ASSERT_TRUE(WriteGridText(&grid, path, error)) << error.toStdString();
    const QByteArray bytes = ReadFile(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The hidden Year column is left out everywhere; the narrow Id column stays.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("Region\tAmount\tId\tClosed\r\n"
                             "------\t------\t--\t------\r\n"
                             "North\t1,234.50\t9000000000\tTrue\r\n"
                             "South\t0.00\t-7\tFalse\r\n"));

    // A result without records: the header row and its dashes.
    model.Load(MakeTable({ { 0, QStringLiteral("Ä"), ftString } }, {}), 2);
    ASSERT_TRUE(WriteGridText(&grid, path, error));
    // The heading has two bytes in UTF-8 but one character, and gets one dash: the length is
    // counted in characters. The second export also replaces the longer file of the first
    // completely.
    EXPECT_EQ(QString::fromUtf8(ReadFile(path).mid(3)), QStringLiteral("Ä\r\n-\r\n"));
}

TEST_F(ResultGrid, ExportIntoAMissingFolderGivesTheReason)
{
    QTemporaryDir dir;
    TStringGrid grid;
    TRecordsGridModel model;
    grid.SetGridModel(&model);
    model.Load(SalesTable(), 2);
    QString error;
    // The folder was not created, so the file cannot be opened. The export must return false with
    // a reason and must not create the folder by itself.
    EXPECT_FALSE(WriteGridText(&grid, dir.filePath(QStringLiteral("missing/records.txt")), error));
    EXPECT_FALSE(error.isEmpty());
}

// Case | Text | Number | Whole | After: each tricky value in the column of its type.
std::shared_ptr<TCommandTable> TrickyTable()
{
    QList<TVariantArray> records;
    for (const TTrickyValue &tricky : TrickyValues()) {
        // All five cells start as invalid variants. Each record fills the name, one value column
        // and the end mark, so the two other value columns stay empty in the export.
        TVariantArray record(5);
        record[0] = QString::fromLatin1(tricky.Name);
        // The type of the value selects its column, because the model formats by the type of the
        // field. Whatever is neither Double nor Int64 goes into the text column.
        switch (tricky.Value.metaType().id()) {
        case QMetaType::Double:
            record[2] = tricky.Value;
            break;
        case QMetaType::LongLong:
            record[3] = tricky.Value;
            break;
        default:
            record[1] = tricky.Value;
            break;
        }
        // The mark in the last column shows a shift: if a value broke into several cells, "end"
        // would no longer be in column 4.
        record[4] = QStringLiteral("end");
        records.append(record);
    }
    return MakeTable({ { 0, QStringLiteral("Case"), ftString },
                       { 1, QStringLiteral("Text"), ftString },
                       { 2, QStringLiteral("Number"), ftDouble },
                       { 3, QStringLiteral("Whole"), ftInt64 },
                       { 4, QStringLiteral("After"), ftString } },
                     records);
}

// The field names are the tricky texts.
std::shared_ptr<TCommandTable> TrickyNamesTable()
{
    // Only the texts can serve as names. The field index is taken from the list's current size, so
    // it stays without gaps although other values are skipped.
    QList<TField> fields;
    for (const TTrickyValue &tricky : TrickyValues())
        if (tricky.Value.metaType().id() == QMetaType::QString)
            fields.append({ int(fields.size()), tricky.Value.toString(), ftString });
    return MakeTable(fields, {});
}

// Builds the rows that a reader of the exported file should get, including the dash line below the
// header. Grid row r is therefore found at position r + 1 for each record, and the first record at
// position 2.
QList<QStringList> GridRows(const TStringGrid &iGrid)
{
    QList<QStringList> rows;
    for (int row = 0; row < iGrid.RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < iGrid.ColCount(); ++col)
            cells.append(iGrid.Cells(col, row));
        rows.append(cells);
        if (row == 0) {
            QStringList dashes;
            for (const QString &cell : cells)
                dashes.append(QString(cell.size(), u'-'));
            rows.append(dashes);
        }
    }
    return rows;
}

// In the reader's result each cell is an array whose second element is the text. Anything there
// that is not a string becomes an empty text.
QList<QStringList> ReadRows(const QJsonArray &iRows)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : iRows) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toArray().at(1).toString());
        rows.append(cells);
    }
    return rows;
}

TEST_F(ResultGrid, ExportQuotesCellsThatWouldSplitARecordOrShiftItsColumns)
{
    // A line break in a cell used to split its record, and a tab shifted the rest of the row.
    QTemporaryDir dir;
    TStringGrid records;
    TRecordsGridModel recordsModel;
    records.SetGridModel(&recordsModel);
    recordsModel.Load(TrickyTable(), 2);
    TStringGrid columns;
    TColumnsGridModel columnsModel;
    columns.SetGridModel(&columnsModel);
    columnsModel.Load(*TrickyNamesTable());
    const QString recordsPath = dir.filePath(QStringLiteral("records.txt"));
    const QString columnsPath = dir.filePath(QStringLiteral("columns.txt"));
    QString error;
    ASSERT_TRUE(WriteGridText(&records, recordsPath, error)) << error.toStdString();
    ASSERT_TRUE(WriteGridText(&columns, columnsPath, error)) << error.toStdString();
    // Quoted as a tab-separated reader expects, and only where needed.
    const QByteArray bytes = ReadFile(recordsPath);
    // The value say "hi" contains quotation marks, so the cell is put in quotes and the inner ones
    // are doubled. The three tabs after it enclose the empty Number and Whole cells.
    EXPECT_TRUE(bytes.contains("\r\nquote\t\"say \"\"hi\"\"\"\t\t\tend\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nformula\t=1+1\t\t\tend\r\n")); // a report: no apostrophe

    // Python's csv reads every field back as the grid shows it.
    const QJsonObject python
        = ReadWithPython({ { recordsPath, TReader::Tab }, { columnsPath, TReader::Tab } });
    // The whole file is compared, header and dash line included. A cell that was split or shifted
    // would change the number of rows or cells.
    EXPECT_EQ(ReadRows(python.value(recordsPath).toArray()), GridRows(records));
    EXPECT_EQ(ReadRows(python.value(columnsPath).toArray()), GridRows(columns));

    // So does Calc's text import: no record split, no cell moved.
    const QHash<QString, QString> converted = ConvertWithCalc(
        dir.path(), { { recordsPath, TReader::Tab }, { columnsPath, TReader::Tab } }, error);
    // Both files must have been converted, or the lookups below would use an empty path.
    ASSERT_EQ(converted.size(), 2) << error.toStdString();
    const QJsonObject calc = ReadWithPython({ { converted.value(recordsPath), TReader::Ods },
                                              { converted.value(columnsPath), TReader::Ods } });
    const QList<QStringList> calcRecords
        = ReadRows(calc.value(converted.value(recordsPath)).toArray());
    const QList<QStringList> gridRecords = GridRows(records);
    ASSERT_EQ(calcRecords.size(), gridRecords.size());
    // Starts at 2 to pass over the header and the dash line. Only the first and last cell of each
    // record are compared: the name shows that no record was split, and "end" shows that no cell
    // moved.
    for (qsizetype r = 2; r < gridRecords.size(); ++r) {
        SCOPED_TRACE(gridRecords.at(r).first().toStdString());
        ASSERT_EQ(calcRecords.at(r).size(), 5);
        EXPECT_EQ(calcRecords.at(r).first(), gridRecords.at(r).first());
        EXPECT_EQ(calcRecords.at(r).last(), QStringLiteral("end"));
    }
    const QList<QStringList> calcColumns
        = ReadRows(calc.value(converted.value(columnsPath)).toArray());
    // One row for each name plus header and dashes; a line break inside a name that split its row
    // would raise the count.
    ASSERT_EQ(calcColumns.size(), GridRows(columns).size());
    // Column 1 holds the type, which is String for each field. value(1) gives an empty text for a
    // row that is too short, so such a row fails the comparison and does not crash the test.
    for (qsizetype r = 2; r < calcColumns.size(); ++r)
        EXPECT_EQ(calcColumns.at(r).value(1), QStringLiteral("String")) << r;
}

} // namespace
