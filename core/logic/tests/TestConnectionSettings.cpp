// The connection's settings, URL, free-text escaping, recent connections and their registry
// storage: everything that needs no server.

#include "core/logic/UtilConnection.h"
#include "core/logic/UtilProtect.h"
#include "core/logic/UtilRegistry.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionSettings, NewConnectionHoldsTheDocumentedDefaults)
{
    // No policy guard is installed here, so these are the defaults of the core itself; the host is
    // empty where the console's policy gives the local server.
    TConnection connection;
    EXPECT_EQ(connection.Host(), QString());
    EXPECT_EQ(connection.Port(), 8700);
    EXPECT_FALSE(connection.Tls());
    EXPECT_EQ(connection.Timeout(), 300);
    EXPECT_EQ(connection.User(), QStringLiteral("Sys"));
    EXPECT_EQ(connection.Password(), QString());
    EXPECT_FALSE(connection.SavePassword());
    EXPECT_EQ(connection.Database(), QStringLiteral("Demo"));
    EXPECT_EQ(connection.Workbook(), QString());
    EXPECT_EQ(connection.MinYear(), 2000);
    EXPECT_EQ(connection.MaxYear(), 2100);
    EXPECT_FALSE(connection.Active());
    EXPECT_TRUE(connection.Recent().isEmpty());
    // The stream exists from construction on, before any exchange has taken place.
    EXPECT_NE(connection.Stream(), nullptr);
}

TEST(ConnectionSettings, TimeoutSetsSendAndResponseButNotTheConnectTimeout)
{
    TConnection connection;
    // The time-out is kept in seconds and the derived values in milliseconds: 300 becomes 300000.
    EXPECT_EQ(connection.SendTimeoutMs(), 300000);
    EXPECT_EQ(connection.ResponseTimeoutMs(), 300000);
    connection.SetTimeout(15);
    EXPECT_EQ(connection.SendTimeoutMs(), 15000);
    EXPECT_EQ(connection.ResponseTimeoutMs(), 15000);
    // Stays at ten seconds whatever SetTimeout is given, so a long time-out for slow commands does
    // not also lengthen the wait for an unreachable server.
    EXPECT_EQ(connection.ConnectTimeoutMs(), 10000);
    EXPECT_EQ(connection.Timeout(), 15);
}

TEST(ConnectionSettings, UrlBracketsHostsWithAColonOnly)
{
    struct TCase
    {
        const char *Name;
        QString Host;
        int Port;
        bool Tls;
        QString Url;
    };
    // A colon in the host calls for brackets, since it would otherwise run into the one before the
    // port. The port is always written out, and blanks in the host are kept: trimming is not this
    // function's task.
    const TCase cases[] = {
        { "IPv6 loopback", "::1", 8700, false, "http://[::1]:8700/rpc" },
        { "name over TLS", "server.example", 8443, true, "https://server.example:8443/rpc" },
        { "blanks kept", " my host ", 1, false, "http:// my host :1/rpc" },
        { "full IPv6", "0:0:0:0:0:0:0:1", 80, true, "https://[0:0:0:0:0:0:0:1]:80/rpc" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ServerUrl(row.Host, row.Port, row.Tls), row.Url);
    }
}

TEST(ConnectionSettings, LocalhostIsTrimmedAndCaseBlind)
{
    const std::pair<QString, bool> cases[] = {
        { "localhost", true },       { " LocalHost ", true },
        { "127.0.0.1", true },       { "::1", true },
        { "0:0:0:0:0:0:0:1", true }, { "127.0.0.2", false },
        { "localhost.lan", false },  { "", false },
    };
    TConnection connection;
    for (const auto &[host, local] : cases) {
        SCOPED_TRACE(host.toStdString());
        connection.SetHost(host);
        EXPECT_EQ(connection.Localhost(), local);
    }
}

