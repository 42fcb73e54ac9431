// Save, SaveAs and SaveCopyAs: the workbook written with libxlsxwriter.

#include "platform/excel/HostCharts.h"
#include "platform/excel/HostFiles.h"
#include "platform/excel/HostFilesStyles.h"

#include "platform/com/ComVariant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <cstring>

namespace {

// libxlsxwriter reads 0 as "no colour"; black is its own value.
lxw_color_t FileColor(int iColor)
{
    // For example, the model's red, 255, becomes 0xFF0000 in the file, and a model colour of 0
    // leaves as the library's own black.
    const int rgb = SwapRedBlue(iColor);
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

// Looks the edge up in FileBorderStyles: the first row with the same line style is the fallback,
// and a row that also has the same weight replaces it. A dashed edge of medium weight meets style
// 3 first and ends with 8; a dashed edge of thick weight has no such row and stays with 3.
uint8_t FileBorder(const TCellEdge &iEdge)
{
    if (iEdge.LineStyle == xlLineStyleNone)
        return LXW_BORDER_NONE;
    const TFileBorderStyle *best = nullptr;
    for (const TFileBorderStyle &style : FileBorderStyles) {
        if (style.LineStyle != iEdge.LineStyle)
            continue;
        if (!best || style.Weight == iEdge.Weight)
            best = &style;
    }
    // A line style the table does not know is still drawn, as a thin line, rather than lost.
    return best ? uint8_t(best->Style) : uint8_t(LXW_BORDER_THIN);
}

// The style and colour setters of one edge. Format() picks the pair by the edge's index in the
// model's format, so both arrays must keep the same order and length.
struct TEdgeSetters
{
    void (*Style)(lxw_format *, uint8_t);
    void (*Color)(lxw_format *, lxw_color_t);
};

// In the model's order, xlEdgeLeft to xlEdgeRight.
constexpr TEdgeSetters EdgeSetters[] = {
    { format_set_left, format_set_left_color },
    { format_set_top, format_set_top_color },
    { format_set_bottom, format_set_bottom_color },
    { format_set_right, format_set_right_color },
};

// The pointer from c_str() on a returned temporary lasts until the end of the full expression, so
// it may be passed straight to a call but not kept in a variable.
std::string Utf8(const QString &iText)
{
    return iText.toStdString();
}

// The sentence gets its full stop here, so a reason is passed without one.
QString SaveError(const QString &iReason)
{
    return QStringLiteral("The workbook cannot be saved: %1.").arg(iReason);
}

// Writes one workbook to one file, once. It owns the libxlsxwriter book from its creation until
// the close, and every failure leaves as a TExcelError.
class TWorkbookWriter
{
public:
    TWorkbookWriter(THostWorkbook &iWorkbook, const QString &iFile)
        : FWorkbook(iWorkbook)
        , FFile(iFile)
    {
    }
    // Closing is also what frees the book. In WriteFile this runs before the catch block is
    // entered, so whatever the close still writes is there to be removed.
    ~TWorkbookWriter()
    {
        if (FBook)
            workbook_close(FBook); // only after a failure: the half file is removed
    }

    // The order matters: the book must exist before properties, formats and sheets are added to
    // it, the format table must have its size before the first cell asks for a format, and the
    // parts are put together into the file only by the close.
    void Write()
    {
        lxw_workbook_options options {};
        options.use_zip64 = LXW_FALSE;
        // The parts' temporary files go where the file goes: a full disk shows in the check.
        FTemporaryFolder = QFile::encodeName(QFileInfo(FFile).absolutePath()).toStdString();
        // The folder's text is a member, so this pointer stays good until the writer is gone,
        // which is after the book is closed.
        options.tmpdir = const_cast<char *>(FTemporaryFolder.c_str());
        FBook = workbook_new_opt(QFile::encodeName(FFile).constData(), &options);
        if (!FBook)
            throw TExcelError(QStringLiteral("The file \"%1\" cannot be created.").arg(FFile));
        const std::string comments = Utf8(EscapeFileText(FWorkbook.Comments()));
        if (!comments.empty()) {
            lxw_doc_properties properties {};
            properties.comments = const_cast<char *>(comments.c_str());
            Check(workbook_set_properties(FBook, &properties), QString());
        }
        // One empty slot for each format of the application's pool. Cells carry indexes into that
        // pool, so it must not grow while the sheets are written.
        FFormats.assign(FWorkbook.Application()->Formats().Count(), nullptr);
        for (const TComPtr<THostWorksheet> &sheet : FWorkbook.Sheets())
            WriteSheet(*sheet.Get());
        // workbook_close frees the book even when it reports an error. FBook is cleared first, or
        // the throw from Check would make the destructor close the same book again.
        lxw_workbook *book = FBook;
        FBook = nullptr;
        Check(workbook_close(book), QString());
    }

private:
    // Turns a library error into an exception that names the place, if one is given: the reason
    // follows "cell B3: ", for instance. An empty iWhere leaves the reason alone.
    void Check(lxw_error iError, const QString &iWhere)
    {
        if (iError == LXW_NO_ERROR)
            return;
        const QString reason = QString::fromUtf8(lxw_strerror(iError));
        throw TExcelError(SaveError(iWhere.isEmpty() ? reason : iWhere + QStringLiteral(": ") + reason));
    }

    // Makes the file's format for a pool index at its first use and hands out the same one
    // afterwards, so formats that no cell uses stay out of the file. Index 0 is the default
    // format, which the library takes as a null pointer.
    lxw_format *Format(quint32 iIndex)
    {
        if (iIndex == 0)
            return nullptr;
        // A reference to the slot: the assignment below fills the table too. It holds because the
        // table keeps its size after Write() has set it.
        lxw_format *&result = FFormats[iIndex];
        if (result)
            return result;
        const TCellFormat &format = FWorkbook.Application()->Formats().At(iIndex);
        result = workbook_add_format(FBook);
        // A negative Interior means no fill. 0 is a real colour here, a black fill, unlike the
        // font colour below, where 0 is the default and needs no entry.
        if (format.Interior >= 0)
            format_set_bg_color(result, FileColor(format.Interior));
        if (format.FontColor != 0)
            format_set_font_color(result, FileColor(format.FontColor));
        if (format.Bold)
            format_set_bold(result);
        switch (format.HorizontalAlignment) {
        case xlLeft:
            format_set_align(result, LXW_ALIGN_LEFT);
            break;
        case xlCenter:
            format_set_align(result, LXW_ALIGN_CENTER);
            break;
        case xlRight:
            format_set_align(result, LXW_ALIGN_RIGHT);
            break;
        default:
            break;
        }
        // Other values write nothing, which leaves the file's default, the bottom of the cell.
        if (format.VerticalAlignment == xlTop)
            format_set_align(result, LXW_ALIGN_VERTICAL_TOP);
        else if (format.VerticalAlignment == xlCenter)
            format_set_align(result, LXW_ALIGN_VERTICAL_CENTER);
        if (format.NumberFormat != QLatin1String("General"))
            format_set_num_format(result, Utf8(format.NumberFormat).c_str());
        // An edge without a line gets no colour either.
        for (size_t e = 0; e < format.Edges.size(); ++e) {
            const uint8_t style = FileBorder(format.Edges[e]);
            if (style == LXW_BORDER_NONE)
                continue;
            EdgeSetters[e].Style(result, style);
            EdgeSetters[e].Color(result, FileColor(format.Edges[e].Color));
        }
        return result;
    }

    // Cells go first, then row and column flags, the outline setting and the charts. The model
    // counts rows and columns from 1 and the library from 0, hence the "- 1" wherever a position
    // is passed on.
    void WriteSheet(THostWorksheet &iSheet)
    {
        // The library returns null for a name that breaks the file's rules, such as one over 31
        // characters, one with a character like "/" or "?", or one already used in the book.
        lxw_worksheet *sheet = workbook_add_worksheet(FBook, Utf8(iSheet.Name()).c_str());
        if (!sheet)
            throw TExcelError(
                QStringLiteral("The workbook cannot be saved: the worksheet name \"%1\" is none a "
                               "file can hold.")
                    .arg(iSheet.Name()));
        const TCellStore &store = iSheet.Store();
        // Cells are written column by column. That works because the options leave the library's
        // constant-memory mode off; in that mode rows must come in ascending order.
        for (int c = 1; c <= store.ColumnCount(); ++c)
            for (const TCell &cell : store.Column(c))
                WriteCell(sheet, store, cell, c);
        // Hidden state and outline level are set together, with the height left at its default. A
        // row with flags is written even if it has no cells.
        for (auto it = iSheet.RowFlagMap().cbegin(); it != iSheet.RowFlagMap().cend(); ++it) {
            lxw_row_col_options options { it->Hidden, uint8_t(it->Level), 0 };
            Check(worksheet_set_row_opt(
                      sheet, lxw_row_t(it.key() - 1), LXW_DEF_ROW_HEIGHT, nullptr, &options),
                  QStringLiteral("row %1").arg(it.key()));
        }
        // The library takes a range of columns; first and last are the same here, so each column
        // keeps its own flags.
        for (auto it = iSheet.ColumnFlagMap().cbegin(); it != iSheet.ColumnFlagMap().cend(); ++it) {
            lxw_row_col_options options { it->Hidden, uint8_t(it->Level), 0 };
            Check(worksheet_set_column_opt(sheet,
                                           lxw_col_t(it.key() - 1),
                                           lxw_col_t(it.key() - 1),
                                           LXW_DEF_COL_WIDTH,
                                           nullptr,
                                           &options),
                  QStringLiteral("column %1").arg(ColumnLetters(it.key())));
        }
        // The library's defaults already put summary rows below and summary columns to the right.
        // Only the second argument differs from them: it moves the row symbols above the detail.
        if (iSheet.SummaryRow() == xlSummaryAbove)
            worksheet_outline_settings(sheet, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
        for (const TComPtr<THostChartObject> &chart : iSheet.Charts())
            WriteChart(sheet, *chart.Get());
    }

    // Chooses the kind of cell in this order: a formula, an error constant written as a formula, a
    // plain value, and last a blank that only carries a format. A comment is added separately,
    // whatever the cell holds.
    void WriteCell(lxw_worksheet *iSheet, const TCellStore &iStore, const TCell &iCell, int iColumn)
    {
        const lxw_row_t row = lxw_row_t(iCell.Row - 1);
        const lxw_col_t column = lxw_col_t(iColumn - 1);
        const auto where = [&] {
            return QStringLiteral("cell %1%2").arg(ColumnLetters(iColumn)).arg(iCell.Row);
        };
        lxw_format *format = Format(iCell.Format);
        const TCellExtra *extra = iStore.ExtraOf(iCell);
        const QVariant &value = iCell.Value;
        QString formula = extra ? extra->Formula : QString();
        if (formula.isEmpty() && VarIsError(value))
            formula = u'=' + CellConstantText(value); // an error constant: its formula
        lxw_error error = LXW_NO_ERROR;
        // The stored result is what a reader shows before it recalculates. A number goes as it is,
        // true as 1 and false as 0; an empty or error result has no numeric form here and goes as
        // 0.
        if (!formula.isEmpty()) {
            const std::string text = Utf8(formula);
            // A text result goes with its text, or the cell reads 0 until it is calculated.
            if (value.metaType().id() == QMetaType::QString)
                error = worksheet_write_formula_str(iSheet,
                                                    row,
                                                    column,
                                                    text.c_str(),
                                                    format,
                                                    Utf8(EscapeFileText(value.toString())).c_str());
            else
                error = worksheet_write_formula_num(iSheet,
                                                    row,
                                                    column,
                                                    text.c_str(),
                                                    format,
                                                    value.metaType().id() == QMetaType::Double
                                                            || value.metaType().id()
                                                                == QMetaType::Bool
                                                        ? value.toDouble()
                                                        : 0);
        } else {
            // A value of a type not listed, an empty one above all, writes no content. With a
            // format it still needs a blank cell, or its fill and borders would be missing.
            switch (value.metaType().id()) {
            case QMetaType::Double:
                error = worksheet_write_number(iSheet, row, column, value.toDouble(), format);
                break;
            case QMetaType::Bool:
                error = worksheet_write_boolean(iSheet, row, column, value.toBool(), format);
                break;
            case QMetaType::QString:
                error = worksheet_write_string(
                    iSheet, row, column, Utf8(EscapeFileText(value.toString())).c_str(), format);
                break;
            default:
                if (format)
                    error = worksheet_write_blank(iSheet, row, column, format);
                break;
            }
        }
        // The error is still LXW_NO_ERROR if nothing was written. Otherwise one refused cell, such
        // as a text longer than the library allows, ends the whole save.
        Check(error, where());
        if (extra && extra->HasComment)
            Check(worksheet_write_comment(
                      iSheet, row, column, Utf8(EscapeFileText(extra->Comment)).c_str()),
                  where());
    }

    void WriteChart(lxw_worksheet *iSheet, const THostChartObject &iChart)
    {
        // A chart without series is none a file can hold.
        if (iChart.Series().empty())
            return;
        // Chart types without a case below are written as clustered columns.
        uint8_t type = LXW_CHART_COLUMN;
        switch (iChart.ChartType()) {
        case xlBarClustered:
            type = LXW_CHART_BAR;
            break;
        case xlLine:
            type = LXW_CHART_LINE;
            break;
        case xlPie:
            type = LXW_CHART_PIE;
            break;
        case xlArea:
            type = LXW_CHART_AREA;
            break;
        default:
            break;
        }
        lxw_chart *chart = workbook_add_chart(FBook, type);
        // Check throws for any code but LXW_NO_ERROR, so past this line the chart is not null. The
        // same holds for each series below.
        if (!chart)
            Check(LXW_ERROR_MEMORY_MALLOC_FAILED, iChart.Sheet().Name());
        for (const TChartSeries &series : iChart.Series()) {
            // The model keeps references without the leading "=" that the library expects. The two
            // strings are named variables because their pointers are used in a later statement.
            // Missing categories go as null, and the chart then counts its points 1, 2, 3.
            const std::string categories = Utf8(u'=' + series.Categories);
            const std::string values = Utf8(u'=' + series.Values);
            lxw_chart_series *item
                = chart_add_series(chart,
                                   series.Categories.isEmpty() ? nullptr : categories.c_str(),
                                   series.Values.isEmpty() ? nullptr : values.c_str());
            if (!item)
                Check(LXW_ERROR_MEMORY_MALLOC_FAILED, iChart.Sheet().Name());
            // A name in quotes is literal text with inner quotes doubled: "Net ""A""" loses its
            // outer quotes, then each pair becomes one, which gives Net "A". A name without quotes
            // is a reference to a cell and gets its "=".
            if (series.Name.startsWith(u'"')) {
                QString literal = series.Name.mid(1, series.Name.size() - 2);
                literal.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                chart_series_set_name(item, Utf8(EscapeFileText(literal)).c_str());
            } else if (!series.Name.isEmpty()) {
                chart_series_set_name(item, Utf8(u'=' + series.Name).c_str());
            }
        }
        Check(worksheet_insert_chart(
                  iSheet, lxw_row_t(iChart.Row() - 1), lxw_col_t(iChart.Column() - 1), chart),
              QStringLiteral("chart \"%1\"").arg(iChart.Sheet().Name()));
    }

    THostWorkbook &FWorkbook;
    QString FFile;
    std::string FTemporaryFolder;
    // Owned. Null before Write() creates the book and again once it is handed to the close.
    lxw_workbook *FBook = nullptr;
    std::vector<lxw_format *> FFormats; // by the pool's index; made when first used
};

QString CutPart(const QString &iPart)
{
    return SaveError(QStringLiteral("the part \"%1\" was not written whole (is the disk full?)")
                         .arg(iPart));
}

bool IsXmlSpace(char iChar)
{
    return iChar == ' ' || iChar == '\n' || iChar == '\r' || iChar == '\t';
}

// Whether an XML part ends with its root element's end: a part cut while it was written
// does not. iHead is the part's start, iTail its last bytes, iSize its whole size.
bool EndsWithItsRoot(const QByteArray &iHead, const QByteArray &iTail, qint64 iSize)
{
    // Steps over the XML declaration and other "<?" or "<!" items to the first real tag, the root.
    // The root's name must lie within iHead; an empty part, or one cut before its root, returns
    // false.
    qsizetype at = 0;
    for (;;) {
        at = iHead.indexOf('<', at);
        if (at < 0 || at + 1 >= iHead.size())
            return false;
        const char next = iHead[at + 1];
        if (next != '?' && next != '!')
            break;
        const qsizetype end = iHead.indexOf('>', at);
        if (end < 0)
            return false;
        at = end + 1;
    }
    // The name ends at a space, ">" or "/". From <worksheet xmlns="..."> it is "worksheet", so the
    // tail must end with </worksheet>, apart from trailing white space.
    qsizetype nameEnd = at + 1;
    while (nameEnd < iHead.size() && !IsXmlSpace(iHead[nameEnd]) && iHead[nameEnd] != '>'
           && iHead[nameEnd] != '/')
        ++nameEnd;
    const QByteArray name = iHead.mid(at + 1, nameEnd - at - 1);
    qsizetype tailEnd = iTail.size();
    while (tailEnd > 0 && IsXmlSpace(iTail[tailEnd - 1]))
        --tailEnd;
    const QByteArray tail = iTail.left(tailEnd);
    if (tail.endsWith("</" + name + '>'))
        return true;
    // A root with nothing inside: "<name .../>" ends the part.
    const qsizetype close = iHead.indexOf('>', nameEnd);
    // The size shows that nothing but white space follows the tag. For <x a="1"/> and a line feed,
    // the ">" is at 9 and the size is 11; less one trailing byte that is 10, equal to 9 + 1.
    return close > 0 && iHead[close - 1] == '/'
        && iSize - (iTail.size() - tailEnd) == qint64(close) + 1;
}

// The finished file read back before it replaces anything: its zip directory, and each XML
// part's end. The writer zips whatever its temporary parts hold, so a part cut by a full disk
// makes a whole zip with matching checksums; only the part's end tells.
void CheckWrittenFile(const QString &iFile)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(iFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        // The text belongs to the error object, so it is copied into a QString before the object
        // is released.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw TExcelError(
            SaveError(QStringLiteral("the file written does not read back (%1)").arg(reason)));
    }
    // Closes the archive without writing to it, also when a check below throws. Each part's own
    // guard is destroyed earlier, at the end of its loop pass, so no part is open when the archive
    // goes.
    struct TClose
    {
        zip_t *Zip;
        ~TClose() { zip_discard(Zip); }
    } closeZip { zip };
    constexpr qsizetype HeadBytes = 4096;
    constexpr qsizetype TailBytes = 256;
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const QString part = QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
        // Parts with other endings have no root to look for here; for them only the checks made
        // when the archive is opened count.
        if (!part.endsWith(QLatin1String(".xml")) && !part.endsWith(QLatin1String(".rels")))
            continue;
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!file)
            throw TExcelError(CutPart(part));
        struct TCloseFile
        {
            zip_file_t *File;
            ~TCloseFile() { zip_fclose(File); }
        } closeFile { file };
        QByteArray head;
        QByteArray tail;
        qint64 size = 0;
        char buffer[65536];
        for (;;) {
            // A negative count is a read or decompression error, 0 the end of the part. The part
            // is read through in blocks, with only its first 4096 and last 256 bytes kept, so a
            // large sheet does not have to fit in memory.
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got < 0)
                throw TExcelError(CutPart(part));
            if (got == 0)
                break;
            size += got;
            if (head.size() < HeadBytes)
                head.append(buffer, std::min<qsizetype>(HeadBytes - head.size(), got));
            // A short block does not replace the tail but is joined to it. After blocks of 65536
            // and 100 bytes, the tail is the last 156 bytes of the first and all 100 of the
            // second.
            if (got >= TailBytes)
                tail = QByteArray(buffer + got - TailBytes, TailBytes);
            else
                tail = (tail + QByteArray(buffer, got)).right(TailBytes);
        }
        if (!EndsWithItsRoot(head, tail, size))
            throw TExcelError(CutPart(part));
    }
}

