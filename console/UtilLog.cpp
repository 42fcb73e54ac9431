/*
 * Turns each logging call into a list of lines, joins them into one block and appends that block
 * to the day's file. The Add overloads and AddStamp all end in Write, which asks FileName for the
 * path each time, so the database callback and the clock decide the target anew for every block.
 * No file stays open between calls, and a failed open drops the block without telling the caller.
 */
#include "console/UtilLog.h"

#include "console/UtilScript.h"
#include "core/logic/UtilFileIo.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Indent = QStringLiteral("  ");

// Only ASCII letters, digits, space and underscore pass, so a database name cannot bring a dot or
// a path separator into the file name.
bool IsFileNameChar(QChar iChar)
{
    const char16_t c = iChar.unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
        || c == u' ' || c == u'_';
}

// The user's time separator: the first character after the hours in the locale's time format.
QString TimeSeparator()
{
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    // With "HH:mm" the scan stops behind both hour letters and finds ":"; with "H.mm" it finds
    // ".".
    qsizetype i = format.indexOf(u'h', 0, Qt::CaseInsensitive);
    if (i < 0)
        return QStringLiteral(":");
    while (i < format.size() && format.at(i).toLower() == u'h')
        ++i;
    // A letter, digit, space or quote behind the hours is no separator, as in "HH'h'mm", so the
    // colon stands in.
    if (i >= format.size() || format.at(i).isLetterOrNumber() || format.at(i).isSpace()
        || format.at(i) == u'\'')
        return QStringLiteral(":");
    return format.at(i);
}

// The local time from the C library's zone data, read once per process (Qt's clock asks it to
// read the zone file again for every call).
QDateTime LocalNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    if (!localtime_r(&now.tv_sec, &local))
        return QDateTime::currentDateTime();
    // The C fields count years from 1900 and months from 0. The offset in force goes along, so the
    // result holds local time without a zone lookup by Qt.
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                     QTime(local.tm_hour, local.tm_min, local.tm_sec, int(now.tv_nsec / 1000000)),
                     Qt::OffsetFromUTC,
                     int(local.tm_gmtoff));
}

// Appends one block in one open, write and close. A file this call creates starts with the
// byte-order mark and is private to the user: the log holds the scripts' input verbatim,
// passwords included.
void AppendToFile(const QString &iPath, const QByteArray &iBlock)
{
    const QByteArray path = QFile::encodeName(iPath);
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL lets just one writer create the file, so the byte-order mark is written once even
        // when two start together; the loser opens the existing file instead.
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) // made by another writer meanwhile
            fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        return;
    if (created)
        WriteAll(fd, "\xEF\xBB\xBF", 3);
    WriteAll(fd, iBlock.constData(), size_t(iBlock.size()));
    ::close(fd);
}

} // namespace

TLog::TLog(const QString &iFolder, TDatabaseFunction iDatabase)
    : FFolder(iFolder)
    , FDatabase(std::move(iDatabase))
    , FClock(&LocalNow)
{
}

// The clock must be callable, since FileName and AddStamp call it without a check; an empty
// database callback is allowed.
void TLog::SetClock(TClockFunction iClock)
{
    FClock = std::move(iClock);
}

// Characters outside the permitted set are dropped, not replaced: "my-db" and "mydb" both give
// "Log_mydb_" and so share a file. An empty name leaves two underscores before the year.
QString TLog::LogFileName(const QString &iDatabase, const QDate &iDate)
{
    QString name;
    for (const QChar c : iDatabase) {
        if (IsFileNameChar(c))
            name += c;
    }
    return QStringLiteral("Log_") + name + u'_' + iDate.toString(QStringLiteral("yyyy_MM_dd"))
        + QStringLiteral(".txt");
}

QString TLog::FormatDateTime(const QDateTime &iDateTime)
{
    const QString sep = TimeSeparator();
    const QTime time = iDateTime.time();
    return iDateTime.date().toString(QStringLiteral("yyyy-MM-dd")) + u' '
        + QStringLiteral("%1%2%3%4%5")
              .arg(time.hour(), 2, 10, QChar(u'0'))
              .arg(sep)
              .arg(time.minute(), 2, 10, QChar(u'0'))
              .arg(sep)
              .arg(time.second(), 2, 10, QChar(u'0'));
}

QString TLog::FileName() const
{
    const QString database = FDatabase ? FDatabase() : QString();
    return QDir(FFolder).filePath(LogFileName(database, FClock().date()));
}

void TLog::Write(const QStringList &iLines) const
{
    QByteArray block;
    for (const QString &line : iLines) {
        block.append(line.toUtf8());
        block.append("\r\n", 2);
    }
    AppendToFile(FileName(), block);
}

void TLog::Add(const QString &iString)
{
    Write({ iString });
}

// The indent goes in front of the string once, so later lines of a multi-line text start at the
// margin; AddToList indents line by line.
void TLog::Add(const QString &iHeader, const QString &iString)
{
    Write({ iHeader, Indent + iString });
}

void TLog::Add(const QString &iHeader, const QStringList &iList)
{
    QStringList lines { iHeader };
    // Empty lines are skipped, yet the header is written even when nothing else remains.
    for (const QString &line : iList) {
        if (!line.isEmpty())
            lines.append(Indent + line);
    }
    Write(lines);
}

void TLog::AddToList(const QString &iHeader, const QString &iString)
{
    Add(iHeader, SplitTextLines(iString));
}

void TLog::AddStamp(const QString &iWord)
{
    Write({ QStringLiteral("*** ") + iWord + QStringLiteral(": ") + FormatDateTime(FClock())
            + QStringLiteral(" ***") });
}

void TLog::AddStart()
{
    AddStamp(QStringLiteral("Start"));
}

void TLog::AddEnd()
{
    AddStamp(QStringLiteral("End"));
}

void TLog::AddCommand()
{
    AddStamp(QStringLiteral("Command"));
}

void TLog::AddConnection(const QString &iUser,
                         const QString &iDatabase,
                         const QString &iHost,
                         int iPort,
                         int iTimeout,
                         bool iTls)
{
    // Each entry carries its key, so an empty value still leaves a line such as "User=" and is not
    // skipped as empty.
    Add(QStringLiteral("[Connection]"),
        QStringList { QStringLiteral("User=") + iUser,
                      QStringLiteral("Database=") + iDatabase,
                      QStringLiteral("Host=") + iHost,
                      QStringLiteral("Port=") + QString::number(iPort),
                      QStringLiteral("Timeout=") + QString::number(iTimeout),
                      QStringLiteral("Tls=")
                          + (iTls ? QStringLiteral("True") : QStringLiteral("False")) });
}

void TLog::AddFile(const QString &iFile)
{
    Add(QStringLiteral("[File]"), iFile);
}