TEST(FreeText, EncodeEscapesEveryCharacterThatWouldBreakAParameterLine)
{
    // A CR LF pair becomes one "&#10;", while a CR on its own becomes "&#13;". The equals sign and
    // brackets are written as decimal references: 61, 91 and 93.
    const std::pair<QString, QString> cases[] = {
        { "a\tb", "a&#9;b" },
        { "a\r\nb\nc\rd", "a&#10;b&#10;c&#13;d" },
        { "KEY=[x]", "KEY&#61;&#91;x&#93;" },
        // "&" goes first, so the references written after it stay intact.
        { "a&b", "a&#38;b" },
        { "&#9;", "&#38;#9;" },
        { "plain text", "plain text" },
    };
    for (const auto &[text, encoded] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(EncodeHtmlText(text), encoded);
    }
}

TEST(FreeText, EncodedTextsSurviveTheRoundTrip)
{
    // Without escaping "&", "&amp;" came back as "&" and "&#9;" as a tab.
    const QString cases[] = {
        "&amp;",
        "&#9; and &#61;",
        "&lt;Tab&gt;",
        // CR LF comes back as LF: the encoding keeps one line break only.
        "line one\nline two\ttabbed = [bracketed]",
        "\n\r",
        "Grüße €",
        "",
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString encoded = EncodeHtmlText(text);
        // The encoded text has to fit on one parameter line, so neither a line break nor an equals
        // sign may be left in it.
        EXPECT_FALSE(encoded.contains(u'\n') || encoded.contains(u'\r') || encoded.contains(u'='));
        // The inputs avoid CR LF because that pair cannot come back unchanged. "\n\r" can: in this
        // order the two are encoded one by one.
        EXPECT_EQ(DecodeHtmlText(encoded), text);
    }
}

TEST(FreeText, DecodeReadsStoredTextsAndTheMarkers)
{
    // Decoding accepts more than encoding writes: named and hexadecimal references, and markers in
    // any case. Hexadecimal 41 is 65, the letter A. A marker for a line break yields CR LF,
    // whereas "&#10;" yields LF alone.
    const std::pair<QString, QString> cases[] = {
        // Written before "&" was escaped.
        { "a&#61;b&#9;c&#10;d", "a=b\tc\nd" },
        { "x&amp;y &lt;&gt; &quot;&apos;", "x&y <> \"'" },
        { "&#x41;&#X42;", "AB" },
        { "one<LineBreak>two<newline>three<TAB>four", "one\r\ntwo\r\nthree\tfour" },
        // Not references: left as they stand.
        { "a & b; &unknown; &#; &#xZZ; &#0;", "a & b; &unknown; &#; &#xZZ; &#0;" },
        { "trailing &", "trailing &" },
    };
    for (const auto &[stored, text] : cases) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_EQ(DecodeHtmlText(stored), text);
    }
}

// Sets the connection's settings that AddRecent copies.
void SetSettings(TConnection &iConnection,
                 const QString &iHost,
                 int iPort,
                 const QString &iUser,
                 const QString &iDatabase,
                 const QString &iWorkbook)
{
    // These five are the fields by which AddRecent recognises an entry. TLS and time-out are not
    // touched, so a test that needs them sets them itself.
    iConnection.SetHost(iHost);
    iConnection.SetPort(iPort);
    iConnection.SetUser(iUser);
    iConnection.SetDatabase(iDatabase);
    iConnection.SetWorkbook(iWorkbook);
}

TEST(RecentConnections, AFullListDropsItsOldestEntry)
{
    TConnection connection;
    // Fills the list to its limit with host0 to host9. Each new entry goes to the front, so host9
    // is first and host0 last.
    for (int i = 0; i < 10; ++i) {
        SetSettings(connection, QStringLiteral("host%1").arg(i), 8700, "Sys", "Demo", "");
        connection.AddRecent();
    }
    ASSERT_EQ(connection.Recent().size(), 10);
    SetSettings(connection, "new", 8700, "Sys", "Demo", "");
    connection.AddRecent();
    ASSERT_EQ(connection.Recent().size(), 10);
    EXPECT_EQ(connection.Recent().first().Host, QStringLiteral("new"));
    EXPECT_EQ(connection.Recent().at(1).Host, QStringLiteral("host9"));
    // The eleventh entry pushed out host0, the oldest, and the others moved back one place.
    EXPECT_EQ(connection.Recent().last().Host, QStringLiteral("host1"));
}

