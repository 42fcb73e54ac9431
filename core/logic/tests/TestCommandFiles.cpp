// The command's files as base64 "TEXT=" lines and back, and what a command says before it
// ever ran.

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "tests/support/ClientDoubles.h"
#include "tests/support/PrintQt.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A repeatable pattern: it starts with 11, 48, 85, and as 37 is odd it meets all 256 byte values
// before it repeats. The array starts uninitialized, so the loop has to write every byte.
QByteArray SomeBytes(int iCount)
{
    QByteArray bytes(iCount, Qt::Uninitialized);
    for (int i = 0; i < iCount; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

// Each test works in a temporary folder of its own, which is removed together with the fixture.
class CommandFiles : public ::testing::Test
{
protected:
    QString Path(const QString &iName) const { return FDir.filePath(iName); }

    // Creates the file or replaces its content, and returns its path. The file is closed on
    // return, so a caller can pass the result straight to code that reads it.
    QString WriteFile(const QString &iName, const QByteArray &iContent) const
    {
        QFile file(Path(iName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(iContent);
        return file.fileName();
    }

    static QByteArray ReadFile(const QString &iPath)
    {
        QFile file(iPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << iPath.toStdString();
        return file.readAll();
    }

    // A result table as "GET FILE" gives it: one "Text" record per piece.
    static void FillTextTable(TCommand &iCommand, const QStringList &iPieces)
    {
        TCommandTable &table = iCommand.Table();
        table.Clear();
        // The text is the second field and its name is in capitals, so Base64ToFile has to find it
        // by name without regard to case, not by position.
        table.AddField(TField { 0, QStringLiteral("Kind"), ftString });
        table.AddField(TField { 1, QStringLiteral("TEXT"), ftString });
        for (const QString &piece : iPieces)
            table.AddRecord(TVariantArray { QStringLiteral("File"), piece });
    }

    QTemporaryDir FDir;
};

// Base64 turns 3 bytes into 4 characters, so a line of 76 characters holds 57 bytes. The 58th byte
// starts a second line, where it is padded to 4 characters.
TEST_F(CommandFiles, FileToBase64WritesLinesOf76Characters)
{
    struct TCase
    {
        const char *Name;
        int Size;
        // The expected number of base64 characters in each appended line, without the "TEXT="
        // prefix.
        QList<int> LineLengths;
    };
    const TCase cases[] = {
        { "empty file", 0, {} },
        { "one byte", 1, { 4 } },
        { "57 bytes make one full line", 57, { 76 } },
        { "58 bytes", 58, { 76, 4 } },
        { "three full lines", 171, { 76, 76, 76 } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        const QByteArray content = SomeBytes(row.Size);
        TCommand command(true);
        command.Input() = QStringList { "SET FILE", "BASE64=True" };
        QString error;
        EXPECT_TRUE(command.FileToBase64(WriteFile("upload.bin", content), error));
        EXPECT_EQ(error, QString());

        // The two lines set before must still be there, with the file's lines behind them. An
        // empty file adds none.
        ASSERT_EQ(command.Input().size(), 2 + row.LineLengths.size());
        EXPECT_EQ(command.Input().first(), QStringLiteral("SET FILE"));
        QByteArray joined;
        for (int i = 0; i < row.LineLengths.size(); ++i) {
            const QString line = command.Input().at(2 + i);
            ASSERT_TRUE(line.startsWith(QStringLiteral("TEXT="))) << line.toStdString();
            EXPECT_EQ(line.size() - 5, row.LineLengths.at(i));
            joined += line.mid(5).toLatin1();
        }
        // The lines can be joined before decoding because 57 is divisible by 3: a full line ends
        // without padding, and only the last one can have some.
        EXPECT_EQ(QByteArray::fromBase64(joined), content);
    }
}

TEST_F(CommandFiles, AnUnreadableFileIsReportedAndAppendsNothing)
{
    // It used to be uploaded as an empty file, overwriting the server's copy.
    const QString missing = Path("missing.xlsx");
    // A folder exists but cannot be opened as a file, so a check for existence alone would let it
    // through.
    const QString directory = Path("folder");
    QDir().mkpath(directory);
    for (const QString &file : { missing, directory }) {
        SCOPED_TRACE(file.toStdString());
        TCommand command(true);
        command.Input() = QStringList { "SET FILE", "FILE=[x]" };
        QString error;
        EXPECT_FALSE(command.FileToBase64(file, error));
        // The message names the file with the platform's own separators, so the path built by Qt
        // has to be converted before the comparison.
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
        // The input stays exactly as it was, so a failed read leaves no partial upload in the
        // command.
        EXPECT_EQ(command.Input(), QStringList({ "SET FILE", "FILE=[x]" }));
    }
}

// 200 bytes give 268 base64 characters, cut here into pieces of 76, 76 and 116. The pieces need
// not be of equal length; they are joined in record order.
TEST_F(CommandFiles, Base64ToFileJoinsThePiecesOfAllRecords)
{
    const QByteArray content = SomeBytes(200);
    const QString base64 = QString::fromLatin1(content.toBase64());
    TCommand command(true);
    FillTextTable(command, { base64.left(76), base64.mid(76, 76), base64.mid(152) });
    const QString target = Path("download.bin");
    WriteFile("download.bin", "an older local copy");

    QString error;
    EXPECT_TRUE(command.Base64ToFile(target, error));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(ReadFile(target), content);
}

// A Text field without records is a valid empty file, unlike a table without that field, which
// fails in the next test. The older content has to be gone, not just left unwritten.
TEST_F(CommandFiles, AnEmptyFileIsWrittenEmpty)
{
    TCommand command(true);
    FillTextTable(command, {});
    const QString target = Path("empty.txt");
    WriteFile("empty.txt", "older content");
    QString error;
    EXPECT_TRUE(command.Base64ToFile(target, error));
    EXPECT_EQ(ReadFile(target), QByteArray());
}

TEST_F(CommandFiles, AFailedDownloadReportsAndLeavesTheLocalFileAlone)
{
    // Failures were silent, and the caller went on to open the older local copy.
    struct TCase
    {
        const char *Name;
        // False gives the command a table that has a record but no Text field, so there is no file
        // content to write.
        bool TextField;
        QStringList Pieces;
        QString Target;
    };
    // In the two cases with a bad piece the first one is valid, so the error shows only after part
    // of the content has been accepted. The local file must be unchanged even then.
    const TCase cases[] = {
        { "no Text field", false, {}, "local.bin" },
        { "not base64", true, { "QUJD", "not*base64" }, "local.bin" },
        { "not Latin-1", true, { "QUJD", "Grüße" }, "local.bin" },
        { "folder missing", true, { "QUJD" }, "no/such/folder/local.bin" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        const QString target = Path(row.Target);
        // Only a target directly in the test's folder gets an older copy; the path with missing
        // folders could not be written.
        if (!row.Target.contains(u'/'))
            WriteFile(row.Target, "older content");
        TCommand command(true);
        if (row.TextField) {
            FillTextTable(command, row.Pieces);
        } else {
            command.Table().AddField(TField { 0, QStringLiteral("Exists"), ftBoolean });
            command.Table().AddRecord(TVariantArray { true });
        }
        QString error;
        EXPECT_FALSE(command.Base64ToFile(target, error));
        EXPECT_FALSE(error.isEmpty());
        // A missing folder is an error and is not created on the way, so the target must not
        // appear. Elsewhere the older content must be intact.
        if (row.Target.contains(u'/'))
            EXPECT_FALSE(QFile::exists(target));
        else
            EXPECT_EQ(ReadFile(target), QByteArray("older content"));
    }
}

// Asking a command without output for its success leaves an explanation in the output. The second
// round checks that asking again neither adds a second line nor takes the first one for a result.
TEST(CommandState, SuccessOfACommandThatNeverRan)
{
    TCommand command(true);
    EXPECT_FALSE(command.Success());
    EXPECT_EQ(command.Output(), QStringList({ "Output is empty." }));
    EXPECT_FALSE(command.Success());
    EXPECT_EQ(command.Output(), QStringList({ "Output is empty." }));
}

// The comparison is exact: lower case or a trailing space is no success, and an "OK" below the
// first line does not count. Asking leaves an output that has lines unchanged.
TEST(CommandState, SuccessIsTheExactFirstLineOK)
{
    const std::pair<QStringList, bool> cases[] = {
        { { "OK" }, true },   { { "OK", "more" }, true },      { { "ok" }, false },
        { { "OK " }, false }, { { "Error: x", "OK" }, false },
    };
    for (const auto &[output, success] : cases) {
        SCOPED_TRACE(output.join(u'|').toStdString());
        TCommand command(true);
        command.Output() = output;
        EXPECT_EQ(command.Success(), success);
        EXPECT_EQ(command.Output(), output);
    }
}

TEST(CommandState, ClearEmptiesTheListsAndTheTable)
{
    TCommand command(false);
    command.Input() = QStringList { "CONNECT" };
    command.Output() = QStringList { "OK" };
    command.Statistic() = QStringList { "Server Milliseconds=1" };
    // The table gets a field and a record, because Clear has to remove the fields as well and not
    // only the rows.
    command.Table().AddField(TField { 0, QStringLiteral("Uid"), ftString });
    command.Table().AddRecord(TVariantArray { QStringLiteral("{1}") });
    command.SetStringTag("tag");
    command.Clear();
    EXPECT_TRUE(command.Input().isEmpty());
    EXPECT_TRUE(command.Output().isEmpty());
    EXPECT_TRUE(command.Statistic().isEmpty());
    EXPECT_EQ(command.Table().FieldCount(), 0);
    EXPECT_EQ(command.Table().RecordCount(), 0);
    // The false given to the constructor is still in force after Clear.
    EXPECT_FALSE(command.NeedUid());
}

TEST(CommandState, WithoutAConnectionARunFailsAsNotConnected)
{
    // The test depends on the global being null, so a test that sets AddinConnection has to reset
    // it.
    ASSERT_EQ(AddinConnection, nullptr);
    TRecordingMessageSink guard;
    TCommand command(true);
    QString error;
    // The input is empty as well, yet the error is about the connection: that check comes before
    // the one for an empty command.
    EXPECT_FALSE(command.Run(false, error));
    EXPECT_EQ(error, QStringLiteral("Not connected."));
    EXPECT_TRUE(guard.Messages().isEmpty());
    // This overload shows the error in place of handing it back, so the sink now holds exactly one
    // message.
    EXPECT_FALSE(command.Run(QStringLiteral("SHOW DIMENSIONS")));
    ASSERT_EQ(guard.Messages().size(), 1);
    EXPECT_EQ(guard.Messages().first(), QStringLiteral("Not connected."));
}

} // namespace
