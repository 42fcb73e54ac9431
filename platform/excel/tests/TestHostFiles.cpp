// Workbooks as files: Save, SaveAs, SaveCopyAs and Workbooks.Open, a round trip of everything
// the add-in keeps in a workbook, what an outside reader sees of our files, and files whose
// sizes lie.

#include "HostFixture.h"

#include "platform/excel/HostCharts.h"
#include "platform/excel/HostFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <zlib.h>

namespace {

// Has a CR LF inside, so the comment on C9 also tests that line breaks inside a comment survive
// the file.
const QString FunctionComment = QStringLiteral("<<MorvexAddinFunction>>\r\n=SUM(C3:C4)*2");
const QString FileComments
    = QStringLiteral("<<MorvexAddinFile=Workspace_SpreadSheet/Budget/Plan.xlsx>>\r\n"
                     "<<MorvexAddinFile=Workspace_SpreadSheet/Other Plan.xlsx>>\r\n");

// The record number also fixes the old value: record 3 gives OLDVALUE=30. FillRenderedBook passes
// the row less 2, so D5 gets record 3, and its OLDVALUE agrees with the 30.0 standing in that
// cell.
QString InputComment(int iRecord)
{
    return QStringLiteral("<<MorvexAddinInput>>\r\nCOMMAND=SET VALUE\r\nCOMMAND=VALUE=<<Value>>\r\n"
                          "CONSOLIDATENAME=Sales\r\nCONSOLIDATEFIELDNAME=Actual\r\n"
                          "CONSOLIDATEFIELDCAPTION=Actual\r\nCONSOLIDATERECORD=%1\r\n"
                          "INPUTCOLOR=49407\r\nOLDVALUE=%2\r\n")
        .arg(iRecord)
        .arg(iRecord * 10);
}

// Draws the outer frame of the range and leaves the borders between its cells alone. A block such
// as A3:D7 therefore ends up with different formats for corners, sides and middle, which the tests
// on format sharing and on the marker borders count on.
void Outline(IRange *iRange, int iColor)
{
    for (const int edge : { xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight }) {
        const TComPtr<IBorder> border = iRange->Borders(edge);
        border->SetLineStyle(xlContinuous);
        border->SetWeight(xlThin);
        border->SetColor(iColor);
    }
}

// A workbook shaped like a rendered block, holding every item a round trip must keep.
void FillRenderedBook(IWorkbook *iBook, THostWorkbook &ioHost)
{
    // The second sheet has to exist before Item(2) is asked for below, and before E5 gets a
    // formula that names it.
    ioHost.AddWorksheet(QStringLiteral("My Data"));
    const TComPtr<IWorksheet> sheet = iBook->Worksheets()->Item(1);
    const TComPtr<IWorksheet> data = iBook->Worksheets()->Item(2);
    const auto range
        = [&](const char *iAddress) { return sheet->Range(QString::fromLatin1(iAddress)); };
    range("A1")->SetValue(QStringLiteral("<<Consolidate#Plan=Sales>>"));
    // The text format goes on before the values, since a cell formatted as text keeps "0012" as
    // typed instead of turning it into the number 12. E3 and the outside reader's check of B3 both
    // expect the leading zeros.
    range("B3:B7")->SetNumberFormatLocal(QStringLiteral("@"));
    range("C3:D8")->SetNumberFormatLocal(QStringLiteral("#,##0.00"));
    // Seven rows for A2:D8: the captions, five data rows and the totals. The invalid QVariant
    // leaves B8 empty. Plan adds up to 1.5 - 2.25 + 3 + 4 + 5 = 11.25 and Actual to 150, the
    // figures the round trip calculates from later.
    range("A2:D8")->SetValue(QVariantList {
        QVariantList { "Region", "Code", "Plan", "Actual" },
        QVariantList { "North", "0012", 1.5, 10.0 },
        QVariantList { "South", "0013", -2.25, 20.0 },
        QVariantList { "West", "0014", 3.0, 30.0 },
        QVariantList { "East", "0015", 4.0, 40.0 },
        QVariantList { "Centre", "0016", 5.0, 50.0 },
        QVariantList { "Total", QVariant(), "=SUM(C3:C7)", "=SUM(D3:D7)" },
    });
    range("A2:D2")->Font()->SetBold(true);
    range("A2:D2")->SetHorizontalAlignment(xlCenter);
    range("A8:D8")->Font()->SetBold(true);
    range("C3:D8")->SetHorizontalAlignment(xlRight);
    range("A3:A7")->SetVerticalAlignment(xlTop);
    // Colours are held with red in the low byte: 49407 is 0x00C0FF, that is red FF, green C0, blue
    // 00, which a file writes the other way round as FFC000.
    for (const char *row : { "A3:D3", "A5:D5", "A7:D7" })
        range(row)->Interior()->SetColor(49407); // 0xFFC000 in the file
    range("C4")->Font()->SetColor(255); // red
    for (const char *block : { "A2:D2", "A3:D7", "A8:D8" })
        Outline(range(block).Get(), 65793);
    // A9 gets a border but no value, so the file must also keep a cell that has nothing except a
    // format.
    range("A9")->Borders(xlEdgeBottom)->SetLineStyle(-4119); // double
    range("A9")->Borders(xlEdgeBottom)->SetColor(0);
    for (int r = 3; r <= 7; ++r)
        sheet->Cells(r, 4)->AddComment(InputComment(r - 2));
    range("C9")->SetValue(6.0); // a function replaced by its value
    range("C9")->AddComment(FunctionComment);
    // The text contains something that looks like the file format's own escape for the letter A.
    // It has to come back as these seven characters and not as "A".
    range("A10")->SetValue(QStringLiteral("line1\r\nline2 _x0041_ stays"));
    range("E3")->SetFormula(QStringLiteral("=A3&\"-\"&B3"));
    range("E4")->SetValue(true);
    // Refers to a sheet whose name has a blank and so needs quotes. A1 over there is still empty
    // at this point and gets its 21 further down, which makes the result 42.
    range("E5")->SetFormula(QStringLiteral("='My Data'!A1*2"));
    range("B12")->AddComment(QStringLiteral("a comment on an empty cell"));
    // Row 4 has cells and row 15 has none, so the hidden flag is tested both on a row that would
    // be written anyway and on one that is there for its flag alone.
    range("4:4")->SetHidden(true);
    range("15:15")->SetHidden(true); // a row without cells
    sheet->Range(QStringLiteral("G:G"))->SetHidden(true); // a column without cells
    // Nested groups add up, one level for each group a row lies in: rows 3 and 7 get level 1, rows
    // 4 and 6 level 2, row 5 level 3.
    range("3:7")->Group();
    range("4:6")->Group();
    range("5:5")->Group();
    // The opposite of the file format's default, which puts summary rows below. A writer that left
    // the setting out would show up in the snapshot.
    sheet->Outline()->SetSummaryRow(xlSummaryAbove);
    data->Range(QStringLiteral("A1"))->SetValue(21.0);
    data->Range(QStringLiteral("A2:B3"))
        ->SetValue(QVariantList { QVariantList { "x", 1.0 }, QVariantList { "y", 2.0 } });
    THostWorksheet &hostSheet = *ioHost.Sheets()[0].Get();
    // The three charts cover different sources: a range on the chart's own sheet, a range on the
    // other sheet read by rows, and one on the second sheet that points back to the first. Series
    // formulas therefore have to keep their sheet names.
    hostSheet.AddChart(2, 8)->Chart()->SetSourceData(range("A2:D7").Get(), xlColumns);
    hostSheet.AddChart(20, 8)->Chart()->SetSourceData(data->Range(QStringLiteral("A2:B3")).Get(),
                                                      xlRows);
    ioHost.Sheets()[1]->AddChart(5, 5)->Chart()->SetSourceData(range("A2:C8").Get(), xlColumns);
    iBook->SetComments(FileComments);
}

// Makes CR and LF readable, so that an item stays on one line of the snapshot and a lost or
// doubled CR can be seen in a failure message instead of looking like the same line break.
QString Visible(const QString &iText)
{
    QString text = iText;
    return text.replace(u'\r', QStringLiteral("<CR>")).replace(u'\n', QStringLiteral("<LF>"));
}

// Puts the type in front of the value, so the text "12" and the number 12 give different lines.
// Errors are picked out before the general case and shown by their constant's text. Seventeen
// significant digits are enough to tell any two doubles apart, so a rounding in the file would be
// noticed.
QString ValueText(const QVariant &iValue)
{
    if (!iValue.isValid())
        return QStringLiteral("empty");
    if (VarIsError(iValue))
        return QStringLiteral("error ") + CellConstantText(iValue);
    return QString::fromLatin1(iValue.typeName()) + u' '
        + Visible(iValue.metaType().id() == QMetaType::Double
                      ? QString::number(iValue.toDouble(), 'g', 17)
                      : iValue.toString());
}

// Spells out a format by its contents. The snapshot must not compare pool indexes, because a
// reopened workbook may get other indexes for equal formats.
QString FormatText(const TCellFormat &iFormat)
{
    QString text = QStringLiteral("fill %1 font %2%3 align %4/%5 number \"%6\" edges")
                       .arg(iFormat.Interior)
                       .arg(iFormat.FontColor)
                       .arg(iFormat.Bold ? QStringLiteral(" bold") : QString())
                       .arg(iFormat.HorizontalAlignment)
                       .arg(iFormat.VerticalAlignment)
                       .arg(iFormat.NumberFormat);
    for (const TCellEdge &edge : iFormat.Edges)
        text += QStringLiteral(" %1/%2/%3").arg(edge.LineStyle).arg(edge.Weight).arg(edge.Color);
    return text;
}

// Everything a workbook holds, item by item, as lines to compare.
QStringList Snapshot(THostWorkbook &iBook)
{
    QStringList lines { QStringLiteral("comments ") + Visible(iBook.Comments()) };
    // The pool belongs to the application, not to the workbook. A cell holds just an index into
    // it, so a format is looked up here before it is turned into text.
    const TFormatPool &formats = iBook.Application()->Formats();
    for (const TComPtr<THostWorksheet> &sheet : iBook.Sheets()) {
        lines << QStringLiteral("sheet %1 summary %2").arg(sheet->Name()).arg(sheet->SummaryRow());
        const TCellStore &store = sheet->Store();
        // Walks the stored cells column by column, not the whole grid. A cell that the file
        // dropped or invented changes the number of lines and shifts those after it.
        for (int c = 1; c <= store.ColumnCount(); ++c)
            for (const TCell &cell : store.Column(c)) {
                // Null for a cell without a formula or comment of its own, hence the checks below.
                // A comment that is present but empty shows as an empty text, and a missing one as
                // "none".
                const TCellExtra *extra = store.ExtraOf(cell);
                lines << QStringLiteral("%1%2: %3 formula \"%4\" %5 comment %6")
                             .arg(ColumnLetters(c))
                             .arg(cell.Row)
                             .arg(ValueText(cell.Value), extra ? extra->Formula : QString())
                             .arg(FormatText(formats.At(cell.Format)))
                             .arg(extra && extra->HasComment ? Visible(extra->Comment)
                                                             : QStringLiteral("none"));
            }
        // Row and column flags are collected apart and sorted, so the order in which the maps hand
        // them out does not matter. The padded numbers make the text order match the numeric one:
        // without padding, row 15 would come before row 4.
        QStringList flags;
        for (auto it = sheet->RowFlagMap().cbegin(); it != sheet->RowFlagMap().cend(); ++it)
            flags << QStringLiteral("row %1 hidden %2 level %3")
                         .arg(it.key(), 7)
                         .arg(it->Hidden)
                         .arg(it->Level);
        for (auto it = sheet->ColumnFlagMap().cbegin(); it != sheet->ColumnFlagMap().cend(); ++it)
            flags << QStringLiteral("column %1 hidden %2 level %3")
                         .arg(it.key(), 5)
                         .arg(it->Hidden)
                         .arg(it->Level);
        flags.sort();
        lines += flags;
        for (const TComPtr<THostChartObject> &chart : sheet->Charts()) {
            lines << QStringLiteral("chart %1 at %2,%3 type %4")
                         .arg(chart->Name())
                         .arg(chart->Row())
                         .arg(chart->Column())
                         .arg(chart->ChartType());
            // The series formula is compared as text, which covers the sheet, the ranges and the
            // order of the series in one go.
            for (size_t i = 0; i < chart->Series().size(); ++i)
                lines << QStringLiteral("  ") + chart->SeriesFormula(i);
        }
    }
    return lines;
}

class TFiles : public THostFixture
{
protected:
    // A folder for each test, removed with its contents when the fixture goes, so file names can
    // be reused from one test to the next.
    QTemporaryDir Folder;
    QString File(const char *iName) const { return Folder.filePath(QString::fromLatin1(iName)); }
    // The host object behind the first open workbook. It stands for the fixture's Book as long as
    // that one is open. After Book->Close() the tests take back() or front() themselves to reach
    // the workbook they opened.
    THostWorkbook &HostBook() { return *App->HostWorkbooks().front().Get(); }
};

// Takes a snapshot, saves, closes, opens and takes a second one. Closing first makes sure that the
// second snapshot comes from the file, and the changes made afterwards show that the formulas were
// linked up again and not just read as text.
TEST_F(TFiles, ARenderedWorkbookComesBackItemByItemAndCalculatesAgain)
{
    FillRenderedBook(Book.Get(), HostBook());
    const QStringList before = Snapshot(HostBook());
    ASSERT_TRUE(before.join(u'\n').contains(u"fill 49407")) << "the fixture holds what it should";
    Book->SaveAs(File("Rendered.xlsx"));
    Book->Close();

    // Manual calculation before opening: the second snapshot then shows the results stored in the
    // file. With automatic calculation, a wrong stored result could be hidden by a fresh one.
    App->SetCalculation(xlCalculationManual);
    const TComPtr<IWorkbook> opened = App->Workbooks()->Open(File("Rendered.xlsx"));
    THostWorkbook &host = *App->HostWorkbooks().back().Get();
    const QStringList after = Snapshot(host);
    // Runs to the longer of the two lists. value() gives an empty string past the end, so a
    // missing or extra line fails the comparison instead of reading out of range.
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i)
        EXPECT_EQ(after.value(i).toStdString(), before.value(i).toStdString()) << "line " << i;
    EXPECT_TRUE(opened->Saved());

