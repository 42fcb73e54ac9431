// Workbook files of the spreadsheet host: a rendered sheet of 500,000 x 6 values (an item
// name and a region as texts formatted "@", four numbers formatted "#,##0.00") saved with
// Save's writer against a bare libxlsxwriter loop writing the same cells with the same two
// formats ("x_save", target <= 1.5), and opened again with Open's reader against unzipping the
// same file with libzip and reading its shared strings and cells with QXmlStreamReader into a
// plain vector ("x_open", target <= 2). Both ratios from the same run.
//
// Run it after a build: build/bench/BenchHostFiles.

#include "platform/excel/HostFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <charconv>
#include <chrono>
#include <vector>

namespace {

// Compares saving and opening in two pairs, where the bare version runs first and leaves its mean
// seconds in a global that the host version divides by. Region and Number supply the same cell
// contents to both writers. The workbook from Rendered is built once, and the file saved from it
// in the shared temporary folder is what both readers get, as bytes already in memory. The ratios
// use the seconds summed by hand around the measured calls, so preparation and checks don't count
// in them.
constexpr int RowTotal = 500000;
constexpr int ColumnTotal = 6;

double Seconds(std::chrono::steady_clock::time_point iStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - iStart).count();
}

// One folder for the whole run, so that the file from BM_SaveHost is still there for the open
// benchmarks. It is removed with its contents when the static is destroyed at exit.
QTemporaryDir &Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString Region(int iRow)
{
    static const QString regions[] = { QStringLiteral("North"),
                                       QStringLiteral("South"),
                                       QStringLiteral("East"),
                                       QStringLiteral("West") };
    return regions[iRow % 4];
}

// The row counts from 0 and the column from 1: Number(2, 3) is 3000.5. Quarters of this size are
// exact in a double, which lets BM_OpenHost compare with plain equality.
double Number(int iRow, int iColumn)
{
    return iRow * 0.25 + iColumn * 1000;
}

struct TRendered
{
    TComPtr<THostApplication> Application = TComPtr<THostApplication>::Adopt(new THostApplication);
    // A plain pointer that holds no reference; the application beside it is kept for as long as it
    // is used.
    THostWorkbook *Book = nullptr;
};

TRendered &Rendered()
{
    static TRendered rendered = [] {
        TRendered result;
        const TComPtr<IWorkbook> book = result.Application->Workbooks()->Add();
        result.Book = result.Application->HostWorkbooks().front().Get();
        const TComPtr<IWorksheet> sheet = book->ActiveSheet();
        // Covers whole columns iLeft to iRight, counted from 1, over all rows.
        const auto block = [&](int iLeft, int iRight) {
            return sheet->Range(sheet->Cells(1, iLeft).Get(), sheet->Cells(RowTotal, iRight).Get());
        };
        block(1, 2)->SetNumberFormatLocal(QStringLiteral("@"));
        block(3, 6)->SetNumberFormatLocal(QStringLiteral("#,##0.00"));
        QVariantList rows;
        rows.reserve(RowTotal);
        // Each row is wrapped in a QVariant, because appending a bare QVariantList would join its
        // six values to the outer list instead of adding one nested row. Row r of the loop lands
        // in sheet row r + 1.
        for (int r = 0; r < RowTotal; ++r)
            rows.append(QVariant(QVariantList { QStringLiteral("Item %1").arg(r),
                                                Region(r),
                                                Number(r, 3),
                                                Number(r, 4),
                                                Number(r, 5),
                                                Number(r, 6) }));
        block(1, 6)->SetValue2(rows);
        return result;
    }();
    return rendered;
}

double BareSaveSeconds = 0;
double BareOpenSeconds = 0;

