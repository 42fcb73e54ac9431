/*
 * Answers request scripts from a database held in memory. Execute parses the body, finds the
 * command, applies the strict, session and write-right checks, and runs the handler under the lock
 * that the command asks for. Open loads the data and has to succeed first, Reset goes back to the
 * demo, and SaveDatabase writes the current state. FDatabaseLock guards the database, while the
 * files have a lock of their own.
 */
#include "server/TypeServer.h"

#include "server/TypeServerCommand.h"
#include "server/UtilDatabaseStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <mutex>

namespace MorvexServer {

QString TMorvexServer::FilesFolder(const QString &iDataFolder)
{
    return QDir(iDataFolder).filePath(QStringLiteral("files"));
}

bool TMorvexServer::Open(const TServerOptions &iOptions, QString &oError)
{
    // Canonical paths resolve links and "..", so two spellings of one folder compare equal. A
    // missing folder gives an empty path, which must not count as a match.
    const QString data = QFileInfo(iOptions.DataFolder).canonicalFilePath();
    if (!iOptions.DemoFolder.isEmpty() && !data.isEmpty()
        && data == QFileInfo(iOptions.DemoFolder).canonicalFilePath()) {
        // A save or a reset would overwrite the demo itself.
        oError = QStringLiteral("The data folder must not be the demo folder \"%1\".")
                     .arg(iOptions.DemoFolder);
        return false;
    }
    // Loading into a local keeps the current database in place if it fails, and keeps the slow
    // work outside the lock.
    TDbDatabase database;
    if (!LoadDatabase(iOptions.DataFolder, database, oError))
        return false;
    const QString files = FilesFolder(iOptions.DataFolder);
    if (!QDir().mkpath(files)) {
        oError = QStringLiteral("Cannot create the folder \"%1\".").arg(files);
        return false;
    }
    std::unique_lock lock(FDatabaseLock);
    FOptions = iOptions;
    FDatabase = std::move(database);
    FFiles.SetRoot(files);
    FStrict.SetDefault(iOptions.Strict);
    return true;
}

// Gives the same error form as a refusal in Execute, with 0 as the elapsed time.
QByteArray TMorvexServer::Refusal(const QString &iMessage, const QString &iWords)
{
    return TServerReply::EncodeError(iMessage, iWords, 0);
}

namespace {

QStringList UnknownKeys(const TDbDatabase &iDatabase, const TRequestScript &iScript)
{
    QStringList unknown;
    const TDbCommandInfo *info = iDatabase.FindCommandInfo(iScript.CommandKey());
    // Without a reference entry there is nothing to compare with, so no key is reported.
    if (!info)
        return unknown;
    for (const TScriptLine &line : iScript.Lines()) {
        if (line.Key.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0)
            continue;
        const bool known = std::any_of(
            info->Parameters.begin(), info->Parameters.end(), [&](const TDbParameter &iParameter) {
                return iParameter.Parameter.compare(line.Key, Qt::CaseInsensitive) == 0;
            });
        // A repeated key is listed once, in its first spelling.
        if (!known && !unknown.contains(line.Key, Qt::CaseInsensitive))
            unknown.append(line.Key);
    }
    return unknown;
}

} // namespace

QByteArray
TMorvexServer::Execute(const QByteArray &iBody, const THeaderList *iHeaders, TRpcInfo *oInfo)
{
    QElapsedTimer timer;
    timer.start();
    TRpcInfo info;
    TRequestScript script;
    QString error;
    // Each return goes through here so that oInfo, which may be null, gets what is known by then.
    const auto finish = [&](QByteArray iReply) {
        if (oInfo)
            *oInfo = info;
        return iReply;
    };
    const auto refuse = [&](const QString &iMessage) {
        return finish(TServerReply::EncodeError(iMessage, script.Words(), timer.elapsed()));
    };

    // A parse error is not returned at once: the words still select the command, and a strict
    // reason takes precedence over the error.
    const bool parsed = script.Parse(iBody, error);
    info.Words = script.Words();
    info.Uid = script.Uid();
    const TServerCommand *command = ServerCommands().Find(script.CommandKey());
    // Strict checks come after the command lookup: unknown words keep their own refusal.
    if (command && FStrict.IsOn()) {
        info.StrictReason = StrictReason(
            iBody, iHeaders, script, command->NeedsSession, FStrict.Variant(command->Words));
        if (!info.StrictReason.isEmpty())
            return refuse(QStringLiteral("Strict: ") + info.StrictReason);
    }
    if (!parsed)
        return refuse(error);
    if (script.IsEmpty())
        return refuse(QStringLiteral("Empty command."));
    if (!command)
        return refuse(QStringLiteral("Unknown command \"%1\".").arg(script.Words()));
    {
        // This lock ends with the block, because the thread must not lock the same mutex again for
        // the handler.
        std::shared_lock lock(FDatabaseLock);
        info.UnknownKeys = UnknownKeys(FDatabase, script);
    }

    TServerSession session;
    if (command->NeedsSession) {
        if (!script.HasUid() || !FSessions.Find(script.Uid(), session))
            return refuse(QStringLiteral("Not logged on."));
        info.User = session.User;
    } else {
        // Without a session the name is taken as sent and serves only the call info.
        info.User = script.Value(QStringLiteral("USER"));
    }
    if (command->NeedsWriteRight && !session.MayChange())
        return refuse(QStringLiteral("Access denied."));

    // At most one of the two is locked. Handlers of commands with another Lock value start without
    // the database lock; Reset needs that, as it locks for itself.
    std::shared_lock<std::shared_mutex> sharedLock(FDatabaseLock, std::defer_lock);
    std::unique_lock<std::shared_mutex> exclusiveLock(FDatabaseLock, std::defer_lock);
    if (command->Lock == TDatabaseLock::Shared)
        sharedLock.lock();
    else if (command->Lock == TDatabaseLock::Exclusive)
        exclusiveLock.lock();

    TCommandContext context { *this, script, session, FDatabase, FFiles };
    TServerReply reply;
    bool ok = false;
    // An exception becomes an error reply, with ok still false.
    try {
        ok = command->Handler(context, reply, error);
    } catch (const std::exception &iException) {
        error = QStringLiteral("Internal error: %1").arg(QString::fromLocal8Bit(iException.what()));
    } catch (...) {
        error = QStringLiteral("Internal error.");
    }
    // Encoding the reply needs no database access, so others need not wait for it.
    if (sharedLock.owns_lock())
        sharedLock.unlock();
    if (exclusiveLock.owns_lock())
        exclusiveLock.unlock();
    if (!ok)
        return refuse(error);
    info.Accepted = true;
    return finish(reply.Encode(timer.elapsed()));
}

bool TMorvexServer::Reset(QString &oError)
{
    TDbDatabase database;
    // Nothing has changed yet if the demo can't be loaded.
    if (!LoadDatabase(FOptions.DemoFolder, database, oError))
        return false;
    {
        std::unique_lock lock(FDatabaseLock);
        FDatabase = std::move(database);
    }
    {
        std::unique_lock lock(FFiles.Lock());
        const QString files = FilesFolder(FOptions.DataFolder);
        QDir folder(files);
        // Hidden and system entries are included so that none stay behind; without NoDotAndDotDot
        // the parent folder would be listed for removal too.
        for (const QFileInfo &info : folder.entryInfoList(QDir::AllEntries | QDir::Hidden
                                                          | QDir::System | QDir::NoDotAndDotDot)) {
            // A link to a folder is removed as a link, which leaves its target's content alone.
            const bool removed = info.isDir() && !info.isSymLink()
                ? QDir(info.filePath()).removeRecursively()
                : QFile::remove(info.filePath());
            if (!removed) {
                oError = QStringLiteral("Cannot remove \"%1\".").arg(info.filePath());
                return false;
            }
        }
        if (!CopyFolder(FilesFolder(FOptions.DemoFolder), files, oError))
            return false;
    }
    FSessions.CloseAll();
    FStrict.Reset();
    return true;
}

bool TMorvexServer::SaveDatabase(QString &oError)
{
    // Without a configured data folder there is nothing to write, and callers see success.
    if (!FOptions.DataConfigured)
        return true;
    // The caller holds the database lock.
    return MorvexServer::SaveDatabase(FOptions.DataFolder, FDatabase, oError);
}

} // namespace MorvexServer
