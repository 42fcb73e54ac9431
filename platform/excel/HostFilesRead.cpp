// Workbooks.Open: our reader of the ".xlsx" parts that libxlsxwriter writes (and of the same
// parts as other writers make them), over libzip and QXmlStreamReader. Every byte is
// untrusted: sizes are counted as they inflate, XML is streamed in chunks with its depth
// bounded, DTDs and entities are refused, and every index and address is checked.

#include "platform/excel/HostCharts.h"
#include "platform/excel/HostFiles.h"
#include "platform/excel/HostFilesStyles.h"

#include "platform/com/ComVariant.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// Messages are fragments without a capital or a full stop, because OpenWorkbook sets them behind
// "cannot be opened:" and adds the stop itself.
[[noreturn]] void Fail(const QString &iMessage)
{
    throw TExcelError(iMessage);
}

// ---- the archive

class TZipArchive
{
public:
    // Opens the archive over iData without copying it: the 0 for the free flag leaves the bytes
    // with the caller. They and the limits, which are held by reference, must outlive the archive.
    // ZIP_CHECKCONS has libzip compare the archive's headers with its directory and refuse one
    // that contradicts itself.
    TZipArchive(const QByteArray &iData, const TWorkbookFileLimits &iLimits)
        : FLimits(iLimits)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source
            = zip_source_buffer_create(iData.constData(), zip_uint64_t(iData.size()), 0, &error);
        if (source)
            FZip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // libzip takes over the source only when opening succeeds, so after a failure it is freed
        // here. The reason is copied first, since its text belongs to the error that
        // zip_error_fini clears.
        if (!FZip) {
            const QString reason = QString::fromUtf8(zip_error_strerror(&error));
            if (source)
                zip_source_free(source);
            zip_error_fini(&error);
            Fail(QStringLiteral("it is no workbook file (%1)").arg(reason));
        }
        zip_error_fini(&error);
        const zip_int64_t entries = zip_get_num_entries(FZip, 0);
        if (entries < 0 || entries > FLimits.Entries)
            Fail(QStringLiteral("it holds %1 parts, more than %2")
                     .arg(entries)
                     .arg(FLimits.Entries));
    }
    // Closes without writing anything back.
    ~TZipArchive() { zip_discard(FZip); }
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    bool Has(const QString &iName) const { return Locate(iName) >= 0; }

    // Calls iSink(data, size) with the part's bytes as they inflate.
    template<typename TSink> void Read(const QString &iName, TSink iSink)
    {
        const zip_int64_t index = Locate(iName);
        if (index < 0)
            Fail(QStringLiteral("the part \"%1\" is missing").arg(iName));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(FZip, zip_uint64_t(index), 0, &stat) != 0)
            Fail(QStringLiteral("the part \"%1\" cannot be read").arg(iName));
        // The sizes in the headers may lie: they are checked here and counted again below.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(FLimits.EntryBytes))
            Fail(QStringLiteral("the part \"%1\" claims %2 bytes, more than %3")
                     .arg(iName)
                     .arg(stat.size)
                     .arg(FLimits.EntryBytes));
        zip_file_t *file = zip_fopen_index(FZip, zip_uint64_t(index), 0);
        if (!file)
            Fail(QStringLiteral("the part \"%1\" cannot be read (%2)")
                     .arg(iName, QString::fromUtf8(zip_strerror(FZip))));
        // Closes the part on every way out of the loop, also when Fail throws or when iSink does,
        // as ParseXml's sink does on bad XML.
        struct TClose
        {
            zip_file_t *File;
            ~TClose() { zip_fclose(File); }
        } close { file };
        qint64 entry = 0;
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got < 0)
                Fail(QStringLiteral("the part \"%1\" is damaged (%2)")
                         .arg(iName, QString::fromUtf8(zip_file_strerror(file))));
            if (got == 0)
                break;
            // Counted before iSink sees the bytes, so a handler gets no more than EntryBytes of
            // one part. FTotal runs on over the parts: with the default limits two parts of 512
            // MiB make exactly 1 GiB and pass, and one more byte from a third fails. A part read
            // twice counts twice.
            entry += got;
            FTotal += got;
            if (entry > FLimits.EntryBytes)
                Fail(QStringLiteral("the part \"%1\" inflates to more than %2 bytes")
                         .arg(iName)
                         .arg(FLimits.EntryBytes));
            if (FTotal > FLimits.TotalBytes)
                Fail(QStringLiteral("its parts inflate to more than %1 bytes")
                         .arg(FLimits.TotalBytes));
            iSink(buffer, qsizetype(got));
        }
    }

private:
    // Ignores case, so a relation that spells a part "xl/Workbook.xml" finds "xl/workbook.xml". A
    // negative result means that there is no such part.
    zip_int64_t Locate(const QString &iName) const
    {
        return zip_name_locate(FZip, iName.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    }

    const TWorkbookFileLimits &FLimits;
    zip_t *FZip = nullptr;
    qint64 FTotal = 0;
};

// ---- XML

// A conforming XML parser turns every raw CR into LF, yet libxlsxwriter writes the CR of a
// comment, of a formula's text result and of the document's comments raw (shared strings get
// "_x000D_"). So a raw CR next to text (not between "…>" and "<…" with only white space
// around it, where it would be markup) is handed to the parser as "&#13;". A CR in a text that
// is nothing but line breaks is lost, as with any XML reader.
class TRawCrKeeper
{
public:
    // Returns the chunk with the CRs of its texts escaped. In "a\rb" the CR has 'a' before and 'b'
    // after it and becomes "&#13;"; in ">\r\n<" it stands between two tags and stays. Chunks must
    // come in order, and a last call with iLast releases what was held back.
    QByteArray Take(const char *iData, qsizetype iSize, bool iLast)
    {
        // The usual case: no CR and nothing held back. The bytes pass unchanged, and just the last
        // character that is not white space is noted, for a CR that may open the next chunk.
        if (FHeld.isEmpty() && !std::memchr(iData, '\r', size_t(iSize))) {
            NoteLast(iData, iSize);
            return QByteArray(iData, iSize);
        }
        const QByteArray data = FHeld + QByteArray(iData, iSize);
        FHeld.clear();
        QByteArray result;
        result.reserve(data.size() + 64);
        for (qsizetype i = 0; i < data.size(); ++i) {
            const char c = data[i];
            if (c != '\r') {
                result += c;
                // White space is not noted, so in "a \r\n b" the CR still finds the 'a' before it.
                if (!IsSpace(c))
                    FPrevious = c;
                continue;
            }
            // The next character that is not white space decides, with the one before.
            qsizetype j = i + 1;
            while (j < data.size() && IsSpace(data[j]))
                ++j;
            // Nothing but white space follows in this chunk, so the deciding character is still to
            // come. The CR and the rest wait in FHeld and lead the next chunk; judged now, the
            // same text would come out differently depending on where a chunk happens to end.
            if (j == data.size() && !iLast) {
                FHeld = data.mid(i);
                break;
            }
            // At the end of the part the missing character counts as '<', so line breaks after the
            // last tag stay markup.
            const char next = j < data.size() ? data[j] : '<';
            if (FPrevious == '>' && next == '<')
                result += c;
            else
                result += "&#13;";
        }
        return result;
    }

private:
    static bool IsSpace(char iChar)
    {
        return iChar == ' ' || iChar == '\t' || iChar == '\n' || iChar == '\r';
    }
    // Searches from the end, so it stops after a few characters. A chunk of white space alone
    // leaves FPrevious as it was.
    void NoteLast(const char *iData, qsizetype iSize)
    {
        for (qsizetype i = iSize - 1; i >= 0; --i)
            if (!IsSpace(iData[i])) {
                FPrevious = iData[i];
                return;
            }
    }

