#include "console/UtilLog.h"

#include "console/UtilScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString Indent = QStringLiteral("  ");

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
    qsizetype i = format.indexOf(u'h', 0, Qt::CaseInsensitive);
    if (i < 0)
        return QStringLiteral(":");
    while (i < format.size() && format.at(i).toLower() == u'h')
        ++i;
    if (i >= format.size() || format.at(i).isLetterOrNumber() || format.at(i).isSpace()
        || format.at(i) == u'\'')
        return QStringLiteral(":");
    return format.at(i);
}

} // namespace

TLog::TLog(const QString &iFolder, TDatabaseFunction iDatabase)
    : FFolder(iFolder)
    , FDatabase(std::move(iDatabase))
    , FClock([] { return QDateTime::currentDateTime(); })
{
}

void TLog::SetClock(TClockFunction iClock)
{
    FClock = std::move(iClock);
}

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
    const QString path = FileName();
    QFile file(path);
    const bool created = !QFileInfo::exists(path);
    // The log holds the scripts' input verbatim, passwords included: private to the user.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFile::ReadOwner | QFile::WriteOwner))
        return;
    QByteArray bytes;
    if (created)
        bytes.append("\xEF\xBB\xBF", 3);
    for (const QString &line : iLines) {
        bytes.append(line.toUtf8());
        bytes.append("\r\n", 2);
    }
    file.write(bytes);
    file.close();
}

void TLog::Add(const QString &iString)
{
    Write({ iString });
}

void TLog::Add(const QString &iHeader, const QString &iString)
{
    Write({ iHeader, Indent + iString });
}

void TLog::Add(const QString &iHeader, const QStringList &iList)
{
    QStringList lines { iHeader };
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