TEST(RecentConnections, AMatchIsMovedToTheFront)
{
    struct TCase
    {
        const char *Name;
        QString Host;
        int Port;
        QString User;
        QString Database;
        QString Workbook;
        bool Tls;
        int Timeout;
        // True if the row's settings count as the same connection as the "srv" entry, which is
        // then replaced instead of joined by another.
        bool Replaces;
    };
    const TCase cases[] = {
        { "same", "srv", 8700, "Sys", "Demo", "Book", false, 300, true },
        { "host case", "SRV", 8700, "Sys", "Demo", "Book", false, 300, true },
        { "user case", "srv", 8700, "SYS", "Demo", "Book", false, 300, true },
        { "database case", "srv", 8700, "Sys", "demo", "Book", false, 300, true },
        { "workbook case", "srv", 8700, "Sys", "Demo", "BOOK", false, 300, true },
        { "TLS and time-out are not compared", "srv", 8700, "Sys", "Demo", "Book", true, 5, true },
        { "other port", "srv", 8701, "Sys", "Demo", "Book", false, 300, false },
        { "other workbook", "srv", 8700, "Sys", "Demo", "Other", false, 300, false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TConnection connection;
        // The entry to be matched goes in first and "elsewhere" second, so a match has to be
        // brought forward from the second place.
        SetSettings(connection, "srv", 8700, "Sys", "Demo", "Book");
        connection.AddRecent();
        SetSettings(connection, "elsewhere", 8700, "Sys", "Demo", "");
        connection.AddRecent();

        SetSettings(connection, row.Host, row.Port, row.User, row.Database, row.Workbook);
        connection.SetTls(row.Tls);
        connection.SetTimeout(row.Timeout);
        connection.AddRecent();

        // Two entries were there before. A match leaves two, anything else makes three; in both
        // cases "elsewhere" ends up second.
        ASSERT_EQ(connection.Recent().size(), row.Replaces ? 2 : 3);
        EXPECT_EQ(connection.Recent().first().Host, row.Host);
        // The entry takes over the new settings and is not just moved: the TLS row must come back
        // with TLS on and a time-out of 5.
        EXPECT_EQ(connection.Recent().first().Tls, row.Tls);
        EXPECT_EQ(connection.Recent().first().Timeout, row.Timeout);
        EXPECT_EQ(connection.Recent().at(1).Host, QStringLiteral("elsewhere"));
    }
}

TEST(RecentConnections, KeepsThePasswordOnlyWhenItIsSaved)
{
    TConnection connection;
    connection.SetPassword("secret");
    connection.AddRecent();
    // The entry is made, but its password stays empty while SavePassword is off.
    EXPECT_EQ(connection.Recent().first().Password, QString());
    connection.SetSavePassword(true);
    connection.AddRecent();
    // The password is not part of the comparison, so the second call replaces the first entry, now
    // with the password in it.
    ASSERT_EQ(connection.Recent().size(), 1);
    EXPECT_EQ(connection.Recent().first().Password, QStringLiteral("secret"));
    connection.ClearRecent();
    EXPECT_TRUE(connection.Recent().isEmpty());
}

// Works on the registry in two ways: through raw keys, to see or prepare what is stored, and
// through the connection's own load and save methods.
class ConnectionRegistry : public ::testing::Test
{
protected:
    static TRegKey Key(const QString &iPath)
    {
        TRegKey key;
        // With true a missing key is created, so a test can write "Recent\\3" before anything was
        // saved.
        key.Open(TRegRoot::CurrentUser, AddinRegistryRoot + u'\\' + iPath, true);
        return key;
    }

    TTestSandbox FSandbox;
};

TEST_F(ConnectionRegistry, SettingsRoundTripWithTheValuesInLayoutOrder)
{
    TConnection saved;
    saved.SetHost("srv");
    saved.SetPort(9000);
    saved.SetTls(true);
    saved.SetTimeout(42);
    saved.SetUser("Designer");
    saved.SetPassword("design");
    saved.SetSavePassword(true);
    saved.SetDatabase("Plan");
    saved.SetWorkbook("Budget.xlsx");
    saved.SaveRegistry();

    // The stored form is checked directly first; a round trip alone would also pass if save and
    // load shared the same mistake.
    const TRegKey key = Key("Connection");
    EXPECT_EQ(key.ValueNames(),
              QStringList({ "Host",
                            "Port",
                            "Tls",
                            "Timeout",
                            "User",
                            "Password",
                            "SavePassword",
                            "Database",
                            "Workbook" }));
    // The port is stored as a number, whereas the TLS switch is the text "1".
    EXPECT_EQ(key.ReadDword("Port"), 9000u);
    EXPECT_EQ(key.ReadString("Tls"), QStringLiteral("1"));
    const QString stored = key.ReadString("Password");
    EXPECT_FALSE(stored.isEmpty());
    // The password must not be readable in the registry; it is stored in scrambled form and
    // unscrambled on loading.
    EXPECT_FALSE(stored.contains(QStringLiteral("design")));

    TConnection loaded;
    loaded.LoadRegistry();
    EXPECT_EQ(loaded.Host(), QStringLiteral("srv"));
    EXPECT_EQ(loaded.Port(), 9000);
    EXPECT_TRUE(loaded.Tls());
    EXPECT_EQ(loaded.Timeout(), 42);
    // Loading also has to renew the derived time-outs: 42 seconds give 42000 ms.
    EXPECT_EQ(loaded.ResponseTimeoutMs(), 42000);
    EXPECT_EQ(loaded.User(), QStringLiteral("Designer"));
    EXPECT_EQ(loaded.Password(), QStringLiteral("design"));
    EXPECT_TRUE(loaded.SavePassword());
    EXPECT_EQ(loaded.Database(), QStringLiteral("Plan"));
    EXPECT_EQ(loaded.Workbook(), QStringLiteral("Budget.xlsx"));
}

TEST_F(ConnectionRegistry, AnUnsavedPasswordIsStoredEmpty)
{
    TConnection saved;
    saved.SetPassword("design");
    saved.SaveRegistry();
    EXPECT_TRUE(Key("Connection").ValueExists("Password"));
    // The second argument is what a missing value would return. Getting an empty text and not
    // "absent" shows that the value was written, but empty.
    EXPECT_EQ(Key("Connection").ReadString("Password", "absent"), QString());

    TConnection loaded;
    // A password already in the connection is overwritten by the stored empty one, unlike a
    // setting whose value is missing.
    loaded.SetPassword("typed");
    loaded.LoadRegistry();
    EXPECT_EQ(loaded.Password(), QString());
}

TEST_F(ConnectionRegistry, MissingValuesKeepTheCurrentSettings)
{
    // Only the host is stored, so the other settings must still be those the connection was
    // constructed with.
    Key("Connection").WriteString("Host", "only-host");
    TConnection loaded;
    loaded.LoadRegistry();
    EXPECT_EQ(loaded.Host(), QStringLiteral("only-host"));
    EXPECT_EQ(loaded.Port(), 8700);
    EXPECT_EQ(loaded.Timeout(), 300);
    EXPECT_EQ(loaded.User(), QStringLiteral("Sys"));
    EXPECT_EQ(loaded.Database(), QStringLiteral("Demo"));
}

TEST_F(ConnectionRegistry, RecentPositionsLoadInOrderWithoutGaps)
{
    // Positions 3 and 7 load as entries 0 and 1: the numbers give the order, not the index. The
    // key named "other" is no number and is skipped.
    TRegKey third = Key("Recent\\3");
    third.WriteString("Host", "three");
    TRegKey seventh = Key("Recent\\7");
    seventh.WriteString("Host", "seven");
    seventh.WriteDword("Port", 9001);
    // The password of an entry is taken over only if this value is "1", so it has to be written
    // along with it.
    seventh.WriteString("SavePassword", "1");
    seventh.WriteString("Password", ScramblePassword("pw"));
    Key("Recent\\other").WriteString("Host", "not a position");

    TConnection connection;
    connection.LoadRecentRegistry();
    ASSERT_EQ(connection.Recent().size(), 2);
    const TRecent &first = connection.Recent().at(0);
    EXPECT_EQ(first.Host, QStringLiteral("three"));
    // A missing port or time-out falls back to the usual default, but a missing user or database
    // stays empty, not "Sys" or "Demo" as in a new connection.
    EXPECT_EQ(first.Port, 8700);
    EXPECT_EQ(first.Timeout, 300);
    EXPECT_EQ(first.User, QString());
    EXPECT_EQ(first.Database, QString());
    EXPECT_EQ(connection.Recent().at(1).Host, QStringLiteral("seven"));
    EXPECT_EQ(connection.Recent().at(1).Port, 9001);
    EXPECT_EQ(connection.Recent().at(1).Password, QStringLiteral("pw"));
}

TEST_F(ConnectionRegistry, RecentPasswordIsReadOnlyWhenSaved)
{
    TRegKey entry = Key("Recent\\0");
    entry.WriteString("Host", "srv");
    // A password is present but marked as not saved; loading goes by the mark and ignores the
    // stored text.
    entry.WriteString("SavePassword", "0");
    entry.WriteString("Password", ScramblePassword("pw"));

    TConnection connection;
    connection.LoadRecentRegistry();
    ASSERT_EQ(connection.Recent().size(), 1);
    EXPECT_EQ(connection.Recent().first().Password, QString());
}

TEST_F(ConnectionRegistry, SavingRecentRewritesTheWholeKey)
{
    // Leaves four old positions for a list of two entries. Overwriting 0 and 1 would not be
    // enough: 2 and 9 have to go, or they would come back on the next load.
    for (const char *position : { "0", "1", "2", "9" })
        Key(QStringLiteral("Recent\\") + QLatin1String(position)).WriteString("Host", "stale");

    TConnection connection;
    connection.SetHost("older");
    connection.AddRecent();
    connection.SetHost("newer");
    connection.SetPassword("pw");
    connection.SetSavePassword(true);
    connection.AddRecent();
    connection.SaveRecentRegistry();

    EXPECT_EQ(Key("Recent").KeyNames(), QStringList({ "0", "1" }));
    EXPECT_EQ(Key("Recent\\0").ReadString("Host"), QStringLiteral("newer"));
    // Two checks, since a stored password must be neither lost nor written in plain text.
    EXPECT_NE(Key("Recent\\0").ReadString("Password"), QString());
    EXPECT_NE(Key("Recent\\0").ReadString("Password"), QStringLiteral("pw"));
    EXPECT_EQ(Key("Recent\\1").ReadString("Host"), QStringLiteral("older"));
    // "older" was added before the password was set, so its value exists but is empty.
    EXPECT_EQ(Key("Recent\\1").ReadString("Password", "absent"), QString());

    TConnection loaded;
    loaded.LoadRecentRegistry();
    ASSERT_EQ(loaded.Recent().size(), 2);
    EXPECT_EQ(loaded.Recent().at(0).Password, QStringLiteral("pw"));
    EXPECT_TRUE(loaded.Recent().at(0).SavePassword);
    EXPECT_EQ(loaded.Recent().at(1).Host, QStringLiteral("older"));
}

} // namespace