// The file, written beside iFile first and checked: a failed save leaves iFile as it was.
void WriteFile(THostWorkbook &iWorkbook, const QString &iFile)
{
    if (iFile.isEmpty())
        throw TExcelError(QStringLiteral("Saving needs a file name."));
    const QFileInfo target(iFile);
    if (target.isDir())
        throw TExcelError(QStringLiteral("\"%1\" is a folder.").arg(iFile));
    // The temporary file is in the target's own folder, so the rename stays within one file system
    // and needs no copy. The random name keeps two saves in the same folder apart.
    const QString temporary = target.absoluteDir().filePath(
        QStringLiteral(".~%1.xlsx").arg(QUuid::createUuid().toString(QUuid::Id128)));
    try {
        // The writer is a temporary object, gone at the end of this statement, so the file is
        // closed before the check opens it.
        TWorkbookWriter(iWorkbook, temporary).Write();
        CheckWrittenFile(temporary);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // On POSIX systems std::rename replaces an existing file in one step, whereas QFile::rename
    // refuses if the target exists.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        QFile::remove(temporary);
        throw TExcelError(QStringLiteral("The file \"%1\" cannot be written.").arg(iFile));
    }
}

// XML 1.0 allows no control characters below 0x20 but these three.
bool IsFileTextCharacter(char16_t iChar)
{
    return iChar >= 0x20 || iChar == u'\t' || iChar == u'\n' || iChar == u'\r';
}