void BM_SaveBareLibxlsxwriter(benchmark::State &iState)
{
    const QByteArray file = QFile::encodeName(Folder().filePath(QStringLiteral("bare.xlsx")));
    // The texts as the model holds them, converted in the loop as the writer does.
    std::vector<QString> names;
    names.reserve(RowTotal);
    for (int r = 0; r < RowTotal; ++r)
        names.push_back(QStringLiteral("Item %1").arg(r));
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        // The workbook is made anew in each pass, since workbook_close frees it together with its
        // sheet and formats.
        lxw_workbook *book = workbook_new(file.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
        lxw_format *text = workbook_add_format(book);
        format_set_num_format(text, "@");
        lxw_format *number = workbook_add_format(book);
        format_set_num_format(number, "#,##0.00");
        for (int r = 0; r < RowTotal; ++r) {
            worksheet_write_string(
                sheet, lxw_row_t(r), 0, names[size_t(r)].toUtf8().constData(), text);
            worksheet_write_string(sheet, lxw_row_t(r), 1, Region(r).toUtf8().constData(), text);
            // Number wants the column counted from 1, the library from 0: c = 3 is written to
            // index 2, column C.
            for (int c = 3; c <= ColumnTotal; ++c)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c - 1), Number(r, c), number);
        }
        // The library assembles and writes the file in this call, so it has to lie inside the
        // timed span.
        if (workbook_close(book) != LXW_NO_ERROR)
            iState.SkipWithError("libxlsxwriter failed");
        seconds += Seconds(start);
    }
    BareSaveSeconds = seconds / double(iState.iterations());
}

void BM_SaveHost(benchmark::State &iState)
{
    // Fetched before the loop, so building the workbook on the first call is not timed.
    TRendered &rendered = Rendered();
    const QString file = Folder().filePath(QStringLiteral("host.xlsx"));
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        WriteWorkbookFile(*rendered.Book, file);
        seconds += Seconds(start);
    }
    if (BareSaveSeconds > 0)
        iState.counters["x_save"] = seconds / double(iState.iterations()) / BareSaveSeconds;
}

