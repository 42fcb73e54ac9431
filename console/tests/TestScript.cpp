// Splitting a script into commands, and reading script files in their encoding.

#include "console/UtilScript.h"

#include "tests/support/TestSandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Checks the way from a script file to its commands: finding the encoding, decoding the bytes into
// lines, and cutting the lines into commands. Most cases are rows in tables that one loop runs,
// with the case name traced so that a failure can be placed. The fixture files are found through
// DataFile, whose folder is fixed at compile time, while missing, empty and unreadable files come
// from a sandbox.
QString DataFile(const QString &iName)
{
    return QStringLiteral(MORVEX_SOURCE_DIR "/console/tests/data/") + iName;
}

// One script as lines and the commands it must give, each with the row it starts on and its text.
struct TSplitCase
{
    const char *Name;
    QStringList Lines;
    QList<TListCommand> Expected;
};

// A separator is a line of two or more dashes with nothing but blanks around them. Row counts from
// 1 and names the command's first line that is not blank, after markers have been expanded: "SHOW
// ITEMS<nl>DIMENSION=[Region]" fills rows 1 and 2, the separator is row 3, so the next command is
// at 4. In the text, blank lines are dropped and each kept line ends in CR LF, the last one too.
TEST(SplitCommandsTest, CutsScriptsIntoCommandsWithTheirRows)
{
    const QList<TSplitCase> cases = {
        { "one command, no separator", { "SHOW TABLES" }, { { 1, "SHOW TABLES\r\n" } } },
        { "empty script", {}, {} },
        { "only blank lines", { "", "   ", "\t" }, {} },
        { "only separator lines run nothing", { "--", "-----", "  ---  " }, {} },
        { "blank lines before a command do not count as its row",
          { "", "  ", "SHOW TABLES", "", "--", "", "SHOW DIMENSIONS" },
          { { 3, "SHOW TABLES\r\n" }, { 7, "SHOW DIMENSIONS\r\n" } } },
        { "a blank line inside a command neither ends it nor joins it",
          { "SHOW ITEMS", "", "DIMENSION=[Region]" },
          { { 1, "SHOW ITEMS\r\nDIMENSION=[Region]\r\n" } } },
        { "lines are kept unchanged, comments included",
          { "// list them", "  SHOW ITEMS  ", "DIMENSION= [Region] " },
          { { 1, "// list them\r\n  SHOW ITEMS  \r\nDIMENSION= [Region] \r\n" } } },
        { "a single dash and spaced dashes are text",
          { "SHOW TABLES", "-", "- -", "--", "X" },
          { { 1, "SHOW TABLES\r\n-\r\n- -\r\n" }, { 5, "X\r\n" } } },
        { "dashes with other characters are text",
          { "A", "--x", "B" },
          { { 1, "A\r\n--x\r\nB\r\n" } } },
        { "separators in a row make no empty command",
          { "A", "--", "--", "", "---", "B" },
          { { 1, "A\r\n" }, { 6, "B\r\n" } } },
        { "markers become line breaks before rows are counted",
          { "SHOW ITEMS<nl>DIMENSION=[Region]", "--", "SHOW TABLES" },
          { { 1, "SHOW ITEMS\r\nDIMENSION=[Region]\r\n" }, { 4, "SHOW TABLES\r\n" } } },
        { "every marker in any case",
          { "A<CRLF>B<newline>C<Nl>D<TAB>E" },
          { { 1, "A\r\nB\r\nC\r\nD\tE\r\n" } } },
        { "a marker can make a separator", { "A<NL>--<NL>B" }, { { 1, "A\r\n" }, { 3, "B\r\n" } } },
    };
    for (const TSplitCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TListCommandArray result = SplitCommands(c.Lines);
        // Must stop the test on a mismatch, because the loop below reads both lists by the same
        // index and would run past the end of the shorter one.
        ASSERT_EQ(result.size(), c.Expected.size());
        for (qsizetype i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result.at(i).Row, c.Expected.at(i).Row) << "command " << i;
            EXPECT_EQ(result.at(i).Text, c.Expected.at(i).Text) << "command " << i;
        }
    }
}

TEST(SplitCommandsTest, LineEndsInsideTheLinesAreSplitToo)
{
    // A line holding a bare CR or LF is two lines, as the text of an editor would be.
    const TListCommandArray result = SplitCommands({ "A\rB", "C\nD" });
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.at(0).Text, "A\r\nB\r\nC\r\nD\r\n");
}

