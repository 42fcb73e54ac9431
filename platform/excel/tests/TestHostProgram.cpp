// The host program as started from a shell: its options, and a start with a broken add-in in
// the registry, which is reported while the program runs on.

#include "platform/com/ComAddin.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSandbox.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs the host program as a child process and judges it from outside, by exit code, standard
// error and process state. One test passes options that must end it with code 2 and a message. The
// other writes a broken add-in to the registry first, then starts the host and reads its standard
// error until the report arrives.
TEST(HostProgram, BadOptionsAreRefused)
{
    struct TCase
    {
        QStringList Arguments;
        const char *Error;
    };
    const QList<TCase> cases = {
        { { "--color-scheme", "256" }, "--color-scheme takes a number from 0 to 255, not \"256\"" },
        { { "--color-scheme", "-1" }, "--color-scheme takes a number from 0 to 255, not \"-1\"" },
        { { "--color-scheme", "dark" }, "--color-scheme takes a number from 0 to 255" },
        { { "--lcid", "German" }, "--lcid takes a language id, not \"German\"" },
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Arguments.join(u' ').toStdString());
        QProcess host;
        host.start(QStringLiteral(HOST_PROGRAM), test.Arguments);
        ASSERT_TRUE(host.waitForFinished(60000));
        EXPECT_EQ(host.exitCode(), 2);
        // A part of the output is enough, so the row for "dark" can give just the start of its
        // message.
        EXPECT_TRUE(QString::fromLocal8Bit(host.readAllStandardError()).contains(test.Error));
    }
}

TEST(HostProgram, StartsAndReportsABrokenAddin)
{
    TTestSandbox sandbox;
    TRegKey addin;
    ASSERT_TRUE(addin.Open(TRegRoot::CurrentUser, ComAddinsKey + "\\Broken.Addin", true));
    ASSERT_TRUE(addin.WriteDword(QStringLiteral("LoadBehavior"), 3));

    QProcess host;
    host.start(QStringLiteral(HOST_PROGRAM), { QStringLiteral("--color-scheme"), "4" });
    host.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(host.waitForStarted(60000));
    QString error;
    // The report may arrive in pieces, so they are collected. A wait that times out ends the loop,
    // and the expectation below then fails with what was read.
    while (!error.contains(QStringLiteral("not loaded")) && host.waitForReadyRead(60000))
        error += QString::fromLocal8Bit(host.readAllStandardError());
    EXPECT_TRUE(error.contains("morvex-host: Add-in \"Broken.Addin\" not loaded, class id: no "
                               "Software\\Classes\\Broken.Addin\\CLSID."))
        << error.toStdString();
    // Still running with its window.
    EXPECT_EQ(host.state(), QProcess::Running);
    // The host would run on by itself, so the test has to end it. kill() returns at once, hence
    // the wait before the QProcess is destroyed.
    host.kill();
    host.waitForFinished(60000);
}

} // namespace