    // The formulas are live again: a changed precedent reaches them.
    App->SetCalculation(xlCalculationAutomatic);
    const TComPtr<IWorksheet> sales = opened->Worksheets()->Item(1);
    // C3 goes from 1.5 to 100.5, so the total moves from 11.25 to 110.25. These numbers are exact
    // in binary, which allows EXPECT_EQ on doubles.
    sales->Range(QStringLiteral("C3"))->SetValue(100.5);
    EXPECT_EQ(sales->Range(QStringLiteral("C8"))->Value().toDouble(), 110.25);
    EXPECT_EQ(sales->Range(QStringLiteral("E3"))->Value().toString(), "North-0012");
    // Crosses the sheet border: A1 on the second sheet becomes 4, and E5 on the first has to
    // follow with 4 * 2 = 8.
    opened->Worksheets()->Item(2)->Range(QStringLiteral("A1"))->SetValue(4.0);
    EXPECT_EQ(sales->Range(QStringLiteral("E5"))->Value().toDouble(), 8.0);
    App->CalculateFull();
    EXPECT_EQ(sales->Range(QStringLiteral("D8"))->Value().toDouble(), 150.0);

    // The marker borders are found again, exactly.
    EXPECT_EQ(sales->Range(QStringLiteral("A2"))->Borders(xlEdgeLeft)->Color(), 65793);
    EXPECT_EQ(sales->Range(QStringLiteral("D8"))->Borders(xlEdgeRight)->Color(), 65793);
}

