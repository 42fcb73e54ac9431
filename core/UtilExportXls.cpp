/*
 * Turns an export table into the bytes of an XLS workbook with one sheet. WriteXlsBytes first
 * walks the table and collects cells, cell formats, number formats and distinct strings, because
 * the workbook part lists them before any cell can refer to them by index. It then writes the
 * records through TBiffWriter, with TSstWriter splitting the strings over several records, and
 * patches in the sheet's position once it is known. CompoundDocument finally wraps the stream into
 * sectors. The checks that can fail come before the writing, so oBytes is set only on success.
 */
#include "core/UtilExportXls.h"

#include <QHash>
#include <QtEndian>

#include <cstring>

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
    // The bits go through an integer of the same size, so that their byte order can be set like
    // that of the other numbers.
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

// Text up to U+00FF is stored with one byte per character. A single character above that, such as
// U+20AC, makes the whole string take two.
bool IsLatin1(QStringView iText)
{
    for (const QChar c : iText)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// The largest body of one record, without its four header bytes.
constexpr int BiffMaxData = 8224;
constexpr int BiffMaxString = 32767;
// These four mark sectors in the allocation table. NoStream has the same value as FreeSector but
// belongs to the directory, where it means no linked entry.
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
        // The four header bytes are the type and the body size. The size has 16 bits, so the
        // caller must split longer data, as TSstWriter does.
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

    // Must come before the first Add, as the counts open the table's body. iTotal counts each use
    // by a cell, iUnique the different strings.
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
        // Keeps the three header bytes and the first character together. With 8221 bytes in the
        // body, a one-byte text needs 8221 + 3 + 1 = 8225, over the limit of 8224, so the record
        // is written first; an empty string would still fit.
        if (FBody.size() + 3 + (iText.isEmpty() ? 0 : width) > BiffMaxData)
            Flush();
        // The body is not in the stream yet. Its record will start at the present end of the
        // stream, and its four header bytes come before the body.
        oPosition = quint32(FWriter.Data.size() + 4 + FBody.size());
        oOffset = quint16(4 + FBody.size());
        Put16(FBody, quint16(iText.size()));
        FBody.append(char(wide ? 1 : 0));
        qsizetype done = 0;
        while (done < iText.size()) {
            // The division rounds down, so a two-byte character is never split: five free bytes
            // take two wide characters.
            qsizetype room = (BiffMaxData - FBody.size()) / width;
            if (room <= 0) {
                Flush();
                FBody.append(char(wide ? 1 : 0));
                // After the repeated flag 8223 bytes are left, enough for 8223 narrow or 4111 wide
                // characters.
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

    // Writes the last, partly filled record; without it the final strings would be missing.
    void End() { Flush(); }

private:
    void Flush()
    {
        FWriter.Record(FType, FBody);
        FBody.clear();
        // Only the first record has the table's own type; each later flush continues it.
        FType = 0x003C; // CONTINUE
    }

    TBiffWriter &FWriter;
    QByteArray FBody;
    quint16 FType = 0x00FC;
};

// One cell as collected from the table. Kind selects which of Number, Text and Boolean is written;
// the others may hold leftovers from the cell before.
struct TXlsCell
{
    enum TKind { NumberCell, TextCell, BooleanCell } Kind = NumberCell;
    quint16 Row = 0;
    quint16 Column = 0;
    // Format 15 is the plain cell format; 0 to 14 are style formats.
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
    // Lets indexOf find an equal format, so that each combination is stored once.
    bool operator==(const TXlsXf &) const = default;
};

QByteArray FontRecord(bool iBold)
{
    QByteArray body;
    Put16(body, 200); // 10 points in twips
    Put16(body, iBold ? 1 : 0); // the bold flag repeats the weight
    Put16(body, 0x7FFF); // automatic colour
    // The weight: 400 is normal, 700 bold.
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
    // The indent has four bits, and xfIndex has already limited it to 15.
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
    // A sector number takes four bytes, so a sector holds 128 of them.
    constexpr int EntriesPerSector = SectorSize / 4;
    if (iStream.size() < 4096)
        iStream.append(QByteArray(4096 - iStream.size(), '\0'));
    const qsizetype streamSectors = (iStream.size() + SectorSize - 1) / SectorSize;
    qsizetype fatSectors = 0;
    qsizetype difatSectors = 0;
    // The FAT also has to cover its own sectors and those of the DIFAT, so the counts are repeated
    // until they stay the same. For the smallest stream of 8 sectors the first pass counts 9 and
    // gives one FAT sector; the second counts 10, still one, and the loop ends.
    for (;;) {
        const qsizetype total = streamSectors + 1 + fatSectors + difatSectors;
        const qsizetype fat = (total + EntriesPerSector - 1) / EntriesPerSector;
        // The header has room for 109 FAT sector numbers, and each DIFAT sector for 127 more
        // beside its link. 110 FAT sectors give (1 + 126) / 127 = 1, and 237 give (128 + 126) /
        // 127 = 2.
        const qsizetype difat
            = fat > 109 ? (fat - 109 + EntriesPerSector - 2) / (EntriesPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    // Sectors are numbered from the end of the header: FAT, DIFAT, directory, stream. With one FAT
    // sector and no DIFAT the directory is sector 1 and the stream starts at 2. The writing below
    // must keep this order.
    const quint32 firstDifat = quint32(fatSectors);
    const quint32 directory = quint32(fatSectors + difatSectors);
    const quint32 firstStream = directory + 1;

    QList<quint32> fat(fatSectors * EntriesPerSector, FreeSector);
    for (qsizetype i = 0; i < fatSectors; ++i)
        fat[i] = FatSector;
    for (qsizetype i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DifatSector;
    // The directory is a single sector, so its chain ends at once.
    fat[directory] = EndOfChain;
    // Each stream sector names the next one, and the last ends the chain. Entries past the end of
    // the file stay free.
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
    // Streams shorter than this belong in the mini stream, which the padding above rules out.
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
            // Goes on where the header stopped: the first entry of the second DIFAT sector is FAT
            // sector 109 + 127 = 236.
            const qsizetype sector = 109 + d * (EntriesPerSector - 1) + i;
            Put32(file, sector < fatSectors ? quint32(sector) : FreeSector);
        }
        Put32(file, d + 1 < difatSectors ? quint32(firstDifat + d + 1) : EndOfChain);
    }

    // Writes one directory entry of 128 bytes, so four fill the sector. The name is padded to 64
    // bytes and its length counts bytes with the closing zero: "Workbook" gives (8 + 1) * 2 = 18.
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
    // The root's child is entry 1, the workbook. There is no mini stream, so the root has no start
    // sector and no size.
    entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    entry(QStringLiteral("Workbook"), 2, NoStream, firstStream, quint32(iStream.size()));
    // Two empty entries fill the rest of the directory sector.
    entry(QString(), 0, NoStream, 0, 0);
    entry(QString(), 0, NoStream, 0, 0);

    file.append(iStream);
    // The header is one sector long too, so the file size shows how much the last stream sector
    // lacks.
    if (const qsizetype rest = file.size() % SectorSize)
        file.append(QByteArray(SectorSize - rest, '\0'));
    return file;
}

} // namespace

bool WriteXlsBytes(const TExportTable &iTable, QByteArray &oBytes, QString &oError)
{
    // The heading row counts as well. This check comes first because rows and columns are cast to
    // 16 bits further down.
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
    // Gives the index of a cell format and adds it on first use; a plain one gets the ready-made
    // 15. The first heading adds the bold format as 16, and the other headings reuse it.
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
        // Only noted here, as the lambda has to return an index; the error follows after the walk.
        if (iText.size() > BiffMaxString)
            tooLong = iText.left(20);
        // Counts repeated texts too: "A", "B", "A" give a total of 3, two stored strings and the
        // indexes 0, 1, 0.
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
        // Row 0 holds the headings, so the data starts one row lower.
        cell.Row = quint16(r + 1);
        // A group row becomes one bold text in the first column, indented by its level.
        if (row.Group) {
            cell.Kind = TXlsCell::TextCell;
            cell.Xf = xfIndex(QString(), true, row.Level);
            cell.Text = addString(row.GroupText);
            cells.append(cell);
            continue;
        }
        // Values beyond the last column are left out. Texts must reach as far as the values, since
        // at() does not accept an index past the end.
        for (qsizetype c = 0; c < row.Values.size() && c < iTable.Columns.size(); ++c) {
            const TExportColumn &column = iTable.Columns.at(c);
            const QVariant &value = row.Values.at(c);
            const int indent = iTable.Tree && c == 0 ? row.Level : 0;
            cell.Column = quint16(c);
            // Boolean is tried before number, and text is the last choice. A value that is neither
            // and has no text gets no cell.
            if (SpreadsheetBoolean(value, column)) {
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
    // The 16 fixed formats count too, which leaves room for 3984 others.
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
    // The order fixes the indexes: style formats 0 to 14, the plain cell format 15, then the
    // collected ones from 16, just as xfIndex gave them out.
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
    // The sheet's position is the first field of the body, so it lies four header bytes after the
    // present end.
    const qsizetype sheetOffsetAt = biff.Data.size() + 4;
    biff.Record(0x0085, body);

    TSstWriter sst(biff);
    sst.Begin(stringTotal, quint32(strings.size()));
    // Keeps the index to at most 128 entries with at least 8 strings each: 1000 strings give
    // buckets of 8, and 2000 give 2127 / 128 = 16.
    const int bucket = qMax(8, int((strings.size() + 127) / 128));
    QByteArray extSst;
    Put16(extSst, quint16(bucket));
    for (qsizetype s = 0; s < strings.size(); ++s) {
        quint32 position = 0;
        quint16 offset = 0;
        sst.Add(strings.at(s), position, offset);
        // Only the first string of each bucket is listed.
        if (s % bucket == 0) {
            Put32(extSst, position);
            Put16(extSst, offset);
            Put16(extSst, 0);
        }
    }
    sst.End();
    biff.Record(0x00FF, extSst);
    biff.Record(0x000A, QByteArray());

    // The workbook part is complete and the sheet starts at the present end, so its position can
    // now be filled in.
    qToLittleEndian(quint32(biff.Data.size()), biff.Data.data() + sheetOffsetAt);
    biff.Record(0x0809, bof(0x0010));
    for (qsizetype c = 0; c < iTable.Columns.size(); ++c) {
        body.clear();
        Put16(body, quint16(c));
        Put16(body, quint16(c));
        // Widths are in 1/256 of a character, taking 7 units of Width for one: 70 gives 2560, ten
        // characters. The bounds keep at least one character and fit 16 bits.
        Put16(body, quint16(qBound(256, iTable.Columns.at(c).Width * 256 / 7, 65535)));
        Put16(body, 15);
        Put16(body, 0);
        Put16(body, 0);
        biff.Record(0x007D, body);
    }
    body.clear();
    Put32(body, 0);
    // The ends are one past the last row and column, so three data rows and the heading give 4.
    Put32(body, quint32(iTable.Rows.size() + 1));
    Put16(body, 0);
    Put16(body, quint16(iTable.Columns.size()));
    Put16(body, 0);
    biff.Record(0x0200, body);
    // The cells were collected row by row from left to right and are written in that order.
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
            // Zero marks the byte before it as a boolean and not an error code.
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