    // Empty, or a CR and the white space after it from the end of the last chunk.
    QByteArray FHeld;
    // The last character that was not white space. Starting with '>' makes line breaks before the
    // first tag count as markup.
    char FPrevious = '>';
};

// Streams one part through a handler: Start(name, attributes, depth), End(name, depth) and
// Text(text) for character data.
template<typename THandler>
void ParseXml(TZipArchive &ioZip,
              const QString &iName,
              const TWorkbookFileLimits &iLimits,
              THandler &ioHandler)
{
    QXmlStreamReader xml;
    xml.setNamespaceProcessing(false);
    TRawCrKeeper keeper;
    int depth = 0;
    const auto fail = [&](const QString &iReason) {
        Fail(QStringLiteral("the part \"%1\" is damaged at line %2: %3")
                 .arg(iName)
                 .arg(xml.lineNumber())
                 .arg(iReason));
    };
    // Reads tokens until the data added so far is used up. It runs once per chunk, so a part is
    // handled as it inflates and is not held in memory as a whole.
    const auto drain = [&] {
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                // The root element has depth 1. The test comes before the handler sees the
                // element.
                if (++depth > iLimits.Depth)
                    fail(QStringLiteral("elements nest deeper than %1").arg(iLimits.Depth));
                const QStringView name = xml.name();
                ioHandler.Start(name, xml.attributes(), depth);
                break;
            }
            case QXmlStreamReader::EndElement:
                // The depth is lowered after the call, so Start and End of an element get the same
                // number.
                ioHandler.End(xml.name(), depth);
                --depth;
                break;
            case QXmlStreamReader::Characters:
                // A text may arrive in several pieces, for instance when a chunk ends inside it.
                // Handlers therefore append, and use the text once End has come.
                ioHandler.Text(xml.text());
                break;
            case QXmlStreamReader::DTD:
                // Without a DTD a file cannot declare entities of its own, which rules out short
                // entities that expand into huge texts.
                fail(QStringLiteral("a document type declaration is not allowed"));
                break;
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("the entity \"%1\" is unknown").arg(xml.name()));
                break;
            case QXmlStreamReader::Invalid:
                // Running out of data is no failure yet: the next addData lets the reader go on
                // from where it stopped. A part that really ends early is caught after the last
                // drain.
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return;
                fail(xml.errorString());
                break;
            default:
                break;
            }
        }
    };
    // Each inflated piece goes through the CR keeper into the parser and is drained at once. A
    // failure thrown by a handler passes through Read, which closes the part.
    ioZip.Read(iName, [&](const char *iData, qsizetype iSize) {
        xml.addData(keeper.Take(iData, iSize, false));
        drain();
    });
    // Nothing follows any more, so the keeper can decide about what it still holds.
    xml.addData(keeper.Take("", 0, true));
    drain();
    // If the root element was never closed, the premature end that drain let pass is still set and
    // is reported here.
    if (!xml.atEnd() || xml.hasError())
        fail(xml.hasError() ? xml.errorString() : QStringLiteral("the part ends early"));
}

// Valid until the reader reads on.
QStringView AttributeView(const QXmlStreamAttributes &iAttributes, QLatin1StringView iName)
{
    // Prefixed names ("r:id") are matched by their local part.
    for (const QXmlStreamAttribute &attribute : iAttributes) {
        // The whole local part must match: "id" finds "r:id" but not "sheetId". The first match
        // wins.
        const QStringView name = attribute.qualifiedName();
        const qsizetype colon = name.indexOf(u':');
        if ((colon < 0 ? name : name.mid(colon + 1)) == iName)
            return attribute.value();
    }
    return QStringView();
}

// Makes a copy, which may be kept after the reader has moved on.
QString Attribute(const QXmlStreamAttributes &iAttributes, QLatin1StringView iName)
{
    return AttributeView(iAttributes, iName).toString();
}

QStringView LocalName(QStringView iName)
{
    const qsizetype colon = iName.indexOf(u':');
    return colon < 0 ? iName : iName.mid(colon + 1);
}

bool IsTrue(QStringView iValue)
{
    return iValue == u"1" || iValue == u"true";
}

// An attribute that must be a number in [iMin, iMax]; iDefault when absent.
qint64 Number(const QXmlStreamAttributes &iAttributes,
              QLatin1StringView iName,
              qint64 iMin,
              qint64 iMax,
              qint64 iDefault)
{
    const QStringView text = AttributeView(iAttributes, iName);
    // An empty attribute counts as absent. iDefault is returned without the range test, so a
    // caller whose default can leave the range, as in StartRow, must check the result.
    if (text.isEmpty())
        return iDefault;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < iMin || value > iMax)
        Fail(QStringLiteral("\"%1\" is no %2 between %3 and %4")
                 .arg(text.left(40), iName)
                 .arg(iMin)
                 .arg(iMax));
    return value;
}

// ---- relationships and part names

// "xl/worksheets/../charts/chart1.xml" relative to a part's folder; "/xl/..." from the root.
QString ResolvePart(const QString &iFrom, const QString &iTarget)
{
    // From "xl/worksheets/sheet1.xml" the pieces are xl and worksheets once the file name is gone.
    // The target "../charts/chart1.xml" drops worksheets and gives "xl/charts/chart1.xml". An
    // empty iFrom, the package itself, splits into one empty piece, and removing it leaves the
    // root.
    QStringList parts;
    if (!iTarget.startsWith(u'/')) {
        parts = iFrom.split(u'/');
        parts.removeLast();
    }
    for (const QString &piece : iTarget.split(u'/', Qt::SkipEmptyParts)) {
        // A ".." at the root is ignored, so the result stays a name within the archive.
        if (piece == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (piece != u".") {
            parts.append(piece);
        }
    }
    return parts.join(u'/');
}

struct TRelation
{
    QString Type; // the last piece of the type's URI: "worksheet", "styles", ...
    QString Target;
};

// The relations of iPart, by id; none when it has no relations part.
QHash<QString, TRelation>
ReadRelations(TZipArchive &ioZip, const QString &iPart, const TWorkbookFileLimits &iLimits)
{
    // "xl/workbook.xml" has its relations in "xl/_rels/workbook.xml.rels". An empty iPart gives
    // "_rels/.rels", those of the whole package.
    const qsizetype slash = iPart.lastIndexOf(u'/');
    const QString name = iPart.left(slash + 1) + QStringLiteral("_rels/") + iPart.mid(slash + 1)
        + QStringLiteral(".rels");
    QHash<QString, TRelation> result;
    if (!ioZip.Has(name))
        return result;
    struct THandler
    {
        const QString &Part;
        QHash<QString, TRelation> &Result;
        void Start(QStringView iName, const QXmlStreamAttributes &iAttributes, int)
        {
            // External targets, such as web links, name nothing in the archive, and ResolvePart
            // would make a false part name of them.
            if (LocalName(iName) != u"Relationship"
                || Attribute(iAttributes, QLatin1StringView("TargetMode")) == u"External")
                return;
            const QString type = Attribute(iAttributes, QLatin1StringView("Type"));
            Result.insert(
                Attribute(iAttributes, QLatin1StringView("Id")),
                { type.mid(type.lastIndexOf(u'/') + 1),
                  ResolvePart(Part, Attribute(iAttributes, QLatin1StringView("Target"))) });
        }
        void End(QStringView, int) { }
        void Text(QStringView) { }
    } handler { iPart, result };
    ParseXml(ioZip, name, iLimits, handler);
    return result;
}

QString FindRelation(const QHash<QString, TRelation> &iRelations, QLatin1StringView iType)
{
    // The hash has no fixed order, so this suits types that a part names once. An empty result
    // means that there is none.
    for (const TRelation &relation : iRelations)
        if (relation.Type == iType)
            return relation.Target;
    return QString();
}

// ---- cells

// "B7" into 1-based row and column; false for anything else or beyond XFD1048576.
bool ParseCellName(QStringView iText, int &oRow, int &oColumn)
{
    // Letters are read as digits of base 26 from A = 1 to Z = 26: "XFD" gives 24, then 24 * 26 + 6
    // = 630, then 630 * 26 + 4 = 16384. The limits are tested after each character, so a long text
    // stops early and nothing overflows.
    qsizetype i = 0;
    qint64 column = 0;
    while (i < iText.size()
           && ((iText[i] >= u'A' && iText[i] <= u'Z') || (iText[i] >= u'a' && iText[i] <= u'z'))) {
        column = column * 26 + (iText[i].toUpper().unicode() - u'A' + 1);
        if (column > XlMaxColumns)
            return false;
        ++i;
    }
    qint64 row = 0;
    const qsizetype digits = i;
    while (i < iText.size() && iText[i] >= u'0' && iText[i] <= u'9') {
        row = row * 10 + (iText[i].unicode() - u'0');
        if (row > XlMaxRows)
            return false;
        ++i;
    }
    // Letters and digits are both required and nothing may follow, so "B", "7", "B0" and "$B$7"
    // fail. The outputs are written on success alone.
    if (i != iText.size() || i == digits || column == 0 || row == 0)
        return false;
    oRow = int(row);
    oColumn = int(column);
    return true;
}

bool ParseNumber(QStringView iText, double &oNumber)
{
    // std::from_chars does not depend on the locale, so the decimal separator is the point on any
    // system. It needs plain characters, hence the copy; a text of 64 characters or more is
    // refused, not cut.
    char buffer[64];
    const QStringView text = iText.trimmed();
    if (text.isEmpty() || text.size() >= qsizetype(sizeof buffer))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Narrowing could turn a foreign character into a digit: U+0131 would lose its high byte
        // and become '1'.
        if (text[i].unicode() > 127)
            return false;
        buffer[i] = char(text[i].unicode());
    }
    // from_chars accepts a leading minus but no plus, so a plus is stepped over.
    const qsizetype skip = buffer[0] == '+' ? 1 : 0;
    const auto result = std::from_chars(buffer + skip, buffer + text.size(), oNumber);
    // The whole text must be used up, so "1,5" and "12 3" fail. from_chars also reads "inf" and
    // "nan", which isfinite turns away.
    return result.ec == std::errc() && result.ptr == buffer + text.size() && std::isfinite(oNumber);
}

