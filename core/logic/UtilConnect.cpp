/*
 * Opens and closes the session of the one shared client connection. Connect ends the old session,
 * resets what the last logon granted, sends the credentials through a TCommand and reads rights
 * and domain from the reply table. The connection object holds the state that outlives these
 * calls, so Disconnect finds it there again. The caption helpers touch no connection and work from
 * their arguments.
 */
#include "core/logic/UtilConnect.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilVariant.h"
#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilTranslate.h"

namespace {

// Null and Empty count as false. Text is compared here because QVariant::toBool takes nonempty
// text other than "0" and "false" as true: " true " gives true, "yes" gives false.
bool RecordBool(const TCommandTable &iTable, qint32 iField)
{
    const QVariant value = iTable.GetValue(0, iField);
    if (VarIsClear(value))
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toUpper();
        return text == QLatin1String("TRUE") || text == QLatin1String("1");
    }
    return value.toBool();
}

} // namespace

QString HostPortText(const QString &iHost, int iPort)
{
    // The brackets keep an IPv6 host's colons apart from the port's: "::1" and 8700 give
    // "[::1]:8700".
    const QString host
        = iHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + iHost + QLatin1Char(']') : iHost;
    return host + QLatin1Char(':') + QString::number(iPort);
}

QString ConnectionCaption(
    const QString &iUser, const QString &iDatabase, const QString &iHost, int iPort, bool iLong)
{
    if (!iLong)
        return iUser + QLatin1Char('@') + iDatabase + QStringLiteral(", ")
            + HostPortText(iHost, iPort);
    // The console's words are not translated.
    const auto word
        = [](const QString &iWord) { return ConsoleVariant() ? iWord : TranslateText(iWord); };
    const QString user = word(QStringLiteral("User"));
    const QString database = word(QStringLiteral("Database"));
    const QString host = word(QStringLiteral("Host"));
    return user + QStringLiteral(": ") + iUser + QStringLiteral(", ") + database
        + QStringLiteral(": ") + iDatabase + QStringLiteral(", ") + host + QStringLiteral(": ")
        + HostPortText(iHost, iPort);
}

TConnection *LogonConnection()
{
    return ClientConnection();
}

TLogonHooks &LogonHooks()
{
    // Made on the first call; later calls give the same object, so a hook set once stays set.
    static TLogonHooks hooks;
    return hooks;
}

bool Connect()
{
    TConnection *connection = LogonConnection();
    if (!connection)
        return false;
    // Must run while the old session id is still there, since it logs that session off.
    Disconnect();

    // A reply without the rights must not leave the previous user's rights behind.
    connection->SetSys(false);
    connection->SetAdmin(false);
    connection->SetDesigner(false);
    connection->SetDomain(QString());

    TCommand command(false);
    command.Input() = QStringList { QStringLiteral("CONNECT"),
                                    QStringLiteral("USER=") + connection->User(),
                                    QStringLiteral("PASSWORD=") + connection->Password(),
                                    QStringLiteral("DATABASE=") + connection->Database() };
    const int timeout = connection->Timeout();
    connection->SetTimeout(LogonTimeout);
    const bool ok = command.Run(true);
    // Restored before the result is looked at, so that a refused logon leaves the usual time-out
    // too.
    connection->SetTimeout(timeout);
    if (!ok)
        return false;

    const TCommandTable &table = command.Table();
    qint32 sys = -1;
    qint32 admin = -1;
    qint32 designer = -1;
    qint32 domain = -1;
    // All or nothing: if one field is missing, the rights stay off and the domain empty as set
    // above, and Connect still gives true.
    if (table.RecordCount() > 0 && table.FindFieldIndex(QStringLiteral("Sys"), sys)
        && table.FindFieldIndex(QStringLiteral("Admin"), admin)
        && table.FindFieldIndex(QStringLiteral("Designer"), designer)
        && table.FindFieldIndex(QStringLiteral("Domain"), domain)) {
        connection->SetSys(RecordBool(table, sys));
        connection->SetAdmin(RecordBool(table, admin));
        connection->SetDesigner(RecordBool(table, designer));
        const QVariant value = table.GetValue(0, domain);
        connection->SetDomain(VarIsClear(value) ? QString() : value.toString());
    }
    return true;
}

void Disconnect()
{
    TConnection *connection = LogonConnection();
    if (!connection || !connection->Active())
        return;
    TCommand command(true);
    // The console shows nothing when the server refuses.
    command.Run(QStringLiteral("DISCONNECT"), !ConsoleVariant());
    connection->SetUid(QString());
}
