#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One command of a script: Row and LastRow are the 1-based lines of its first and last line
// after the markers were turned into line breaks; Text is its lines joined by CR LF, with CR LF
// after the last one.
struct TListCommand
{
    int Row = 0;
    QString Text;
    int LastRow = 0;
};
using TListCommandArray = QList<TListCommand>;

// A trimmed line of at least two characters, all of them "-".
bool IsCommandSeparator(const QString &iLine);
// Replaces "<CRLF>", "<NewLine>", "<NL>" (line breaks) and "<Tab>" without regard to case.
QString ReplaceCommandMarkers(const QString &iText);
// Cuts the script into commands at separator lines; blank lines belong to no command.
TListCommandArray SplitCommands(const QStringList &iLines);

// Splits at CR LF, CR or LF; a final line break does not make an empty last line.
QStringList SplitTextLines(const QString &iText);
// The lines joined by CR LF, each line followed by CR LF.
QString JoinTextLines(const QStringList &iLines);

enum TFileEncoding { feAnsi, feUtf8, feUtf16LE, feUtf16BE };

// The encoding to read a file with: a byte-order mark in the first bytes decides; without one
// the whole file is checked as strict UTF-8, else ANSI (windows-1252). Never fails: an open or
// read error gives ANSI.
TFileEncoding GetFileEncoding(const QString &iFileName);
TFileEncoding GetBytesEncoding(const QByteArray &iBytes);
// Decodes the bytes; a byte-order mark of the encoding is not part of the text.
QString DecodeText(const QByteArray &iBytes, TFileEncoding iEncoding);
QString DecodeWindows1252(QByteArrayView iBytes);

// Script files are texts a user writes; anything larger is not read (an endless stream).
constexpr qint64 MaxScriptFileBytes = qint64(64) * 1024 * 1024;

// Reads a text file into lines with the encoding of GetFileEncoding. Only a regular file of at
// most MaxScriptFileBytes is read, and the open never waits (a FIFO without a writer). False
// with the reason when the file is of another kind, too large, or cannot be opened or read.
bool LoadTextFileLines(const QString &iFileName, QStringList &oLines, QString &oError);
