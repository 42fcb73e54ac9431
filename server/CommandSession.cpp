// CONNECT and DISCONNECT.

#include "server/TypeServer.h"
#include "server/TypeServerCommand.h"

#include <sodium.h>

namespace MorvexServer {

namespace {

// Logs users on and off: Connect checks the password against the stored hash, then the database
// name, and opens a session whose Uid goes back with the user's rights; Disconnect closes the
// session of the calling context.
bool PasswordMatches(const TDbUser &iUser, const QString &iPassword)
{
    // May run at each logon, since repeated initialisation is harmless; if it fails, the logon is
    // refused.
    if (sodium_init() < 0)
        return false;
    const QByteArray hash = iUser.PasswordHash.toUtf8();
    const QByteArray password = iPassword.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), password.constData(), password.size()) == 0;
}

bool Connect(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    const TRequestScript &script = ioContext.Script;
    // Sent as they stand: the user compares without regard to case, the password exactly.
    const TDbUser *user = ioContext.Database.FindUser(script.Value(QStringLiteral("USER")));
    // An unknown user and a wrong password give the same message, so the reply does not tell which
    // it was.
    if (!user || !PasswordMatches(*user, script.Value(QStringLiteral("PASSWORD")))) {
        oError = QStringLiteral("Invalid user or password.");
        return false;
    }
    const QString database = script.Value(QStringLiteral("DATABASE"));
    if (database.compare(ioContext.Database.Name, Qt::CaseInsensitive) != 0) {
        oError = QStringLiteral("Database \"%1\" not found.").arg(database);
        return false;
    }
    // Opened after the last check, so a refused CONNECT leaves no session behind.
    const QString uid = ioContext.Server.Sessions().Open(*user);
    oReply.AddField(QStringLiteral("Uid"), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Sys"), QStringLiteral("Boolean"));
    oReply.AddField(QStringLiteral("Admin"), QStringLiteral("Boolean"));
    oReply.AddField(QStringLiteral("Designer"), QStringLiteral("Boolean"));
    oReply.AddField(QStringLiteral("Domain"), QStringLiteral("String"));
    oReply.AddRecord({ uid, user->Sys, user->Admin, user->Designer, user->Domain });
    return true;
}

bool Disconnect(TCommandContext &ioContext, TServerReply &, QString &oError)
{
    if (!ioContext.Server.Sessions().Close(ioContext.Session.Uid)) {
        oError = QStringLiteral("Not logged on.");
        return false;
    }
    return true;
}

} // namespace

void RegisterSessionCommands(TCommandRegistry &ioRegistry)
{
    TServerCommand connect { QStringLiteral("CONNECT"), Connect };
    // The caller has no Uid before this command has run.
    connect.NeedsSession = false;
    ioRegistry.Add(connect);
    TServerCommand disconnect { QStringLiteral("DISCONNECT"), Disconnect };
    // Disconnect touches the sessions only, not the database.
    disconnect.Lock = TDatabaseLock::None;
    ioRegistry.Add(disconnect);
}

} // namespace MorvexServer
