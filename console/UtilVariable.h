#pragma once

#include "core/forms/UtilGlobals.h" // DebugMode: the core's, set by the logon hook
#include "core/logic/UtilConnection.h"

#include <QString>
#include <QStringList>

class TLog;

// The console's global state, built once at start (InitVariables) and ended by
// FinalizeVariables.

extern QString ExeVersion;
// The console's one connection; main hands its address to the core (TClientPolicy).
extern TConnection *ConsoleConnection;
// "Software\MorvexConsole": the key below which every settings section lies.
extern QString RegistryRoot;
// Each with a trailing separator, except LogFolder.
extern QString StartFolder;
extern QString DataFolder;
extern QString LogFolder;
extern TLog *ConsoleLog; // Owned by the globals.
extern bool BatchMode;
extern QString BatchFile;
extern bool BatchIgnoreErrors;

// Folders, log, connection from the registry, then the command line.
void InitVariables();
// Applies the program's arguments to the globals and the connection.
void ReadCommandLine();
void ReadCommandLine(const QStringList &iArguments);
// Ends an open session, frees the log and the connection.
void FinalizeVariables();