TEST_F(TFiles, OpenedFormatsAreSharedAgainNotOnePerCell)
{
    const TComPtr<IRange> block = Sheet->Range(QStringLiteral("A1:F2000"));
    block->SetValue(7.0);
    block->SetNumberFormatLocal(QStringLiteral("#,##0.00"));
    Outline(block.Get(), 65793);
    Sheet->Range(QStringLiteral("A2:F2"))->Interior()->SetColor(49407);
    // Counted while the workbook is still open and fully formatted. The pool is the application's,
    // so opening the file should find these same formats in it and add next to nothing.
    const size_t formats = App->Formats().Count();
    Book->SaveAs(File("Block.xlsx"));
    Book->Close();
    const TComPtr<IWorkbook> opened = App->Workbooks()->Open(File("Block.xlsx"));
    EXPECT_LE(App->Formats().Count(), formats + 1) << "at most the file's default format is new";
    QSet<quint32> used;
    const TCellStore &store = App->HostWorkbooks().back()->Sheets().front()->Store();
    for (int c = 1; c <= store.ColumnCount(); ++c)
        for (const TCell &cell : store.Column(c))
            used.insert(cell.Format);
    // The twelve are countable: the frame splits the block into four corners, four sides and a
    // middle, which is nine, and the fill on row 2 adds its left end, its middle and its right
    // end.
    EXPECT_LE(used.size(), 12) << "a handful of formats for 12,000 cells";
}

TEST_F(TFiles, AFormulaWithATextResultReadsItsTextBeforeAnyCalculation)
{
    Sheet->Range(QStringLiteral("A1"))->SetValue(QStringLiteral("a\r\nb"));
    Sheet->Range(QStringLiteral("B1"))->SetFormula(QStringLiteral("=A1&\"!\""));
    Sheet->Range(QStringLiteral("C1"))->SetFormula(QStringLiteral("=1/0"));
    Sheet->Range(QStringLiteral("D1"))->SetValue(VarError(XL_ERR_NA));
    Book->SaveAs(File("Text.xlsx"));
    Book->Close();
    // Without this the formulas could be calculated on opening, and the test would say nothing
    // about the results the file stores.
    App->SetCalculation(xlCalculationManual);
    const TComPtr<IWorksheet> sheet = App->Workbooks()->Open(File("Text.xlsx"))->ActiveSheet();
    EXPECT_EQ(sheet->Range(QStringLiteral("B1"))->Value(), QVariant(QStringLiteral("a\r\nb!")));
    // What a file cannot hold as a formula's result: an error result reads 0 until calculated;
    // an error constant comes back as its formula.
    EXPECT_EQ(sheet->Range(QStringLiteral("C1"))->Value(), QVariant(0.0));
    EXPECT_EQ(sheet->Range(QStringLiteral("D1"))->Formula(), "=#N/A");
    // After a calculation both cells hold real errors again: C1 divides by zero, and D1 evaluates
    // the #N/A it came back as.
    App->CalculateFull();
    EXPECT_EQ(VarErrorCode(sheet->Range(QStringLiteral("C1"))->Value()), XL_ERR_DIV0);
    EXPECT_EQ(VarErrorCode(sheet->Range(QStringLiteral("D1"))->Value()), XL_ERR_NA);
}