// Gives the bytes of the host's file, or an empty array when it cannot be opened. It writes the
// file itself if BM_SaveHost has not run, so the open benchmarks can be run alone.
QByteArray SavedFile()
{
    QFile file(Folder().filePath(QStringLiteral("host.xlsx")));
    if (!file.exists())
        WriteWorkbookFile(*Rendered().Book, file.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The baseline: every cell's XML read into a plain vector.
struct TBareCell
{
    // Both positions count from 1, as in the cell reference: "C7" is row 7, column 3.
    int Row;
    int Column;
    QVariant Value;
};

// Unzips one part in pieces and hands each XML token to iVisit as soon as it is parsed, so the
// part is never held whole. Returns false if the archive has no such part.
template<typename TVisit> bool ReadPart(zip_t *iZip, const char *iName, TVisit iVisit)
{
    zip_file_t *part = zip_fopen(iZip, iName, 0);
    if (!part)
        return false;
    QXmlStreamReader xml;
    char buffer[64 * 1024];
    // zip_fread gives 0 at the end and a negative number on failure; either ends the loop.
    for (zip_int64_t got; (got = zip_fread(part, buffer, sizeof buffer)) > 0;) {
        xml.addData(QByteArray(buffer, qsizetype(got)));
        while (!xml.atEnd()) {
            // Invalid is also what the reader returns when a piece ends in the middle of the
            // document. Leaving the inner loop fetches the next piece, and addData lets the parse
            // go on from there.
            if (xml.readNext() == QXmlStreamReader::Invalid)
                break;
            iVisit(xml);
        }
    }
    zip_fclose(part);
    return true;
}

// Reads the shared strings before the sheet, because text cells carry only an index into them.
std::vector<TBareCell> BareRead(const QByteArray &iData)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller, so iData must outlive the archive.
    zip_source_t *source
        = zip_source_buffer_create(iData.constData(), zip_uint64_t(iData.size()), 0, &error);
    zip_t *zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    std::vector<QString> strings;
    bool inText = false;
    QString text;
    // Adds one entry per t element. The indexes hold as long as each shared string has a single t,
    // not several formatted runs.
    ReadPart(zip, "xl/sharedStrings.xml", [&](QXmlStreamReader &iXml) {
        if (iXml.isStartElement() && iXml.name() == u"t") {
            inText = true;
            text.clear();
        } else if (iXml.isCharacters() && inText) {
            // Appended, not assigned: one text can arrive as several character tokens, for
            // instance across two pieces.
            text += iXml.text();
        } else if (iXml.isEndElement() && iXml.name() == u"t") {
            inText = false;
            strings.push_back(text);
        }
    });
    std::vector<TBareCell> cells;
    cells.reserve(size_t(RowTotal) * ColumnTotal);
    TBareCell cell {};
    bool shared = false;
    bool inValue = false;
    QString value;
    ReadPart(zip, "xl/worksheets/sheet1.xml", [&](QXmlStreamReader &iXml) {
        if (iXml.isStartElement() && iXml.name() == u"c") {
            const QStringView reference = iXml.attributes().value(QLatin1StringView("r"));
            int column = 0;
            qsizetype i = 0;
            // Reads the letters as a base 26 number with A as 1 and stops at the first digit:
            // "AB12" gives 1 * 26 + 2 = 28, and the rest, "12", is the row.
            for (; i < reference.size() && reference[i] >= u'A'; ++i)
                column = column * 26 + (reference[i].unicode() - u'A' + 1);
            cell = { reference.mid(i).toInt(), column, QVariant() };
            // With t="s" the v element holds an index into the strings; other cells are taken as
            // numbers.
            shared = iXml.attributes().value(QLatin1StringView("t")) == u"s";
        } else if (iXml.isStartElement() && iXml.name() == u"v") {
            inValue = true;
            value.clear();
        } else if (iXml.isCharacters() && inValue) {
            value += iXml.text();
        } else if (iXml.isEndElement() && iXml.name() == u"v") {
            inValue = false;
            if (shared)
                cell.Value = strings.at(size_t(value.toInt()));
            else
                cell.Value = value.toDouble();
        } else if (iXml.isEndElement() && iXml.name() == u"c") {
            // Stored at the end of c rather than of v, so a cell without a value is kept too, with
            // an invalid QVariant.
            cells.push_back(std::move(cell));
        }
    });
    // Closes the archive without writing and frees the source, which the archive took over when it
    // was opened.
    zip_discard(zip);
    return cells;
}

void BM_OpenBareZipAndXml(benchmark::State &iState)
{
    const QByteArray data = SavedFile();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<TBareCell> cells = BareRead(data);
        seconds += Seconds(start);
        // Checked after the clock is read, and the cells are freed later still, so neither counts.
        // The expected number is 3,000,000.
        if (cells.size() != size_t(RowTotal) * ColumnTotal)
            iState.SkipWithError("the baseline lost cells");
    }
    BareOpenSeconds = seconds / double(iState.iterations());
}

void BM_OpenHost(benchmark::State &iState)
{
    const QByteArray data = SavedFile();
    double seconds = 0;
    for (auto _ : iState) {
        // Each pass reads into a new workbook, made before the clock starts. The book is declared
        // after the application and so is released first.
        const auto application = TComPtr<THostApplication>::Adopt(new THostApplication);
        const auto book = TComPtr<THostWorkbook>::Adopt(
            new THostWorkbook(application.Get(), QStringLiteral("host.xlsx"), QString()));
        const auto start = std::chrono::steady_clock::now();
        ReadWorkbookData(*book.Get(), data);
        seconds += Seconds(start);
        // The last cell stands for the whole read: row 500,000, column 6 must hold 499,999 * 0.25
        // + 6,000 = 130,999.75. The store counts rows from 1 and Number from 0, hence the RowTotal
        // - 1.
        const TCell *last = book->Sheets().front()->Store().Find(RowTotal, ColumnTotal);
        if (!last || last->Value != QVariant(Number(RowTotal - 1, ColumnTotal)))
            iState.SkipWithError("the reader lost cells");
        book->Detach();
    }
    if (BareOpenSeconds > 0)
        iState.counters["x_open"] = seconds / double(iState.iterations()) / BareOpenSeconds;
}

} // namespace

// The baselines first: the ratios need them.
BENCHMARK(BM_SaveBareLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveHost)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenBareZipAndXml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenHost)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int iArgc, char **iArgv)
{
    QCoreApplication application(iArgc, iArgv);
    benchmark::Initialize(&iArgc, iArgv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
