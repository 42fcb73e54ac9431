/*
 * Writes an export table as a binary XLS workbook: a stream of BIFF8 records wrapped in a compound
 * document. WriteXlsBytes checks the limits, gathers all cells with the strings and formats they
 * use into a TXlsContent, has WorkbookStream write the records, and lets CompoundDocument lay the
 * stream out in sectors. Gathering comes first because the workbook part, which lists strings and
 * formats, stands ahead of the sheet whose cells refer to them by index. Those indexes depend on
 * the order of the records, so the code that hands them out and the code that writes them must
 * change together.
 */
#include "core/forms/UtilExportXls.h"

#include "core/logic/UtilTranslate.h"

#include <QHash>
#include <QtEndian>

#include <cstring>

namespace {

// Both the records and the compound document are little-endian; converting here makes the bytes
// the same on every host.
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
    // Copies the bit pattern unchanged, so that it can be put in byte order as an integer.
    std::memcpy(&bits, &iValue, sizeof bits);
    char buffer[8];
    qToLittleEndian(bits, buffer);
    ioBytes.append(buffer, 8);
}

// Writes code units, so a character beyond U+FFFF goes out as its two surrogates and counts as
// two.
void PutUtf16(QByteArray &ioBytes, QStringView iText)
{
    for (const QChar c : iText)
        Put16(ioBytes, c.unicode());
}