bool IsHexDigit(QChar iChar)
{
    return (iChar >= u'0' && iChar <= u'9') || (iChar >= u'A' && iChar <= u'F')
        || (iChar >= u'a' && iChar <= u'f');
}

// "_xHHHH_" at iAt.
bool IsEscapeAt(const QString &iText, qsizetype iAt)
{
    // The length is tested first, so the indexes below stay within the text; fewer than seven
    // characters from iAt on can be no escape.
    if (iAt + 7 > iText.size() || iText[iAt] != u'_' || iText[iAt + 1] != u'x'
        || iText[iAt + 6] != u'_')
        return false;
    for (qsizetype i = iAt + 2; i < iAt + 6; ++i)
        if (!IsHexDigit(iText[i]))
            return false;
    return true;
}

} // namespace

// Writes characters that XML cannot hold as "_xHHHH_", so 0x07 becomes "_x0007_". Text that
// already looks like an escape has its first underscore escaped: "_x0041_" becomes
// "_x005F_x0041_", which UnescapeFileText turns back into "_x0041_" and not into "A".
QString EscapeFileText(const QString &iText)
{
    // Most text needs no change and is returned as it came. This pass may also stop at a character
    // that the loop below copies unchanged, such as U+FDD0; the result then equals the input.
    bool plain = true;
    for (qsizetype i = 0; i < iText.size() && plain; ++i)
        plain = IsFileTextCharacter(iText[i].unicode()) && !IsEscapeAt(iText, i)
            && !iText[i].isNonCharacter();
    if (plain)
        return iText;
    QString result;
    result.reserve(iText.size() + 16);
    for (qsizetype i = 0; i < iText.size(); ++i) {
        const char16_t c = iText[i].unicode();
        if (!IsFileTextCharacter(c) || c == 0xFFFE || c == 0xFFFF || IsEscapeAt(iText, i))
            result += QStringLiteral("_x%1_").arg(
                QString::number(int(c), 16).toUpper().rightJustified(4, u'0'));
        else
            result += QChar(c);
    }
    return result;
}

