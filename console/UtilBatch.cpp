#include "console/UtilBatch.h"

#include "console/UtilLog.h"
#include "console/UtilScript.h"
#include "console/UtilVariable.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilConnect.h"

#include <QFileInfo>

namespace {

const QString ErrorHeader = QStringLiteral("[Error]");

bool RunBatchCommand(TCommand &iCommand, const QString &iText)
{
    iCommand.Input() = SplitTextLines(iText);
    ConsoleLog->AddCommand();
    // Logged before the run: the connection appends the session id line to the input.
    ConsoleLog->Add(QStringLiteral("[Input]"), iCommand.Input());
    // On failure the connection has written its error text under "[Output]".
    if (!iCommand.Run(true))
        return BatchIgnoreErrors;
    ConsoleLog->Add(QStringLiteral("[Output]"), iCommand.Output());
    ConsoleLog->Add(QStringLiteral("[Statistic]"), iCommand.Statistic());
    return true;
}

TBatchExitCode RunBatchCommands()
{
    QStringList lines;
    QString error;
    if (!LoadTextFileLines(BatchFile, lines, error)) {
        ConsoleLog->Add(ErrorHeader, error);
        return beFileUnreadable;
    }
    if (JoinTextLines(lines).trimmed().isEmpty()) {
        ConsoleLog->Add(ErrorHeader, QStringLiteral("File empty"));
        return beFileEmpty;
    }
    const TListCommandArray commands = SplitCommands(lines);
    if (commands.isEmpty())
        return beOk;
    // One command object for all commands.
    TCommand command(true);
    for (const TListCommand &item : commands) {
        if (!RunBatchCommand(command, item.Text))
            return beCommandFailed;
    }
    return beOk;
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
    if (!Connect())
        return beLogonFailed;
    return RunBatchCommands();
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
