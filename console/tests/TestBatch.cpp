// The Console binary in batch mode against the stand-in server: the exact log, the requests the
// server received and the exit code.

#include "console/UtilBatch.h"
#include "console/UtilScript.h"
#include "platform/registry/Registry.h"

#include "tests/support/ServerFixture.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/console/ConsoleFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The path comes from a build definition, and Run starts this binary as a child process. The tests
// therefore see the console from outside: exit code, log files and the requests that reached the
// server.
const QString ConsoleProgram = QStringLiteral(MORVEX_BINARY_DIR "/console/Console");
// Run checks that each log file starts with these three bytes and cuts them off before decoding,
// so the expected patterns need not contain them.
const QByteArray Bom("\xEF\xBB\xBF", 3);

// What one console process left behind, filled in by Run. The tests compare ExitCode, Log and
// Requests; ProcessOutput is only printed when a log comparison fails.
struct TRun
{
    // Stays -1 when the process crashed or was killed, a value that cannot be mistaken for an exit
    // code of a normal end.
    int ExitCode = -1;
    QString Log; // the log files' text without the byte-order mark
    QStringList Requests; // request bodies, the session id written as "{uid}"
    // Empty when no logged request carried an id; the masking in Run and the check in ExpectLog
    // are then skipped.
    QString Uid; // the session id the server saw
    QString ProcessOutput;
};

