// The batch log: file name, byte-order mark, exact lines, daily files.

#include "console/UtilLog.h"

#include "tests/support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Compares the files that TLog writes with the expected content, byte for byte. The fixture
// supplies a folder inside the sandbox, and MakeLog connects the log to the fixture's database
// name and clock through callbacks, so a test moves time by assigning FNow between two calls.
// ReadAll returns no bytes for a file that cannot be opened; since the expected content begins
// with the byte-order mark, a missing file fails the comparison.
QByteArray ReadAll(const QString &iPath)
{
    QFile file(iPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The UTF-8 byte-order mark as raw bytes, to be put in front of the content expected in a newly
// created file.
const QByteArray Bom("\xEF\xBB\xBF", 3);

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FFolder = FSandbox.Path() + "/Log";
        // The folder has to exist beforehand, since a log pointed at a missing folder writes
        // nothing.
        ASSERT_TRUE(QDir().mkpath(FFolder));
        // Month, day and time have single digits, so the expected 2024_03_09 and 07:05:03 also
        // prove the zero padding.
        FNow = QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3));
    }

    // The callbacks capture the fixture and read its fields when called, not when the log is made.
    // A log must therefore not outlive its test.
    TLog MakeLog()
    {
        TLog log(FFolder, [this] { return FDatabase; });
        log.SetClock([this] { return FNow; });
        return log;
    }

    TTestSandbox FSandbox;
    QString FFolder;
    QString FDatabase = "Demo";
    QDateTime FNow;
};

TEST_F(LogTest, WritesTheBlocksWithExactLines)
{
    TLog log = MakeLog();
    log.AddStart();
    log.AddConnection("Sys", "Demo", "127.0.0.1", 8700, 300, false);
    log.AddFile("/jobs/run.txt");
    log.AddCommand();
    // The empty entry is left out of the file: three entries give two indented lines.
    log.Add("[Input]", QStringList { "SHOW TABLES", "", "Uid=1" });
    // Takes one text instead of a list, splits it at its line ends and drops the blank line at its
    // end.
    log.AddToList("[Output]", "Error: Not logged on.\r\nCommand: SHOW TABLES\r\n\r\n");
    log.Add("[Error]", "File empty");
    // Without a header argument the line is written flush left, unlike the indented lines under a
    // header.
    log.Add("plain line");
    log.AddEnd();

    const QString path = FFolder + "/Log_Demo_2024_03_09.txt";
    EXPECT_EQ(log.FileName(), path);
    // ReadAll opens the file without text translation, so the CR LF pairs are compared as they are
    // on disk.
    EXPECT_EQ(ReadAll(path),
              Bom
                  + "*** Start: 2024-03-09 07:05:03 ***\r\n"
                    "[Connection]\r\n"
                    "  User=Sys\r\n"
                    "  Database=Demo\r\n"
                    "  Host=127.0.0.1\r\n"
                    "  Port=8700\r\n"
                    "  Timeout=300\r\n"
                    "  Tls=False\r\n"
                    "[File]\r\n"
                    "  /jobs/run.txt\r\n"
                    "*** Command: 2024-03-09 07:05:03 ***\r\n"
                    "[Input]\r\n"
                    "  SHOW TABLES\r\n"
                    "  Uid=1\r\n"
                    "[Output]\r\n"
                    "  Error: Not logged on.\r\n"
                    "  Command: SHOW TABLES\r\n"
                    "[Error]\r\n"
                    "  File empty\r\n"
                    "plain line\r\n"
                    "*** End: 2024-03-09 07:05:03 ***\r\n");
}

TEST_F(LogTest, TextIsUtf8AndAnEmptyListKeepsItsHeader)
{
    TLog log = MakeLog();
    log.Add("[Output]", QStringList { "Name=Müller", "Tls=True" });
    log.Add("[Statistic]", QStringList());
    EXPECT_EQ(ReadAll(log.FileName()),
              Bom + "[Output]\r\n  Name=M\xC3\xBCller\r\n  Tls=True\r\n[Statistic]\r\n");
}

// Dots, slashes and hyphens are dropped, not replaced, so "../../etc/x" shrinks to "etcx" and
// cannot lead out of the log folder. Letters outside ASCII go too, as "Straße" shows, and an empty
// name leaves two underscores in a row.
TEST_F(LogTest, FileNameKeepsOnlyLettersDigitsSpaceAndUnderscore)
{
    const struct
    {
        QString Database;
        QString Name;
    } cases[] = {
        { "Demo", "Log_Demo_2024_03_09.txt" },
        { "Sales-2024.v2", "Log_Sales2024v2_2024_03_09.txt" },
        { "My Data_1", "Log_My Data_1_2024_03_09.txt" },
        { "../../etc/x", "Log_etcx_2024_03_09.txt" },
        { "Straße", "Log_Strae_2024_03_09.txt" },
        { "", "Log__2024_03_09.txt" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Database.toStdString());
        EXPECT_EQ(TLog::LogFileName(c.Database, QDate(2024, 3, 9)), c.Name);
    }
}

TEST_F(LogTest, SecondRunOfTheDayAppendsWithoutANewMark)
{
    // Two separate log objects write to the same file, so the second must notice that it already
    // exists and add its line without another mark.
    MakeLog().Add("first");
    MakeLog().Add("second");
    EXPECT_EQ(ReadAll(FFolder + "/Log_Demo_2024_03_09.txt"), Bom + "first\r\nsecond\r\n");
}

TEST_F(LogTest, NewFileIsReadableByTheUserAlone)
{
    // The log holds the scripts' input lines verbatim, passwords included.
    TLog log = MakeLog();
    log.Add("[Input]", QStringList { "CONNECT", "PASSWORD=secret" });
    const QFile::Permissions modes = QFileInfo(log.FileName()).permissions();
    // The mask covers the owner, group and other bits. It leaves out Qt's separate bits for the
    // current user, which repeat the owner's here and would upset the comparison.
    EXPECT_EQ(modes & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(LogTest, RunPassingMidnightGoesOnInTheNextDaysFile)
{
    TLog log = MakeLog();
    FNow = QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59));
    log.AddStart();
    // Two seconds later on the clock, but a new date: the same log object must work out the file
    // name for each write, and the new file gets its own mark.
    FNow = QDateTime(QDate(2024, 3, 10), QTime(0, 0, 1));
    log.AddEnd();
    EXPECT_EQ(ReadAll(FFolder + "/Log_Demo_2024_03_09.txt"),
              Bom + "*** Start: 2024-03-09 23:59:59 ***\r\n");
    EXPECT_EQ(ReadAll(FFolder + "/Log_Demo_2024_03_10.txt"),
              Bom + "*** End: 2024-03-10 00:00:01 ***\r\n");
}

TEST_F(LogTest, WriteErrorsAreIgnored)
{
    TLog log(FSandbox.Path() + "/no/such/folder", [] { return QString("Demo"); });
    // Both calls must simply return although the folder is missing, and must not create it.
    // FileName still gives a path, which is what the check needs.
    log.AddStart();
    log.Add("[Error]", "File not found");
    EXPECT_FALSE(QFile::exists(log.FileName()));
}

} // namespace
