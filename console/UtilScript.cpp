/*
 * Turns script text into numbered commands and loads such text from disk. Loading reads the bytes
 * under a size limit, picks an encoding from them, decodes them and splits the result into lines.
 * Cutting into commands replaces the markers first, then splits the text again and collects the
 * lines between separators. The functions keep no state between calls, so they can be used in any
 * order.
 */
#include "console/UtilScript.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int BomProbeSize = 100;

bool StartsWith(QByteArrayView iBytes, QByteArrayView iPrefix)
{
    // The size test must come first: first() may not be asked for more bytes than the view holds.
    return iBytes.size() >= iPrefix.size() && iBytes.first(iPrefix.size()) == iPrefix;
}

const QByteArray BomUtf8("\xEF\xBB\xBF", 3);
const QByteArray BomUtf16LE("\xFF\xFE", 2);
const QByteArray BomUtf16BE("\xFE\xFF", 2);

bool IsStrictUtf8(QByteArrayView iBytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a lazy object; storing it in a QString runs the conversion, and hasError()
    // tells nothing before that.
    const QString text = decoder.decode(iBytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString SystemError(int iError)
{
    return QString::fromLocal8Bit(std::strerror(iError));
}

// The file's bytes, decided on the opened file itself: its type, then at most the limit.
bool ReadRegularFile(const QString &iFileName, qint64 iLimit, QByteArray &oBytes, QString &oError)
{
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal; O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(iFileName).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        oError = SystemError(errno);
        return false;
    }
    // The message is built from errno as the argument, thus before close() can overwrite errno.
    const auto fail = [fd, &oError](const QString &iError) {
        ::close(fd);
        oError = iError;
        return false;
    };
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return fail(SystemError(errno));
    if (!S_ISREG(status.st_mode))
        return fail(QStringLiteral("Not a regular file"));
    const QString tooLarge = QStringLiteral("File larger than %1 bytes").arg(iLimit);
    if (status.st_size > iLimit)
        return fail(tooLarge);
    // The file may grow while it is read: one byte past the limit is enough to know.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        // A full buffer either proves the file too large or is grown, so read() is never asked for
        // zero bytes and a result of 0 means the end. A file that reports size 0 starts with 1
        // byte of buffer and goes on to 1 * 2 + 4096 = 4098.
        if (size == bytes.size()) {
            if (size > iLimit)
                return fail(tooLarge);
            bytes.resize(qMin<qint64>(iLimit + 1, qint64(size) * 2 + 4096));
        }
        const ssize_t got = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(SystemError(errno));
        if (got == 0)
            break;
        size += got;
    }
    ::close(fd);
    if (size > iLimit) {
        oError = tooLarge;
        return false;
    }
    bytes.truncate(size);
    oBytes = std::move(bytes);
    return true;
}

} // namespace

bool IsCommandSeparator(const QString &iLine)
{
    const QString line = iLine.trimmed();
    if (line.size() < 2)
        return false;
    // A blank between the dashes also disqualifies the line: "- -" is text, "--" separates.
    for (const QChar c : line) {
        if (c != u'-')
            return false;
    }
    return true;
}