// ---- styles

// The formats of the built-in number format ids a file may name without defining them.
QString BuiltinNumberFormat(int iId)
{
    // An id that is not listed, such as 5, becomes General. The backslash in the format of id 13
    // prevents a trigraph; the text itself holds plain question marks.
    static const QHash<int, QString> formats {
        { 0, QStringLiteral("General") },
        { 1, QStringLiteral("0") },
        { 2, QStringLiteral("0.00") },
        { 3, QStringLiteral("#,##0") },
        { 4, QStringLiteral("#,##0.00") },
        { 9, QStringLiteral("0%") },
        { 10, QStringLiteral("0.00%") },
        { 11, QStringLiteral("0.00E+00") },
        { 12, QStringLiteral("# ?/?") },
        { 13, QStringLiteral("# ?\?/??") },
        { 14, QStringLiteral("mm-dd-yy") },
        { 15, QStringLiteral("d-mmm-yy") },
        { 16, QStringLiteral("d-mmm") },
        { 17, QStringLiteral("mmm-yy") },
        { 18, QStringLiteral("h:mm AM/PM") },
        { 19, QStringLiteral("h:mm:ss AM/PM") },
        { 20, QStringLiteral("h:mm") },
        { 21, QStringLiteral("h:mm:ss") },
        { 22, QStringLiteral("m/d/yy h:mm") },
        { 37, QStringLiteral("#,##0 ;(#,##0)") },
        { 38, QStringLiteral("#,##0 ;[Red](#,##0)") },
        { 39, QStringLiteral("#,##0.00;(#,##0.00)") },
        { 40, QStringLiteral("#,##0.00;[Red](#,##0.00)") },
        { 45, QStringLiteral("mm:ss") },
        { 46, QStringLiteral("[h]:mm:ss") },
        { 47, QStringLiteral("mmss.0") },
        { 48, QStringLiteral("##0.0E+0") },
        { 49, QStringLiteral("@") },
    };
    return formats.value(iId, QStringLiteral("General"));
}

// A colour element's rgb ("FFRRGGBB") in the model's order; -1 for a theme or indexed colour.
int ColorOf(const QXmlStreamAttributes &iAttributes)
{
    // The last six digits leave out the alpha byte: "FF112233" gives 112233, whose red and blue
    // are then exchanged. An element without rgb gives an empty text, which does not convert, and
    // so -1.
    const QString rgb = Attribute(iAttributes, QLatin1StringView("rgb"));
    bool ok = false;
    const uint value = rgb.right(6).toUInt(&ok, 16);
    return ok && rgb.size() >= 6 ? SwapRedBlue(int(value)) : -1;
}

// The tables of the styles part in the order of the file. Cell formats name fonts, fills and
// borders by position, so an element gets its entry even when nothing in it can be kept.
struct TStyleTables
{
    QHash<int, QString> NumberFormats;
    struct TFont
    {
        bool Bold = false;
        int Color = 0;
    };
    std::vector<TFont> Fonts;
    std::vector<int> Fills; // interior colour or -1
    std::vector<std::array<TCellEdge, 4>> Borders;
    std::vector<TCellFormat> Xfs;
};