// Puts the same texts in the places a file stores text: a cell, a comment, a formula's cached
// result and the workbook's comments. A flaw in the escaping at one of them shows up there alone.
TEST_F(TFiles, TextsComeBackExactlyWhereverTheyStand)
{
    // Each text has its own trap: the three kinds of line break, which XML readers fold into LF; a
    // break at the very start; control characters XML 1.0 does not allow; text that already looks
    // escaped and must not be decoded; markup and characters beyond ASCII, one needing a surrogate
    // pair; and outer blanks, which a reader may trim.
    const QStringList texts {
        QStringLiteral("CR LF\r\nLF\nCR\rend\r\n"),
        QStringLiteral("\r\nleading break"),
        QStringLiteral("tab\tbell\x01escape\x1b"),
        QStringLiteral("looks escaped _x000D_ and _x005F_x0041_"),
        QStringLiteral("<tag> & \"quotes\" 'apostrophes' Grüße 中文 😀"),
        QStringLiteral("  blanks around  "),
    };
    for (int i = 0; i < texts.size(); ++i) {
        Sheet->Cells(i + 1, 1)->SetValue(texts[i]);
        Sheet->Cells(i + 1, 2)->AddComment(texts[i]);
        // Column C just repeats column A, so under manual calculation its value after opening is
        // the cached text from the file.
        Sheet->Cells(i + 1, 3)->SetFormula(QStringLiteral("=A%1").arg(i + 1));
    }
    Book->SetComments(texts.join(u'|'));
    Book->SaveAs(File("Texts.xlsx"));
    Book->Close();
    App->SetCalculation(xlCalculationManual);
    const TComPtr<IWorkbook> opened = App->Workbooks()->Open(File("Texts.xlsx"));
    const TComPtr<IWorksheet> sheet = opened->ActiveSheet();
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(Visible(texts[i]).toStdString());
        EXPECT_EQ(sheet->Cells(i + 1, 1)->Value().toString(), texts[i]) << "cell";
        EXPECT_EQ(sheet->Cells(i + 1, 2)->Comment()->Text(), texts[i]) << "comment";
        EXPECT_EQ(sheet->Cells(i + 1, 3)->Value().toString(), texts[i]) << "formula result";
    }
    EXPECT_EQ(opened->Comments(), texts.join(u'|'));
}

// Follows the name, the path and the Saved flag through the three ways of saving. A copy writes a
// file and leaves these as they were, SaveAs takes over the new name and sets Saved, and Save
// writes to the name taken over last.
TEST_F(TFiles, SaveCopyAsChangesNothingAndSaveMarksSaved)
{
    Sheet->Range(QStringLiteral("A1"))->SetValue(1.0);
    EXPECT_THROW(Book->Save(), TExcelError) << "never saved: no file to save to";
    ASSERT_FALSE(Book->Saved());
    Book->SaveCopyAs(File("Copy.xlsx"));
    EXPECT_TRUE(QFile::exists(File("Copy.xlsx")));
    EXPECT_EQ(Book->Name(), "Book1");
    EXPECT_EQ(Book->Path(), "");
    EXPECT_FALSE(Book->Saved());

    Book->SaveAs(File("Named.xlsx"));
    EXPECT_EQ(Book->Name(), "Named.xlsx");
    EXPECT_EQ(Book->Path(), QFileInfo(Folder.path()).absoluteFilePath());
    EXPECT_TRUE(Book->Saved());
    // A change after saving clears Saved. The copy that follows must not set it again, although
    // the copy holds exactly the current contents.
    Sheet->Range(QStringLiteral("A1"))->SetValue(2.0);
    Book->SaveCopyAs(File("Copy2.xlsx"));
    EXPECT_FALSE(Book->Saved());
    EXPECT_EQ(Book->Name(), "Named.xlsx");
    Book->Save();
    EXPECT_TRUE(Book->Saved());
    Book->Close();
    const TComPtr<IWorkbook> reopened = App->Workbooks()->Open(File("Named.xlsx"));
    // Reads 2.0 and not the 1.0 that SaveAs had written, so the later Save did reach Named.xlsx.
    EXPECT_EQ(reopened->ActiveSheet()->Range(QStringLiteral("A1"))->Value(), QVariant(2.0));
}