QString ReplaceCommandMarkers(const QString &iText)
{
    QString text = iText;
    text.replace(QStringLiteral("<CRLF>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("<NewLine>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("<NL>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("<Tab>"), QStringLiteral("\t"), Qt::CaseInsensitive);
    return text;
}

TListCommandArray SplitCommands(const QStringList &iLines)
{
    // Joined and split again because a marker can turn one input line into several. The input
    // lines "A<NL>B", "--" and "C" become four, giving one command with rows 1 to 2 and one with
    // row 4.
    const QStringList lines = SplitTextLines(ReplaceCommandMarkers(JoinTextLines(iLines)));
    TListCommandArray result;
    TListCommand current;
    QStringList currentLines;
    auto endCommand = [&] {
        // With nothing collected no command is added, so leading, trailing or doubled separators
        // leave no empty entries.
        if (!currentLines.isEmpty()) {
            current.Text = JoinTextLines(currentLines);
            result.append(current);
        }
        current = TListCommand();
        currentLines.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Skipped without ending the command, so LastRow - Row + 1 can exceed the number of lines
        // in Text.
        if (line.trimmed().isEmpty())
            continue;
        if (IsCommandSeparator(line)) {
            endCommand();
            continue;
        }
        if (currentLines.isEmpty())
            current.Row = i + 1;
        current.LastRow = i + 1;
        currentLines.append(line);
    }
    endCommand();
    return result;
}

QStringList SplitTextLines(const QString &iText)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = iText.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = iText.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(iText.mid(start, i - start));
            // CR LF is one break: without stepping over the LF it would add an empty line.
            if (c == u'\r' && i + 1 < n && iText.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(iText.mid(start));
    return lines;
}

// Ending the last line too lets SplitTextLines return the same list, an empty last line included,
// as long as no line holds a break itself.
QString JoinTextLines(const QStringList &iLines)
{
    QString text;
    for (const QString &line : iLines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

TFileEncoding GetBytesEncoding(const QByteArray &iBytes)
{
    const QByteArrayView probe
        = QByteArrayView(iBytes).first(qMin<qsizetype>(iBytes.size(), BomProbeSize));
    if (StartsWith(probe, BomUtf8))
        return feUtf8;
    if (StartsWith(probe, BomUtf16LE))
        return feUtf16LE;
    if (StartsWith(probe, BomUtf16BE))
        return feUtf16BE;
    // UTF-16 is recognised by its mark only. Empty input decodes without error and so counts as
    // UTF-8.
    return IsStrictUtf8(iBytes) ? feUtf8 : feAnsi;
}

TFileEncoding GetFileEncoding(const QString &iFileName)
{
    QFile file(iFileName);
    if (!file.open(QIODevice::ReadOnly))
        return feAnsi;
    const QByteArray probe = file.read(BomProbeSize);
    if (file.error() != QFileDevice::NoError)
        return feAnsi;
    if (StartsWith(probe, BomUtf8))
        return feUtf8;
    if (StartsWith(probe, BomUtf16LE))
        return feUtf16LE;
    if (StartsWith(probe, BomUtf16BE))
        return feUtf16BE;
    const QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return feAnsi;
    // Checked as one piece, because a multi-byte character may lie across the end of the probe.
    return IsStrictUtf8(probe + rest) ? feUtf8 : feAnsi;
}

QString DecodeWindows1252(QByteArrayView iBytes)
{
    // 0x80..0x9F; the five unassigned codes map to the C1 control of the same value.
    static const char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString text;
    // Each byte becomes exactly one character. Byte 0x85 reads High[5], which is 0x2026; 0xE9 lies
    // outside the table and stays 0x00E9.
    text.resize(iBytes.size());
    QChar *out = text.data();
    for (const char ch : iBytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(High[b - 0x80]) : QChar(b);
    }
    return text;
}

QString DecodeText(const QByteArray &iBytes, TFileEncoding iEncoding)
{
    QByteArrayView bytes(iBytes);
    switch (iEncoding) {
    case feUtf8: {
        // The mark is removed by hand, and ConvertInitialBom keeps the decoder from dropping a
        // second one, which stays in the text.
        if (StartsWith(bytes, BomUtf8))
            bytes = bytes.sliced(BomUtf8.size());
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless
                                   | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    case feUtf16LE: {
        if (StartsWith(bytes, BomUtf16LE))
            bytes = bytes.sliced(BomUtf16LE.size());
        QStringDecoder decoder(QStringConverter::Utf16LE,
                               QStringConverter::Flag::Stateless
                                   | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    case feUtf16BE: {
        if (StartsWith(bytes, BomUtf16BE))
            bytes = bytes.sliced(BomUtf16BE.size());
        QStringDecoder decoder(QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless
                                   | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    case feAnsi:
        break;
    }
    return DecodeWindows1252(bytes);
}

bool LoadTextFileLines(const QString &iFileName, QStringList &oLines, QString &oError)
{
    oLines.clear();
    oError.clear();
    QByteArray bytes;
    if (!ReadRegularFile(iFileName, MaxScriptFileBytes, bytes, oError))
        return false;
    // The encoding is taken from the bytes already read; GetFileEncoding would open the file again
    // and could see other content.
    oLines = SplitTextLines(DecodeText(bytes, GetBytesEncoding(bytes)));
    return true;
}