// Fills the tables while the styles part streams by. An xf is resolved as soon as it starts, so
// number formats, fonts, fills and borders must stand before cellXfs, which is the order of the
// OOXML schema.
class TStylesHandler
{
public:
    explicit TStylesHandler(TStyleTables &oTables)
        : FTables(oTables)
    {
    }
    void Start(QStringView iName, const QXmlStreamAttributes &iAttributes, int)
    {
        const QStringView name = LocalName(iName);
        // The same element names occur in several sections: dxfs has fonts and fills of its own,
        // cellStyleXfs has xf elements. Their sections are tracked too, so that those entries are
        // passed over and do not shift the positions in the tables.
        if (name == u"numFmts" || name == u"fonts" || name == u"fills" || name == u"borders"
            || name == u"cellXfs" || name == u"cellStyleXfs" || name == u"dxfs") {
            FSection = name.toString();
            return;
        }
        if (FSection == u"numFmts" && name == u"numFmt") {
            FTables.NumberFormats.insert(
                int(Number(iAttributes, QLatin1StringView("numFmtId"), 0, 100000, 0)),
                Attribute(iAttributes, QLatin1StringView("formatCode")));
        } else if (FSection == u"fonts") {
            // A bare b element means bold, and a val of "0" turns it off. Theme and indexed
            // colours come as -1 from ColorOf and become 0, black.
            if (name == u"font")
                FTables.Fonts.emplace_back();
            else if (name == u"b" && !FTables.Fonts.empty())
                FTables.Fonts.back().Bold
                    = Attribute(iAttributes, QLatin1StringView("val")).isEmpty()
                    || IsTrue(Attribute(iAttributes, QLatin1StringView("val")));
            else if (name == u"color" && !FTables.Fonts.empty())
                FTables.Fonts.back().Color = std::max(ColorOf(iAttributes), 0);
        } else if (FSection == u"fills") {
            // A fill starts as -1, no fill, and gets a colour only from the fgColor of a solid
            // pattern; other patterns stay without fill. A solid fill in a theme colour becomes 0,
            // so that the cell still counts as filled.
            if (name == u"fill")
                FTables.Fills.push_back(-1);
            else if (name == u"patternFill" && !FTables.Fills.empty())
                FSolid = Attribute(iAttributes, QLatin1StringView("patternType")) == u"solid";
            else if (name == u"fgColor" && FSolid && !FTables.Fills.empty())
                FTables.Fills.back() = std::max(ColorOf(iAttributes), 0);
        } else if (FSection == u"borders") {
            if (name == u"border") {
                FTables.Borders.emplace_back();
                FEdge = -1;
            } else if (!FTables.Borders.empty()) {
                // The positions follow xlEdgeLeft, xlEdgeTop, xlEdgeBottom and xlEdgeRight, the
                // order of TCellFormat::Edges. Changing the order here would swap the borders of
                // every cell.
                static const QStringView edges[] = { u"left", u"top", u"bottom", u"right" };
                for (int e = 0; e < 4; ++e)
                    if (name == edges[e]) {
                        // Remembered for the colour, which arrives as a child element of the edge.
                        FEdge = e;
                        const QString style = Attribute(iAttributes, QLatin1StringView("style"));
                        // A style that the table does not know leaves the edge without a line.
                        for (const TFileBorderStyle &known : FileBorderStyles)
                            if (style == QLatin1StringView(known.Name))
                                FTables.Borders.back()[size_t(e)]
                                    = { 0, known.LineStyle, known.Weight };
                        return;
                    }
                if (name == u"color" && FEdge >= 0) {
                    TCellEdge &edge = FTables.Borders.back()[size_t(FEdge)];
                    // An edge without a line keeps colour 0, so formats that differ in an
                    // invisible colour alone compare equal and share one entry of the pool.
                    if (edge.LineStyle != xlLineStyleNone)
                        edge.Color = std::max(ColorOf(iAttributes), 0);
                }
            }
        } else if (FSection == u"cellXfs") {
            if (name == u"xf") {
                TCellFormat format;
                // Position 0 passes even when the table is empty, as it also stands for a missing
                // attribute; the size tests below then keep the defaults of TCellFormat. A higher
                // position past the table fails the file.
                const auto index = [&](const char *iName, size_t iCount) {
                    const qint64 value
                        = Number(iAttributes, QLatin1StringView(iName), 0, 1 << 24, 0);
                    if (value > 0 && size_t(value) >= iCount)
                        Fail(QStringLiteral("a cell format names %1 %2 past the table")
                                 .arg(iName)
                                 .arg(value));
                    return size_t(value);
                };
                const int numberFormat
                    = int(Number(iAttributes, QLatin1StringView("numFmtId"), 0, 100000, 0));
                // A definition in the file goes before the built-in format of the same id.
                format.NumberFormat = FTables.NumberFormats.contains(numberFormat)
                    ? FTables.NumberFormats.value(numberFormat)
                    : BuiltinNumberFormat(numberFormat);
                if (format.NumberFormat.isEmpty())
                    format.NumberFormat = QStringLiteral("General");
                if (const size_t font = index("fontId", FTables.Fonts.size());
                    font < FTables.Fonts.size()) {
                    format.Bold = FTables.Fonts[font].Bold;
                    format.FontColor = FTables.Fonts[font].Color;
                }
                if (const size_t fill = index("fillId", FTables.Fills.size());
                    fill < FTables.Fills.size())
                    format.Interior = FTables.Fills[fill];
                if (const size_t border = index("borderId", FTables.Borders.size());
                    border < FTables.Borders.size())
                    format.Edges = FTables.Borders[border];
                // Stored before its alignment element arrives, which then changes the last entry.
                FTables.Xfs.push_back(format);
            } else if (name == u"alignment" && !FTables.Xfs.empty()) {
                TCellFormat &format = FTables.Xfs.back();
                const QString horizontal = Attribute(iAttributes, QLatin1StringView("horizontal"));
                if (horizontal == u"left")
                    format.HorizontalAlignment = xlLeft;
                else if (horizontal == u"center")
                    format.HorizontalAlignment = xlCenter;
                else if (horizontal == u"right")
                    format.HorizontalAlignment = xlRight;
                const QString vertical = Attribute(iAttributes, QLatin1StringView("vertical"));
                if (vertical == u"top")
                    format.VerticalAlignment = xlTop;
                else if (vertical == u"center")
                    format.VerticalAlignment = xlCenter;
            }
        }
    }
    void End(QStringView iName, int)
    {
        // After the section's end its name no longer applies, so elements that follow are not
        // taken for entries of it.
        const QStringView name = LocalName(iName);
        if (name == FSection)
            FSection.clear();
        else if (name == u"patternFill")
            FSolid = false;
    }
    void Text(QStringView) { }

private:
    TStyleTables &FTables;
    QString FSection;
    bool FSolid = false;
    int FEdge = -1;
};

// ---- text runs: shared strings and comments

// Collects the text of "t" elements (outside phonetic runs) between Begin and Finish.
class TTextCollector
{
public:
    void Start(QStringView iName)
    {
        // Phonetic runs give the reading of a text and are not part of it. They are counted, so
        // text is taken up again once the last open one has ended.
        if (iName == u"rPh")
            ++FPhonetic;
        else if (iName == u"t" && !FPhonetic)
            FInText = true;
    }
    void End(QStringView iName)
    {
        if (iName == u"rPh")
            --FPhonetic;
        else if (iName == u"t")
            FInText = false;
    }
    void Text(QStringView iText)
    {
        if (FInText)
            FText += iText;
    }
    QString Take()
    {
        // Escapes are resolved after the runs are joined: "Net " and "sales" give "Net sales". The
        // buffer is emptied, so the next item starts afresh.
        QString text = UnescapeFileText(FText);
        FText.clear();
        return text;
    }

private:
    QString FText;
    bool FInText = false;
    int FPhonetic = 0;
};

// Reads the string table. Cells name its entries by position, counted from 0.
class TSharedStringsHandler
{
public:
    explicit TSharedStringsHandler(std::vector<QString> &oStrings)
        : FStrings(oStrings)
    {
    }
    void Start(QStringView iName, const QXmlStreamAttributes &, int)
    {
        const QStringView name = LocalName(iName);
        if (name == u"si")
            FInItem = true;
        else if (FInItem)
            FText.Start(name);
    }
    void End(QStringView iName, int)
    {
        const QStringView name = LocalName(iName);
        if (name == u"si") {
            // An empty item is pushed as well; leaving it out would shift every string after it.
            FStrings.push_back(FText.Take());
            FInItem = false;
        } else if (FInItem) {
            FText.End(name);
        }
    }
    void Text(QStringView iText) { FText.Text(iText); }

private:
    std::vector<QString> &FStrings;
    TTextCollector FText;
    bool FInItem = false;
};

// ---- the reader

class TWorkbookReader
{
public:
    // The archive is opened in the initializer list, so data that is no archive throws before the
    // workbook is touched.
    TWorkbookReader(THostWorkbook &ioWorkbook,
                    const QByteArray &iData,
                    const TWorkbookFileLimits &iLimits)
        : FWorkbook(ioWorkbook)
        , FLimits(iLimits)
        , FZip(iData, iLimits)
    {
    }

    // Follows the relations from the package to the workbook part and from there to the others.
    // The order matters: styles and strings come before the sheets, whose cells are checked
    // against both tables, and formulas come last, once all the sheets they may refer to exist.
    void Read()
    {
        const QHash<QString, TRelation> package = ReadRelations(FZip, QString(), FLimits);
        const QString book = FindRelation(package, QLatin1StringView("officeDocument"));
        if (book.isEmpty())
            Fail(QStringLiteral("it names no workbook part"));
        const QHash<QString, TRelation> relations = ReadRelations(FZip, book, FLimits);
        // Styles and shared strings are optional. Without them their tables stay empty, and a cell
        // that names a format above 0 or any shared string fails the file.
        if (const QString styles = FindRelation(relations, QLatin1StringView("styles"));
            !styles.isEmpty())
            ReadStyles(styles);
        if (const QString strings = FindRelation(relations, QLatin1StringView("sharedStrings"));
            !strings.isEmpty()) {
            TSharedStringsHandler handler(FStrings);
            ParseXml(FZip, strings, FLimits, handler);
        }
        ReadSheets(book, relations);
        if (FWorkbook.Sheets().empty())
            Fail(QStringLiteral("it holds no worksheet"));
        // The document's properties are optional too, and a relation that points to a missing part
        // is passed over.
        if (const QString core = FindRelation(package, QLatin1StringView("core-properties"));
            !core.isEmpty() && FZip.Has(core))
            ReadCore(core);
        LoadFormulas();
        // Comes last because reading itself reports changes, as AddChart does, and a workbook just
        // opened should not count as changed.
        FWorkbook.SetSaved(true);
    }

private:
    struct TSheetPart
    {
        QString Name;
        QString Part;
    };

