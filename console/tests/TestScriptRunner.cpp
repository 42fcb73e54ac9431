// The script runner against the stand-in server: which commands are sent, what each report
// carries and where a run stops, without any widget.

#include "console/UtilScriptRunner.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/forms/UtilModal.h"
#include "tests/support/console/ConsoleFixture.h"
#include "tests/support/TestSandbox.h"

#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

class ScriptRunnerTest : public TConsoleServerTest
{
protected:
    // A fatal failure inside StartConsole only leaves that function. The macro makes it fatal here
    // too, so the test body is skipped instead of running without a console.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartConsole()); }
    void TearDown() override { StopConsole(); }

    // Every signal of a run as one line, in order.
    QStringList Events(TScriptRunner &iRunner)
    {
        // The lambdas below refer to this local list and stay connected after the return. Call
        // Events once per runner, and do not run that runner again afterwards.
        QStringList events;
        QObject::connect(&iRunner,
                         &TScriptRunner::CommandStarted,
                         [&](int iNumber, int iRow, int iLast, const QStringList &iInput) {
                             // The input is joined with a bar so that a command of several lines
                             // stays one event. It is filled in last, so a percent sign with
                             // digits in a script cannot be taken for a place marker.
                             events.append(QStringLiteral("start %1 rows %2-%3: %4")
                                               .arg(iNumber)
                                               .arg(iRow)
                                               .arg(iLast)
                                               .arg(iInput.join(u'|')));
                         });
        // Serves both outcome signals. The word comes from the report's Success flag, not from the
        // signal that fired, and value(0) gives an empty text when a command has no output.
        auto report = [&](const TScriptCommandReport &iReport) {
            events.append(
                QStringLiteral("%1 %2 rows %3-%4: %5")
                    .arg(iReport.Success ? QStringLiteral("ok") : QStringLiteral("failed"))
                    .arg(iReport.Number)
                    .arg(iReport.Row)
                    .arg(iReport.LastRow)
                    .arg(iReport.Output.value(0)));
        };
        QObject::connect(&iRunner, &TScriptRunner::CommandSucceeded, report);
        QObject::connect(&iRunner, &TScriptRunner::CommandFailed, report);
        QObject::connect(&iRunner, &TScriptRunner::Finished, [&](const TScriptSummary &iSummary) {
            events.append(QStringLiteral("finished %1 ok %2 errors %3 stop %4/%5")
                              .arg(iSummary.Count)
                              .arg(iSummary.Ok)
                              .arg(iSummary.Errors)
                              .arg(iSummary.StopNumber)
                              .arg(iSummary.StopRow));
        });
        iRunner.Run();
        return events;
    }

    static QStringList Lines(const char *iScript)
    {
        // Empty parts are kept, so a blank line still counts as a row and the reported row numbers
        // match the script.
        return QString::fromUtf8(iScript).split(u'\n');
    }

    // As a member it exists before SetUp and outlives TearDown, so the console is stopped while
    // the sandbox is still there.
    TTestSandbox FSandbox;
};

const QString Unknown = QStringLiteral("Error: Unknown command \"SHOW UNICORNS\".");

TEST_F(ScriptRunnerTest, ReportsEachCommandAndStopsAtTheFirstFailureUnlessIgnored)
{
    struct TCase
    {
        const char *Name;
        const char *Script;
        bool IgnoreErrors;
        QStringList Events;
    };
    // Rows count from 1 and separators take one: in the three-command script the commands stand in
    // rows 1, 3 and 5. The finished count covers the prepared commands, not the sent ones, so
    // stopping at the second gives "finished 3 ok 1 errors 1 stop 2/3". Stop 0/0 means the run
    // reached the end, even with ignored errors.
    const QList<TCase> cases = {
        { "one command",
          "SHOW TABLES",
          false,
          { "start 1 rows 1-1: SHOW TABLES",
            "ok 1 rows 1-1: OK",
            "finished 1 ok 1 errors 0 stop 0/0" } },
        { "second of three fails: the third is not sent",
          "SHOW TABLES\n---\nSHOW UNICORNS\n---\nSHOW DIMENSIONS",
          false,
          { "start 1 rows 1-1: SHOW TABLES",
            "ok 1 rows 1-1: OK",
            "start 2 rows 3-3: SHOW UNICORNS",
            "failed 2 rows 3-3: " + Unknown,
            "finished 3 ok 1 errors 1 stop 2/3" } },
        { "ignore errors runs everything",
          "SHOW TABLES\n---\nSHOW UNICORNS\n---\nSHOW DIMENSIONS",
          true,
          { "start 1 rows 1-1: SHOW TABLES",
            "ok 1 rows 1-1: OK",
            "start 2 rows 3-3: SHOW UNICORNS",
            "failed 2 rows 3-3: " + Unknown,
            "start 3 rows 5-5: SHOW DIMENSIONS",
            "ok 3 rows 5-5: OK",
            "finished 3 ok 2 errors 1 stop 0/0" } },
        { "a single failure stops the run",
          "SHOW UNICORNS",
          false,
          { "start 1 rows 1-1: SHOW UNICORNS",
            "failed 1 rows 1-1: " + Unknown,
            "finished 1 ok 0 errors 1 stop 1/1" } },
        { "rows span blank lines and markers",
          "\n// list\nSHOW ITEMS<nl>DIMENSION=[Region]\n\n--\nSHOW TABLES",
          false,
          { "start 1 rows 2-4: // list|SHOW ITEMS|DIMENSION=[Region]",
            "ok 1 rows 2-4: OK",
            "start 2 rows 7-7: SHOW TABLES",
            "ok 2 rows 7-7: OK",
            "finished 2 ok 2 errors 0 stop 0/0" } },
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        // The connection shows its failures; the page and batch mode catch them themselves.
        TModalResponderGuard guard(ModalDone(QMessageBox::Ok));
        // A new runner for each case, because Events leaves its lambdas connected to the one it
        // was given.
        TScriptRunner runner;
        runner.SetIgnoreErrors(item.IgnoreErrors);
        ASSERT_EQ(runner.Prepare(Lines(item.Script)), TScriptRunner::prReady);
        EXPECT_EQ(Events(runner), item.Events);
    }
}

