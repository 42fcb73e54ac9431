#pragma once

#include "server/TypeDatabase.h"
#include "server/TypeServerSession.h"
#include "server/UtilServerFiles.h"
#include "server/UtilStrictMode.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <shared_mutex>

// The stand-in server without its transport: the database, the sessions and the server files,
// and the execution of one request script into one reply.
namespace MorvexServer {

struct TServerOptions
{
    // Holds the database files and, in "files", the server files. SAVE DATABASE writes here.
    QString DataFolder;
    // False when DataFolder is a private temporary copy: SAVE DATABASE then writes nothing.
    bool DataConfigured = true;
    // The demo database that a reset restores.
    QString DemoFolder;
    // Refuse what the clients never send (--strict); a reset comes back to this setting.
    bool Strict = false;
};

// What a request was, for the request log.
struct TRpcInfo
{
    QString Words;
    QString Uid;
    QString User;
    QStringList UnknownKeys;
    QString StrictReason; // why strict mode refused it
    bool Accepted = false;
};

class TMorvexServer
{
public:
    // Loads the database of the data folder; the server files are its "files" folder.
    bool Open(const TServerOptions &iOptions, QString &oError);
    const TServerOptions &Options() const { return FOptions; }

    // Runs one request body and returns the reply bytes; never fails. iHeaders are the HTTP
    // request's headers, which strict mode checks; a call without them skips that check.
    QByteArray Execute(const QByteArray &iBody, TRpcInfo *oInfo = nullptr)
    {
        return Execute(iBody, nullptr, oInfo);
    }
    QByteArray Execute(const QByteArray &iBody, const THeaderList *iHeaders, TRpcInfo *oInfo);
    // The reply for a request that never reached a command (for example a body too large).
    static QByteArray Refusal(const QString &iMessage, const QString &iWords = QString());

    // Restores the demo database and files and ends every session.
    bool Reset(QString &oError);
    // Writes the database to the data folder (nothing without a configured one).
    bool SaveDatabase(QString &oError);

    TServerSessions &Sessions() { return FSessions; }
    TServerFiles &Files() { return FFiles; }
    TStrictMode &Strict() { return FStrict; }
    // The database and its lock, for the test controls.
    TDbDatabase &Database() { return FDatabase; }
    std::shared_mutex &DatabaseLock() { return FDatabaseLock; }

    static QString FilesFolder(const QString &iDataFolder);

private:
    TServerOptions FOptions;
    TDbDatabase FDatabase;
    std::shared_mutex FDatabaseLock;
    TServerSessions FSessions;
    TServerFiles FFiles;
    TStrictMode FStrict;
};

} // namespace MorvexServer