    void ReadStyles(const QString &iPart)
    {
        TStyleTables tables;
        TStylesHandler handler(tables);
        ParseXml(FZip, iPart, FLimits, handler);
        // Each of the file's cell formats once into the shared pool.
        TFormatPool &pool = FWorkbook.Application()->Formats();
        // The position is the file's number of the format, the value its index in the pool. The
        // pool belongs to the application, so a format that it holds already is reused.
        FXfToPool.reserve(tables.Xfs.size());
        for (const TCellFormat &format : tables.Xfs)
            FXfToPool.push_back(pool.Intern(format));
    }

    // Collects the sheets from the workbook part first and then reads them one after the other, so
    // the worksheets are added in the order in which the file lists them.
    void ReadSheets(const QString &iBook, const QHash<QString, TRelation> &iRelations)
    {
        std::vector<TSheetPart> sheets;
        struct THandler
        {
            const QHash<QString, TRelation> &Relations;
            std::vector<TSheetPart> &Sheets;
            void Start(QStringView iName, const QXmlStreamAttributes &iAttributes, int)
            {
                if (LocalName(iName) != u"sheet")
                    return;
                // An unknown id gives an empty relation, whose type matches nothing, so the entry
                // is passed over.
                const TRelation relation
                    = Relations.value(Attribute(iAttributes, QLatin1StringView("id")));
                // Chart sheets and sheets of other kinds are not kept.
                if (relation.Type == u"worksheet")
                    Sheets.push_back(
                        { Attribute(iAttributes, QLatin1StringView("name")), relation.Target });
            }
            void End(QStringView, int) { }
            void Text(QStringView) { }
        } handler { iRelations, sheets };
        ParseXml(FZip, iBook, FLimits, handler);
        for (const TSheetPart &part : sheets) {
            // A name of white space alone counts as none.
            if (part.Name.trimmed().isEmpty())
                Fail(QStringLiteral("a worksheet has no name"));
            ReadSheet(*FWorkbook.AddWorksheet(part.Name), part.Part);
        }
    }

    void ReadSheet(THostWorksheet &ioSheet, const QString &iPart);
    void ReadComments(THostWorksheet &ioSheet, const QString &iPart);
    void ReadDrawing(THostWorksheet &ioSheet, const QString &iPart);
    void ReadChart(THostChartObject &ioChart, const QString &iPart);

    void ReadCore(const QString &iPart)
    {
        struct THandler
        {
            QString Description;
            bool In = false;
            void Start(QStringView iName, const QXmlStreamAttributes &, int)
            {
                // Start and End both set the flag anew, so text counts only directly inside the
                // description element and not in its neighbours.
                In = LocalName(iName) == u"description";
            }
            void End(QStringView, int) { In = false; }
            void Text(QStringView iText)
            {
                if (In)
                    Description += iText;
            }
        } handler;
        ParseXml(FZip, iPart, FLimits, handler);
        FWorkbook.SetComments(UnescapeFileText(handler.Description));
    }

    void CountCell()
    {
        // FCells belongs to the reader, so the limit holds for all sheets together. It is tested
        // before the cell is made.
        if (++FCells > FLimits.Cells)
            Fail(QStringLiteral("it holds more than %1 cells").arg(FLimits.Cells));
    }

    // The cell, made when missing; cells come row by row, so most are appended.
    TCell &Cell(THostWorksheet &ioSheet, int iRow, int iColumn)
    {
        TCellStore &store = ioSheet.Store();
        TCellStore::TColumn &column = store.MutableColumn(iColumn);
        // Behind the last row the cell is appended, which keeps the column sorted without a
        // search. A row at or before the last one takes the slower way below.
        if (column.empty() || column.back().Row < iRow) {
            CountCell();
            TCell &cell = column.emplace_back();
            cell.Row = iRow;
            return cell;
        }
        // A cell that is there already is not counted again; the caller overwrites its value and
        // format.
        if (!store.Find(iRow, iColumn))
            CountCell();
        return store.Obtain(iRow, iColumn);
    }

    void LoadFormulas()
    {
        // The formulas were queued while the sheets were read, so a formula may refer to a sheet
        // that stands later in the file. The engine and the cell both get the text, and the cell
        // keeps the result stored in the file as its value.
        TFormulaEngine &engine = FWorkbook.Application()->Engine();
        for (const auto &[position, text] : FFormulas) {
            THostWorksheet *sheet = FWorkbook.Application()->Sheet(position.Sheet);
            TCell *cell = sheet ? sheet->Store().Find(position.Row, position.Column) : nullptr;
            if (!cell)
                continue;
            // A formula that does not parse leaves its stored result and no formula.
            if (engine.LoadFormula(position, text))
                sheet->Store().SetFormulaText(*cell, text);
        }
    }

    // The sheet handler checks its cells against FStrings and FXfToPool, makes them through Cell
    // and queues their formulas in FFormulas.
    friend class TSheetHandler;

    THostWorkbook &FWorkbook;
    const TWorkbookFileLimits &FLimits;
    TZipArchive FZip;
    std::vector<QString> FStrings;
    std::vector<quint32> FXfToPool;
    // Position and text, with the leading '=', in reading order.
    std::vector<std::pair<TCellPos, QString>> FFormulas;
    qint64 FCells = 0;
};

// Reads one worksheet part. Between Start and End of a "c" element the pieces of a cell gather in
// the buffers, and EndCell makes one stored cell of them. Rows, columns and the outline setting go
// to the sheet at once, while the drawing's id is left for ReadSheet.
class TSheetHandler
{
public:
    TSheetHandler(TWorkbookReader &ioReader, THostWorksheet &ioSheet)
        : FReader(ioReader)
        , FSheet(ioSheet)
    {
    }

    QString DrawingId;
    QString CommentsId;

    void Start(QStringView iName, const QXmlStreamAttributes &iAttributes, int)
    {
        const QStringView name = LocalName(iName);
        if (FInCell) {
            // Text is gathered only inside these elements, so white space between the tags does
            // not get into a value.
            if (name == u"v" || name == u"f" || (name == u"t" && FInInline)) {
                FText.resize(0);
                FInText = true;
            }
            if (name == u"f") {
                FFormulaKind = Attribute(iAttributes, QLatin1StringView("t"));
                FSharedIndex = Attribute(iAttributes, QLatin1StringView("si"));
            } else if (name == u"is") {
                FInInline = true;
            }
            // Whatever stands inside a cell ends here, so it cannot be taken for a row, a column
            // or another cell.
            return;
        }
        if (name == u"c")
            StartCell(iAttributes);
        else if (name == u"row")
            StartRow(iAttributes);
        else if (name == u"col")
            Columns(iAttributes);
        else if (name == u"outlinePr")
            FSheet.SetSummaryRow(
                Attribute(iAttributes, QLatin1StringView("summaryBelow")) == u"0"
                        || Attribute(iAttributes, QLatin1StringView("summaryBelow")) == u"false"
                    ? xlSummaryAbove
                    : xlSummaryBelow);
        else if (name == u"drawing")
            DrawingId = Attribute(iAttributes, QLatin1StringView("id"));
    }

