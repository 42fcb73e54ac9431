// regsvr32 as a program: its arguments, its exit codes and what it prints.

#include "platform/regsvr32/Regsvr32.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What one run of the tool left behind. The default exit code -1 is none of the tool's own codes,
// so a run that never finished cannot match an expected one.
struct TRun
{
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the tool as a separate process with iDirectory as its working folder, against which
// relative library names are resolved.
TRun RunTool(const QStringList &iArguments, const QString &iDirectory)
{
    QProcess process;
    process.setWorkingDirectory(iDirectory);
    process.start(QStringLiteral(REGSVR32_PROGRAM), iArguments);
    // A failed start, a timeout after 60 seconds and a crash all give the default TRun.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// Gives each test its own temporary folder with the sample libraries, removed again with the
// fixture.
class Regsvr32Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The libraries under the names the tool is given, in the working folder.
        ASSERT_TRUE(QFile::copy(QStringLiteral(REGSVR32_PROBE), Path("Probe.dll")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(REGSVR32_NO_ENTRY), Path("NoEntry.dll")));
        // The file is closed when this local goes out of scope, so the text is on disk before a
        // test starts the tool.
        QFile text(Path("Text.dll"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a library\n");
    }
    QString Path(const char *iName) const { return QDir(FDir.path()).filePath(iName); }

    QTemporaryDir FDir;
};

// Runs the tool once per row. The probe's two entry points give different results, so exit code 5
// also proves that the unregister switch chose the other one.
TEST_F(Regsvr32Program, ExitCodesByArguments)
{
    struct TCase
    {
        const char *Name;
        QStringList Arguments;
        int ExitCode;
    };
    const TCase cases[] = {
        { "no arguments", {}, 1 },
        { "switches alone", { "/s", "/u" }, 1 },
        { "an unknown switch", { "/x", "Probe.dll" }, 1 },
        { "two libraries", { "Probe.dll", "NoEntry.dll" }, 1 },
        { "registered silently", { "/s", "Probe.dll" }, 0 },
        { "switches in upper case, any order", { "Probe.dll", "/S" }, 0 },
        { "a missing file", { "/s", "Missing.dll" }, 3 },
        { "a file that is no library", { "/s", "Text.dll" }, 3 },
        { "a library without the entry point", { "/s", "NoEntry.dll" }, 4 },
        { "an entry point that fails", { "/U", "/S", "Probe.dll" }, 5 },
        { "the library by its absolute path", { "/s", "-u", "PLACEHOLDER" }, 5 },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        QStringList arguments = row.Arguments;
        // The temporary folder is known only at run time, so the table holds a marker. The
        // inserted path has more than one "/", which makes the parser take it for a library and
        // not a switch.
        arguments.replaceInStrings("PLACEHOLDER", Path("Probe.dll"));
        const TRun run = RunTool(arguments, FDir.path());
        EXPECT_EQ(run.ExitCode, row.ExitCode);
        // Silence is expected of failing runs too, and "/S" counts like "/s".
        if (arguments.contains("/s", Qt::CaseInsensitive)) {
            EXPECT_EQ(run.Out, QByteArray());
            EXPECT_EQ(run.Err, QByteArray());
        }
    }
}

// A successful result goes to standard output, a failure or the usage text to standard error, so
// each run is checked on its own stream.
TEST_F(Regsvr32Program, WithoutSilentPrintsOneLineWithTheResult)
{
    const TRun registered = RunTool({ "Probe.dll" }, FDir.path());
    EXPECT_EQ(registered.ExitCode, 0);
    EXPECT_EQ(registered.Out.count('\n'), 1);
    EXPECT_TRUE(registered.Out.contains("DllRegisterServer")) << registered.Out.constData();
    EXPECT_TRUE(registered.Out.contains("0x00000000"));
    // The tool was given a bare name but reports the absolute path it loaded.
    EXPECT_TRUE(registered.Out.contains(Path("Probe.dll").toUtf8()));

    const TRun failed = RunTool({ "/u", "Probe.dll" }, FDir.path());
    EXPECT_EQ(failed.ExitCode, 5);
    EXPECT_TRUE(failed.Err.contains("0x80004005")) << failed.Err.constData();

    const TRun usage = RunTool({ "/q" }, FDir.path());
    EXPECT_EQ(usage.ExitCode, 1);
    EXPECT_TRUE(usage.Err.contains("\"/q\"")) << usage.Err.constData();
}

// Calls the parser directly, without a process, to see the options and the exact error text.
TEST(Regsvr32Arguments, SwitchesAndLibrary)
{
    TRegsvr32Options options;
    std::string error;
    ASSERT_TRUE(ParseRegsvr32Arguments({ "/s", "/u", "MorvexAddin.dll" }, options, error));
    EXPECT_TRUE(options.Silent);
    EXPECT_TRUE(options.Unregister);
    EXPECT_EQ(options.Library, "MorvexAddin.dll");

    // A bad command line stays silent when it asked to be.
    EXPECT_FALSE(ParseRegsvr32Arguments({ "/S", "/v" }, options, error));
    // Parsing resets the options first, so this value comes from "/S" in the second call and is
    // not left over from the first.
    EXPECT_TRUE(options.Silent);
    // No library was given either, but the unknown switch is reported first.
    EXPECT_EQ(error, "Unknown switch \"/v\".");
}

} // namespace