// Expected texts are patterns: "<time>" a date and time, "<ms>" a number, "<any>" the rest of
// a line; everything else literally.
bool MatchesPattern(const QString &iText, const QString &iPattern)
{
    // Escaping comes first so that brackets, dots and asterisks of the expected text match
    // literally. It also puts backslashes before "<" and ">", which is why the placeholders below
    // are searched for in their escaped form: "<ms>" has become "\<ms\>" by then.
    QString regex = QRegularExpression::escape(iPattern);
    regex.replace(QRegularExpression::escape("<time>"), R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    regex.replace(QRegularExpression::escape("<ms>"), R"(\d+)");
    // Needs at least one character and stops at CR or LF, so the placeholder cannot swallow the
    // log lines that follow it.
    regex.replace(QRegularExpression::escape("<any>"), R"([^\r\n]+)");
    // The anchored pattern must cover the whole text, so a surplus or missing line at either end
    // fails the match too.
    return QRegularExpression(QRegularExpression::anchoredPattern(regex)).match(iText).hasMatch();
}

// Joins the lines the way logs and request bodies are written, with CR LF after the last line as
// well: { "DISCONNECT", "Uid={uid}" } gives "DISCONNECT\r\nUid={uid}\r\n".
QString Lines(const QStringList &iLines)
{
    return iLines.join("\r\n") + "\r\n";
}

// Fixture for running the console against the test server. A test writes a script with
// WriteScript, passes it to Run together with ServerOptions, then compares the result through
// ExpectLog and the Requests list.
class BatchTest : public TConsoleServerTest
{
protected:
    // A failed ASSERT leaves SetUp at once and the test body is not run, so a missing Server is
    // never dereferenced. Rules and log are cleared because
    // AReplyThatMultipliesIsRefusedThoughNoRecordsAreKept adds rules, and Run reads the whole
    // request log.
    void SetUp() override
    {
        ASSERT_TRUE(Server) << ServerError.toStdString();
        ASSERT_TRUE(Server->Reset());
        ASSERT_TRUE(Server->ClearRules());
        ASSERT_TRUE(Server->ClearLog());
    }

    // Writes the bytes unchanged, since the file is not opened in text mode, so a test decides
    // between LF and CR LF itself. The file is closed when the function returns, before a console
    // process reads it.
    QString WriteScript(const QString &iName, const QByteArray &iBytes)
    {
        const QString path = FSandbox.Path() + "/" + iName;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(iBytes);
        return path;
    }

    // Connection options that match what Head expects in the log. Timeout and Tls are not passed;
    // Head lists the values the console should report without them.
    QStringList ServerOptions() const
    {
        return { "HOST=127.0.0.1",
                 "PORT=" + QString::number(Server->Port()),
                 "USER=Sys",
                 "PASSWORD=",
                 "DATABASE=Demo" };
    }

    // Starts the console, waits for its end and collects the log files and the server's requests.
    // It clears neither beforehand, so a test that calls it repeatedly must empty the request log
    // and delete the log folder before each call, or the results of earlier runs are added to the
    // new ones.
    TRun Run(const QStringList &iArguments)
    {
        TRun run;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(ConsoleProgram, iArguments);
        // The limit of 120 seconds turns a hanging console into a failed test. The second wait
        // lets the kill take effect, so that the exit status read below is final.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
        }
        run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.ProcessOutput = QString::fromLocal8Bit(process.readAll());

        const QDir logDir(FSandbox.DataDir() + "/MorvexConsole/Log");
        // Sorted by name, so several log files are joined in a fixed order. When the folder does
        // not exist the list is empty and Log stays empty.
        for (const QString &name : logDir.entryList({ "Log_*.txt" }, QDir::Files, QDir::Name)) {
            QFile file(logDir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(bytes.startsWith(Bom)) << name.toStdString();
            run.Log += QString::fromUtf8(bytes.mid(Bom.size()));
        }

        const QJsonArray entries = Server->RequestLog();
        for (const QJsonValue &entry : entries) {
            const QString uid = entry.toObject().value("Uid").toString();
            // The first id that is not empty becomes the id of the run. A later request may carry
            // none or the same one; a second, different id means that the console opened another
            // session.
            if (run.Uid.isEmpty())
                run.Uid = uid;
            EXPECT_TRUE(uid.isEmpty() || uid == run.Uid) << "one session for the whole run";
        }
        for (const QJsonValue &entry : entries) {
            // The server's log holds the bodies as base64, which keeps their exact bytes, CR LF
            // included, intact inside JSON.
            QString body = QString::fromUtf8(
                QByteArray::fromBase64(entry.toObject().value("Body").toString().toLatin1()));
            // Replaces the id only where it forms a "Uid=" entry ending in CR LF; an id anywhere
            // else in the body stays visible and breaks the comparison. The id differs between
            // sessions, so the expected texts need this fixed marker.
            if (!run.Uid.isEmpty())
                body.replace("Uid=" + run.Uid + "\r\n", "Uid={uid}\r\n");
            run.Requests.append(body);
        }
        return run;
    }

    // Compares the complete log, not an excerpt, and prints the log, the pattern and the console's
    // own output on a mismatch.
    void ExpectLog(const TRun &iRun, const QStringList &iPattern)
    {
        const QString pattern = Lines(iPattern);
        EXPECT_TRUE(MatchesPattern(iRun.Log, pattern)) << "log:\n"
                                                       << iRun.Log.toStdString() << "\nexpected:\n"
                                                       << pattern.toStdString() << "\nconsole:\n"
                                                       << iRun.ProcessOutput.toStdString();
        // The guard is needed because contains() is true for an empty string, which would fail the
        // check in runs without a session.
        if (!iRun.Uid.isEmpty()) {
            EXPECT_FALSE(iRun.Log.contains(iRun.Uid)) << "the session id stays out of the log";
        }
    }

    // The log lines from the start up to the script's name, which these runs have in common. An
    // empty iFile leaves a line of two blanks, as expected when no FILE option is given. Tests
    // with another user or port replace that line in the returned list.
    QStringList Head(const QString &iFile) const
    {
        return { "*** Start: <time> ***",
                 "[Connection]",
                 "  User=Sys",
                 "  Database=Demo",
                 "  Host=127.0.0.1",
                 "  Port=" + QString::number(Server->Port()),
                 "  Timeout=300",
                 "  Tls=False",
                 "[File]",
                 "  " + iFile };
    }

    // GoogleTest creates a new fixture object for each test, so scripts and logs of one test do
    // not reach the next. The cases looped over inside one test do share it.
    TTestSandbox FSandbox;
};

// The password appears as "***" whether it is empty, as in ServerOptions, or "wrong", so comparing
// this text does not show which password was sent.
const QString Connect = Lines({ "CONNECT", "USER=Sys", "PASSWORD=***", "DATABASE=Demo" });
// Expected as the last request of a run whose logon succeeded, even when a command failed or there
// was none to run.
const QString Disconnect = Lines({ "DISCONNECT", "Uid={uid}" });

// Three commands of which the middle one is unknown to the server, so tests can tell stopping from
// carrying on by whether RUN CALCULATION is sent. The comment line belongs to the first command
// and is sent with it; the blank line after the separator is dropped.
const QByteArray ThreeCommands = "// first\r\n"
                                 "SHOW TABLES\r\n"
                                 "---\r\n"
                                 "\r\n"
                                 "SHOW UNICORNS\r\n"
                                 "---\r\n"
                                 "RUN CALCULATION\r\n"
                                 "CALCULATION=[YearEnd]\r\n";

// The script mixes CR LF, LF and the "<NL>" marker. The marker splits SHOW TABLE FIELDS and
// TABLE=[Sales] into two lines, in the log and in the request, and the dashes separate the two
// commands. Only the first command returns records, so "Records=" is missing from the second
// statistic.
TEST_F(BatchTest, GoodScriptRunsEveryCommandAndLogsIt)
{
    // Markers and blank lines: the script is split as an editor page would be.
    const QString file = WriteScript("good.txt",
                                     "\r\nSHOW TABLE FIELDS<NL>TABLE=[Sales]\n\n"
                                     "------\n"
                                     "RUN CALCULATION\nCALCULATION=[YearEnd]\n");
    const TRun run = Run(QStringList { "BATCH", "FILE=" + file } + ServerOptions());
    EXPECT_EQ(run.ExitCode, beOk);
    ExpectLog(run,
              Head(file)
                  + QStringList { "*** Command: <time> ***",
                                  "[Input]",
                                  "  SHOW TABLE FIELDS",
                                  "  TABLE=[Sales]",
                                  "[Output]",
                                  "  OK",
                                  "[Statistic]",
                                  "  Server Milliseconds=<ms>",
                                  "  Client Milliseconds=<ms>",
                                  "  Records=6",
                                  "*** Command: <time> ***",
                                  "[Input]",
                                  "  RUN CALCULATION",
                                  "  CALCULATION=[YearEnd]",
                                  "[Output]",
                                  "  OK",
                                  "  Calculation \"YearEnd\" finished.",
                                  "[Statistic]",
                                  "  Server Milliseconds=<ms>",
                                  "  Client Milliseconds=<ms>",
                                  "*** End: <time> ***" });
    EXPECT_FALSE(run.Uid.isEmpty());
    // Four requests: logon, two commands, logoff. The bodies have CR LF even where the script had
    // a bare LF, and the session id follows as the last line of each command.
    EXPECT_EQ(run.Requests,
              QStringList({ Connect,
                            Lines({ "SHOW TABLE FIELDS", "TABLE=[Sales]", "Uid={uid}" }),
                            Lines({ "RUN CALCULATION", "CALCULATION=[YearEnd]", "Uid={uid}" }),
                            Disconnect }));
}

// The second command fails, so the third appears neither in the log nor among the requests. The
// failed block has an error and no statistic, and the session is still closed with DISCONNECT.
TEST_F(BatchTest, FailingCommandStopsTheRun)
{
    const QString file = WriteScript("three.txt", ThreeCommands);
    const TRun run = Run(QStringList { "BATCH", "FILE=" + file } + ServerOptions());
    EXPECT_EQ(run.ExitCode, beCommandFailed);
    ExpectLog(run,
              Head(file)
                  + QStringList { "*** Command: <time> ***",
                                  "[Input]",
                                  "  // first",
                                  "  SHOW TABLES",
                                  "[Output]",
                                  "  OK",
                                  "[Statistic]",
                                  "  Server Milliseconds=<ms>",
                                  "  Client Milliseconds=<ms>",
                                  "  Records=3",
                                  "*** Command: <time> ***",
                                  "[Input]",
                                  "  SHOW UNICORNS",
                                  "[Output]",
                                  "  Error: Unknown command \"SHOW UNICORNS\".",
                                  "  Command: SHOW UNICORNS",
                                  "*** End: <time> ***" });
    EXPECT_EQ(run.Requests,
              QStringList({ Connect,
                            Lines({ "// first", "SHOW TABLES", "Uid={uid}" }),
                            Lines({ "SHOW UNICORNS", "Uid={uid}" }),
                            Disconnect }));
}

TEST_F(BatchTest, IgnoredFailureRunsTheRestAndSucceeds)
{
    // Same script as in FailingCommandStopsTheRun; only the ignore option differs, so the two
    // tests together show its effect.
    const QString file = WriteScript("three.txt", ThreeCommands);
    // Besides the option itself this covers the spellings with a leading "/" and "--"; the other
    // tests write the names without a prefix.
    const TRun run
        = Run(QStringList { "BATCH", "/FILE=" + file, "--IGNOREERRORS=YES" } + ServerOptions());
    // An ignored failure is still logged as an error but does not change the exit code.
    EXPECT_EQ(run.ExitCode, beOk);
    ExpectLog(run,
              Head(file)
                  + QStringList { "*** Command: <time> ***",
                                  "[Input]",
                                  "  // first",
                                  "  SHOW TABLES",
                                  "[Output]",
                                  "  OK",
                                  "[Statistic]",
                                  "  Server Milliseconds=<ms>",
                                  "  Client Milliseconds=<ms>",
                                  "  Records=3",
                                  "*** Command: <time> ***",
                                  "[Input]",
                                  "  SHOW UNICORNS",
                                  "[Output]",
                                  "  Error: Unknown command \"SHOW UNICORNS\".",
                                  "  Command: SHOW UNICORNS",
                                  "*** Command: <time> ***",
                                  "[Input]",
                                  "  RUN CALCULATION",
                                  "  CALCULATION=[YearEnd]",
                                  "[Output]",
                                  "  OK",
                                  "  Calculation \"YearEnd\" finished.",
                                  "[Statistic]",
                                  "  Server Milliseconds=<ms>",
                                  "  Client Milliseconds=<ms>",
                                  "*** End: <time> ***" });
    // Logon, three commands and logoff make five. value() returns an empty string for an index
    // past the end, so a shorter list gives a failed comparison instead of an out-of-range access.
    EXPECT_EQ(run.Requests.size(), 5);
    EXPECT_EQ(run.Requests.value(3),
              Lines({ "RUN CALCULATION", "CALCULATION=[YearEnd]", "Uid={uid}" }));
    EXPECT_EQ(run.Requests.value(4), Disconnect);
}

TEST_F(BatchTest, WrongPasswordEndsTheRunAfterTheLogon)
{
    const QString file = WriteScript("one.txt", "SHOW TABLES\r\n");
    QStringList options = ServerOptions();
    options.replaceInStrings("USER=Sys", "USER=Designer");
    // The anchors restrict the replacement to the entry that is exactly "PASSWORD=", the empty
    // password from ServerOptions.
    options.replaceInStrings(QRegularExpression("^PASSWORD=$"), "PASSWORD=wrong");
    const TRun run = Run(QStringList { "BATCH", "FILE=" + file } + options);
    EXPECT_EQ(run.ExitCode, beLogonFailed);
    // Head always names the user Sys, so the line is adapted to the user of this run.
    QStringList head = Head(file);
    head.replaceInStrings("  User=Sys", "  User=Designer");
    ExpectLog(run,
              head
                  + QStringList { "[Output]",
                                  "  Error: Invalid user or password.",
                                  "  Command: CONNECT",
                                  "*** End: <time> ***" });
    // The rejected password must not reach the log, neither in the connection block nor in the
    // error text.
    EXPECT_FALSE(run.Log.contains("wrong"));
    // The refused logon is the only request: no command follows, and no DISCONNECT either, because
    // no session was opened.
    EXPECT_EQ(
        run.Requests,
        QStringList({ Lines({ "CONNECT", "USER=Designer", "PASSWORD=***", "DATABASE=Demo" }) }));
}

TEST_F(BatchTest, UnreachableServerIsALogonFailure)
{
    // A port that nobody listens on: the fixture's port of a server that was stopped.
    TServerFixture stopped;
    // Starting a second server yields a port number that was free a moment ago; stopping it leaves
    // nobody listening there.
    QString error;
    ASSERT_TRUE(stopped.Start(error)) << error.toStdString();
    const int port = stopped.Port();
    stopped.Stop();

    const QString file = WriteScript("one.txt", "SHOW TABLES\r\n");
    const TRun run = Run({ "BATCH", "FILE=" + file, "PORT=" + QString::number(port) });
    EXPECT_EQ(run.ExitCode, beLogonFailed);
    QStringList head = Head(file);
    head.replaceInStrings("  Port=" + QString::number(Server->Port()),
                          "  Port=" + QString::number(port));
    // The second error line is matched with "<any>", so the test does not depend on the wording of
    // the connection error's details.
    ExpectLog(
        run,
        head
            + QStringList { "[Output]",
                            "  Unable to connect to server. Please check connection parameters.",
                            "  <any>",
                            "*** End: <time> ***" });
}

// Covers two groups. A file that is missing, not a regular file or too large ends the run before
// the logon, so the server receives nothing. An empty file, or one with blanks or separators only,
// is recognised after the logon, so CONNECT and DISCONNECT are sent with no command between them.
TEST_F(BatchTest, ScriptFileProblemsAreLoggedAndCounted)
{
    const struct
    {
        const char *Name;
        // A function rather than a path, so that each file is created when its case runs, not
        // while the table is built.
        std::function<QString()> MakeFile; // the FILE option's value; none when empty
        QStringList Log; // between the head and the end line
        int ExitCode;
        // Whether the run gets as far as the logon; selects the expected requests at the end of
        // the loop.
        bool Connects;
    } cases[] = {
        { "no FILE option",
          [] { return QString(); },
          { "[Error]", "  No batch file" },
          beFileMissing,
          false },
        { "file not found",
          [&] { return FSandbox.Path() + "/nope.txt"; },
          { "[Error]", "  File not found" },
          beFileMissing,
          false },
        { "empty file",
          [&] { return WriteScript("empty.txt", ""); },
          { "[Error]", "  File empty" },
          beFileEmpty,
          true },
        { "blanks only",
          [&] { return WriteScript("blank.txt", " \r\n\t\r\n\r\n"); },
          { "[Error]", "  File empty" },
          beFileEmpty,
          true },
        { "separator lines only run nothing and log no error",
          [&] { return WriteScript("dashes.txt", "--\r\n-----\r\n\r\n  ---\r\n"); },
          {},
          beOk,
          true },
        // Checked on the opened file before the logon, so nothing is sent.
        { "a folder exists but cannot be read",
          [&] {
              // The folder has the name of a text file, so its existence and extension say
              // nothing; the console has to look at the type.
              const QString path = FSandbox.SacrificialDir() + "/folder.txt";
              QDir().mkpath(path);
              return path;
          },
          { "[Error]", "  Not a regular file" },
          beFileUnreadable,
          false },
        // Without a writer, reading a FIFO would wait for ever (Run's time limit ends it).
        { "a FIFO",
          [&] {
              const QString path = FSandbox.Path() + "/fifo.txt";
              EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
              return path;
          },
          { "[Error]", "  Not a regular file" },
          beFileUnreadable,
          false },
        { "a file over the size limit",
          [&] {
              const QString path = WriteScript("huge.txt", "SHOW TABLES\r\n");
              // One byte over the limit is the smallest size that must be refused: with the
              // 67108864 bytes named in the message, the file has 67108865. The valid command at
              // its start must not be run.
              EXPECT_TRUE(QFile::resize(path, MaxScriptFileBytes + 1)); // sparse
              return path;
          },
          { "[Error]", "  File larger than 67108864 bytes" },
          beFileUnreadable,
          false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Run gathers all requests and log files it finds, so both are emptied here; otherwise the
        // second case would also see the output of the first.
        ASSERT_TRUE(Server->ClearLog());
        QDir(FSandbox.DataDir() + "/MorvexConsole/Log").removeRecursively();
        const QString file = c.MakeFile();
        QStringList arguments { "BATCH" };
        // Without a path the option is left out altogether instead of being passed as an empty
        // "FILE=".
        if (!file.isEmpty())
            arguments.append("FILE=" + file);
        const TRun run = Run(arguments + ServerOptions());
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        ExpectLog(run, Head(file) + c.Log + QStringList { "*** End: <time> ***" });
        if (c.Connects)
            EXPECT_EQ(run.Requests, QStringList({ Connect, Disconnect }));
        else
            EXPECT_TRUE(run.Requests.isEmpty()) << "nothing is sent before the file is found";
    }
}

// The seed corpus's reply whose "Fields" come after a million records: batch mode keeps no
// records, yet the reader refuses it as it does for a table that keeps them.
TEST_F(BatchTest, AReplyThatMultipliesIsRefusedThoughNoRecordsAreKept)
{
    QFile corpus(MORVEX_SOURCE_DIR "/fuzz/corpus/malformed-fields-after-records");
    ASSERT_TRUE(corpus.open(QIODevice::ReadOnly));
    // The rule travels to the server as JSON, so the raw reply bytes are passed as base64.
    const QString reply = QString::fromLatin1(corpus.readAll().toBase64());
    const QString refusal = "  Malformed reply at byte 49: the field 1 after 1000000 records would "
                            "make 1000000 values that take no data (fields of an unknown type, or "
                            "records without fields); at most 1048576 are accepted.";
    const QString file = WriteScript("one.txt", "SHOW TABLES\r\n");
    // The same reply is refused at two stages. As the answer to CONNECT it counts as a failed
    // logon and no command block is logged; as the answer to SHOW TABLES the logon has succeeded,
    // so the error stands in the command's block and the exit code is beCommandFailed.
    const struct
    {
        const char *Command;
        QStringList Log; // between the head and the end line
        int ExitCode;
    } cases[] = {
        { "CONNECT",
          { "[Output]",
            "  Unable to connect to server. Please check connection parameters.",
            refusal },
          beLogonFailed },
        { "SHOW TABLES",
          { "*** Command: <time> ***",
            "[Input]",
            "  SHOW TABLES",
            "[Output]",
            "  Unable to connect to server.",
            refusal },
          beCommandFailed },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command);
        // Removes the rule of the previous case: a rule for CONNECT still in force would make the
        // SHOW TABLES case fail at the logon already.
        ASSERT_TRUE(Server->ClearRules());
        ASSERT_TRUE(Server->ClearLog());
        QDir(FSandbox.DataDir() + "/MorvexConsole/Log").removeRecursively();
        ASSERT_TRUE(
            Server->AddRule({ { "Command", c.Command }, { "Count", 1 }, { "RawBase64", reply } }));
        const TRun run = Run(QStringList { "BATCH", "FILE=" + file } + ServerOptions());
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        ExpectLog(run, Head(file) + c.Log + QStringList { "*** End: <time> ***" });
    }
}

TEST_F(BatchTest, OptionsOverrideTheRegistryAndAreNotWrittenBack)
{
    // The registry names a port where nothing listens; the option wins for this run only.
    const QString file = WriteScript("one.txt", "SHOW TABLES\r\n");
    {
        // The inner block closes the key before the console starts and reads the same settings.
        TRegKey key;
        ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, "Software\\MorvexConsole\\Connection", true));
        ASSERT_TRUE(key.WriteString("Host", "127.0.0.1"));
        ASSERT_TRUE(key.WriteDword("Port", 1));
        ASSERT_TRUE(key.WriteString("User", "Sys"));
        ASSERT_TRUE(key.WriteString("Database", "Demo"));
        ASSERT_TRUE(key.WriteDword("Timeout", 30));
    }
    // HOST, USER and DATABASE are left to the registry; only the port is overridden.
    const TRun run = Run({ "BATCH", "FILE=" + file, "PORT=" + QString::number(Server->Port()) });
    EXPECT_EQ(run.ExitCode, beOk);
    // No option sets the timeout, so 30 instead of the 300 in Head proves that the registry was
    // read.
    EXPECT_TRUE(run.Log.contains("  Timeout=30\r\n")) << run.Log.toStdString();
    // Logon, SHOW TABLES and logoff arrived at the test server, which shows that the option's port
    // was used and not port 1.
    EXPECT_EQ(run.Requests.size(), 3);

    TRegKey key;
    ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, "Software\\MorvexConsole\\Connection", false));
    // Still the value written above, so the port given as an option was not saved when the run
    // ended.
    EXPECT_EQ(key.ReadDword("Port"), 1u);
}

} // namespace