    void End(QStringView iName, int)
    {
        const QStringView name = LocalName(iName);
        if (!FInCell)
            return;
        if (name == u"v") {
            // Swapping hands the text over without a copy and leaves the old buffer for the next
            // element.
            FValue.swap(FText);
            FHasValue = true;
            FInText = false;
        } else if (name == u"f") {
            FFormula.swap(FText);
            FHasFormula = true;
            FInText = false;
        } else if (name == u"t" && FInInline) {
            // An inline string may consist of several runs, so they are added up, where a value or
            // a formula replaces the buffer.
            FInline += FText;
            FInText = false;
        } else if (name == u"is") {
            FInInline = false;
        } else if (name == u"c") {
            EndCell();
        }
    }

    void Text(QStringView iText)
    {
        if (FInText)
            FText += iText;
    }

private:
    void StartRow(const QXmlStreamAttributes &iAttributes)
    {
        // A row without a number follows the one before: after row 7 it is 8.
        FRow = int(Number(iAttributes, QLatin1StringView("r"), 1, XlMaxRows, qint64(FRow) + 1));
        // Number does not test its default, so a row without a number that follows the last row of
        // the sheet is caught here.
        if (FRow > XlMaxRows)
            Fail(QStringLiteral("a row lies beyond row %1").arg(XlMaxRows));
        // Cells without a reference count from the row's start again.
        FColumn = 0;
        THostWorksheet::TLineFlags flags;
        flags.Hidden = IsTrue(Attribute(iAttributes, QLatin1StringView("hidden")));
        flags.Level
            = int(Number(iAttributes, QLatin1StringView("outlineLevel"), 0, XlMaxOutlineLevel, 0));
        // Flags are stored only for lines that are hidden or grouped; the others keep the sheet's
        // defaults.
        if (flags.Hidden || flags.Level)
            FSheet.SetLineFlags(false, FRow, flags);
    }

    void Columns(const QXmlStreamAttributes &iAttributes)
    {
        const int first = int(Number(iAttributes, QLatin1StringView("min"), 1, XlMaxColumns, 1));
        // The lower limit is first, so a range that ends before it begins fails. Without max the
        // range is one column.
        const int last
            = int(Number(iAttributes, QLatin1StringView("max"), first, XlMaxColumns, first));
        THostWorksheet::TLineFlags flags;
        flags.Hidden = IsTrue(Attribute(iAttributes, QLatin1StringView("hidden")));
        flags.Level
            = int(Number(iAttributes, QLatin1StringView("outlineLevel"), 0, XlMaxOutlineLevel, 0));
        // Ranges that set just a width, for example, change nothing here and do not count towards
        // the limit below.
        if (!flags.Hidden && !flags.Level)
            return;
        // Column ranges may repeat; their work is bounded as if each column came once.
        FColumnSteps += last - first + 1;
        // The steps add up over the whole sheet and may reach four times the number of columns,
        // 65536 in all. Otherwise many ranges over the full width could keep the loop below busy
        // for very long.
        if (FColumnSteps > 4 * qint64(XlMaxColumns))
            Fail(QStringLiteral("its column ranges overlap too often"));
        for (int c = first; c <= last; ++c)
            FSheet.SetLineFlags(true, c, flags);
    }

    void StartCell(const QXmlStreamAttributes &iAttributes)
    {
        // From here to EndCell the handler is inside a cell. The flags are cleared because a cell
        // may lack a value or a formula, and what the last cell left would be taken for its own.
        FInCell = true;
        FHasValue = FHasFormula = FInInline = FInText = false;
        // Emptied, not freed: the next cell reuses the buffers.
        FValue.resize(0);
        FFormula.resize(0);
        FInline.resize(0);
        FFormulaKind.resize(0);
        FSharedIndex.resize(0);
        // A cell that stands outside any row is put into row 1.
        if (FRow == 0)
            FRow = 1;
        const QStringView reference = AttributeView(iAttributes, QLatin1StringView("r"));
        if (reference.isEmpty()) {
            // Without a reference the cell stands one column right of the last one: after C5 comes
            // D5. A reference sets FColumn, so cells without one go on from there.
            if (++FColumn > XlMaxColumns)
                Fail(QStringLiteral("a cell lies beyond column XFD"));
        } else {
            int row = 0;
            if (!ParseCellName(reference, row, FColumn))
                Fail(QStringLiteral("\"%1\" is no cell within A1:XFD1048576")
                         .arg(reference.left(40)));
            // The row is given twice, by the row element and by the reference, and both must
            // agree.
            if (row != FRow)
                Fail(QStringLiteral("the cell %1 stands in row %2").arg(reference).arg(FRow));
        }
        const QStringView type = AttributeView(iAttributes, QLatin1StringView("t"));
        // A missing type means a number, as the format defines it. Formula is the type of a
        // formula's text result, not of formulas in general.
        FType = type.isEmpty() || type == u"n" ? TType::Number
            : type == u"s"                     ? TType::Shared
            : type == u"str"                   ? TType::Formula
            : type == u"inlineStr"             ? TType::Inline
            : type == u"b"                     ? TType::Boolean
            : type == u"e"                     ? TType::Error
                                               : TType::Other;
        const qint64 style = Number(iAttributes, QLatin1StringView("s"), 0, 1 << 30, 0);
        // Checked here because the position is used to read FXfToPool just below. Without a styles
        // part the table is empty and any format above 0 fails.
        if (style > 0 && size_t(style) >= FReader.FXfToPool.size())
            Fail(QStringLiteral("the cell %1%2 names the cell format %3 past the table of %4")
                     .arg(ColumnLetters(FColumn))
                     .arg(FRow)
                     .arg(style)
                     .arg(FReader.FXfToPool.size()));
        // Format 0, or none given, is the default format, index 0 of the pool.
        FStyle = style > 0 ? FReader.FXfToPool[size_t(style)] : 0;
    }

    void EndCell()
    {
        // Turns the gathered texts into one stored cell. The type decides how the value is read;
        // the formula is then worked out on its own, since a cell may have both.
        FInCell = false;
        // Builds the cell's name for the messages, and so runs only when the cell fails.
        const auto where = [&] { return ColumnLetters(FColumn) + QString::number(FRow); };
        QVariant value;
        if (FType == TType::Shared) {
            if (FHasValue) {
                bool ok = false;
                // The text is the string's position: "3" takes the fourth entry. A sign, a
                // fraction or a position at or past the table's end fails.
                const qulonglong index = QStringView(FValue).trimmed().toULongLong(&ok);
                if (!ok || index >= FReader.FStrings.size())
                    Fail(QStringLiteral("the cell %1 names the string %2 past the table of %3")
                             .arg(where(), FValue.left(20))
                             .arg(FReader.FStrings.size()));
                value = FReader.FStrings[size_t(index)];
            }
        } else if (FType == TType::Formula) {
            value = UnescapeFileText(FValue);
        } else if (FType == TType::Inline) {
            value = UnescapeFileText(FInline);
        } else if (FType == TType::Boolean) {
            if (FHasValue)
                value = IsTrue(QStringView(FValue).trimmed());
        } else if (FType == TType::Error) {
            if (FHasValue)
                value = CellErrorFromText(FValue.trimmed());
        } else if (FType == TType::Other) {
            value = FValue; // a date as text, or a kind this reader does not know
        } else if (FHasValue && !QStringView(FValue).trimmed().isEmpty()) {
            double number = 0;
            if (!ParseNumber(FValue, number))
                Fail(QStringLiteral("the cell %1 holds \"%2\", no number")
                         .arg(where(), FValue.left(40)));
            value = number;
        }
        // An empty text counts as no value, so a cell that holds nothing else is not stored below.
        if (value.metaType().id() == QMetaType::QString && value.toString().isEmpty())
            value = QVariant();
        QString formula;
        // No kind means a plain formula, taken as it stands. A shared one is always looked up,
        // also when the cell itself turns out blank, because it may carry the text that others
        // need.
        if (FHasFormula && FFormulaKind.isEmpty()) {
            formula = FFormula;
        } else if (FHasFormula && FFormulaKind == u"shared") {
            formula = SharedFormula();
        }
        // Array formulas and data tables keep their results only.
        if (!value.isValid() && !FStyle && formula.isEmpty())
            return;
        // Cells that have neither value, format nor formula have left above, so the store gets no
        // blank ones from here.
        TCell &cell = FReader.Cell(FSheet, FRow, FColumn);
        cell.Value = value;
        cell.Format = FStyle;
        // Queued and not loaded yet, since sheets that the formula names may still be missing. The
        // file writes formulas without '=', which is added here.
        if (!formula.trimmed().isEmpty())
            FReader.FFormulas.push_back(
                { TCellPos { FSheet.Id(), FRow, FColumn }, u'=' + formula.trimmed() });
    }

