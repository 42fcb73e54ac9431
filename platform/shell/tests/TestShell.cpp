// The shell's calls: recorded while a recorder is installed, carried out for real otherwise.

#include "platform/shell/Shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so the comparison in the calling test fails instead
// of the helper.
QByteArray ReadAll(const QString &iPath)
{
    QFile file(iPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ShellRecorder, RecordsEveryKindOfCallWithItsArguments)
{
    TShellRecorder recorder;
    EXPECT_TRUE(ShellOpenUrl("https://www.example.org/help"));
    EXPECT_TRUE(ShellOpenFile("/tmp/Plan.xlsx", TShellShow::Maximized));
    // No program runs here: the success and the exit code 0 checked below are the recorder's
    // default answer.
    const TShellResult result
        = ShellStartProgram("regsvr32", { "/s", "MorvexAddin.dll" }, "/opt/addin", true);
    EXPECT_TRUE(result.Started);
    EXPECT_EQ(result.ExitCode, 0);

    // An assertion that ends the test, because the at() calls below need three entries. The
    // references taken from the list hold only while no further call is recorded.
    ASSERT_EQ(recorder.Calls().size(), 3);
    const TShellCall &url = recorder.Calls().at(0);
    EXPECT_EQ(url.Kind, TShellKind::OpenUrl);
    EXPECT_EQ(url.Target, "https://www.example.org/help");
    EXPECT_TRUE(url.Arguments.isEmpty());
    EXPECT_TRUE(url.Directory.isEmpty());
    EXPECT_EQ(url.Show, TShellShow::Normal);
    const TShellCall &file = recorder.Calls().at(1);
    EXPECT_EQ(file.Kind, TShellKind::OpenFile);
    EXPECT_EQ(file.Show, TShellShow::Maximized);
    const TShellCall &program = recorder.Calls().at(2);
    EXPECT_EQ(program.Kind, TShellKind::StartProgram);
    EXPECT_EQ(program.Target, "regsvr32");
    EXPECT_EQ(program.Arguments, QStringList({ "/s", "MorvexAddin.dll" }));
    EXPECT_EQ(program.Directory, "/opt/addin");
    EXPECT_TRUE(program.Wait);
}

// The inner recorder receives the first two calls and puts the outer one back when its block ends.
// The third call therefore lands in the outer list, which must hold exactly that one.
TEST(ShellRecorder, AnswersAsToldAndNestsLikeAStack)
{
    TShellRecorder outer;
    {
        TShellRecorder inner;
        // One answer serves both forms of call: the bool functions reflect Started, and
        // ShellStartProgram hands back the whole result, error text included.
        inner.Answer = TShellResult { false, -1, "refused" };
        EXPECT_FALSE(ShellOpenUrl("https://a.example"));
        EXPECT_EQ(ShellStartProgram("x", {}, {}, true).Error, "refused");
        EXPECT_EQ(inner.Calls().size(), 2);
    }
    EXPECT_TRUE(ShellOpenUrl("https://b.example"));
    ASSERT_EQ(outer.Calls().size(), 1);
    EXPECT_EQ(outer.Calls().first().Target, "https://b.example");
}

// The default Answer says Started, yet the first call must give false: for windows WindowFound
// decides. Both calls are recorded, whether found or not.
TEST(ShellRecorder, AWindowToActivateIsRecordedAndFoundOnlyWhenSaid)
{
    TShellRecorder recorder;
    EXPECT_FALSE(ShellActivateWindow("Morvex Manager"));
    recorder.WindowFound = true;
    EXPECT_TRUE(ShellActivateWindow("Morvex Manager"));
    ASSERT_EQ(recorder.Calls().size(), 2);
    EXPECT_EQ(recorder.Calls().at(0).Kind, TShellKind::ActivateWindow);
    EXPECT_EQ(recorder.Calls().at(0).Target, "Morvex Manager");
}

TEST(ShellReal, NoWindowIsFoundWithoutAnX11Display)
{
    // The tests run offscreen: no window manager to ask.
    EXPECT_FALSE(
        ShellExecuteCall({ TShellKind::ActivateWindow, "Morvex Manager", {}, {} }).Started);
    // No recorder is installed in this test, so the empty title also reaches the real shell and
    // must simply not be found.
    EXPECT_FALSE(ShellActivateWindow(QString()));
}

TEST(ShellReal, AProgramWaitedForRunsInItsFolderAndGivesItsExitCode)
{
    QTemporaryDir dir;
    // The script writes to a relative path, so the file turns up in the temporary folder only if
    // the working folder was set. Exit code 3 differs from both the unset value -1 and plain
    // success.
    const TShellResult result
        = ShellStartProgram("sh", { "-c", "pwd > where.txt; exit 3" }, dir.path(), true);
    EXPECT_TRUE(result.Started) << result.Error.toStdString();
    EXPECT_EQ(result.ExitCode, 3);
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link; trimmed() drops the newline that pwd prints.
    EXPECT_EQ(
        QDir(QString::fromLocal8Bit(ReadAll(dir.filePath("where.txt")).trimmed())).canonicalPath(),
        QDir(dir.path()).canonicalPath());
}

TEST(ShellReal, AProgramNotWaitedForRunsOnItsOwn)
{
    QTemporaryDir dir;
    const TShellResult result
        = ShellStartProgram("sh", { "-c", "echo done > started.txt" }, dir.path(), false);
    EXPECT_TRUE(result.Started) << result.Error.toStdString();
    QElapsedTimer timer;
    timer.start();
    // The call returns before the script has finished, so the file is polled for every 10 ms, for
    // about 10 seconds at most. The folder has to outlive this wait, as it is deleted with dir.
    while (!QFile::exists(dir.filePath("started.txt")) && timer.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(dir.filePath("started.txt")));
}

TEST(ShellReal, FailuresAreReportedNotRaised)
{
    QTemporaryDir dir;
    struct TCase
    {
        const char *Name;
        TShellCall Call;
    };
    // Fields follow the order of TShellCall. The address and file rows stop after the directory
    // and keep the defaults for the rest. The two program rows cover the waiting and the
    // non-waiting way of starting.
    const TCase cases[] = {
        { "missing program",
          { TShellKind::StartProgram, "no-such-program-here", {}, {}, TShellShow::Normal, true } },
        { "no program", { TShellKind::StartProgram, "", {}, {}, TShellShow::Normal, false } },
        { "relative address", { TShellKind::OpenUrl, "www.example.org", {}, {} } },
        { "blank address", { TShellKind::OpenUrl, "", {}, {} } },
        { "missing file", { TShellKind::OpenFile, dir.filePath("missing.xlsx"), {}, {} } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // Goes straight to the real shell, past any handler. Every row must give both a failure
        // and a text explaining it.
        const TShellResult result = ShellExecuteCall(row.Call);
        EXPECT_FALSE(result.Started);
        EXPECT_FALSE(result.Error.isEmpty());
    }
}

} // namespace