TEST_F(ScriptRunnerTest, BlankAndSeparatorOnlyScriptsAreNotReady)
{
    // One runner is prepared several times; each call gives the result for its own lines only.
    TScriptRunner runner;
    EXPECT_EQ(runner.Prepare({}), TScriptRunner::prEmpty);
    EXPECT_EQ(runner.Prepare(Lines("  \n\t\n")), TScriptRunner::prEmpty);
    // Separators without anything between them are told apart from blank input. Two dashes are
    // enough for a separator and more are accepted.
    EXPECT_EQ(runner.Prepare(Lines("--\n-----")), TScriptRunner::prNoCommands);
    EXPECT_TRUE(runner.Commands().isEmpty());
    // A run without commands still ends with the Finished signal, all zeros, and starts nothing.
    EXPECT_EQ(Events(runner), QStringList { QStringLiteral("finished 0 ok 0 errors 0 stop 0/0") });
    EXPECT_TRUE(Server->RequestLog(QStringLiteral("SHOW TABLES")).isEmpty());
}

TEST_F(ScriptRunnerTest, TheCommandObjectKeepsTheLastResultAndStatistic)
{
    TScriptRunner runner;
    ASSERT_EQ(runner.Prepare(Lines("SHOW TABLES\n--\nSHOW DIMENSIONS")), TScriptRunner::prReady);
    QList<int> recordCounts;
    QStringList statistic;
    QObject::connect(
        &runner, &TScriptRunner::CommandSucceeded, [&](const TScriptCommandReport &iReport) {
            // This leaves only the lambda, not the test. A report without a table therefore leaves
            // the list short, which the size check after the run catches.
            ASSERT_TRUE(iReport.Table);
            recordCounts.append(iReport.Table->RecordCount());
            // Overwritten by each report, so after the run it holds the statistic of the second
            // command.
            statistic = iReport.Statistic;
        });
    runner.Run();

    ASSERT_EQ(recordCounts.size(), 2);
    // The Dimension field in first place shows that the table is the one of SHOW DIMENSIONS, the
    // last command, and no longer that of SHOW TABLES.
    EXPECT_EQ(runner.Command().Table().FindFieldIndex(QStringLiteral("Dimension")), 0);
    EXPECT_EQ(runner.Command().Table().RecordCount(), recordCounts.last());
    // Exactly one line: the client time of the first command must not pile up in the second
    // report.
    EXPECT_EQ(statistic.filter(QStringLiteral("Client Milliseconds=")).size(), 1);
    // One session id line per request, appended by the connection and not part of the input.
    EXPECT_EQ(Server->RequestLog(QStringLiteral("SHOW DIMENSIONS")).size(), 1);
}

TEST_F(ScriptRunnerTest, WithoutTablesTheRecordsAreCheckedButNotKept)
{
    TScriptRunner runner;
    runner.SetKeepTables(false);
    ASSERT_EQ(runner.Prepare(Lines("SHOW DIMENSIONS")), TScriptRunner::prReady);
    // Copied out of the signal so that output and statistic can be read after the run. Without a
    // success it stays empty and the checks below fail.
    TScriptCommandReport report;
    QObject::connect(&runner,
                     &TScriptRunner::CommandSucceeded,
                     [&](const TScriptCommandReport &iReport) { report = iReport; });
    EXPECT_EQ(runner.Run().Ok, 1);
    EXPECT_EQ(report.Output.value(0), QStringLiteral("OK"));
    EXPECT_EQ(report.Statistic.filter(QStringLiteral("Client Milliseconds=")).size(), 1);
    EXPECT_FALSE(report.Statistic.filter(QStringLiteral("Records=")).isEmpty())
        << "the server sent records";
    // The field is still defined although the table holds no records: only the rows are dropped,
    // not the structure.
    EXPECT_EQ(runner.Command().Table().FindFieldIndex(QStringLiteral("Dimension")), 0);
    EXPECT_EQ(runner.Command().Table().RecordCount(), 0);
}

} // namespace