// The inverse of EscapeFileText. Hex digits count in either case, and an incomplete escape stays
// as plain text.
QString UnescapeFileText(const QString &iText)
{
    if (!iText.contains(QLatin1String("_x")))
        return iText;
    QString result;
    result.reserve(iText.size());
    for (qsizetype i = 0; i < iText.size(); ++i) {
        if (IsEscapeAt(iText, i)) {
            result += QChar(char16_t(iText.mid(i + 2, 4).toUInt(nullptr, 16)));
            // The loop's own step adds the seventh character. Decoded characters are not looked at
            // again, so an underscore from "_x005F_" cannot begin a new escape.
            i += 6;
        } else {
            result += iText[i];
        }
    }
    return result;
}

void WriteWorkbookFile(THostWorkbook &iWorkbook, const QString &iFile)
{
    WriteFile(iWorkbook, iFile);
}

// A workbook without an application counts as closed. WriteFile throws on failure, so FSaved
// becomes true only once the new file is in place.
void THostWorkbook::Save()
{
    if (!FApplication)
        throw TExcelError(QStringLiteral("The workbook \"%1\" is closed.").arg(FName));
    if (FPath.isEmpty())
        throw TExcelError(
            QStringLiteral("The workbook \"%1\" has no file yet: save it with SaveAs.").arg(FName));
    WriteFile(*this, QDir(FPath).filePath(FName));
    FSaved = true;
}

