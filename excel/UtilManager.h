#pragma once

#include <QString>
#include <QStringList>

// The management program that the Manager button starts: its window title, where its path is
// kept, and the connection it is given.

class TConnection;

// The title of the program's main window.
QString ManagerWindowTitle();
// The current user's key and value that hold the program's path.
QString ManagerRegistryKey(); // "Software\MorvexManager\Startup"
QString ManagerRegistryValue(); // "ExeName"

// The path the registry gives; empty when the key or value is missing. Creates nothing.
QString ReadManagerPath();

// The connection as the program reads it, one blank between items: Host="…" Port=… Tls=…
// Timeout=… User="…" [Password="…"] Database="…", the password only when it is saved. Quoted
// values stand unchanged between the quotes.
QString ManagerCommandLine(const TConnection &iConnection);
// The same items as separate arguments, values without the enclosing quotes, so that a quote
// inside a value stays inside its item.
QStringList ManagerArguments(const TConnection &iConnection);
