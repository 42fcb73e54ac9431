/*
 * Tests the registry layer at three levels: the parser and writer on texts in memory, TRegKey on
 * root files in a sandbox folder, and TRegistryIniFile on top of it. The fixture opens one key
 * before each test and collects the layer's reports in a list. Many checks parse the file from
 * disk again or look at its raw text, so that a value held only in this process cannot pass for a
 * stored one. Other tests replace or break the file behind the layer, or start several writer
 * processes at once.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryIniFile.h"
#include "tests/support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString TestKey = QStringLiteral("Software\\MorvexTest");

// A file that cannot be opened gives an empty array, the same as an empty file; the comparisons in
// the tests then fail on the content.
QByteArray ReadAll(const QString &iPath)
{
    QFile file(iPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &iPath, const QByteArray &iBytes)
{
    QFile file(iPath);
    // An ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(iBytes);
}

// Parses the current user's file from disk, past every cache.
TRegNode ParseUserFile()
{
    TRegNode tree;
    QString error;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failure
    // the caller still gets the tree as far as it was read.
    EXPECT_TRUE(ParseRegistryFile(
        ReadAll(RegistryFilePath(TRegRoot::CurrentUser)), TRegRoot::CurrentUser, tree, error))
        << error.toStdString();
    return tree;
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FSandbox.IsValid());
        // The handler captures this fixture, which is why TearDown has to take it out again.
        SetRegistryReportHandler([this](const QString &iMessage) { FReports += iMessage; });
        // Creates the key, so that every test starts with Software\MorvexTest in the current
        // user's file.
        ASSERT_TRUE(FKey.Open(TRegRoot::CurrentUser, TestKey, true))
            << FKey.ErrorText().toStdString();
    }
    // An empty handler restores the default one; otherwise the layer would keep a function that
    // points to a destroyed fixture.
    void TearDown() override { SetRegistryReportHandler({}); }

    TTestSandbox FSandbox;
    TRegKey FKey;
    QStringList FReports;
};

// Values survive the file: every type, names and texts that need escaping or the hex(1)
// form, and long binaries that wrap over continuation lines.
TEST_F(RegistryTest, ValuesRoundTripThroughTheFile)
{
    struct TCase
    {
        const char *Name;
        TRegValue Value;
    };
    // Runs through all 256 byte values and starts again, up to 300 bytes. After the prefix of 11
    // characters the first line holds 22 bytes and the following ones 25 each, so the value
    // spreads over 13 lines.
    const QByteArray longBinary = [] {
        QByteArray bytes;
        for (int i = 0; i < 300; ++i)
            bytes += char(i);
        return bytes;
    }();
    // These helpers fill just the field that belongs to the type. The others keep their defaults,
    // as they do after parsing, because the comparison below covers all fields.
    auto text = [](const QString &iName, const QString &iText) {
        TRegValue value;
        value.Name = iName;
        value.Type = REG_SZ;
        value.Text = iText;
        return value;
    };
    auto dword = [](const QString &iName, quint32 iNumber) {
        TRegValue value;
        value.Name = iName;
        value.Type = REG_DWORD;
        value.Number = iNumber;
        return value;
    };
    auto binary = [](const QString &iName, const QByteArray &iData) {
        TRegValue value;
        value.Name = iName;
        value.Type = REG_BINARY;
        value.Data = iData;
        return value;
    };
    // The third text ends in a backslash, which would swallow the closing quote if it were not
    // escaped. The rows with CR, LF or tab take the hex(1) form, since those characters cannot
    // stand in a quoted line.
    const TCase cases[] = {
        { "plain text", text(QStringLiteral("Host"), QStringLiteral("server.example")) },
        { "empty text", text(QStringLiteral("Empty"), QString()) },
        { "quotes and backslashes",
          text(QStringLiteral("Path \"q\" \\x"), QStringLiteral("C:\\dir\\\"name\"\\")) },
        { "CR LF lines", text(QStringLiteral("Multi"), QStringLiteral("one\r\ntwo\r\n")) },
        { "LF and CR alone", text(QStringLiteral("Bare"), QStringLiteral("a\nb\rc")) },
        { "tab and trailing blank", text(QStringLiteral("Tab"), QStringLiteral("a\tb ")) },
        { "non-Latin text", text(QStringLiteral("Ünïcode"), QStringLiteral("日本語 €")) },
        { "default value", text(QString(), QStringLiteral("default")) },
        { "dword zero", dword(QStringLiteral("Zero"), 0) },
        { "dword all bits", dword(QStringLiteral("Max"), 0xffffffffu) },
        { "empty binary", binary(QStringLiteral("NoBytes"), QByteArray()) },
        { "long binary", binary(QStringLiteral("Long"), longBinary) },
    };
    // The rows go into the same key one after another, so each write also has to carry the earlier
    // values along.
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        const TRegValue &value = row.Value;
        bool written = false;
        switch (value.Type) {
        case REG_SZ:
            written = FKey.WriteString(value.Name, value.Text);
            break;
        case REG_DWORD:
            written = FKey.WriteDword(value.Name, value.Number);
            break;
        default:
            written = FKey.WriteBinary(value.Name, value.Data);
        }
        ASSERT_TRUE(written) << FKey.ErrorText().toStdString();
        // The value is looked up in a fresh parse of the file and not through FKey.
        const TRegNode tree = ParseUserFile();
        const TRegNode *node = tree.FindPath(SplitRegPath(TestKey));
        ASSERT_NE(node, nullptr);
        const TRegValue *stored = node->FindValue(value.Name);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(*stored, value);
    }
    // Writer and parser could agree on a wrong format and still pass the round trip, so a few
    // lines are checked as raw text.
    const QByteArray file = ReadAll(RegistryFilePath(TRegRoot::CurrentUser));
    EXPECT_TRUE(file.startsWith("Windows Registry Editor Version 5.00\r\n"));
    EXPECT_TRUE(file.contains("[HKEY_CURRENT_USER\\Software\\MorvexTest]\r\n"));
    EXPECT_TRUE(file.contains("\"Host\"=\"server.example\"\r\n"));
    EXPECT_TRUE(file.contains("\"Max\"=dword:ffffffff\r\n"));
    // No line of the file is longer than a registry export's.
    for (const QByteArray &line : file.split('\n'))
        EXPECT_LE(line.size(), 81);
}

TEST(RegistryFileTest, BrokenFilesAreRefusedWithTheirLine)
{
    const QByteArray header = "Windows Registry Editor Version 5.00\r\n\r\n";
    struct TCase
    {
        const char *Name;
        QByteArray Text;
        const char *Line;
    };
    const TCase cases[] = {
        { "no header", "[HKEY_CURRENT_USER\\Software]\r\n", "line 1:" },
        { "wrong header", "REGEDIT4\r\n", "line 1:" },
        { "value before key", header + "\"A\"=\"b\"\r\n", "line 3:" },
        { "unclosed key", header + "[HKEY_CURRENT_USER\\Software\r\n", "line 3:" },
        { "other root", header + "[HKEY_LOCAL_MACHINE\\Software]\r\n", "line 3:" },
        { "key deletion", header + "[-HKEY_CURRENT_USER\\Software]\r\n", "line 3:" },
        { "unclosed string",
          header + "[HKEY_CURRENT_USER\\S]\r\n\"A\"=\"open\r\n\"B\"=\"x\"\r\n",
          "line 4:" },
        { "text after string", header + "[HKEY_CURRENT_USER\\S]\r\n\"A\"=\"x\" y\r\n", "line 4:" },
        { "bad dword", header + "[HKEY_CURRENT_USER\\S]\r\n\"A\"=dword:1234567890\r\n", "line 4:" },
        { "bad hex", header + "[HKEY_CURRENT_USER\\S]\r\n\"A\"=hex:0g,01\r\n", "line 4:" },
        { "hex continued past the end",
          header + "[HKEY_CURRENT_USER\\S]\r\n\"A\"=hex:01,\\\r\n",
          "line 4:" },
        { "value deletion", header + "[HKEY_CURRENT_USER\\S]\r\n\"A\"=-\r\n", "line 4:" },
        { "unknown form", header + "[HKEY_CURRENT_USER\\S]\r\n\"A\"=qword:1\r\n", "line 4:" },
        { "not UTF-8", header + "[HKEY_CURRENT_USER\\S\xff]\r\n", "" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TRegNode tree;
        QString error;
        // The message has to begin with the line, so a refusal for another reason further down the
        // file is noticed.
        EXPECT_FALSE(ParseRegistryFile(row.Text, TRegRoot::CurrentUser, tree, error));
        EXPECT_TRUE(error.startsWith(QLatin1String(row.Line))) << error.toStdString();
    }
}

// Files written by other tools: UTF-16 with a byte-order mark, comments, LF line ends,
// continuation lines, value types this layer does not interpret (kept byte for byte).
TEST(RegistryFileTest, ForeignFormsAreRead)
{
    // The hex(1) bytes spell a, LF, b and a terminator; the hex(4) bytes are a DWORD with its low
    // byte first.
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                                        "; a comment\n"
                                        "[HKEY_CURRENT_USER\\Software\\A]\n"
                                        "@=\"dflt\"\n"
                                        "\"Expand\"=hex(2):25,00,00,00\n"
                                        "\"Wrapped\"=hex:01,02,\\\n"
                                        "  03,04\n"
                                        "\"Number\"=hex(4):0c,00,00,00\n"
                                        "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
                                        "[HKEY_CURRENT_USER\\Software\\A\\Empty]\n");
    // The length is given because the byte-order mark is raw bytes. The loop then adds each unit
    // low byte first, as the mark announces.
    QByteArray utf16("\xff\xfe", 2);
    for (QChar ch : text) {
        utf16 += char(ch.unicode() & 0xff);
        utf16 += char(ch.unicode() >> 8);
    }
    TRegNode tree;
    QString error;
    ASSERT_TRUE(ParseRegistryFile(utf16, TRegRoot::CurrentUser, tree, error))
        << error.toStdString();
    // The file spells these names "Software" and "A"; the lookup works because names are folded.
    const TRegNode *key = tree.FindPath({ QStringLiteral("software"), QStringLiteral("a") });
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->FindValue(QString())->Text, QStringLiteral("dflt"));
    // Type 2 has no name in TRegDataType, so the parser leaves its number and bytes alone.
    EXPECT_EQ(key->FindValue(QStringLiteral("Expand"))->Type, 2u);
    // The second half comes from the continuation line, whose indent is trimmed before joining.
    EXPECT_EQ(key->FindValue(QStringLiteral("Wrapped"))->Data, QByteArray("\x01\x02\x03\x04"));
    EXPECT_EQ(key->FindValue(QStringLiteral("Number"))->Number, 12u);
    // The terminator is gone while the line feed inside the text stays.
    EXPECT_EQ(key->FindValue(QStringLiteral("Lines"))->Text, QStringLiteral("a\nb"));
    // A section without any value line still creates its key.
    EXPECT_NE(key->FindKey(QStringLiteral("EMPTY")), nullptr);

    // Writes the tree again and reads that back, to see that the uninterpreted value passes
    // through both directions.
    const QByteArray written = FormatRegistryFile(tree, TRegRoot::CurrentUser);
    EXPECT_TRUE(written.contains("\"Expand\"=hex(2):25,00,00,00\r\n"));
    TRegNode again;
    ASSERT_TRUE(ParseRegistryFile(written, TRegRoot::CurrentUser, again, error));
    EXPECT_EQ(*again.FindPath({ QStringLiteral("Software"), QStringLiteral("A") })
                   ->FindValue(QStringLiteral("Expand")),
              *key->FindValue(QStringLiteral("Expand")));
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    TRegKey upper;
    // This open creates the last key, so its upper-case spelling is the one that is kept.
    ASSERT_TRUE(upper.Open(
        TRegRoot::CurrentUser, QStringLiteral("SOFTWARE\\MORVEXTEST\\CONNECTION"), true));
    TRegKey lower;
    // Opened without leave to create, so it succeeds only if the spelling in upper case counts as
    // the same key.
    ASSERT_TRUE(lower.Open(TRegRoot::CurrentUser, TestKey + QStringLiteral("\\Connection"), false));
    ASSERT_TRUE(upper.WriteString(QStringLiteral("Host"), QStringLiteral("a")));
    // Replaces the text of the value written one line above and leaves its name as "Host".
    ASSERT_TRUE(lower.WriteString(QStringLiteral("HOST"), QStringLiteral("b")));
    EXPECT_EQ(upper.ValueNames(), QStringList { QStringLiteral("Host") });
    EXPECT_EQ(lower.ReadString(QStringLiteral("host")), QStringLiteral("b"));
    EXPECT_EQ(FKey.KeyNames(), QStringList { QStringLiteral("CONNECTION") });
    // A doubled or trailing separator names the same key.
    EXPECT_TRUE(FKey.KeyExists(QStringLiteral("connection\\")));
    // A leading separator leaves an empty part, which is dropped when the path is split.
    EXPECT_TRUE(FKey.SubKey(QStringLiteral("\\Connection")).ValueExists(QStringLiteral("HoSt")));
}

TEST_F(RegistryTest, KeysExistWithoutValuesAndGoWithTheirSubkeys)
{
    // Creates "Form" on the way, although only the deeper key is asked for.
    ASSERT_TRUE(FKey.CreateKey(QStringLiteral("Form\\Empty")));
    // The handle points to keys that do not exist yet; the write creates both levels.
    ASSERT_TRUE(
        FKey.SubKey(QStringLiteral("Form\\Deep\\Deeper")).WriteDword(QStringLiteral("X"), 1));
    // Read from the file itself, not this process's cache.
    const TRegNode tree = ParseUserFile();
    const TRegNode *form = tree.FindPath(SplitRegPath(TestKey + QStringLiteral("\\Form")));
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->FindKey(QStringLiteral("Empty")), nullptr);
    EXPECT_TRUE(form->FindKey(QStringLiteral("Empty"))->Values().empty());

    // The key is there but has no such value, unlike the next check, where the key itself is
    // missing.
    EXPECT_FALSE(FKey.SubKey(QStringLiteral("Form\\Empty")).ValueExists(QStringLiteral("X")));
    TRegKey missing;
    EXPECT_FALSE(missing.Open(TRegRoot::CurrentUser, TestKey + QStringLiteral("\\Nowhere"), false));
    // The refused open must also say why.
    EXPECT_FALSE(missing.ErrorText().isEmpty());
    EXPECT_FALSE(FKey.KeyExists(QStringLiteral("Nowhere")));

    ASSERT_TRUE(FKey.DeleteKey(QStringLiteral("Form")));
    EXPECT_FALSE(FKey.KeyExists(QStringLiteral("Form")));
    EXPECT_FALSE(FKey.KeyExists(QStringLiteral("Form\\Deep\\Deeper")));
    // Deleting a subkey leaves its parent in place.
    EXPECT_TRUE(FKey.Exists());
    EXPECT_TRUE(FKey.DeleteKey(QStringLiteral("Form"))) << "a missing key is no failure";

    ASSERT_TRUE(FKey.WriteString(QStringLiteral("Gone"), QStringLiteral("x")));
    // Deleting ignores case like every other lookup by name.
    ASSERT_TRUE(FKey.DeleteValue(QStringLiteral("GONE")));
    EXPECT_FALSE(FKey.ValueExists(QStringLiteral("Gone")));
    EXPECT_EQ(FKey.ReadString(QStringLiteral("Gone"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
}

TEST_F(RegistryTest, ReadsOfAnotherTypeGiveTheDefault)
{
    ASSERT_TRUE(FKey.WriteString(QStringLiteral("Text"), QStringLiteral("12")));
    ASSERT_TRUE(FKey.WriteDword(QStringLiteral("Number"), 7));
    ASSERT_TRUE(FKey.WriteBinary(QStringLiteral("Bytes"), "ab"));
    // TRegKey does not convert: the text "12" gives the default 99 and not 12. Conversion between
    // text and numbers belongs to TRegistryIniFile.
    EXPECT_EQ(FKey.ReadDword(QStringLiteral("Text"), 99), 99u);
    EXPECT_EQ(FKey.ReadString(QStringLiteral("Number"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(FKey.ReadBinary(QStringLiteral("Number"), "d"), QByteArray("d"));
    EXPECT_EQ(FKey.DataType(QStringLiteral("Bytes")), quint32(REG_BINARY));
    // REG_NONE stands for a missing value, so a caller can tell it from one of an unexpected type.
    EXPECT_EQ(FKey.DataType(QStringLiteral("Missing")), quint32(REG_NONE));
    // Writing another type replaces the value's type.
    ASSERT_TRUE(FKey.WriteDword(QStringLiteral("Text"), 5));
    EXPECT_EQ(FKey.DataType(QStringLiteral("Text")), quint32(REG_DWORD));
}

TEST_F(RegistryTest, NamesWithControlCharactersAreRefused)
{
    // A line break inside a name would split its line in the file.
    EXPECT_FALSE(FKey.WriteString(QStringLiteral("bad\nname"), QStringLiteral("x")));
    EXPECT_FALSE(FKey.ErrorText().isEmpty());
    EXPECT_FALSE(FKey.CreateKey(QStringLiteral("bad\rkey")));
    // Here the value name is fine and the subkey's name is the one refused, at the write.
    EXPECT_FALSE(FKey.SubKey(QStringLiteral("a\x01")).WriteString(QStringLiteral("v"), QString()));
    TRegKey key;
    EXPECT_FALSE(key.Open(TRegRoot::CurrentUser, QStringLiteral("Software\\x\ny"), true));
    // None of the refused calls may have left a partly created key or value behind.
    EXPECT_TRUE(FKey.ValueNames().isEmpty());
    EXPECT_TRUE(FKey.KeyNames().isEmpty());
}

TEST_F(RegistryTest, TheTwoRootsAreSeparateFiles)
{
    TRegKey machine;
    // Uses the same path and value name in both roots, so a mix-up would show as one text
    // overwriting the other.
    ASSERT_TRUE(machine.Open(TRegRoot::LocalMachine, TestKey, true));
    ASSERT_TRUE(machine.WriteString(QStringLiteral("Where"), QStringLiteral("machine")));
    ASSERT_TRUE(FKey.WriteString(QStringLiteral("Where"), QStringLiteral("user")));
    EXPECT_EQ(machine.ReadString(QStringLiteral("Where")), QStringLiteral("machine"));
    EXPECT_EQ(FKey.ReadString(QStringLiteral("Where")), QStringLiteral("user"));
    EXPECT_TRUE(ReadAll(RegistryFilePath(TRegRoot::LocalMachine))
                    .contains("[HKEY_LOCAL_MACHINE\\Software\\MorvexTest]"));
}

// The folder comes from the environment at each use; without MORVEX_REGISTRY_DIR it is
// below XDG_CONFIG_HOME, made private.
TEST_F(RegistryTest, TheFolderFollowsTheEnvironment)
{
    EXPECT_EQ(RegistryDir(), QDir::cleanPath(FSandbox.RegistryDir()));
    // Kept so that the test can return to the first folder at its end.
    const QByteArray saved = qgetenv("MORVEX_REGISTRY_DIR");
    qunsetenv("MORVEX_REGISTRY_DIR");
    const QString config = QDir(FSandbox.Path()).filePath(QStringLiteral("config"));
    const QString expected = config + QStringLiteral("/morvex/registry");
    EXPECT_EQ(RegistryDir(), expected);
    TRegKey key;
    ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, TestKey, true));
    // Goes to the new folder, which the layer has to create first.
    ASSERT_TRUE(key.WriteString(QStringLiteral("Here"), QStringLiteral("yes")));
    EXPECT_TRUE(QFileInfo::exists(expected + QStringLiteral("/HKEY_CURRENT_USER.reg")));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &st), 0);
    // Only the permission bits are compared: everything for the owner and nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    qputenv("MORVEX_REGISTRY_DIR", saved);
    // FKey was opened before the variable changed and yet reads from the folder named now. The
    // value written meanwhile is in the other folder, so the default comes back.
    EXPECT_EQ(FKey.ReadString(QStringLiteral("Here"), QStringLiteral("not here")),
              QStringLiteral("not here"));
}

TEST_F(RegistryTest, AnUnwritableFolderGivesAnError)
{
    // A regular file stands where a parent folder is needed, so creating the registry folder below
    // it must fail whatever rights the test runs with.
    const QString blocker = QDir(FSandbox.SacrificialDir()).filePath(QStringLiteral("file"));
    WriteAll(blocker, "not a folder");
    qputenv("MORVEX_REGISTRY_DIR", (blocker + QStringLiteral("/registry")).toLocal8Bit());
    TRegKey key;
    EXPECT_FALSE(key.Open(TRegRoot::CurrentUser, TestKey, true));
    // The message has to name the path, so that a user can find the cause.
    EXPECT_TRUE(key.ErrorText().contains(blocker)) << key.ErrorText().toStdString();
    EXPECT_EQ(ReadAll(blocker), QByteArray("not a folder"));
}

// Another process replacing the file is seen by the next read, not hidden by the cache.
TEST_F(RegistryTest, ReadsSeeWritesOfOtherProcesses)
{
    ASSERT_TRUE(FKey.WriteString(QStringLiteral("Value"), QStringLiteral("one")));
    // This read comes before the file is replaced, so the layer has already seen the old content
    // when it is asked again.
    EXPECT_EQ(FKey.ReadString(QStringLiteral("Value")), QStringLiteral("one"));
    const QString path = RegistryFilePath(TRegRoot::CurrentUser);
    QByteArray text = ReadAll(path);
    // The new text is as long as the old one, so the file size alone would not give the change
    // away.
    text.replace("\"one\"", "\"two\"");
    const QString replacement = path + QStringLiteral(".other");
    WriteAll(replacement, text);
    // QFile::rename does not overwrite, so the old file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(replacement, path));
    EXPECT_EQ(FKey.ReadString(QStringLiteral("Value")), QStringLiteral("two"));
}

TEST_F(RegistryTest, ABrokenFileIsKeptAsideAndTheRootStartsEmpty)
{
    ASSERT_TRUE(FKey.WriteString(QStringLiteral("Before"), QStringLiteral("x")));
    const QString path = RegistryFilePath(TRegRoot::CurrentUser);
    const QByteArray broken = "Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_CURRENT_USER\\Software\\MorvexTest]\r\n\"Before\"=\"x\r\n";
    WriteAll(path, broken);

    // The break is met by a read, which gives the default and does not fail.
    EXPECT_EQ(FKey.ReadString(QStringLiteral("Before"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    ASSERT_EQ(FReports.size(), 1);
    const QStringList aside = QDir(FSandbox.RegistryDir())
                                  .entryList({ QStringLiteral("HKEY_CURRENT_USER.reg.corrupt-*") });
    ASSERT_EQ(aside.size(), 1);
    // The file kept aside has to hold the broken bytes unchanged, so that a user can still recover
    // settings from it.
    EXPECT_EQ(ReadAll(QDir(FSandbox.RegistryDir()).filePath(aside.first())), broken);
    // The report names the original file, the file kept aside and the line where parsing stopped.
    EXPECT_TRUE(FReports.first().contains(path)) << FReports.first().toStdString();
    EXPECT_TRUE(FReports.first().contains(aside.first()));
    EXPECT_TRUE(FReports.first().contains(QLatin1String("line 4")));

    // The layer goes on with an empty root.
    ASSERT_TRUE(FKey.WriteString(QStringLiteral("After"), QStringLiteral("y")));
    EXPECT_EQ(FKey.ReadString(QStringLiteral("After")), QStringLiteral("y"));
    // The count stays at 1: the broken file was moved away once and is not reported again.
    EXPECT_EQ(FReports.size(), 1);

    // A writer meeting a broken file keeps it aside too, never overwriting it.
    WriteAll(path, "garbage");
    ASSERT_TRUE(FKey.WriteString(QStringLiteral("Third"), QStringLiteral("z")));
    EXPECT_EQ(FReports.size(), 2);
    // The root started empty once more, so the value from the earlier round is gone with the
    // second broken file.
    EXPECT_FALSE(FKey.ValueExists(QStringLiteral("After")));
    const QStringList kept = QDir(FSandbox.RegistryDir())
                                 .entryList({ QStringLiteral("HKEY_CURRENT_USER.reg.corrupt-*") });
    ASSERT_EQ(kept.size(), 2);
    // Either of the two names may sort last, so both files are tried.
    EXPECT_TRUE(ReadAll(QDir(FSandbox.RegistryDir()).filePath(kept.last())) == "garbage"
                || ReadAll(QDir(FSandbox.RegistryDir()).filePath(kept.first())) == "garbage");
}

// Three processes writing 200 values each at once: no write may lose another's.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing)
{
    const QStringList prefixes = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    constexpr int Count = 200;
    std::vector<std::unique_ptr<QProcess>> writers;
    // All writers are started before the first is waited for, so that their writes overlap.
    for (const QString &prefix : prefixes) {
        auto process = std::make_unique<QProcess>();
        // Lets the messages of a failing writer appear in the test's own error output.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(REGISTRY_TEST_WRITER), { prefix, QString::number(Count) });
        writers.push_back(std::move(process));
    }
    for (auto &writer : writers) {
        // The limit is in milliseconds: five minutes for each writer.
        ASSERT_TRUE(writer->waitForFinished(300000));
        EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer->exitCode(), 0);
    }
    TRegKey shared;
    // Opened without leave to create, so the writers must have made the key.
    ASSERT_TRUE(
        shared.Open(TRegRoot::CurrentUser, QStringLiteral("Software\\MorvexTest\\Shared"), false));
    // 3 prefixes with 200 values each make 600; a lost update would leave fewer.
    EXPECT_EQ(shared.ValueNames().size(), prefixes.size() * Count);
    // The value "b-7" must hold 7. The default 9999 lies outside 0 to 199, so a missing value
    // cannot match by chance.
    for (const QString &prefix : prefixes)
        for (int i = 0; i < Count; ++i)
            ASSERT_EQ(shared.ReadDword(QStringLiteral("%1-%2").arg(prefix).arg(i), 9999),
                      quint32(i))
                << prefix.toStdString() << i;
    // A file caught half written would have been reported as broken.
    EXPECT_TRUE(FReports.isEmpty());
}

// The INI view: a section is a subkey, with the type rules the settings rely on.
class RegistryIniFileTest : public RegistryTest
{
};

TEST_F(RegistryIniFileTest, IntegersAndBooleansKeepTheStoredType)
{
    TRegistryIniFile ini(TestKey);
    const QString section = QStringLiteral("Types");
    ASSERT_TRUE(ini.WriteString(section, QStringLiteral("Text"), QStringLiteral("12")));
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Text"), 0), 12);
    // The entry already is text, so the number is stored as text again.
    ASSERT_TRUE(ini.WriteInteger(section, QStringLiteral("Text"), 13));
    // Taken once and used for all checks below; a handle holds no values, so it sees the later
    // writes too.
    const TRegKey key = ini.RegKey().SubKey(section);
    EXPECT_EQ(key.DataType(QStringLiteral("Text")), quint32(REG_SZ));
    EXPECT_EQ(key.ReadString(QStringLiteral("Text")), QStringLiteral("13"));

    // A new entry becomes a DWORD holding 0xfffffffb, which both reads below turn back into -5.
    ASSERT_TRUE(ini.WriteInteger(section, QStringLiteral("New"), -5));
    EXPECT_EQ(key.DataType(QStringLiteral("New")), quint32(REG_DWORD));
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("New"), 0), -5);
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("New"), QString()), QStringLiteral("-5"));

    ASSERT_TRUE(ini.WriteBool(section, QStringLiteral("On"), true));
    ASSERT_TRUE(ini.WriteBool(section, QStringLiteral("Off"), false));
    EXPECT_EQ(key.ReadString(QStringLiteral("On")), QStringLiteral("1"));
    EXPECT_EQ(key.ReadString(QStringLiteral("Off")), QStringLiteral("0"));
    EXPECT_EQ(key.DataType(QStringLiteral("On")), quint32(REG_SZ));
    // Each default is the opposite of the stored value, so falling back to it would fail the
    // check.
    EXPECT_TRUE(ini.ReadBool(section, QStringLiteral("On"), false));
    EXPECT_FALSE(ini.ReadBool(section, QStringLiteral("Off"), true));
}

TEST_F(RegistryIniFileTest, ReadsFallBackToTheDefault)
{
    TRegistryIniFile ini(TestKey);
    TRegKey key = ini.RegKey().SubKey(QStringLiteral("S"));
    ASSERT_TRUE(key.WriteString(QStringLiteral("Word"), QStringLiteral("twelve")));
    // One more than the largest unsigned 32-bit number, so the conversion fails and does not wrap
    // to 0.
    ASSERT_TRUE(key.WriteString(QStringLiteral("Big"), QStringLiteral("4294967296")));
    ASSERT_TRUE(key.WriteString(QStringLiteral("Blank"), QString()));
    ASSERT_TRUE(key.WriteString(QStringLiteral("Two"), QStringLiteral("2")));
    ASSERT_TRUE(key.WriteDword(QStringLiteral("DwordOne"), 1));
    ASSERT_TRUE(key.WriteDword(QStringLiteral("DwordZero"), 0));
    // These four bytes would be 1 if read as a DWORD, but the type is binary and so the default
    // counts. The length is given because the literal contains zero bytes.
    ASSERT_TRUE(key.WriteBinary(QStringLiteral("Bytes"), QByteArray("\x01\0\0\0", 4)));
    struct TCase
    {
        const char *Name;
        const char *Ident;
        qint32 Integer; // ReadInteger with default 77
        bool Bool; // ReadBool with default true
    };
    // ReadBool passes its default on as 1, so every row that cannot be converted gives true; just
    // the stored 0 gives false.
    const TCase cases[] = {
        { "text that is no number", "Word", 77, true },
        { "number beyond 32 bits", "Big", 77, true },
        { "empty text", "Blank", 77, true },
        { "text 2", "Two", 2, true },
        { "dword 1", "DwordOne", 1, true },
        { "dword 0", "DwordZero", 0, false },
        { "binary", "Bytes", 77, true },
        { "missing value", "Missing", 77, true },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QLatin1String(row.Ident), 77), row.Integer);
        EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QLatin1String(row.Ident), true), row.Bool);
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Bytes"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Nowhere"), QStringLiteral("X"), 3), 3);
    // The read from the missing section must not have created it.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Nowhere")));
}

TEST_F(RegistryIniFileTest, SectionsAreSubkeys)
{
    // Two levels below the fixture's key, both missing until the constructor opens them.
    TRegistryIniFile ini(TestKey + QStringLiteral("\\Form\\WinTest"));
    EXPECT_TRUE(FKey.KeyExists(QStringLiteral("Form\\WinTest"))) << "created on opening";
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Top"), 1));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Grid\\Inner"), QStringLiteral("Width"), 2));
    // Without a section name the value goes to the key itself and does not show up among the
    // sections.
    ASSERT_TRUE(ini.WriteString(QString(), QStringLiteral("Own"), QStringLiteral("key itself")));
    // Sections come in the order of their creation, and "Inner" is not listed because it lies one
    // level deeper.
    EXPECT_EQ(ini.ReadSections(), (QStringList { QStringLiteral("Form"), QStringLiteral("Grid") }));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("form")), QStringList { QStringLiteral("Top") });
    EXPECT_EQ(ini.ReadSection(QString()), QStringList { QStringLiteral("Own") });
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("GRID\\inner")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Grid\\Inner"), QStringLiteral("width")));

    ASSERT_TRUE(ini.DeleteKey(QStringLiteral("Form"), QStringLiteral("Top")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Form"), QStringLiteral("Top")));
    // The section stays although its last value was deleted.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Form")));
    ASSERT_TRUE(ini.EraseSection(QStringLiteral("Grid")));
    // The nested section went together with its parent.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Grid\\Inner")));
    EXPECT_EQ(ini.ReadSections(), QStringList { QStringLiteral("Form") });
}

} // namespace