void THostWorkbook::SaveAs(const QString &iFilename)
{
    if (!FApplication)
        throw TExcelError(QStringLiteral("The workbook \"%1\" is closed.").arg(FName));
    const QFileInfo file(iFilename);
    // Only the file name is compared, without its folder and without regard to case: two open
    // workbooks may not share a name even in different folders. The workbook itself is passed
    // over, so it can be saved again under its own name.
    for (const TComPtr<THostWorkbook> &other : FApplication->HostWorkbooks())
        if (other.Get() != this && other->Name().compare(file.fileName(), Qt::CaseInsensitive) == 0)
            throw TExcelError(
                QStringLiteral("A workbook \"%1\" is open already.").arg(file.fileName()));
    WriteFile(*this, iFilename);
    // The new name and folder are taken over only after the write; a failed SaveAs leaves the
    // workbook tied to its former file.
    SetFile(file.fileName(), file.absolutePath());
    FSaved = true;
}

// Name, folder and FSaved stay as they are: the copy does not count as saving the workbook, and
// its changes remain unsaved.
void THostWorkbook::SaveCopyAs(const QString &iFilename)
{
    if (!FApplication)
        throw TExcelError(QStringLiteral("The workbook \"%1\" is closed.").arg(FName));
    WriteFile(*this, iFilename);
}