    // A shared formula: its first cell gives the text, the others shift it to their place.
    QString SharedFormula()
    {
        // The cell that carries the text stands first in its group. Its place is kept with the
        // text, as the base for the shifts of the others.
        if (!FFormula.trimmed().isEmpty()) {
            FShared.insert(FSharedIndex, { FRow, FColumn, FFormula.trimmed() });
            return FFormula;
        }
        // An index that no earlier cell has defined gives no formula, and the cell keeps its
        // result.
        const auto found = FShared.constFind(FSharedIndex);
        if (found == FShared.constEnd())
            return QString();
        // With "A2*2" given in B2, the cell B5 shifts it by 5 - 2 = 3 rows and 2 - 2 = 0 columns.
        // ShiftFormula is given the text with '=', which mid(1) takes off again because EndCell
        // adds its own. A text that does not parse leaves the stored result.
        try {
            return TFormulaEngine::ShiftFormula(
                       u'=' + found->Text, FRow - found->Row, FColumn - found->Column)
                .mid(1);
        } catch (const TFormulaSyntaxError &) {
            return QString();
        }
    }

    struct TShared
    {
        int Row;
        int Column;
        QString Text;
    };

    TWorkbookReader &FReader;
    THostWorksheet &FSheet;
    // 0 before the first row, which lets a first row without a number become 1.
    int FRow = 0;
    int FColumn = 0;
    bool FInCell = false;
    bool FInText = false;
    bool FInInline = false;
    bool FHasValue = false;
    bool FHasFormula = false;
    quint32 FStyle = 0;
    enum class TType { Number, Shared, Formula, Inline, Boolean, Error, Other };
    TType FType = TType::Number;
    QString FText;
    QString FValue;
    QString FFormula;
    QString FFormulaKind;
    QString FSharedIndex;
    QString FInline;
    // The shared formulas of this sheet by their index; the handler is made anew for each sheet,
    // so the indexes of two sheets do not mix.
    QHash<QString, TShared> FShared;
    qint64 FColumnSteps = 0;
};

void TWorkbookReader::ReadSheet(THostWorksheet &ioSheet, const QString &iPart)
{
    TSheetHandler handler(*this, ioSheet);
    ParseXml(FZip, iPart, FLimits, handler);
    // Comments and drawings are read after the cells. Comments are found by the type of their
    // relation, the drawing by the id that the sheet names. A missing part of either kind is
    // skipped, where a missing worksheet part fails the file.
    const QHash<QString, TRelation> relations = ReadRelations(FZip, iPart, FLimits);
    for (const TRelation &relation : relations)
        if (relation.Type == u"comments" && FZip.Has(relation.Target))
            ReadComments(ioSheet, relation.Target);
    if (!handler.DrawingId.isEmpty()) {
        const TRelation drawing = relations.value(handler.DrawingId);
        if (drawing.Type == u"drawing" && FZip.Has(drawing.Target))
            ReadDrawing(ioSheet, drawing.Target);
    }
}

void TWorkbookReader::ReadComments(THostWorksheet &ioSheet, const QString &iPart)
{
    // Each comment's place is read at its start and its runs are joined by the collector; the cell
    // is touched at the end, when the text is complete.
    struct THandler
    {
        TWorkbookReader &Reader;
        THostWorksheet &Sheet;
        TTextCollector Runs;
        int Row = 0;
        int Column = 0;
        bool In = false;
        void Start(QStringView iName, const QXmlStreamAttributes &iAttributes, int)
        {
            const QStringView name = LocalName(iName);
            if (name == u"comment") {
                const QString reference = Attribute(iAttributes, QLatin1StringView("ref"));
                if (!ParseCellName(reference, Row, Column))
                    Fail(QStringLiteral("a comment stands at \"%1\", no cell within A1:XFD1048576")
                             .arg(reference));
                In = true;
            } else if (In) {
                Runs.Start(name);
            }
        }
        void End(QStringView iName, int)
        {
            const QStringView name = LocalName(iName);
            if (name == u"comment") {
                In = false;
                // A comment may stand on a cell that holds nothing else. Such a cell is made here
                // and counts towards the limit like any other.
                if (!Sheet.Store().Find(Row, Column))
                    Reader.CountCell();
                // Obtain may insert into the column and so move its cells, which is why the
                // reference is fetched anew for each comment.
                TCell &cell = Sheet.Store().Obtain(Row, Column);
                TCellExtra &extra = Sheet.Store().ObtainExtra(cell);
                extra.Comment = Runs.Take();
                // Kept apart from the text, so an empty comment still exists.
                extra.HasComment = true;
            } else if (In) {
                Runs.End(name);
            }
        }
        void Text(QStringView iText) { Runs.Text(iText); }
    } handler { *this, ioSheet, {} };
    ParseXml(FZip, iPart, FLimits, handler);
}

// Gathers the anchors with their place, name and chart id first, and adds the charts once the
// drawing's relations are known.
void TWorkbookReader::ReadDrawing(THostWorksheet &ioSheet, const QString &iPart)
{
    struct TAnchor
    {
        int Row = 0;
        int Column = 0;
        QString Name;
        QString ChartId;
    };
    struct THandler
    {
        std::vector<TAnchor> Anchors;
        bool InFrom = false;
        QString Field;
        QString Digits;
        void Start(QStringView iName, const QXmlStreamAttributes &iAttributes, int)
        {
            const QStringView name = LocalName(iName);
            // An absolute anchor has no "from" element; its place stays 0, 0 and the chart stands
            // at A1.
            if (name == u"twoCellAnchor" || name == u"oneCellAnchor" || name == u"absoluteAnchor")
                Anchors.emplace_back();
            else if (Anchors.empty())
                return;
            else if (name == u"from")
                InFrom = true;
            else if (InFrom && (name == u"col" || name == u"row")) {
                // Only the row and column inside "from" are taken; those in "to", the lower right
                // corner, are passed over.
                Field = name.toString();
                Digits.clear();
            } else if (name == u"cNvPr")
                Anchors.back().Name = Attribute(iAttributes, QLatin1StringView("name"));
            else if (name == u"chart")
                Anchors.back().ChartId = Attribute(iAttributes, QLatin1StringView("id"));
        }
        void End(QStringView iName, int)
        {
            const QStringView name = LocalName(iName);
            if (name == u"from") {
                InFrom = false;
            } else if (!Field.isEmpty() && name == Field) {
                bool ok = false;
                const int value = Digits.trimmed().toInt(&ok);
                const int limit = Field == u"row" ? XlMaxRows : XlMaxColumns;
                // Places in a drawing count from 0, so the last one allowed is the limit less 1,
                // and the 1 added for AddChart stays within the sheet: row 4 becomes row 5.
                if (!ok || value < 0 || value >= limit)
                    Fail(QStringLiteral("a drawing stands at %1 %2, beyond the sheet")
                             .arg(Field, Digits.left(20)));
                (Field == u"row" ? Anchors.back().Row : Anchors.back().Column) = value;
                Field.clear();
            }
        }
        void Text(QStringView iText)
        {
            if (!Field.isEmpty())
                Digits += iText;
        }
    } handler;
    ParseXml(FZip, iPart, FLimits, handler);
    const QHash<QString, TRelation> relations = ReadRelations(FZip, iPart, FLimits);
    for (const TAnchor &anchor : handler.Anchors) {
        const TRelation chart = relations.value(anchor.ChartId);
        if (anchor.ChartId.isEmpty() || chart.Type != u"chart" || !FZip.Has(chart.Target))
            continue; // pictures and other shapes are not kept
        // AddChart throws on a name that is taken already. A missing or repeated name is passed as
        // empty, and AddChart then chooses a free "Chart n".
        const QString name
            = anchor.Name.isEmpty() || ioSheet.FindChart(anchor.Name) ? QString() : anchor.Name;
        ReadChart(*ioSheet.AddChart(anchor.Row + 1, anchor.Column + 1, name), chart.Target);
    }
}

