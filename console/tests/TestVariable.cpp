// Start-up of the globals: data and log folders, and the console's message sink that the
// connection reports through (a message box in the window, the log in batch mode).

#include "console/UtilLog.h"
#include "console/UtilVariable.h"
#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilMessageSink.h"
#include "core/forms/UtilModal.h"

#include "tests/support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class VariableTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FinalizeVariables();
        BatchMode = false;
    }

    TTestSandbox FSandbox;
};

TEST_F(VariableTest, DataAndLogFoldersAreCreatedBelowTheDataDir)
{
    // The data dir itself may not exist yet.
    const QString dataDir = FSandbox.Path() + "/fresh/data";
    qputenv("MORVEX_DATA_DIR", dataDir.toLocal8Bit());
    InitVariables();
    EXPECT_EQ(DataFolder, dataDir + "/MorvexConsole/");
    EXPECT_EQ(LogFolder, dataDir + "/MorvexConsole/Log");
    EXPECT_TRUE(QDir(LogFolder).exists());
    // The log holds the scripts' input, passwords included: both new folders are private.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    EXPECT_EQ(QFileInfo(DataFolder).permissions() & QFile::Permissions(0x7077), owner);
    EXPECT_EQ(QFileInfo(LogFolder).permissions() & QFile::Permissions(0x7077), owner);
    EXPECT_TRUE(StartFolder.endsWith('/'));
    EXPECT_EQ(RegistryRoot, "Software\\MorvexConsole");
    ASSERT_NE(ConsoleConnection, nullptr);
    EXPECT_EQ(ConsoleConnection->Host(), "127.0.0.1");
    EXPECT_EQ(ConsoleConnection->Database(), "Demo");
}

TEST_F(VariableTest, ConsoleMessagesGoToABoxOrInBatchModeToTheLog)
{
    InitVariables();
    {
        TModalResponderGuard guard(ModalDone(0));
        ReportMessage("Error: Not connected.");
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().at(0).Text, "Error: Not connected.");
    }

    BatchMode = true;
    TModalResponderGuard guard(ModalDone(0));
    ReportMessage("Unable to connect to server.\r\n\r\nConnection refused");
    EXPECT_TRUE(guard.Shown().isEmpty()) << "batch mode shows nothing";
    QFile log(ConsoleLog->FileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(),
              "\xEF\xBB\xBF[Output]\r\n  Unable to connect to server.\r\n  Connection refused\r\n");
}

TEST_F(VariableTest, FinalizingLeavesNoConnectionOrLogBehind)
{
    InitVariables();
    EXPECT_EQ(ClientConnection(), ConsoleConnection) << "the core uses the console's connection";
    FinalizeVariables();
    EXPECT_EQ(ConsoleConnection, nullptr);
    EXPECT_EQ(ClientConnection(), nullptr);
    EXPECT_EQ(ConsoleLog, nullptr);
    // A late message in batch mode finds no log and shows no box.
    BatchMode = true;
    TModalResponderGuard guard(ModalDone(0));
    ReportMessage("late");
    EXPECT_TRUE(guard.Shown().isEmpty());
}

} // namespace
