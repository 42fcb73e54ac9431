#pragma once

#include <QString>

class TConnection;

// Which program runs the core. The server-access units, the logon and the about box differ
// between the add-in and the console in wording, settings and a few steps; the program that
// starts chooses once, in main, before it creates its connection.
enum class TClientVariant { Addin, Console };

struct TClientPolicy
{
    TClientVariant Variant = TClientVariant::Addin;
    // The program's one connection pointer, read at every use (the program creates and frees
    // the connection). Null: the add-in's AddinConnection.
    TConnection **Connection = nullptr;
    // The about box's version; empty for the add-in, which carries its own.
    QString ExeVersion;
};

void SetClientPolicy(const TClientPolicy &iPolicy);
const TClientPolicy &ClientPolicy();

inline bool ConsoleVariant()
{
    return ClientPolicy().Variant == TClientVariant::Console;
}

// The connection that commands, the logon and the logoff use; null when there is none.
TConnection *ClientConnection();
