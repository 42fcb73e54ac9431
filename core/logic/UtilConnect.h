#pragma once

#include <QString>

#include <functional>

class TConnection;

// Logon and logoff of the program's one connection (ClientConnection) and the captions that
// name a connection.

// The host, in "[" and "]" when it contains ":", then ":" and the port.
QString HostPortText(const QString &iHost, int iPort);
// Long: "User: u, Database: d, Host: h:p" (the words translated in the add-in);
// short: "u@d, h:p".
QString ConnectionCaption(
    const QString &iUser, const QString &iDatabase, const QString &iHost, int iPort, bool iLong);

// The connection Connect and Disconnect work on: ClientConnection().
TConnection *LogonConnection();

// Logs on with the connection's settings: closes the open session first, clears the rights and
// the domain, then sends "CONNECT" with a time-out of 15 seconds (the connection's own
// Timeout is restored after), showing a refusal. The rights and the domain come from record 0
// of the reply when it has all four fields.
bool Connect();
// Sends "DISCONNECT" when a session is open and clears the session id whatever the reply.
void Disconnect();

// What a successful logon in the logon dialog asks of parts that the core does not hold.
// Unset hooks do nothing.
struct TLogonHooks
{
    // Empties the list of open workspaces (add-in: the workspace list).
    std::function<void()> EmptyWorkspaces;
    // Sets the program's DebugMode global to whether the debug word was typed.
    std::function<void(bool iDebugMode)> SetDebugMode;
};
TLogonHooks &LogonHooks();

// The time-out that "CONNECT" waits at most, in seconds.
inline constexpr int LogonTimeout = 15;
