#include "console/UtilBatch.h"

#include "console/UtilLog.h"
#include "console/UtilScript.h"
#include "console/UtilScriptRunner.h"
#include "console/UtilVariable.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilConnect.h"

#include <QFileInfo>

namespace {

const QString ErrorHeader = QStringLiteral("[Error]");

// The log is a view of the runner's reports: each command's input before it is sent, its
// output and statistic after a success. On failure the connection has written its error text
// under "[Output]" already.
void LogCommandStarted(const QStringList &iInput)
{
    ConsoleLog->AddCommand();
    ConsoleLog->Add(QStringLiteral("[Input]"), iInput);
}

void LogCommandSucceeded(const TScriptCommandReport &iReport)
{
    ConsoleLog->Add(QStringLiteral("[Output]"), iReport.Output);
    ConsoleLog->Add(QStringLiteral("[Statistic]"), iReport.Statistic);
}

TBatchExitCode RunBatchCommands(const QStringList &iLines)
{
    TScriptRunner runner;
    runner.SetIgnoreErrors(BatchIgnoreErrors);
    // The log holds output and statistic only: no command keeps its records.
    runner.SetKeepTables(false);
    switch (runner.Prepare(iLines)) {
    case TScriptRunner::prEmpty:
        ConsoleLog->Add(ErrorHeader, QStringLiteral("File empty"));
        return beFileEmpty;
    case TScriptRunner::prNoCommands:
        return beOk;
    case TScriptRunner::prReady:
        break;
    }
    QObject::connect(&runner,
                     &TScriptRunner::CommandStarted,
                     [](int, int, int, const QStringList &iInput) { LogCommandStarted(iInput); });
    QObject::connect(&runner, &TScriptRunner::CommandSucceeded, &LogCommandSucceeded);
    return runner.Run().Stopped ? beCommandFailed : beOk;
}

TBatchExitCode RunBatchFile()
{
    if (BatchFile.isEmpty()) {
        ConsoleLog->Add(ErrorHeader, QStringLiteral("No batch file"));
        return beFileMissing;
    }
    if (!QFileInfo::exists(BatchFile)) {
        ConsoleLog->Add(ErrorHeader, QStringLiteral("File not found"));
        return beFileMissing;
    }
    // Read before the logon: a file that is no regular file (a FIFO would block for ever) or
    // too large ends the run with nothing sent.
    QStringList lines;
    QString error;
    if (!LoadTextFileLines(BatchFile, lines, error)) {
        ConsoleLog->Add(ErrorHeader, error);
        return beFileUnreadable;
    }
    if (!Connect())
        return beLogonFailed;
    return RunBatchCommands(lines);
}

} // namespace

TBatchExitCode RunBatch()
{
    ConsoleLog->AddStart();
    ConsoleLog->AddConnection(ConsoleConnection->User(),
                              ConsoleConnection->Database(),
                              ConsoleConnection->Host(),
                              ConsoleConnection->Port(),
                              ConsoleConnection->Timeout(),
                              ConsoleConnection->Tls());
    ConsoleLog->AddFile(BatchFile);
    const TBatchExitCode code = RunBatchFile();
    ConsoleLog->AddEnd();
    return code;
}