void TWorkbookReader::ReadChart(THostChartObject &ioChart, const QString &iPart)
{
    // Reads a chart's type and, for each series, the references of its name, categories and
    // values. Part tells which of the three is open, so one "f" branch serves them all.
    struct THandler
    {
        std::vector<TChartSeries> Series;
        int Type = 0;
        QString Part; // "tx", "cat" or "val" of the series
        // Depth of the open part's element, used to tell a name given as text from the cached text
        // of a reference.
        int PartDepth = 0;
        bool InSeries = false;
        bool InFormula = false;
        bool InLiteral = false;
        QString Buffer;
        void Start(QStringView iName, const QXmlStreamAttributes &iAttributes, int iDepth)
        {
            const QStringView name = LocalName(iName);
            // The first chart element decides, so in a combined chart later ones do not change the
            // type.
            if (!Type) {
                if (name == u"barChart" || name == u"bar3DChart")
                    Type = xlColumnClustered;
                else if (name == u"lineChart" || name == u"line3DChart")
                    Type = xlLine;
                else if (name == u"pieChart" || name == u"pie3DChart" || name == u"doughnutChart")
                    Type = xlPie;
                else if (name == u"areaChart" || name == u"area3DChart")
                    Type = xlArea;
            }
            // barDir is a child of the bar chart and comes after the type was set to columns;
            // "bar" turns it into horizontal bars.
            if (name == u"barDir" && Attribute(iAttributes, QLatin1StringView("val")) == u"bar")
                Type = xlBarClustered;
            if (name == u"ser") {
                InSeries = true;
                Series.emplace_back();
            } else if (InSeries && Part.isEmpty()
                       && (name == u"tx" || name == u"cat" || name == u"val")) {
                Part = name.toString();
                PartDepth = iDepth;
            } else if (InSeries && !Part.isEmpty() && name == u"f") {
                InFormula = true;
                Buffer.clear();
            } else if (InSeries && Part == u"tx" && name == u"v" && iDepth == PartDepth + 1) {
                // A name given as text; the cached text of a reference lies deeper.
                InLiteral = true;
                Buffer.clear();
            }
        }
        void End(QStringView iName, int)
        {
            const QStringView name = LocalName(iName);
            if (name == u"ser") {
                InSeries = false;
            } else if (!Part.isEmpty() && name == Part) {
                Part.clear();
            } else if (InFormula && name == u"f") {
                InFormula = false;
                const QString reference = Buffer.trimmed();
                if (Part == u"tx")
                    Series.back().Name = reference;
                else if (Part == u"cat")
                    Series.back().Categories = reference;
                else if (Part == u"val")
                    Series.back().Values = reference;
            } else if (InLiteral && name == u"v") {
                InLiteral = false;
                QString literal = UnescapeFileText(Buffer);
                // The name is stored as a quoted text, as in a series formula, with inner quotes
                // doubled: Say "Hi" becomes "Say ""Hi""".
                literal.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                Series.back().Name = u'"' + literal + u'"';
            }
        }
        void Text(QStringView iText)
        {
            if (InFormula || InLiteral)
                Buffer += iText;
        }
    } handler;
    ParseXml(FZip, iPart, FLimits, handler);
    // The series of all chart elements land in one list, which is cut to the same number that
    // SourceDataSeries keeps to.
    if (int(handler.Series.size()) > XlMaxChartSeries)
        handler.Series.resize(size_t(XlMaxChartSeries));
    // SeriesFormula puts the parts between commas, where a leading '=' would be wrong.
    for (TChartSeries &series : handler.Series)
        for (QString *part : { &series.Name, &series.Categories, &series.Values })
            if (part->startsWith(u'='))
                part->remove(0, 1);
    // A chart of a kind not listed above is shown as columns.
    ioChart.SetChartType(handler.Type ? handler.Type : xlColumnClustered);
    ioChart.SetSeries(std::move(handler.Series));
}

} // namespace

void ReadWorkbookData(THostWorkbook &ioWorkbook,
                      const QByteArray &iData,
                      const TWorkbookFileLimits &iLimits)
{
    // Tested before the archive is opened, for callers that bring their own bytes; OpenWorkbook
    // tests the file's size as well.
    if (iData.size() > iLimits.FileBytes)
        Fail(QStringLiteral("it has more than %1 bytes").arg(iLimits.FileBytes));
    // The reader is a temporary of this statement, so the data and limits that it refers to
    // outlive it.
    TWorkbookReader(ioWorkbook, iData, iLimits).Read();
}

THostWorkbook *THostApplication::OpenWorkbook(const QString &iFilename)
{
    const QFileInfo info(iFilename);
    const QString name = info.fileName();
    // Workbooks are told apart by file name alone, without case: "Report.xlsx" from one folder
    // keeps "report.xlsx" from another from opening.
    for (const TComPtr<THostWorkbook> &workbook : FWorkbooks)
        if (workbook->Name().compare(name, Qt::CaseInsensitive) == 0)
            throw TExcelError(
                QStringLiteral("A workbook \"%1\" is open already; close it before opening \"%2\".")
                    .arg(workbook->Name(), iFilename));
    // Builds the error but does not throw it, so each place below shows its own throw.
    const auto failed = [&](const QString &iReason) {
        return TExcelError(
            QStringLiteral("The file \"%1\" cannot be opened: %2.").arg(iFilename, iReason));
    };
    const TWorkbookFileLimits limits;
    QFile file(iFilename);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw failed(info.exists() ? QStringLiteral("it cannot be read")
                                   : QStringLiteral("it does not exist"));
    // Tested before readAll, so an oversized file is not loaded into memory first.
    if (file.size() > limits.FileBytes)
        throw failed(QStringLiteral("it has more than %1 bytes").arg(limits.FileBytes));
    const QByteArray data = file.readAll();
    // Also reached when reading yields no bytes because of an error.
    if (data.isEmpty())
        throw failed(QStringLiteral("it is empty"));
    const auto workbook
        = TComPtr<THostWorkbook>::Adopt(new THostWorkbook(this, name, info.absolutePath()));
    // The workbook is not in FWorkbooks yet, so a failure leaves the application's list as it was.
    // Whatever was read so far is detached and dropped with the last reference.
    try {
        ReadWorkbookData(*workbook.Get(), data, limits);
    } catch (const TExcelError &iError) {
        workbook->Detach();
        // Puts the file's name around the reader's fragment. Errors of other types pass on
        // unchanged below.
        throw failed(iError.Message());
    } catch (...) {
        workbook->Detach();
        throw;
    }
    // Listed and made active before anyone is told, so both the callback and the event find the
    // workbook in place.
    FWorkbooks.push_back(workbook);
    ActivateWorkbook(workbook.Get());
    if (FWorkbookAdded)
        FWorkbookAdded(workbook.Get());
    RaiseWorkbookOpen(workbook.Get());
    return workbook.Get();
}
