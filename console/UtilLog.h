#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The batch run's daily log: "Log_<database>_YYYY_MM_DD.txt" in the log folder, UTF-8 with a
// byte-order mark when created, CR LF line ends, append only. Every call opens, appends and
// closes the file, and forms its name again (a run may pass midnight); write errors are
// ignored.
class TLog
{
public:
    using TDatabaseFunction = std::function<QString()>;
    using TClockFunction = std::function<QDateTime()>;

    TLog(const QString &iFolder, TDatabaseFunction iDatabase);

    void Add(const QString &iString);
    void Add(const QString &iHeader, const QString &iString);
    void Add(const QString &iHeader, const QStringList &iList);
    void AddToList(const QString &iHeader, const QString &iString);
    void AddStart();
    void AddEnd();
    void AddCommand();
    // The "[Connection]" block; the password is never written.
    void AddConnection(const QString &iUser,
                       const QString &iDatabase,
                       const QString &iHost,
                       int iPort,
                       int iTimeout,
                       bool iTls);
    void AddFile(const QString &iFile);

    // The file the next write goes to.
    QString FileName() const;
    // Tests move the clock.
    void SetClock(TClockFunction iClock);

    static QString LogFileName(const QString &iDatabase, const QDate &iDate);
    static QString FormatDateTime(const QDateTime &iDateTime);

private:
    void Write(const QStringList &iLines) const;
    void AddStamp(const QString &iWord);

    QString FFolder;
    TDatabaseFunction FDatabase;
    TClockFunction FClock;
};