// A line end closes a line and does not open another, so "a\r\n" is one line and a lone "\n" is
// one empty line, while empty text has none. CR LF counts as a single end.
TEST(SplitTextLinesTest, BreaksAtEveryKindOfLineEnd)
{
    EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), QStringList({ "a", "b", "c", "d" }));
    EXPECT_EQ(SplitTextLines("a\r\n"), QStringList({ "a" }));
    EXPECT_EQ(SplitTextLines("a\r\n\r\n"), QStringList({ "a", "" }));
    EXPECT_EQ(SplitTextLines(""), QStringList());
    EXPECT_EQ(SplitTextLines("\n"), QStringList({ "" }));
}

// A fixture file, the encoding that must be detected for it and the lines it must decode to.
struct TEncodingCase
{
    const char *File;
    TFileEncoding Encoding;
    QStringList Lines;
};

TEST(FileEncodingTest, DetectsAndDecodesFixtureFiles)
{
    const QStringList umlauts = { "SHOW ITEMS", "DIMENSION=[Straße]", "FIND=Müller" };
    // Pure ASCII counts as UTF-8. In ansi_late.txt the first telling character comes after 150
    // plain letters, so looking at the start alone would not do. In utf8_straddle.txt the two-byte
    // "ü" follows 99 letters, so cutting the data at 100 bytes would split it. In
    // utf8_truncated.txt a lone 0xC3 begins a sequence that is not finished, which makes the file
    // ANSI.
    const QList<TEncodingCase> cases = {
        { "utf8_bom.txt", feUtf8, umlauts },
        { "utf8.txt", feUtf8, umlauts },
        { "utf16le_bom.txt", feUtf16LE, umlauts },
        { "utf16be_bom.txt", feUtf16BE, umlauts },
        // windows-1252, not Latin-1: 0x80 is the euro sign
        { "ansi.txt",
          feAnsi,
          { "SHOW ITEMS", "DIMENSION=[Straße]", QString::fromUtf8("FIND=Müller €5") } },
        { "ascii.txt", feUtf8, { "SHOW TABLES" } },
        { "ansi_late.txt", feAnsi, { QString(150, u'A') + QString::fromUtf8("ü") } },
        { "utf8_straddle.txt", feUtf8, { QString(99, u'B') + QString::fromUtf8("ü") } },
        { "utf8_truncated.txt", feAnsi, { "SHOW TABLES", QString(QChar(0xC3)) } },
    };
    for (const TEncodingCase &c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(GetFileEncoding(DataFile(c.File)), c.Encoding);
        QStringList lines;
        QString error;
        ASSERT_TRUE(LoadTextFileLines(DataFile(c.File), lines, error)) << error.toStdString();
        EXPECT_EQ(lines, c.Lines);
    }
}

TEST(FileEncodingTest, OpenAndReadErrorsGiveAnsi)
{
    TTestSandbox sandbox;
    EXPECT_EQ(GetFileEncoding(sandbox.Path() + "/missing.txt"), feAnsi);
    // The folder itself is passed as a file, so there is nothing to read although the path exists.
    // The result is the same as for a missing file or an empty path.
    EXPECT_EQ(GetFileEncoding(sandbox.Path()), feAnsi);
    EXPECT_EQ(GetFileEncoding(QString()), feAnsi);
}

TEST(FileEncodingTest, EmptyFileIsUtf8AndHasNoLines)
{
    TTestSandbox sandbox;
    const QString path = sandbox.Path() + "/empty.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(GetFileEncoding(path), feUtf8);
    // Filled beforehand to prove that loading replaces the list and does not add to it.
    QStringList lines { "stale" };
    QString error;
    EXPECT_TRUE(LoadTextFileLines(path, lines, error));
    EXPECT_TRUE(lines.isEmpty());
}

TEST(FileEncodingTest, OnlyTheLeadingMarkIsDropped)
{
    // A second mark is a character of the text (zero-width no-break space).
    const QByteArray bytes("\xEF\xBB\xBF\xEF\xBB\xBFX", 7);
    // Six bytes of marks and one letter: the first mark is taken as the encoding's sign, the
    // second comes through as U+FEFF in front of the "X".
    EXPECT_EQ(DecodeText(bytes, GetBytesEncoding(bytes)), QString(QChar(0xFEFF)) + "X");
    // The length is passed because the data holds a zero byte, at which a constructor without a
    // length would stop.
    const QByteArray le("\xFF\xFE\x41\x00", 4);
    EXPECT_EQ(DecodeText(le, GetBytesEncoding(le)), "A");
}

TEST(FileEncodingTest, UnreadableFileGivesTheSystemsMessage)
{
    TTestSandbox sandbox;
    QStringList lines { "stale" };
    QString error;
    EXPECT_FALSE(LoadTextFileLines(sandbox.Path(), lines, error));
    EXPECT_FALSE(error.isEmpty());
    // A failed load must empty the list as well, so a caller cannot take old lines for the file's
    // content.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(LoadTextFileLines(sandbox.Path() + "/missing.txt", lines, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