TEST_F(TFiles, AFailedSaveLeavesTheOldFile)
{
    Sheet->Range(QStringLiteral("A1"))->SetValue(1.0);
    Book->SaveAs(File("Keep.xlsx"));
    // The bytes are read at once, before the failing save, to have something to compare the file
    // with afterwards.
    const QByteArray saved = [&] {
        QFile file(File("Keep.xlsx"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    Sheet->Range(QStringLiteral("A2"))->SetValue(QString(40000, u'x')); // longer than a file holds
    // Written out instead of EXPECT_THROW because the message matters too: it has to name the
    // cell, A2, so the user can find the text that is too long.
    try {
        Book->Save();
        ADD_FAILURE() << "a text longer than 32,767 characters was saved";
    } catch (const TExcelError &iError) {
        EXPECT_TRUE(iError.Message().contains(u"A2")) << iError.Message().toStdString();
    }
    QFile file(File("Keep.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    // Hidden files are listed as well, since a temporary file may carry a name with a leading dot
    // and would otherwise be missed.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file left behind";
}

// ---- saves on a full disk: a file size limit in a child process, its signal ignored so that
// writes fail as they do on a full disk

QByteArray FileBytes(const QString &iFile)
{
    // A file that cannot be opened reads as empty, so comparing it with the bytes of a saved
    // workbook fails.
    QFile file(iFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The largest part of a zip, uncompressed, from its central directory.
qint64 LargestPart(const QByteArray &iZip)
{
    // The end record stands at the back of a zip, hence the search from the end. It holds the
    // number of entries at offset 10 and the start of the directory at offset 16. Expects a
    // complete zip, such as a save without a limit leaves.
    const qsizetype end = iZip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const auto at32 = [&](qsizetype iAt) {
        return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(iZip.constData() + iAt));
    };
    const auto at16 = [&](qsizetype iAt) {
        return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(iZip.constData() + iAt));
    };
    qint64 largest = 0;
    qsizetype at = at32(end + 16);
    for (int i = 0; i < at16(end + 10); ++i) {
        // In a directory entry the uncompressed size is at offset 24. The fixed part takes 46
        // bytes, followed by the name, the extra field and the comment, whose lengths are at 28,
        // 30 and 32. Their sum leads to the next entry.
        largest = std::max<qint64>(largest, at32(at + 24));
        at += 46 + at16(at + 28) + at16(at + 30) + at16(at + 32);
    }
    return largest;
}

// Each of Save, SaveAs to the same name and SaveCopyAs, run in a child process whose files
// cannot grow past iLimit: what each reported, and Saved after it.
QStringList SavesUnderLimit(IWorkbook *iBook, const QString &iFile, qint64 iLimit)
{
    int channel[2];
    if (pipe(channel) != 0)
        return { QStringLiteral("no pipe") };
    // The child gets its own copy of the workbook and the application, so whatever the saves do to
    // the name or the Saved flag stays there. The size limit is confined to it as well. What both
    // processes share is the disk, where the caller looks for damage afterwards.
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // By default this signal ends the process at the first write past the limit. Ignored, it
        // lets the write fail with an error that the saving code has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        // Reads the current limits first so that the hard limit keeps its value and just the soft
        // one is lowered.
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(iLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
        // The three run one after another on the same workbook, so a save that wrongly set Saved
        // would also show in the lines after it.
        const std::function<void()> saves[] = {
            [&] { iBook->Save(); },
            [&] { iBook->SaveAs(iFile); },
            [&] { iBook->SaveCopyAs(iFile); },
        };
        QStringList results;
        for (const std::function<void()> &save : saves) {
            QString result;
            try {
                save();
                result = QStringLiteral("saved");
            } catch (const TExcelError &iError) {
                result = iError.Message();
            }
            results << result + (iBook->Saved() ? QStringLiteral(" | Saved") : QStringLiteral(" | not Saved"));
        }
        const QByteArray text = results.join(u'\n').toUtf8();
        // The size limit applies to regular files and not to pipes, so the report gets through
        // although the child can hardly write files any more.
        const bool written = write(channel[1], text.constData(), size_t(text.size())) == text.size();
        // Ends the child on the spot. Returning would run the rest of the test a second time,
        // including the destructors that remove folders the parent still needs, and exit() would
        // run the handlers and flush the buffers inherited from the parent.
        _exit(written ? 0 : 1);
    }
    // The parent has to give up its own writing end. As long as one is open, read() below waits
    // for more data and does not report the end.
    close(channel[1]);
    QByteArray text;
    char buffer[4096];
    // Reads to the end before waiting for the child. The other way round, a report larger than the
    // pipe's buffer would leave the child stuck writing and the parent stuck waiting.
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that crashed or could not send its report gives a single line, which the caller's
    // check for three results turns into a readable failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return { QStringLiteral("the child ended with status %1").arg(status) };
    return QString::fromUtf8(text).split(u'\n');
}

TEST_F(TFiles, ASaveOnAFullDiskThrowsAndKeepsTheOldFile)
{
    struct TCase
    {
        const char *Name;
        int Rows; // numbers in column A, saved first
        std::function<void()> Fill; // what is added after the first save
        std::function<qint64(qint64 iOld, const QByteArray &iWhole)> Limit;
    };
    // A fixed seed gives the same texts, and so the same file sizes, on each run. Random letters
    // keep the packed data large, where repeated text would shrink to almost nothing.
    QRandomGenerator random(80);
    const auto randomText = [&] {
        QString text;
        for (int i = 0; i < 24; ++i)
            text += QChar(u'A' + random.bounded(26));
        return text;
    };
    const TCase cases[] = {
        // Parts far larger than the limit, the zip of the cut parts well under it.
        { "a part cut",
          20000,
          [&] {
              // 20,000 rows of three texts with 24 letters make 1.44 million characters, far
              // beyond the 4096 bytes the limit leaves above the old file.
              QVariantList rows;
              for (int r = 0; r < 20000; ++r)
                  rows << QVariant(QVariantList { randomText(), randomText(), randomText() });
              Sheet->Range(QStringLiteral("B1:D20000"))->SetValue(rows);
          },
          [](qint64 iOld, const QByteArray &) { return iOld + 4096; } },
        // Many small parts: every part fits, the zip does not.
        { "the zip cut",
          50,
          [&] {
              // Lays the charts out in stacks of 30: number 31 lands at row 1 + 1 * 16 = 17 and
              // column 8 + 1 * 8 = 16. What counts is their number, as many small parts make the
              // zip larger than its largest part.
              for (int c = 0; c < 300; ++c)
                  App->HostWorkbooks().back()->Sheets().front()->AddChart(1 + (c % 30) * 16, 8 + (c / 30) * 8)
                      ->Chart()->SetSourceData(Sheet->Range(QStringLiteral("A1:A50")).Get(), xlColumns);
          },
          [](qint64, const QByteArray &iWhole) {
              // Half way between the two sizes: with a largest part of 100,000 bytes and a zip of
              // 120,000, the limit is 110,000. The check on the gap of 8192 keeps more than 4096
              // bytes on either side, so small differences in size do not turn one case into the
              // other.
              const qint64 largest = LargestPart(iWhole);
              EXPECT_GT(iWhole.size(), largest + 8192) << "the fixture's zip outgrows its parts";
              return (largest + iWhole.size()) / 2;
          } },
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Keep.xlsx"));
        // The Fill functions reach the workbook through the fixture's Book and Sheet and through
        // the last host workbook. Both must therefore be set to the new workbook before Fill is
        // called.
        Book = App->Workbooks()->Add();
        Sheet = Book->ActiveSheet();
        QVariantList rows;
        for (int r = 0; r < test.Rows; ++r)
            rows << QVariant(QVariantList { double(r) * 1.5 });
        Sheet->Range(QStringLiteral("A1:A%1").arg(test.Rows))->SetValue(rows);
        Book->SaveAs(file);
        const QByteArray old = FileBytes(file);
        test.Fill();
        // The full save without a limit serves to measure the size. It goes to a folder of its own
        // because the check below wants Keep.xlsx alone in the first one, and it is a copy so that
        // the workbook stays unsaved under its old name.
        QTemporaryDir other;
        Book->SaveCopyAs(other.filePath(QStringLiteral("Whole.xlsx")));
        const qint64 limit = test.Limit(old.size(), FileBytes(other.filePath(QStringLiteral("Whole.xlsx"))));
        ASSERT_FALSE(Book->Saved());

        const QStringList results = SavesUnderLimit(Book.Get(), file, limit);
        ASSERT_EQ(results.size(), 3) << results.join(u'\n').toStdString();
        for (const QString &result : results) {
            EXPECT_TRUE(result.startsWith(u"The workbook cannot be saved: ")) << result.toStdString();
            EXPECT_TRUE(result.endsWith(u" | not Saved")) << result.toStdString();
        }
        // The failing saves ran in another process but on the same file, so this comparison sees
        // whatever they did to it.
        EXPECT_EQ(FileBytes(file), old) << "the old file, byte for byte";
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Keep.xlsx" })
            << "no temporary file left behind";
        Book->Close();
    }
}

// Notes the name and the number of open workbooks at the moment of the event. The count shows
// whether the new workbook is already in the collection when listeners hear of it. App has to be
// set before the first event arrives.
class TOpenRecorder : public IApplicationEvents
{
public:
    IApplication *App = nullptr;
    QStringList Lines;
    void WorkbookOpen(IWorkbook *iWorkbook) override
    {
        Lines << QStringLiteral("open %1 count %2")
                     .arg(iWorkbook->Name())
                     .arg(App->Workbooks()->Count());
    }
};

TEST_F(TFiles, OpenFiresWorkbookOpenOnceAndAFailedOpenNothing)
{
    Sheet->Range(QStringLiteral("A1"))->SetValue(1.0);
    // Copies, so that the open workbook keeps its name Book1 and does not itself occupy the name
    // Plan.xlsx. The second copy differs from the first in folder and in the case of its letters.
    Book->SaveCopyAs(File("Plan.xlsx"));
    QDir().mkpath(Folder.filePath(QStringLiteral("other")));
    Book->SaveCopyAs(Folder.filePath(QStringLiteral("other/plan.XLSX")));
    TOpenRecorder recorder;
    recorder.App = App.Get();
    App->AddEventListener(&recorder);

    const TComPtr<IWorkbook> opened = App->Workbooks()->Open(File("Plan.xlsx"),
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
                                                             1033);
    // One line means one event, and the count of 2 is Book1 plus the workbook just opened.
    EXPECT_EQ(recorder.Lines, QStringList { "open Plan.xlsx count 2" });
    EXPECT_EQ(opened->Name(), "Plan.xlsx");
    EXPECT_EQ(opened->Path(), QFileInfo(Folder.path()).absoluteFilePath());
    EXPECT_TRUE(ComSameObject(App->ActiveWorkbook().Get(), opened.Get()));

    recorder.Lines.clear();
    // Workbook names are compared without regard to case and folder: plan.XLSX in another folder
    // clashes with the open Plan.xlsx.
    EXPECT_THROW(App->Workbooks()->Open(Folder.filePath(QStringLiteral("other/plan.XLSX"))),
                 TExcelError)
        << "a second file of an open workbook's name";
    EXPECT_THROW(App->Workbooks()->Open(File("Missing.xlsx")), TExcelError);
    EXPECT_THROW(App->Workbooks()->Open(
                     File("Plan.xlsx"), {}, true, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0),
                 TExcelError)
        << "read-only is refused";
    EXPECT_EQ(recorder.Lines, QStringList());
    EXPECT_EQ(App->Workbooks()->Count(), 2);
    // The recorder is a local variable and the application outlives it, so it has to be taken off
    // the list before the test returns.
    App->RemoveEventListener(&recorder);
}

TEST_F(TFiles, SaveAsRefusesTheNameOfAnotherOpenWorkbook)
{
    Book->SaveAs(File("First.xlsx"));
    const TComPtr<IWorkbook> second = App->Workbooks()->Add();
    QDir().mkpath(Folder.filePath(QStringLiteral("sub")));
    // Same name except for the case of one letter, and in another folder. The check after it makes
    // sure that the refusal comes before anything is written.
    EXPECT_THROW(second->SaveAs(Folder.filePath(QStringLiteral("sub/first.xlsx"))), TExcelError);
    EXPECT_FALSE(QFile::exists(Folder.filePath(QStringLiteral("sub/first.xlsx"))));
}

// ---- files whose sizes lie

struct TZipEntry
{
    QByteArray Name;
    QByteArray Data;
    quint32 Claimed = 0; // the uncompressed size the headers give; 0: the true one
};

void Put16(QByteArray &ioData, quint16 iValue)
{
    ioData.append(char(iValue & 0xFF)).append(char(iValue >> 8));
}

// Low half first, and Put16 writes the low byte first, so the number comes out little-endian as
// zip wants it: 0x04034b50 becomes 50 4B 03 04, the letters PK followed by 3 and 4.
void Put32(QByteArray &ioData, quint32 iValue)
{
    Put16(ioData, quint16(iValue & 0xFFFF));
    Put16(ioData, quint16(iValue >> 16));
}

QByteArray RawDeflate(const QByteArray &iData)
{
    z_stream stream {};
    // The negative window size asks for a bare deflate stream without zlib's header and checksum,
    // which is what a zip entry holds.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this input, so a single call with Z_FINISH can pack
    // everything. The array is cut to the real length afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(iData.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(iData.constData()));
    stream.avail_in = uInt(iData.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A zip of deflated entries whose headers give the sizes asked for.
QByteArray MakeZip(const QList<TZipEntry> &iEntries)
{
    QByteArray file;
    // The directory is built alongside the entries, in a buffer of its own, because it has to
    // follow the last entry in the file.
    QByteArray directory;
    for (const TZipEntry &entry : iEntries) {
        const QByteArray packed = RawDeflate(entry.Data);
        // Taken over the real data even where the size is a false one, so the claimed size is the
        // one thing wrong with such an entry.
        const quint32 crc = quint32(crc32(
            0, reinterpret_cast<const Bytef *>(entry.Data.constData()), uInt(entry.Data.size())));
        const quint32 size = entry.Claimed ? entry.Claimed : quint32(entry.Data.size());
        // Must be taken before the header is appended: the directory records where an entry's
        // local header begins.
        const quint32 offset = quint32(file.size());
        // One function for both headers, as they share the fields from the needed version to the
        // name length. The directory's form adds the version that made it in front and, before the
        // name, the comment length, disk number, attributes and offset.
        const auto header = [&](QByteArray &ioOut, bool iCentral) {
            Put32(ioOut, iCentral ? 0x02014b50 : 0x04034b50);
            if (iCentral)
                Put16(ioOut, 20);
            Put16(ioOut, 20);
            Put16(ioOut, 0);
            // Method 8 is deflate, matching what RawDeflate produces.
            Put16(ioOut, 8);
            Put16(ioOut, 0);
            // Month 1 and day 1 in the packed date field, where a plain zero would be no valid
            // month or day.
            Put16(ioOut, 0x21);
            Put32(ioOut, crc);
            Put32(ioOut, quint32(packed.size()));
            Put32(ioOut, size);
            Put16(ioOut, quint16(entry.Name.size()));
            Put16(ioOut, 0);
            if (iCentral) {
                Put16(ioOut, 0);
                Put16(ioOut, 0);
                Put16(ioOut, 0);
                Put32(ioOut, 0);
                Put32(ioOut, offset);
            }
            ioOut += entry.Name;
        };
        header(file, false);
        file += packed;
        header(directory, true);
    }
    const quint32 start = quint32(file.size());
    file += directory;
    // The end record: two disk numbers, the entry count for this disk and in total, the size and
    // start of the directory, and an empty comment. A reader starts from here, so the start must
    // be the file's length before the directory was appended.
    Put32(file, 0x06054b50);
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, quint16(iEntries.size()));
    Put16(file, quint16(iEntries.size()));
    Put32(file, quint32(directory.size()));
    Put32(file, start);
    Put16(file, 0);
    return file;
}

// The shortest chain that leads a reader to a sheet: the root relationships name the workbook, and
// the workbook's relationships name the sheet by rId1. The sheet stands last in the list, which
// callers rely on when they change its claimed size through last().
QList<TZipEntry> MinimalParts(const QByteArray &iSheetData)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return {
        { "_rels/.rels",
          "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel
              + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>" },
        { "xl/workbook.xml",
          "<workbook xmlns:r=\"" + rel
              + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" "
                "r:id=\"rId1\"/></sheets></workbook>" },
        { "xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel
              + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>" },
        { "xl/worksheets/sheet1.xml",
          "<worksheet><sheetData>" + iSheetData + "</sheetData></worksheet>" },
    };
}

TEST(HostFileSizes, PartsAreCountedAsTheyInflateNotAsTheirHeadersSay)
{
    const auto application = TComPtr<THostApplication>::Adopt(new THostApplication);
    // Reads the bytes into a new workbook and returns the error's message, or an empty string on
    // success. A new workbook for each call keeps one case's contents and counts out of the next.
    const auto read = [&](const QByteArray &iData, const TWorkbookFileLimits &iLimits) {
        const auto book = TComPtr<THostWorkbook>::Adopt(
            new THostWorkbook(application.Get(), QStringLiteral("x.xlsx"), QString()));
        QString message;
        try {
            ReadWorkbookData(*book.Get(), iData, iLimits);
        } catch (const TExcelError &iError) {
            message = iError.Message();
        }
        book->Detach();
        return message;
    };
    TWorkbookFileLimits limits;
    // 1,048,576 bytes for one part and 3,145,728 for the parts together, small enough to be passed
    // by data made in memory.
    limits.EntryBytes = 1 << 20;
    limits.TotalBytes = 3 << 20;
    // Two MB of blanks inside a cell's value: each part claims 100 bytes.
    const QByteArray padding(2 << 20, ' ');
    QList<TZipEntry> lying
        = MinimalParts("<row r=\"1\"><c r=\"A1\"><v>1" + padding + "</v></c></row>");
    // The sheet is the last of the parts. Its header now passes the entry cap, so the refusal has
    // to come from counting the bytes while they inflate.
    lying.last().Claimed = 100;
    const QString lyingMessage = read(MakeZip(lying), limits);
    EXPECT_TRUE(lyingMessage.contains(u"inflates to more than 1048576 bytes"))
        << "a lying size is no way past the cap: " << lyingMessage.toStdString();

    QList<TZipEntry> big
        = MinimalParts("<row r=\"1\"><c r=\"A1\"><v>1" + padding + "</v></c></row>");
    // 2,097,152 blanks and 85 bytes of markup around them make 2,097,237. The wording "claims"
    // shows that the header's figure was refused, where the case before was stopped by the
    // inflated bytes.
    EXPECT_TRUE(read(MakeZip(big), limits).contains(u"claims 2097237 bytes, more than 1048576"))
        << "an honest size is refused before inflating";

    // Three parts under the entry cap, together over the total.
    QList<TZipEntry> many = MinimalParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // One filler has 921,600 bytes and passes the entry cap. The four come to 3,686,400 and would
    // break the total of 3,145,728 if unread parts were counted.
    for (int i = 0; i < 4; ++i)
        many.append({ "xl/media/filler" + QByteArray::number(i), QByteArray(900 << 10, 'x') });
    // A part that belongs to the sheet, padded with blanks that XML ignores. Even when counted,
    // its 921,600 bytes and a little markup stay under both caps.
    many.append({ "xl/worksheets/_rels/sheet1.xml.rels",
                  "<Relationships>" + QByteArray(900 << 10, ' ') + "</Relationships>" });
    // Only what is read counts: unread fillers cost nothing.
    EXPECT_EQ(read(MakeZip(many), limits), QString());

    // The same skeleton without padding is accepted, so the refusals above are due to the sizes
    // and not to the spare markup.
    EXPECT_EQ(read(MakeZip(MinimalParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")), limits),
              QString());
    TWorkbookFileLimits fewCells = limits;
    // Four cells against a cap of three, in a part of a few hundred bytes: the number of cells is
    // limited independently of the sizes.
    fewCells.Cells = 3;
    EXPECT_TRUE(
        read(MakeZip(MinimalParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>1</v>"
                                  "</c><c r=\"C1\"><v>1</v></c><c r=\"D1\"><v>1</v></c>"
                                  "</row>")),
             fewCells)
            .contains(u"more than 3 cells"));
}

// ---- what an outside reader sees

const char *OpenpyxlScript = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames, "description": book.properties.description, "cells": {}}
sheet = book.worksheets[0]
for row in sheet.iter_rows():
    for c in row:
        if c.value is None and c.comment is None:
            continue
        fill = c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None
        out["cells"][c.coordinate] = {
            "value": c.value if not isinstance(c.value, bool) else ("TRUE" if c.value else "FALSE"),
            "format": c.number_format, "bold": bool(c.font.b),
            "comment": c.comment.text if c.comment else None, "fill": fill,
            "left": [c.border.left.style, c.border.left.color.rgb if c.border.left.color else None]}
out["hidden_rows"] = sorted(r for r, d in sheet.row_dimensions.items() if d.hidden)
out["levels"] = {str(r): d.outlineLevel for r, d in sheet.row_dimensions.items() if d.outlineLevel}
out["hidden_columns"] = sorted(k for k, d in sheet.column_dimensions.items() if d.hidden)
out["summary_below"] = sheet.sheet_properties.outlinePr.summaryBelow
json.dump(out, sys.stdout)
)";

TEST_F(TFiles, OpenpyxlSeesOurValuesFormulasCommentsAndFormats)
{
    FillRenderedBook(Book.Get(), HostBook());
    // A copy is enough, and Book stays open with its contents, because the loop below compares the
    // outside reader's view with it cell by cell.
    Book->SaveCopyAs(File("Outside.xlsx"));
    QProcess python;
    // Debian's interpreter: the one python3-openpyxl installs into.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(OpenpyxlScript), File("Outside.xlsx") });
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Output that is no valid JSON gives an empty object here, and the comparisons that follow
    // then fail.
    const QJsonObject seen = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    EXPECT_EQ(seen["sheets"].toArray(), QJsonArray({ "Sheet1", "My Data" }));
    // XML readers turn a raw CR LF into LF; openpyxl is one.
    const auto lf
        = [](QString iText) { return iText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    EXPECT_EQ(seen["description"].toString(), lf(FileComments));

    const TComPtr<IWorksheet> sheet = Book->Worksheets()->Item(1);
    const QJsonObject cells = seen["cells"].toObject();
    int compared = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const TComPtr<IRange> cell = sheet->Range(it.key());
        const QJsonObject item = it->toObject();
        const QString formula = cell->Formula();
        // Numbers are compared as values. The rest is compared with Formula(), because openpyxl
        // hands out a formula's text and not its result, and the script turns booleans into TRUE
        // or FALSE to match. A null value is a cell that is listed for its comment alone, such as
        // B12.
        if (item["value"].isDouble()) {
            EXPECT_EQ(item["value"].toDouble(), cell->Value().toDouble());
        } else if (!item["value"].isNull()) { // openpyxl leaves a CR as its file escape
            EXPECT_EQ(item["value"].toString(),
                      QString(formula).replace(u'\r', QStringLiteral("_x000D_")));
        }
        EXPECT_EQ(item["format"].toString(), THostRange::Of(cell.Get()).ReadFormat().NumberFormat);
        EXPECT_EQ(item["bold"].toBool(), cell->Font()->Bold());
        const TComPtr<IComment> comment = cell->Comment();
        // A cell without a comment gives JSON null, which toString() turns into an empty string,
        // the same as the right-hand side uses for a missing comment.
        EXPECT_EQ(item["comment"].toString(), comment ? lf(comment->Text()) : QString());
        ++compared;
    }
    // Guards against a loop that compares little or nothing: the rendered sheet has 34 cells with
    // a value or a comment.
    EXPECT_GE(compared, 30);
    EXPECT_TRUE(cells["C8"].toObject()["value"].toString() == u"=SUM(C3:C7)");
    EXPECT_EQ(cells["B3"].toObject()["value"].toString(), "0012");
    EXPECT_EQ(cells["B3"].toObject()["format"].toString(), "@");
    EXPECT_EQ(cells["C3"].toObject()["format"].toString(), "#,##0.00");
    // The colour as the file holds it: 49407 is 0xFFC000, 65793 is 0x010101.
    EXPECT_TRUE(cells["A3"].toObject()["fill"].toString().endsWith(u"FFC000"));
    // A3 is the top left corner of the framed block A3:D7, so its left border is the thin marker
    // line. The colour checks use endsWith because openpyxl puts two digits for alpha in front of
    // the six for the colour.
    EXPECT_EQ(cells["A3"].toObject()["left"].toArray()[0].toString(), "thin");
    EXPECT_TRUE(cells["A3"].toObject()["left"].toArray()[1].toString().endsWith(u"010101"));
    EXPECT_EQ(seen["hidden_rows"].toArray(), QJsonArray({ 4, 15 }));
    // Row 5 lies in the three nested groups and row 3 in the outermost one alone.
    EXPECT_EQ(seen["levels"].toObject()["5"].toInt(), 3);
    EXPECT_EQ(seen["levels"].toObject()["3"].toInt(), 1);
    EXPECT_EQ(seen["hidden_columns"].toArray(), QJsonArray({ "G" }));
    EXPECT_FALSE(seen["summary_below"].toBool());
}

} // namespace
