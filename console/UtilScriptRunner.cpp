/*
 * Sends the commands of a script one after another and reports each through signals. Prepare must
 * come before Run, which works on the stored command list and can repeat it. Each command goes
 * through RunOne, which fills a report, and then Report, which picks the signal by the outcome.
 */
#include "console/UtilScriptRunner.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"

TScriptRunner::TScriptRunner(QObject *iOwner)
    : QObject(iOwner)
    , FCommand(std::make_unique<TCommand>(true))
{
    setObjectName(QStringLiteral("ScriptRunner"));
}

// Defined here because destroying the unique_ptr needs the complete TCommand, which the header
// only declares.
TScriptRunner::~TScriptRunner() = default;

TScriptRunner::TPrepareResult TScriptRunner::Prepare(const QStringList &iLines)
{
    // Cleared first, so that after prEmpty a Run sends nothing.
    FCommands.clear();
    if (JoinTextLines(iLines).trimmed().isEmpty())
        return prEmpty;
    FCommands = SplitCommands(iLines);
    return FCommands.isEmpty() ? prNoCommands : prReady;
}

TScriptSummary TScriptRunner::Run()
{
    // A fresh command object per run: the grids must not show a table of an earlier run.
    FCommand = std::make_unique<TCommand>(true);
    // The new object does not know the setting; a change made during a run takes effect with the
    // next one.
    FCommand->Table().SetKeepRecords(FKeepTables);
    TScriptSummary summary;
    summary.Count = int(FCommands.size());
    for (int i = 0; i < FCommands.size(); ++i) {
        const TScriptCommandReport report = RunOne(i);
        Report(report);
        if (report.Success) {
            ++summary.Ok;
            continue;
        }
        ++summary.Errors;
        if (FIgnoreErrors)
            continue;
        // If the second of three commands fails, the summary has Count 3, Ok 1, Errors 1 and
        // StopNumber 2.
        summary.Stopped = true;
        summary.StopNumber = report.Number;
        summary.StopRow = report.Row;
        break;
    }
    emit Finished(summary);
    return summary;
}

TScriptCommandReport TScriptRunner::RunOne(int iIndex)
{
    const TListCommand &item = FCommands.at(iIndex);
    TScriptCommandReport report;
    report.Number = iIndex + 1;
    report.Row = item.Row;
    report.LastRow = item.LastRow;
    report.Input = SplitTextLines(item.Text);
    FCommand->Input() = report.Input;
    // Announced before the run: the connection appends the session id line to the input.
    emit CommandStarted(report.Number, report.Row, report.LastRow, report.Input);
    // Message is filled only in the second form and stays empty otherwise.
    report.Success = FShowMessages ? FCommand->Run(true) : FCommand->Run(false, report.Message);
    report.Output = FCommand->Output();
    report.Statistic = FCommand->Statistic();
    report.Table = &FCommand->Table();
    return report;
}

void TScriptRunner::Report(const TScriptCommandReport &iReport)
{
    if (iReport.Success)
        emit CommandSucceeded(iReport);
    else
        emit CommandFailed(iReport);
}