// True for an empty text as well, which then counts as 8-bit.
bool IsLatin1(QStringView iText)
{
    for (const QChar c : iText)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// The longest record body in bytes, without the four bytes of type and size ahead of it.
constexpr int BiffMaxData = 8224;
// The next four are FAT entries that stand in place of a following sector's number. NoStream has
// the same value as FreeSector but is used for the links between directory entries.
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

// Records are appended one after another, so the size of Data is the stream position of the next
// record. TSstWriter, WriteSheetEntry and WorkbookStream work out their offsets from it.
class TBiffWriter
{
public:
    QByteArray Data;

    void Record(quint16 iType, const QByteArray &iBody)
    {
        Put16(Data, iType);
        // The size field has 16 bits and counts the body alone.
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

    // Call once, before the first Add: the two counts take the first 8 bytes of the table, so the
    // first string starts at offset 12 of its record, the 4-byte record header included.
    void Begin(quint32 iTotal, quint32 iUnique)
    {
        FType = 0x00FC;
        Put32(FBody, iTotal);
        Put32(FBody, iUnique);
    }

    // Gives the stream position of the string's header and its offset in its record.
    void Add(const QString &iText, quint32 &oPosition, quint16 &oOffset)
    {
        // One width holds for the whole string: a single character above 0xFF makes all of it
        // 16-bit.
        const bool wide = !IsLatin1(iText);
        const int width = wide ? 2 : 1;
        // The 3-byte header needs room for itself and one character, or for itself alone when the
        // text is empty. A 16-bit string still fits at a body size of 8219 (8219 + 5 = 8224); at
        // 8220 a new record is started.
        if (FBody.size() + 3 + (iText.isEmpty() ? 0 : width) > BiffMaxData)
            Flush();
        // The pending body is not in Data yet; it will land after the 4-byte header of its record,
        // hence the 4. This has to be read after the Flush above, which moves both values.
        oPosition = quint32(FWriter.Data.size() + 4 + FBody.size());
        oOffset = quint16(4 + FBody.size());
        // The length is in characters, not bytes, and covers the whole string even if it goes on
        // in later records.
        Put16(FBody, quint16(iText.size()));
        FBody.append(char(wide ? 1 : 0));
        qsizetype done = 0;
        while (done < iText.size()) {
            // Whole characters: with one byte left, a 16-bit string has room for 0, so no
            // character is split between records.
            qsizetype room = (BiffMaxData - FBody.size()) / width;
            if (room <= 0) {
                Flush();
                FBody.append(char(wide ? 1 : 0));
                // The repeated flag takes one byte, so a fresh record holds 8223 narrow or 4111
                // wide characters.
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

    // Must follow the last Add, since the body gathered so far is not in the stream before that.
    void End() { Flush(); }

private:
    void Flush()
    {
        FWriter.Record(FType, FBody);
        FBody.clear();
        // The first record has the table's own type; each one after it continues the table.
        FType = 0x003C; // CONTINUE
    }

    TBiffWriter &FWriter;
    QByteArray FBody;
    quint16 FType = 0x00FC;
};

// Kind tells which of Number, Text and Boolean counts; WriteCell reads just that one.
struct TXlsCell
{
    enum TKind { NumberCell, TextCell, BooleanCell } Kind = NumberCell;
    quint16 Row = 0;
    quint16 Column = 0;
    // The default cell format, the one WriteXfs writes at index 15.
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
    // Lets Xf() find an equal format again and recognise the default one.
    bool operator==(const TXlsXf &) const = default;
};

// The sheet's cells with the number formats, cell formats and strings they use, gathered
// first: the workbook part, ahead of the sheet, lists them all.
class TXlsContent
{
public:
    QStringList NumberFormats; // custom formats from 164 on
    QList<TXlsXf> Xfs; // cell formats from 16 on
    QStringList Strings; // the shared string table
    quint32 StringTotal = 0; // strings in cells, repeats counted
    QList<TXlsCell> Cells;

    void AddCaptions(const TExportTable &iTable);
    void AddRow(const TExportTable &iTable, qsizetype iRow, const QStringList &iColumnFormats);

private:
    quint16 Xf(const QString &iNumber, bool iBold, int iIndent);
    quint32 String(const QString &iText);

    QHash<QString, quint32> FStringIndex;
};

// Gives the index of a cell format and adds the format if it is new. The first one that differs
// from the default gets 16, the next 17; the bold captions therefore take 16.
quint16 TXlsContent::Xf(const QString &iNumber, bool iBold, int iIndent)
{
    TXlsXf xf;
    // An empty format leaves 0, the general format. Custom ones are numbered from 164 in the order
    // they are added, as WriteNumberFormats writes them.
    if (!iNumber.isEmpty()) {
        qsizetype format = NumberFormats.indexOf(iNumber);
        if (format < 0) {
            NumberFormats.append(iNumber);
            format = NumberFormats.size() - 1;
        }
        xf.Format = quint16(164 + format);
    }
    xf.Font = iBold ? 5 : 0;
    // XfRecord stores the indent in four bits, so deeper levels all show at 15.
    xf.Indent = quint8(qBound(0, iIndent, 15));
    if (xf == TXlsXf())
        return 15;
    qsizetype index = Xfs.indexOf(xf);
    if (index < 0) {
        Xfs.append(xf);
        index = Xfs.size() - 1;
    }
    return quint16(16 + index);
}

// Counts every use but stores equal texts once: A, B, A gives the indexes 0, 1, 0, a total of 3
// and two strings.
quint32 TXlsContent::String(const QString &iText)
{
    ++StringTotal;
    const auto found = FStringIndex.constFind(iText);
    if (found != FStringIndex.constEnd())
        return found.value();
    Strings.append(iText);
    return FStringIndex[iText] = quint32(Strings.size() - 1);
}

void TXlsContent::AddCaptions(const TExportTable &iTable)
{
    for (qsizetype c = 0; c < iTable.Columns.size(); ++c) {
        TXlsCell cell;
        cell.Kind = TXlsCell::TextCell;
        cell.Column = quint16(c);
        cell.Xf = Xf(QString(), true, 0);
        cell.Text = String(iTable.Columns.at(c).Caption);
        Cells.append(cell);
    }
}

// Adds the cells of one table row. iColumnFormats holds one number format per table column, in
// column order.
void TXlsContent::AddRow(const TExportTable &iTable,
                         qsizetype iRow,
                         const QStringList &iColumnFormats)
{
    const TExportRow &row = iTable.Rows.at(iRow);
    TXlsCell cell;
    // Row 0 of the sheet holds the captions, so table row 0 goes to sheet row 1.
    cell.Row = quint16(iRow + 1);
    // A group row is one bold cell in column 0, indented by its level whether or not the table is
    // a tree.
    if (row.Group) {
        cell.Kind = TXlsCell::TextCell;
        cell.Xf = Xf(QString(), true, row.Level);
        cell.Text = String(row.GroupText);
        Cells.append(cell);
        return;
    }
    // The same cell object serves all columns. A value left from an earlier column does no harm,
    // because each kind sets its own field and WriteCell ignores the others.
    for (qsizetype c = 0; c < row.Values.size() && c < iTable.Columns.size(); ++c) {
        const TExportColumn &column = iTable.Columns.at(c);
        // In a table that is not a tree, the level of a data row is a group depth and does not
        // indent it.
        const int indent = iTable.Tree && c == 0 ? row.Level : 0;
        cell.Column = quint16(c);
        QString text;
        switch (SpreadsheetCell(row, c, column, cell.Number, text)) {
        case TSpreadsheetCell::Boolean:
            cell.Kind = TXlsCell::BooleanCell;
            cell.Boolean = row.Values.at(c).toBool();
            cell.Xf = Xf(QString(), false, indent);
            break;
        case TSpreadsheetCell::Number:
            cell.Kind = TXlsCell::NumberCell;
            cell.Xf = Xf(iColumnFormats.at(c), false, indent);
            break;
        case TSpreadsheetCell::Text:
            cell.Kind = TXlsCell::TextCell;
            cell.Text = String(text);
            cell.Xf = Xf(QString(), false, indent);
            break;
        case TSpreadsheetCell::Empty:
            // Goes on with the next column, so an empty cell gets no record at all.
            continue;
        }
        Cells.append(cell);
    }
}

// The captions in the first row, then a row per table row.
TXlsContent XlsContent(const TExportTable &iTable)
{
    TXlsContent content;
    content.AddCaptions(iTable);
    // Worked out once per column and not again for each cell.
    QStringList columnFormats;
    for (const TExportColumn &column : iTable.Columns)
        columnFormats.append(SpreadsheetNumberFormat(column.Editor.DisplayFormat));
    for (qsizetype r = 0; r < iTable.Rows.size(); ++r)
        content.AddRow(iTable, r, columnFormats);
    return content;
}

// Runs after gathering, when the number of distinct formats is known, and before any record is
// written.
bool CheckContent(const TXlsContent &iContent, QString &oError)
{
    // The 16 built-in formats (0 to 15) count too, which leaves 3984 for the table.
    if (16 + iContent.Xfs.size() > 4000) {
        oError = TranslateText(QStringLiteral("Too many cell formats."));
        return false;
    }
    return true;
}

// ---- The records of the workbook part

QByteArray BofRecord(quint16 iKind)
{
    // iKind tells which part the record opens: 0x0005 for the workbook, 0x0010 for the sheet.
    QByteArray body;
    Put16(body, 0x0600);
    Put16(body, iKind);
    Put16(body, 0x0DBB);
    Put16(body, 0x07CC);
    Put32(body, 0);
    Put32(body, 0x00000006);
    return body;
}

// BOF, code page, workbook window.
void WriteWorkbookStart(TBiffWriter &ioBiff)
{
    ioBiff.Record(0x0809, BofRecord(0x0005));
    QByteArray body;
    Put16(body, 1200); // UTF-16
    ioBiff.Record(0x0042, body);
    body.clear();
    for (quint16 value : { 0, 0, 0x3000, 0x2000, 0x0038, 0, 0, 1, 0x0258 })
        Put16(body, value);
    ioBiff.Record(0x003D, body);
}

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

void WriteFonts(TBiffWriter &ioBiff)
{
    // Four plain fonts take the indexes 0 to 3, so that the bold one gets the 5 that Xf() puts in
    // a format.
    for (int font = 0; font < 4; ++font)
        ioBiff.Record(0x0031, FontRecord(false));
    ioBiff.Record(0x0031, FontRecord(true)); // index 5: index 4 does not exist
}

void WriteNumberFormats(TBiffWriter &ioBiff, const QStringList &iFormats)
{
    for (qsizetype f = 0; f < iFormats.size(); ++f) {
        QByteArray body;
        // The index must match the one Xf() gave: 164 plus the position in the list.
        Put16(body, quint16(164 + f));
        Put16(body, quint16(iFormats.at(f).size()));
        // Marks the characters as 16-bit, whatever the text holds.
        body.append(char(1));
        PutUtf16(body, iFormats.at(f));
        ioBiff.Record(0x041E, body);
    }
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

// The 15 style XFs, the default cell XF (15), the table's cell XFs from 16 on, and the
// Normal style that XF 0 is.
void WriteXfs(TBiffWriter &ioBiff, const QList<TXlsXf> &iXfs)
{
    // An XF's index is its place among these records: 15 style XFs take 0 to 14, the default takes
    // 15, and the first of the table 16. One record more or less here would shift the format of
    // every cell.
    for (int style = 0; style < 15; ++style)
        ioBiff.Record(0x00E0, XfRecord(TXlsXf(), true));
    ioBiff.Record(0x00E0, XfRecord(TXlsXf(), false));
    for (const TXlsXf &xf : iXfs)
        ioBiff.Record(0x00E0, XfRecord(xf, false));
    QByteArray body;
    Put16(body, 0x8000); // built-in style of XF 0
    body.append(char(0)); // Normal
    body.append(char(0xFF));
    ioBiff.Record(0x0293, body);
}

// The sheet's entry; gives where in the stream its offset goes, known once the sheet starts.
qsizetype WriteSheetEntry(TBiffWriter &ioBiff)
{
    const QString sheetName = QStringLiteral("Sheet1");
    QByteArray body;
    // A placeholder for the sheet's offset, filled in by WorkbookStream.
    Put32(body, 0);
    body.append(char(0));
    body.append(char(0));
    body.append(char(sheetName.size()));
    body.append(char(0));
    body.append(sheetName.toLatin1());
    // Taken before the record is written: the offset is the first field of the body, 4 bytes after
    // the record's start.
    const qsizetype offsetAt = ioBiff.Data.size() + 4;
    ioBiff.Record(0x0085, body);
    return offsetAt;
}

// The shared string table and its index for readers, one entry per bucket of strings.
void WriteStrings(TBiffWriter &ioBiff, const TXlsContent &iContent)
{
    const QStringList &strings = iContent.Strings;
    TSstWriter sst(ioBiff);
    sst.Begin(iContent.StringTotal, quint32(strings.size()));
    // At least 8 strings per bucket, and more once 128 buckets would not do: 1000 strings give 8
    // per bucket, 2000 give 16 and thus 125 entries. With at most 128 entries of 8 bytes the index
    // fits one record.
    const int bucket = qMax(8, int((strings.size() + 127) / 128));
    QByteArray extSst;
    Put16(extSst, quint16(bucket));
    for (qsizetype s = 0; s < strings.size(); ++s) {
        quint32 position = 0;
        quint16 offset = 0;
        sst.Add(strings.at(s), position, offset);
        // The first string of each bucket gets an entry: its position in the stream and its offset
        // within its record.
        if (s % bucket == 0) {
            Put32(extSst, position);
            Put16(extSst, offset);
            Put16(extSst, 0);
        }
    }
    // The table's last record has to be out before the index record follows it.
    sst.End();
    ioBiff.Record(0x00FF, extSst);
}

// ---- The records of the sheet

void WriteColumnWidths(TBiffWriter &ioBiff, const TExportTable &iTable)
{
    for (qsizetype c = 0; c < iTable.Columns.size(); ++c) {
        QByteArray body;
        Put16(body, quint16(c));
        Put16(body, quint16(c));
        // Widths are in 1/256 of a character, taken as 7 pixels: 100 pixels give 100 * 256 / 7 =
        // 3657. The bounds keep the result within one character and the 16-bit field.
        Put16(body, quint16(qBound(256, iTable.Columns.at(c).Width * 256 / 7, 65535)));
        Put16(body, 15);
        Put16(body, 0);
        Put16(body, 0);
        ioBiff.Record(0x007D, body);
    }
}

void WriteDimensions(TBiffWriter &ioBiff, const TExportTable &iTable)
{
    QByteArray body;
    Put32(body, 0);
    // The end is one past the last row: the table's rows plus the caption row.
    Put32(body, quint32(iTable.Rows.size() + 1));
    Put16(body, 0);
    Put16(body, quint16(iTable.Columns.size()));
    Put16(body, 0);
    ioBiff.Record(0x0200, body);
}

// Each cell record starts with row, column and format index; the kind decides the record type and
// what follows. A text cell holds an index into the shared strings and not the text.
void WriteCell(TBiffWriter &ioBiff, const TXlsCell &iCell)
{
    QByteArray body;
    Put16(body, iCell.Row);
    Put16(body, iCell.Column);
    Put16(body, iCell.Xf);
    switch (iCell.Kind) {
    case TXlsCell::NumberCell:
        PutDouble(body, iCell.Number);
        ioBiff.Record(0x0203, body);
        break;
    case TXlsCell::TextCell:
        Put32(body, iCell.Text);
        ioBiff.Record(0x00FD, body);
        break;
    case TXlsCell::BooleanCell:
        body.append(char(iCell.Boolean ? 1 : 0));
        body.append(char(0));
        ioBiff.Record(0x0205, body);
        break;
    }
}

void WriteSheetWindow(TBiffWriter &ioBiff)
{
    QByteArray body;
    for (quint16 value : { 0x06B6, 0, 0, 0x40, 0, 0, 0 })
        Put16(body, value);
    Put32(body, 0);
    ioBiff.Record(0x023E, body);
}

// The workbook part (fonts, formats, the sheet's entry, the strings), then the sheet.
QByteArray WorkbookStream(const TExportTable &iTable, const TXlsContent &iContent)
{
    TBiffWriter biff;
    WriteWorkbookStart(biff);
    WriteFonts(biff);
    WriteNumberFormats(biff, iContent.NumberFormats);
    WriteXfs(biff, iContent.Xfs);
    const qsizetype sheetOffsetAt = WriteSheetEntry(biff);
    WriteStrings(biff, iContent);
    biff.Record(0x000A, QByteArray()); // EOF

    // The sheet's BOF comes next, so the present size is the offset its entry needs. Moving this
    // below the next line would point readers past the BOF.
    qToLittleEndian(quint32(biff.Data.size()), biff.Data.data() + sheetOffsetAt);
    biff.Record(0x0809, BofRecord(0x0010));
    WriteColumnWidths(biff, iTable);
    WriteDimensions(biff, iTable);
    for (const TXlsCell &cell : iContent.Cells)
        WriteCell(biff, cell);
    WriteSheetWindow(biff);
    biff.Record(0x000A, QByteArray());
    return biff.Data;
}

// ---- The compound document: header, FAT, DIFAT, one directory sector and the stream in
// 512-byte sectors.

constexpr int SectorSize = 512;
constexpr int EntriesPerSector = SectorSize / 4;
constexpr int HeaderFatEntries = 109; // FAT sectors the header lists; more go to DIFAT sectors

// Sector numbers of the parts, in file order: FAT, DIFAT, directory, stream. The 512-byte header
// is not counted, so sector 0 starts at byte 512. PutCompoundHeader, PutFat and PutDifat refer to
// these numbers, and CompoundDocument must append the parts in the same order.
struct TCompoundLayout
{
    qsizetype StreamSectors = 0;
    qsizetype FatSectors = 0;
    qsizetype DifatSectors = 0;
    quint32 FirstDifat() const { return quint32(FatSectors); }
    quint32 Directory() const { return quint32(FatSectors + DifatSectors); }
    quint32 FirstStream() const { return Directory() + 1; }
};

// The FAT covers every sector, its own and the DIFAT's included: grow both until they fit.
TCompoundLayout CompoundLayout(qsizetype iStreamSize)
{
    TCompoundLayout layout;
    layout.StreamSectors = (iStreamSize + SectorSize - 1) / SectorSize;
    // For 127 stream sectors the first pass counts 128 sectors and finds one FAT sector enough;
    // with that one the total is 129, which needs two; at 130 two still do, and the loop ends. The
    // counts only grow from pass to pass.
    for (;;) {
        // The 1 is the directory sector.
        const qsizetype total = layout.StreamSectors + 1 + layout.FatSectors + layout.DifatSectors;
        const qsizetype fat = (total + EntriesPerSector - 1) / EntriesPerSector;
        // Rounded up, with 127 FAT sector numbers per DIFAT sector because the last entry links to
        // the next one: 110 FAT sectors need 1, 237 need 2.
        const qsizetype difat = fat > HeaderFatEntries
            ? (fat - HeaderFatEntries + EntriesPerSector - 2) / (EntriesPerSector - 1)
            : 0;
        if (fat == layout.FatSectors && difat == layout.DifatSectors)
            return layout;
        layout.FatSectors = fat;
        layout.DifatSectors = difat;
    }
}

// Writes exactly 512 bytes: 76 of fields, then the 109 FAT sector numbers.
void PutCompoundHeader(QByteArray &ioFile, const TCompoundLayout &iLayout)
{
    ioFile.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    ioFile.append(QByteArray(16, '\0'));
    Put16(ioFile, 0x003E);
    Put16(ioFile, 0x0003);
    Put16(ioFile, 0xFFFE);
    Put16(ioFile, 9); // 512-byte sectors
    Put16(ioFile, 6); // 64-byte mini sectors
    ioFile.append(QByteArray(6, '\0'));
    Put32(ioFile, 0);
    Put32(ioFile, quint32(iLayout.FatSectors));
    Put32(ioFile, iLayout.Directory());
    Put32(ioFile, 0);
    // Streams smaller than this belong in the mini stream, which is why CompoundDocument pads to
    // the same figure.
    Put32(ioFile, 4096);
    Put32(ioFile, EndOfChain); // no mini FAT
    Put32(ioFile, 0);
    Put32(ioFile, iLayout.DifatSectors > 0 ? iLayout.FirstDifat() : EndOfChain);
    Put32(ioFile, quint32(iLayout.DifatSectors));
    // The FAT sectors come first in the file, so the i-th one is sector i; unused places are
    // marked free.
    for (qsizetype i = 0; i < HeaderFatEntries; ++i)
        Put32(ioFile, i < iLayout.FatSectors ? quint32(i) : FreeSector);
}

void PutFat(QByteArray &ioFile, const TCompoundLayout &iLayout)
{
    // Whole sectors of entries, those past the last sector left free. For an 8-sector stream,
    // entry 0 marks the FAT, 1 ends the directory, 2 to 8 each name the next sector, and 9 ends
    // the stream.
    QList<quint32> fat(iLayout.FatSectors * EntriesPerSector, FreeSector);
    for (qsizetype i = 0; i < iLayout.FatSectors; ++i)
        fat[i] = FatSector;
    for (qsizetype i = 0; i < iLayout.DifatSectors; ++i)
        fat[iLayout.FirstDifat() + i] = DifatSector;
    fat[iLayout.Directory()] = EndOfChain;
    const quint32 first = iLayout.FirstStream();
    for (qsizetype i = 0; i < iLayout.StreamSectors; ++i)
        fat[first + i] = i + 1 < iLayout.StreamSectors ? quint32(first + i + 1) : EndOfChain;
    for (quint32 entry : std::as_const(fat))
        Put32(ioFile, entry);
}

// The FAT sectors beyond the header's, each DIFAT sector ending in the next one's number.
void PutDifat(QByteArray &ioFile, const TCompoundLayout &iLayout)
{
    for (qsizetype d = 0; d < iLayout.DifatSectors; ++d) {
        for (qsizetype i = 0; i < EntriesPerSector - 1; ++i) {
            // Goes on where the header's list stops: the first DIFAT sector lists FAT sectors 109
            // to 235, the second starts at 236.
            const qsizetype sector = HeaderFatEntries + d * (EntriesPerSector - 1) + i;
            Put32(ioFile, sector < iLayout.FatSectors ? quint32(sector) : FreeSector);
        }
        Put32(ioFile,
              d + 1 < iLayout.DifatSectors ? quint32(iLayout.FirstDifat() + d + 1) : EndOfChain);
    }
}

// Writes one entry of 128 bytes, so four of them fill the directory sector. An empty name with
// type 0 makes an unused entry.
void PutDirectoryEntry(QByteArray &ioFile,
                       const QString &iName,
                       quint8 iType,
                       quint32 iChild,
                       quint32 iStart,
                       quint32 iSize)
{
    QByteArray name;
    PutUtf16(name, iName);
    if (!iName.isEmpty())
        Put16(name, 0);
    // The name field is 64 bytes with its closing null, so a name may have at most 31 characters.
    name.append(QByteArray(64 - name.size(), '\0'));
    ioFile.append(name);
    // The length is in bytes and counts the null: "Workbook" gives (8 + 1) * 2 = 18.
    Put16(ioFile, iName.isEmpty() ? 0 : quint16((iName.size() + 1) * 2));
    ioFile.append(char(iType));
    ioFile.append(char(iType == 0 ? 0 : 1)); // black
    Put32(ioFile, NoStream);
    Put32(ioFile, NoStream);
    Put32(ioFile, iChild);
    ioFile.append(QByteArray(16 + 4 + 8 + 8, '\0'));
    Put32(ioFile, iStart);
    Put32(ioFile, iSize);
    Put32(ioFile, 0);
}

// The stream is padded to 4096 bytes so that it never belongs in the mini stream.
QByteArray CompoundDocument(QByteArray iStream)
{
    // The padding becomes part of the stream: the directory entry below gives the padded size.
    if (iStream.size() < 4096)
        iStream.append(QByteArray(4096 - iStream.size(), '\0'));
    const TCompoundLayout layout = CompoundLayout(iStream.size());
    QByteArray file;
    file.reserve((1 + layout.FatSectors + layout.DifatSectors + 1 + layout.StreamSectors)
                 * SectorSize);
    PutCompoundHeader(file, layout);
    PutFat(file, layout);
    PutDifat(file, layout);
    // The root's child is entry 1, the workbook stream written next. With no mini stream, the root
    // has no start sector and size 0.
    PutDirectoryEntry(file, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    PutDirectoryEntry(file,
                      QStringLiteral("Workbook"),
                      2,
                      NoStream,
                      layout.FirstStream(),
                      quint32(iStream.size()));
    // Two unused entries complete the directory sector; without them the stream would not start at
    // the sector the FAT gives.
    PutDirectoryEntry(file, QString(), 0, NoStream, 0, 0);
    PutDirectoryEntry(file, QString(), 0, NoStream, 0, 0);
    file.append(iStream);
    // All that precedes the stream is whole sectors, so the rest is the stream's own: 5000 bytes
    // leave 392 and get 120 more, making the 10 sectors counted in the layout. These bytes are not
    // in the stream's size.
    if (const qsizetype rest = file.size() % SectorSize)
        file.append(QByteArray(SectorSize - rest, '\0'));
    return file;
}

} // namespace

// On failure gives false with the reason in oError and leaves oBytes as it was.
bool WriteXlsBytes(const TExportTable &iTable, QByteArray &oBytes, QString &oError)
{
    // The caption row counts as a row. This check comes before gathering, which stores row and
    // column numbers in 16 bits.
    if (iTable.Rows.size() + 1 > XlsMaxRows || iTable.Columns.size() > XlsMaxColumns) {
        oError = TranslateFormat(QStringLiteral("The table has more than %d rows or %d columns, "
                                                "the limit of the XLS format."),
                                 XlsMaxRows,
                                 XlsMaxColumns);
        return false;
    }
    // Also needed ahead of writing because TSstWriter stores a string's length in 16 bits.
    if (!SpreadsheetTextsFit(iTable, oError))
        return false;
    const TXlsContent content = XlsContent(iTable);
    if (!CheckContent(content, oError))
        return false;
    oBytes = CompoundDocument(WorkbookStream(iTable, content));
    return true;
}
