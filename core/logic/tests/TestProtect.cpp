/*
 * Passes passwords through ScramblePassword and UnscramblePassword against a key file kept in a
 * sandbox. The key file is the state the two share: scrambling a non-empty text creates it when it
 * is absent, while unscrambling only reads it. Both report failure as an empty string, so the
 * tests look at texts and at the file rather than at error codes. Tests that need a certain folder
 * or key file put it in place before the first scramble.
 */
#include "core/logic/UtilProtect.h"
#include "tests/support/TestSandbox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

// lstat does not follow links, so a link would show its own mode and not that of its target. A
// failed call gives 0, which matches none of the expected modes.
mode_t ModeOf(const QString &iPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(iPath).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class ProtectTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp skips the test body, so no test goes on to the key file without a
    // valid sandbox.
    void SetUp() override { ASSERT_TRUE(FSandbox.IsValid()); }

    // The framework builds a new fixture for each test, so no key carries over from one to the
    // next.
    TTestSandbox FSandbox;
};

TEST_F(ProtectTest, PasswordsReadBackAndLeaveNoTraceInTheText)
{
    const QString passwords[] = {
        QStringLiteral("secret"),
        QStringLiteral("hunter2"),
        QStringLiteral("pass word with = [brackets] and\ttab"),
        QStringLiteral("Ünïcødé пароль 密码"),
        QString(500, u'p'),
    };
    for (const QString &password : passwords) {
        SCOPED_TRACE(password.left(20).toStdString());
        const QString stored = ScramblePassword(password);
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_FALSE(stored.contains(password));
        EXPECT_FALSE(stored.contains(QString::fromLatin1(password.toUtf8().toBase64())));
        // Strict decoding, because by default Qt skips characters that are not base64 and would
        // accept almost any text.
        const auto decoded = QByteArray::fromBase64Encoding(
            stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        EXPECT_TRUE(bool(decoded)) << "stored as base64 text";
        // The decoded bytes are searched too: a password stored behind a prefix could escape the
        // two text checks above.
        EXPECT_FALSE(decoded.decoded.contains(password.toUtf8()));
        EXPECT_EQ(UnscramblePassword(stored), password);
    }
    // The same password twice gives two different texts.
    EXPECT_NE(ScramblePassword(QStringLiteral("secret")),
              ScramblePassword(QStringLiteral("secret")));
}

TEST_F(ProtectTest, EmptyStaysEmpty)
{
    EXPECT_EQ(ScramblePassword(QString()), QString());
    EXPECT_EQ(UnscramblePassword(QString()), QString());
    EXPECT_FALSE(QFileInfo::exists(PasswordKeyFile())) << "no key is made for nothing";
}

TEST_F(ProtectTest, AnythingThatDoesNotOpenGivesAnEmptyText)
{
    const QString stored = ScramblePassword(QStringLiteral("secret"));
    QByteArray tampered = QByteArray::fromBase64(stored.toLatin1());
    // Flips one bit of the last byte. Even that must give an empty text, not a slightly wrong
    // password.
    tampered[tampered.size() - 1] = char(tampered[tampered.size() - 1] ^ 1);
    QByteArray otherVersion = QByteArray::fromBase64(stored.toLatin1());
    otherVersion[0] = 2;
    const QString inputs[] = {
        QStringLiteral("not base64 at all!"),
        QStringLiteral("c2VjcmV0"), // the password merely base64-encoded, as older builds kept it
        stored.left(stored.size() / 2),
        QString::fromLatin1(tampered.toBase64()),
        QString::fromLatin1(otherVersion.toBase64()),
        QStringLiteral("AQ=="),
        QStringLiteral("\u00e9\u00e9\u00e9"),
    };
    for (const QString &input : inputs) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(UnscramblePassword(input), QString());
    }
}

TEST_F(ProtectTest, AnotherUsersKeyCannotOpenIt)
{
    const QString stored = ScramblePassword(QStringLiteral("secret"));
    {
        // Takes the place of the fixture's sandbox until the block ends. The stored text is tried
        // twice: first with no key present, then with a different key, which the scramble in
        // between creates.
        TTestSandbox other; // another XDG_DATA_HOME: another key, or none yet
        EXPECT_EQ(UnscramblePassword(stored), QString());
        EXPECT_FALSE(QFileInfo::exists(PasswordKeyFile())) << "reading makes no key";
        ASSERT_FALSE(ScramblePassword(QStringLiteral("other")).isEmpty());
        EXPECT_EQ(UnscramblePassword(stored), QString());
    }
    // The first key is in use again and still opens the text, so the failures above came from the
    // key and not from the text.
    EXPECT_EQ(UnscramblePassword(stored), QStringLiteral("secret"));
}

TEST_F(ProtectTest, TheKeyIsPrivate)
{
    // A key folder found open to others is tightened.
    const QString folder = QFileInfo(PasswordKeyFile()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set explicitly, because the mode that mkpath leaves depends on the umask of the process.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_FALSE(ScramblePassword(QStringLiteral("secret")).isEmpty());
    EXPECT_TRUE(PasswordKeyFile().startsWith(
        QDir(FSandbox.Path()).filePath(QStringLiteral("share/morvex/"))));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(PasswordKeyFile()), 0600u);
    EXPECT_EQ(QFileInfo(PasswordKeyFile()).size(), 32);
}

TEST_F(ProtectTest, AKeyFileThatIsALinkOrDamagedIsNotUsed)
{
    const QString folder = QFileInfo(PasswordKeyFile()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The target has the length of a real key, 32 bytes, so being a link is the one reason left to
    // refuse it.
    const QString target = QDir(FSandbox.SacrificialDir()).filePath(QStringLiteral("key"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(32, 'k'));
    }
    ASSERT_TRUE(QFile::link(target, PasswordKeyFile()));
    EXPECT_EQ(ScramblePassword(QStringLiteral("secret")), QString());
    QFile targetFile(target);
    ASSERT_TRUE(targetFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(targetFile.readAll(), QByteArray(32, 'k'));

    // Removes the link, not its target. Otherwise opening the path for writing would go through
    // the link and overwrite the target.
    ASSERT_TRUE(QFile::remove(PasswordKeyFile()));
    QFile shortKey(PasswordKeyFile());
    ASSERT_TRUE(shortKey.open(QIODevice::WriteOnly));
    shortKey.write("short");
    // Closed before the call so that the five bytes are on disk when the key is read.
    shortKey.close();
    EXPECT_EQ(ScramblePassword(QStringLiteral("secret")), QString());
    EXPECT_EQ(QFileInfo(PasswordKeyFile()).size(), 5) << "left for the user to look at";
}

// Two first uses at once agree on one key, so both texts open afterwards.
TEST_F(ProtectTest, ConcurrentFirstUsesShareOneKey)
{
    QString first, second;
    // No key exists yet, so both threads may try to create it. Each writes its own string, and the
    // joins come before either is read.
    std::thread one([&first] { first = ScramblePassword(QStringLiteral("one")); });
    std::thread two([&second] { second = ScramblePassword(QStringLiteral("two")); });
    one.join();
    two.join();
    EXPECT_EQ(UnscramblePassword(first), QStringLiteral("one"));
    EXPECT_EQ(UnscramblePassword(second), QStringLiteral("two"));
    // One file in the folder also means that the losing thread left no second or temporary file
    // behind.
    EXPECT_EQ(QDir(QFileInfo(PasswordKeyFile()).absolutePath()).entryList(QDir::Files).size(), 1);
}

} // namespace
