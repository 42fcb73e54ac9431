#pragma once

#include <QString>
#include <QStringList>

class TCommand;

// Every command that the workspace model builds runs through RunWorkspaceCommand. Values go
// into command lines as they stand, and a workspace file is shared on the server: a value
// holding CR or LF would add parameter lines to a command sent under another user's logon.
// So when an entry of the input holds CR or LF, nothing is sent and the command fails.

// False with the translated error text when an entry of iInput holds CR or LF.
bool CheckCommandInput(const QStringList &iInput, QString &oError);
// Checks iInput, makes it the command's input and runs it. A refused input is shown when
// iMessage is set, as a failed run is.
bool RunWorkspaceCommand(TCommand &iCommand,
                         const QStringList &iInput,
                         bool iMessage,
                         QString &oError);
