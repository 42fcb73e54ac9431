/*
 * Turns the bytes of one registry root file into a tree of TRegNode and the tree back into text.
 * Parsing decodes the bytes, splits them into lines and walks them once: a bracketed line picks or
 * creates the current key through MakePath, and each value line after it goes to that key through
 * SetValue. Formatting writes the header, then each node appends its section before those of its
 * subkeys. Nodes find names through folded-name indexes into their vectors, so erasing from a
 * vector must rebuild its index, and changing a value must clear the cached section text.
 */
#include "platform/registry/RegistryFile.h"

#include <QStringDecoder>

namespace {

// The parser compares the first non-blank line with this exactly, so the writer and the parser
// must share it.
const QString FileHeader = QStringLiteral("Windows Registry Editor Version 5.00");
// Counts the characters before a continuation backslash; the backslash and the line end come on
// top.
constexpr int HexLineLimit = 77;

// A tab counts too, so a text such as "a", tab, "b" is stored as hex(1) and a name holding one is
// refused.
bool HasControlChar(const QString &iText)
{
    for (QChar ch : iText)
        if (ch.unicode() < 0x20)
            return true;
    return false;
}

// The inverse of ParseQuoted: C:\a becomes "C:\\a" with the quotes included.
QString Quote(const QString &iText)
{
    QString result;
    result.reserve(iText.size() + 2);
    result += u'"';
    for (QChar ch : iText) {
        // Without the escape, a text ending in a backslash would turn its closing quote into part
        // of the text.
        if (ch == u'\\' || ch == u'"')
            result += u'\\';
        result += ch;
    }
    result += u'"';
    return result;
}

// Appends "<prefix>xx,xx,..." with the lines continued by "\" before they pass the limit;
// iColumn is the prefix's length in characters.
void AppendHex(QByteArray &ioOut, qsizetype iColumn, const QByteArray &iBytes)
{
    static const char digits[] = "0123456789abcdef";
    qsizetype column = iColumn;
    const qsizetype count = iBytes.size();
    // Three characters for each byte plus five for each line break. A full continuation line holds
    // 25 bytes, so dividing by 24 errs on the large side; 300 bytes reserve 900 + 60 + 8.
    ioOut.reserve(ioOut.size() + count * 3 + count / 24 * 5 + 8);
    for (qsizetype i = 0; i < count; ++i) {
        // The last byte has no comma after it and so takes two characters.
        const qsizetype width = i + 1 < count ? 3 : 2;
        // The first byte stays on the prefix's line even when a long name already passes the
        // limit. A continuation line starts at column 2 and fits 25 bytes: 2 + 25 * 3 = 77.
        if (column + width > HexLineLimit && i > 0) {
            ioOut.append("\\\r\n  ", 5);
            column = 2;
        }
        const uchar byte = uchar(iBytes[i]);
        const char piece[3] = { digits[byte >> 4], digits[byte & 15], ',' };
        ioOut.append(piece, width);
        column += width;
    }
}

// Gives the low byte of each UTF-16 unit first, whatever the machine's byte order: "a" becomes 61
// 00 00 00 with the terminator.
QByteArray Utf16Bytes(const QString &iText)
{
    QByteArray bytes;
    bytes.reserve((iText.size() + 1) * 2);
    for (QChar ch : iText) {
        bytes += char(ch.unicode() & 0xff);
        bytes += char(ch.unicode() >> 8);
    }
    bytes += '\0';
    bytes += '\0'; // terminator, as the registry stores strings
    return bytes;
}

// One key's section: its name line, one line per value, a blank line.
QByteArray FormatSection(const std::vector<TRegValue> &iValues, const QString &iPath)
{
    QByteArray out;
    out += '[';
    out += iPath.toUtf8();
    out += "]\r\n";
    for (const TRegValue &value : iValues) {
        const QString name = value.Name.isEmpty() ? QStringLiteral("@=") : Quote(value.Name) + u'=';
        // A string with control characters fails this test and falls to the last branch, which
        // writes it as hex(1).
        if (value.Type == REG_SZ && !HasControlChar(value.Text)) {
            out += (name + Quote(value.Text)).toUtf8();
        } else if (value.Type == REG_DWORD) {
            // Padded to eight digits, so 12 is written as dword:0000000c.
            out += (name + QStringLiteral("dword:%1").arg(value.Number, 8, 16, QLatin1Char('0')))
                       .toUtf8();
        } else {
            // The type number is written in hex, which is also how the parser reads it; REG_BINARY
            // has the short form without a number.
            const QString prefix = value.Type == REG_SZ ? QStringLiteral("hex(1):")
                : value.Type == REG_BINARY              ? QStringLiteral("hex:")
                                           : QStringLiteral("hex(%1):").arg(value.Type, 0, 16);
            out += (name + prefix).toUtf8();
            AppendHex(out,
                      name.size() + prefix.size(),
                      value.Type == REG_SZ ? Utf16Bytes(value.Text) : value.Data);
        }
        out += "\r\n";
    }
    // A key without values still gets its name line and this blank line, which is how empty keys
    // survive in the file.
    out += "\r\n";
    return out;
}

// Reads a quoted string starting at ioPos (on the opening quote); leaves ioPos after the
// closing quote. Only \\ and \" are escapes; any other backslash is kept as it stands.
bool ParseQuoted(const QString &iLine, qsizetype &ioPos, QString &oText)
{
    oText.clear();
    // Skips the opening quote without looking at it; the callers have already checked that it is
    // there.
    ++ioPos;
    while (ioPos < iLine.size()) {
        const QChar ch = iLine[ioPos++];
        if (ch == u'"')
            return true;
        // A backslash before another character is plain text, so a hand-written "C:\new" keeps its
        // backslash and its n.
        if (ch == u'\\' && ioPos < iLine.size()
            && (iLine[ioPos] == u'\\' || iLine[ioPos] == u'"')) {
            oText += iLine[ioPos++];
            continue;
        }
        oText += ch;
    }
    return false;
}

int HexDigit(char16_t iChar)
{
    if (iChar >= u'0' && iChar <= u'9')
        return iChar - u'0';
    if (iChar >= u'a' && iChar <= u'f')
        return iChar - u'a' + 10;
    if (iChar >= u'A' && iChar <= u'F')
        return iChar - u'A' + 10;
    return -1;
}

// The common form "xx,xx,...,xx" (two hex digits each, nothing else); false for any other.
bool ParsePlainHexBytes(QStringView iText, QByteArray &oBytes)
{
    // n bytes take 3n - 1 characters: "01,02" has 5, which gives (5 + 1) / 3 = 2 bytes. This also
    // guarantees that iText[i + 1] exists in the loop.
    if ((iText.size() + 1) % 3 != 0)
        return false;
    oBytes.resize((iText.size() + 1) / 3);
    char *out = oBytes.data();
    for (qsizetype i = 0; i < iText.size(); i += 3) {
        const int high = HexDigit(iText[i].unicode());
        const int low = HexDigit(iText[i + 1].unicode());
        if (high < 0 || low < 0 || (i + 2 < iText.size() && iText[i + 2] != u','))
            return false;
        *out++ = char(high << 4 | low);
    }
    return true;
}

// Tries the plain form first, then a slower one that allows blanks around the commas and single
// digits, so "1, a" gives 01 0a. Empty text is a valid value of no bytes.
bool ParseHexBytes(const QString &iText, QByteArray &oBytes)
{
    oBytes.clear();
    const QString text = iText.trimmed();
    if (text.isEmpty())
        return true;
    if (ParsePlainHexBytes(text, oBytes))
        return true;
    // The failed first try may have left a resized, partly filled array behind.
    oBytes.clear();
    for (const QString &part : text.split(u',')) {
        const QString digits = part.trimmed();
        bool ok = false;
        const uint byte = digits.toUInt(&ok, 16);
        // A trailing comma leaves an empty last part and is refused here.
        if (!ok || digits.isEmpty() || digits.size() > 2 || byte > 0xff)
            return false;
        oBytes += char(byte);
    }
    return true;
}

bool DecodeText(const QByteArray &iBytes, QString &oText)
{
    // These two bytes mark little-endian UTF-16. Its units take two bytes each, so an odd size
    // means a cut file.
    if (iBytes.startsWith("\xff\xfe")) {
        if (iBytes.size() % 2 != 0)
            return false;
        oText = QString::fromUtf16(reinterpret_cast<const char16_t *>(iBytes.constData() + 2),
                                   (iBytes.size() - 2) / 2);
        return true;
    }
    QByteArrayView bytes(iBytes);
    // The mark is removed so that the text begins with the header line.
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes = bytes.sliced(3);
    // Stateless makes a sequence cut off at the end of the file an error instead of a state kept
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    oText = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QString RegRootName(TRegRoot iRoot)
{
    return iRoot == TRegRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                           : QStringLiteral("HKEY_CURRENT_USER");
}

QStringList SplitRegPath(const QString &iPath)
{
    return iPath.split(u'\\', Qt::SkipEmptyParts);
}

bool IsValidRegKeyName(const QString &iName)
{
    return !iName.isEmpty() && !iName.contains(u'\\') && !HasControlChar(iName);
}

bool IsValidRegValueName(const QString &iName)
{
    return !HasControlChar(iName);
}

// TRegNode

TRegNode::TRegNode(const TRegNode &iOther)
    : FName(iOther.FName)
    , FText(iOther.FText)
    , FValues(iOther.FValues)
    , FValueIndex(iOther.FValueIndex)
    , FKeyIndex(iOther.FKeyIndex)
{
    // The subkeys are owned through unique pointers, so each is copied recursively. Keeping their
    // order keeps the copied FKeyIndex valid.
    FKeys.reserve(iOther.FKeys.size());
    for (const auto &key : iOther.FKeys)
        FKeys.push_back(std::make_unique<TRegNode>(*key));
}

TRegNode &TRegNode::operator=(const TRegNode &iOther)
{
    // Copies into a temporary and moves from it, so the source is fully read before the old
    // subkeys are destroyed, even if it is one of them.
    if (this != &iOther)
        *this = TRegNode(iOther);
    return *this;
}

void TRegNode::AppendFileText(QByteArray &ioOut, const QString &iPath) const
{
    // A formatted section has at least its name line, so empty text can stand for "not formatted".
    if (FText.isEmpty())
        FText = FormatSection(FValues, iPath);
    ioOut += FText;
    for (const auto &key : FKeys)
        key->AppendFileText(ioOut, iPath + u'\\' + key->Name());
}

// The pointer goes into FValues and holds until a value is added or removed.
const TRegValue *TRegNode::FindValue(const QString &iName) const
{
    const auto found = FValueIndex.constFind(Fold(iName));
    return found == FValueIndex.cend() ? nullptr : &FValues[*found];
}

bool TRegNode::SetValue(const TRegValue &iValue)
{
    const QString folded = Fold(iValue.Name);
    const auto found = FValueIndex.constFind(folded);
    if (found == FValueIndex.cend()) {
        // The size before the push is the position the new value will get.
        FValueIndex.insert(folded, qsizetype(FValues.size()));
        FValues.push_back(iValue);
        FText.clear();
        return true;
    }
    TRegValue &stored = FValues[*found];
    TRegValue updated = iValue;
    // Takes over the stored spelling before comparing, so setting "HOST" over "Host" with the same
    // content counts as no change and keeps the cached text.
    updated.Name = stored.Name;
    if (updated == stored)
        return false;
    stored = std::move(updated);
    FText.clear();
    return true;
}

bool TRegNode::RemoveValue(const QString &iName)
{
    const auto found = FValueIndex.constFind(Fold(iName));
    if (found == FValueIndex.cend())
        return false;
    FValues.erase(FValues.begin() + *found);
    // Erasing shifts every later value down by one, so the stored positions are stale until this
    // runs.
    ReindexValues();
    FText.clear();
    return true;
}

const TRegNode *TRegNode::FindKey(const QString &iName) const
{
    const auto found = FKeyIndex.constFind(Fold(iName));
    return found == FKeyIndex.cend() ? nullptr : FKeys[*found].get();
}

// The node's address stays the same while other keys are added, because FKeys holds pointers;
// MakePath and the parser rely on this.
TRegNode *TRegNode::FindKey(const QString &iName)
{
    const auto found = FKeyIndex.constFind(Fold(iName));
    return found == FKeyIndex.cend() ? nullptr : FKeys[*found].get();
}

const TRegNode *TRegNode::FindPath(const QStringList &iPath) const
{
    const TRegNode *node = this;
    // An empty path gives this node itself.
    for (const QString &name : iPath) {
        node = node->FindKey(name);
        if (!node)
            return nullptr;
    }
    return node;
}

TRegNode *TRegNode::FindPath(const QStringList &iPath)
{
    // Runs the const walk; casting const away is valid because this object is not const here.
    return const_cast<TRegNode *>(std::as_const(*this).FindPath(iPath));
}

TRegNode &TRegNode::MakePath(const QStringList &iPath, bool *iCreated)
{
    TRegNode *node = this;
    for (const QString &name : iPath) {
        TRegNode *child = node->FindKey(name);
        if (!child) {
            node->FKeyIndex.insert(Fold(name), qsizetype(node->FKeys.size()));
            // The parent's cached section stays valid, since a section lists values and not
            // subkeys.
            node->FKeys.push_back(std::make_unique<TRegNode>(name));
            child = node->FKeys.back().get();
            // Set to true but not reset to false, so the caller must initialise it.
            if (iCreated)
                *iCreated = true;
        }
        node = child;
    }
    return *node;
}

bool TRegNode::RemoveKey(const QString &iName)
{
    const auto found = FKeyIndex.constFind(Fold(iName));
    if (found == FKeyIndex.cend())
        return false;
    // Destroys the key with its whole subtree.
    FKeys.erase(FKeys.begin() + *found);
    ReindexKeys();
    return true;
}

void TRegNode::ReindexValues()
{
    FValueIndex.clear();
    for (qsizetype i = 0; i < qsizetype(FValues.size()); ++i)
        FValueIndex.insert(Fold(FValues[i].Name), i);
}

void TRegNode::ReindexKeys()
{
    FKeyIndex.clear();
    for (qsizetype i = 0; i < qsizetype(FKeys.size()); ++i)
        FKeyIndex.insert(Fold(FKeys[i]->Name()), i);
}

// File text

bool ParseRegistryFile(const QByteArray &iBytes, TRegRoot iRoot, TRegNode &oTree, QString &oError)
{
    const QString rootName = RegRootName(iRoot);
    // The tree is filled while reading, so after a failure it holds what came before the bad line.
    oTree = TRegNode(rootName);
    oError.clear();
    QString text;
    if (!DecodeText(iBytes, text)) {
        oError = QStringLiteral("the file is not valid UTF-8 or UTF-16 text");
        return false;
    }
    // Splitting at LF and dropping a final CR accepts both kinds of line end.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);

    auto fail = [&oError](qsizetype iLine, const QString &iWhat) {
        oError = QStringLiteral("line %1: %2").arg(iLine + 1).arg(iWhat);
        return false;
    };

    // The header must be the first non-blank line, even before comments. A text without such a
    // line skips the check and gives an empty root.
    bool headerSeen = false;
    TRegNode *current = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (!headerSeen) {
            if (line != FileHeader)
                return fail(i, QStringLiteral("the header \"%1\" is missing").arg(FileHeader));
            headerSeen = true;
            continue;
        }
        if (line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 2)
                return fail(i, QStringLiteral("a key name is not closed by \"]\""));
            const QString path = line.mid(1, line.size() - 2);
            if (path.startsWith(u'-'))
                return fail(i, QStringLiteral("key deletions do not belong in a settings file"));
            const QStringList parts = SplitRegPath(path);
            if (parts.isEmpty() || parts.first().compare(rootName, Qt::CaseInsensitive) != 0)
                return fail(i,
                            QStringLiteral("the key \"%1\" is not under %2").arg(path, rootName));
            // A section repeated later in the file continues the same key, and the root's own
            // section leaves an empty path, which is the root.
            current = &oTree.MakePath(parts.mid(1));
            continue;
        }
        if (!current)
            return fail(i, QStringLiteral("a value comes before any key"));

        TRegValue value;
        qsizetype pos = 0;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else if (line.startsWith(u'"')) {
            if (!ParseQuoted(line, pos, value.Name))
                return fail(i, QStringLiteral("a value name is not closed by a quote"));
        } else {
            return fail(i, QStringLiteral("neither a key nor a value"));
        }
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] != u'=')
            return fail(i, QStringLiteral("\"=\" is missing after the value name"));
        QString data = line.mid(pos + 1).trimmed();

        if (data.startsWith(u'"')) {
            qsizetype dataPos = 0;
            if (!ParseQuoted(data, dataPos, value.Text))
                return fail(i, QStringLiteral("a string value is not closed by a quote"));
            // The data is already trimmed, so the closing quote must be its last character.
            if (dataPos != data.size())
                return fail(i, QStringLiteral("text follows a string value"));
            value.Type = REG_SZ;
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = data.mid(6).trimmed();
            bool ok = false;
            value.Number = digits.toUInt(&ok, 16);
            // The digit count is limited as well, so extra leading zeros are refused too.
            if (!ok || digits.isEmpty() || digits.size() > 8)
                return fail(i, QStringLiteral("a dword value is not 1 to 8 hex digits"));
            value.Type = REG_DWORD;
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            const qsizetype colon = data.indexOf(u':');
            if (colon < 0)
                return fail(i, QStringLiteral("\":\" is missing after \"hex\""));
            // For "hex(2)" this is "(2)"; for plain "hex" it is empty and means REG_BINARY.
            const QString kind = data.left(colon).mid(3);
            if (kind.isEmpty()) {
                value.Type = REG_BINARY;
            } else {
                bool ok = kind.size() > 2 && kind.startsWith(u'(') && kind.endsWith(u')');
                if (ok)
                    value.Type = kind.mid(1, kind.size() - 2).toUInt(&ok, 16);
                if (!ok)
                    return fail(i, QStringLiteral("the value type \"%1\" is unknown").arg(kind));
            }
            QString hex = data.mid(colon + 1);
            // Kept for messages, because i moves on over the continuation lines and a failure
            // should name the line where the value starts.
            const qsizetype first = i;
            while (hex.trimmed().endsWith(u'\\')) {
                hex = hex.trimmed();
                hex.chop(1);
                if (++i >= lines.size())
                    return fail(first, QStringLiteral("a continued hex value ends with the file"));
                hex += lines[i].trimmed();
            }
            if (!ParseHexBytes(hex, value.Data))
                return fail(first, QStringLiteral("a hex value holds something other than bytes"));
            if (value.Type == REG_SZ) {
                if (value.Data.size() % 2 != 0)
                    return fail(first, QStringLiteral("a hex(1) string has an odd byte count"));
                value.Text
                    = QString::fromUtf16(reinterpret_cast<const char16_t *>(value.Data.constData()),
                                         value.Data.size() / 2);
                // Drops one terminator; a string stored without one is taken as it is.
                if (value.Text.endsWith(QChar(0)))
                    value.Text.chop(1);
                // Comparison covers every field, so leftover bytes would make this value differ
                // from the same string given to SetValue directly.
                value.Data.clear();
            } else if (value.Type == REG_DWORD) {
                if (value.Data.size() != 4)
                    return fail(first, QStringLiteral("a hex(4) value is not 4 bytes"));
                // Low byte first: 0c,00,00,00 gives 12. The top byte is widened to unsigned before
                // the shift, since 0x80 << 24 does not fit an int.
                value.Number = quint8(value.Data[0]) | quint8(value.Data[1]) << 8
                    | quint8(value.Data[2]) << 16 | quint32(quint8(value.Data[3])) << 24;
                value.Data.clear();
            }
        } else if (data == u'-') {
            return fail(i, QStringLiteral("value deletions do not belong in a settings file"));
        } else {
            return fail(i,
                        QStringLiteral("the value \"%1\" has an unknown form").arg(data.left(40)));
        }
        // When a name occurs twice in a key, the later data wins and the first spelling stays.
        current->SetValue(value);
    }
    return true;
}

QByteArray FormatRegistryFile(const TRegNode &iTree, TRegRoot iRoot)
{
    QByteArray out = (FileHeader + QStringLiteral("\r\n\r\n")).toUtf8();
    iTree.AppendFileText(out, RegRootName(iRoot));
    return out;
}
