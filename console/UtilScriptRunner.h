#pragma once

#include "console/UtilScript.h"

#include <QObject>
#include <QStringList>

#include <memory>

class TCommand;
class TCommandTable;

// What a script run tells about one command. Row and LastRow are the lines (counted from 1,
// after the markers were turned into line breaks) of the command's first and last line, so a
// view can mark the command's text.
struct TScriptCommandReport
{
    int Number = 0; // 1 for the first command of the script
    int Row = 0;
    int LastRow = 0;
    bool Success = false;
    QStringList Input;
    QStringList Output;
    QStringList Statistic;
    const TCommandTable *Table = nullptr; // The command object's table; valid while the run lasts.
    // The connection's failure text where the run does not show it (see SetShowMessages).
    QString Message;
};

struct TScriptSummary
{
    int Count = 0; // commands in the script
    int Ok = 0;
    int Errors = 0;
    // A failure ended the run before the last command (or the only command failed); the
    // failed command's number and row, 0 otherwise.
    bool Stopped = false;
    int StopNumber = 0;
    int StopRow = 0;
};

// Runs a script: splits it into commands and sends them in order through one command object
// that appends the session id. Without IgnoreErrors the first failure ends the run. Knows no
// widget: the command page and batch mode are views of its signals.
class TScriptRunner : public QObject
{
    Q_OBJECT

public:
    enum TPrepareResult {
        prEmpty, // the text is blank
        prNoCommands, // only separator lines
        prReady
    };

    explicit TScriptRunner(QObject *iOwner = nullptr);
    ~TScriptRunner() override;

    bool IgnoreErrors() const { return FIgnoreErrors; }
    void SetIgnoreErrors(bool iIgnoreErrors) { FIgnoreErrors = iIgnoreErrors; }
    // True (the default): a failure of the exchange goes to the program's message sink, as
    // batch mode wants; false: it comes back in the report's Message only.
    bool ShowMessages() const { return FShowMessages; }
    void SetShowMessages(bool iShowMessages) { FShowMessages = iShowMessages; }
    // True (the default): each command's table keeps its records; false: a reply's records are
    // checked but not kept, for a view that reads no table (batch mode).
    bool KeepTables() const { return FKeepTables; }
    void SetKeepTables(bool iKeepTables) { FKeepTables = iKeepTables; }

    // Splits the lines into the commands the next Run sends.
    TPrepareResult Prepare(const QStringList &iLines);
    const TListCommandArray &Commands() const { return FCommands; }

    // Sends the prepared commands; each reports through CommandStarted and then
    // CommandSucceeded or CommandFailed, the run through Finished.
    TScriptSummary Run();

    // The command object of the last run: its table is the last command's result.
    const TCommand &Command() const { return *FCommand; }

signals:
    // Before a command is sent; iInput without the session id line.
    void CommandStarted(int iNumber, int iRow, int iLastRow, const QStringList &iInput);
    void CommandSucceeded(const TScriptCommandReport &iReport);
    void CommandFailed(const TScriptCommandReport &iReport);
    void Finished(const TScriptSummary &iSummary);

private:
    TScriptCommandReport RunOne(int iIndex);
    void Report(const TScriptCommandReport &iReport);

    bool FIgnoreErrors = false;
    bool FShowMessages = true;
    bool FKeepTables = true;
    TListCommandArray FCommands;
    std::unique_ptr<TCommand> FCommand; // Owned.
};
