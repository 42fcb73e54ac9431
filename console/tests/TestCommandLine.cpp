// Command-line options: spelling of keys, values, defaults of bad values, later arguments win.

#include "console/UtilCommandLine.h"

#include <gtest/gtest.h>

namespace {

// Ends in a slash, so a placeholder followed by a name gives a full path: "<Start>job.txt" becomes
// "/opt/morvex/job.txt".
const QString Start = "/opt/morvex/";

// Expected holds the complete result, so an option that a case does not mention must still have
// its default after parsing.
struct TOptionCase
{
    const char *Name;
    QStringList Arguments;
    TCommandLineOptions Expected;
};

// Starts from default-constructed options, so a case states just the fields its arguments set, and
// the defaults are not repeated in the table.
TCommandLineOptions Options(std::function<void(TCommandLineOptions &)> iSet)
{
    TCommandLineOptions options;
    iSet(options);
    return options;
}

// Compares field by field without stopping, so one run shows all fields that differ. A new option
// needs its own line here, or the cases cannot notice it.
void ExpectSame(const TCommandLineOptions &iActual, const TCommandLineOptions &iExpected)
{
    EXPECT_EQ(iActual.BatchMode, iExpected.BatchMode);
    EXPECT_EQ(iActual.BatchFile, iExpected.BatchFile);
    EXPECT_EQ(iActual.BatchIgnoreErrors, iExpected.BatchIgnoreErrors);
    EXPECT_EQ(iActual.Host, iExpected.Host);
    EXPECT_EQ(iActual.Port, iExpected.Port);
    EXPECT_EQ(iActual.Tls, iExpected.Tls);
    EXPECT_EQ(iActual.Timeout, iExpected.Timeout);
    EXPECT_EQ(iActual.User, iExpected.User);
    EXPECT_EQ(iActual.Password, iExpected.Password);
    EXPECT_EQ(iActual.Database, iExpected.Database);
}

TEST(CommandLineTest, ReadsEveryOptionAsWritten)
{
    // Some rows worth tracing: "/---user" loses the slash, two dashes and one more dash, which
    // leaves "user", while "----user" loses three dashes and stays "-user", an unknown key. In
    // "{start}a<START>b{Start}.txt" all three placeholders are replaced, each bringing its own
    // slash. A missing or unreadable number gives a fallback that can differ from the default: 60
    // against 300 for the timeout. An unreadable later value also replaces a good earlier one, so
    // "PORT=1" followed by "PORT=x" ends as 8700.
    const QList<TOptionCase> cases = {
        { "no arguments", {}, {} },
        { "file in the start folder and batch",
          { "/FILE=<Start>job.txt", "BATCH" },
          Options([](auto &o) {
              o.BatchFile = "/opt/morvex/job.txt";
              o.BatchMode = true;
          }) },
        { "placeholders in any case, every place",
          { "FILE={start}a<START>b{Start}.txt" },
          Options([](auto &o) { o.BatchFile = "/opt/morvex/a/opt/morvex/b/opt/morvex/.txt"; }) },
        { "quoted argument with two dashes", { "\"--HOST=server\"" }, Options([](auto &o) {
              o.Host = "server";
          }) },
        { "quotes anywhere are removed", { "HO\"ST=a\"b" }, Options([](auto &o) {
              o.Host = "ab";
          }) },
        { "key and value trimmed, key in any case", { "-host = x " }, Options([](auto &o) {
              o.Host = "x";
          }) },
        { "slash, then two dashes, then one dash", { "/---user=Anna" }, Options([](auto &o) {
              o.User = "Anna";
          }) },
        { "a fourth dash is left and the key is unknown", { "----user=Anna" }, {} },
        { "split at the first equals sign", { "PASSWORD=a=b", "DATABASE==x" }, Options([](auto &o) {
              o.Password = "a=b";
              o.Database = "=x";
          }) },
        { "value keeps its case", { "database=Sales Q3" }, Options([](auto &o) {
              o.Database = "Sales Q3";
          }) },
        { "empty texts are set", { "USER=", "PASSWORD" }, Options([](auto &o) {
              o.User = "";
              o.Password = "";
          }) },
        { "port", { "PORT=8800" }, Options([](auto &o) { o.Port = 8800; }) },
        { "port not an integer gives 8700", { "PORT=abc" }, Options([](auto &o) {
              o.Port = 8700;
          }) },
        { "port empty gives 8700", { "PORT" }, Options([](auto &o) { o.Port = 8700; }) },
        { "timeout", { "TIMEOUT=15" }, Options([](auto &o) { o.Timeout = 15; }) },
        { "timeout empty gives 60, not the 300 default", { "TIMEOUT=" }, Options([](auto &o) {
              o.Timeout = 60;
          }) },
        { "timeout with a fraction gives 60", { "TIMEOUT=1.5" }, Options([](auto &o) {
              o.Timeout = 60;
          }) },
        { "tls alone switches it on", { "TLS" }, Options([](auto &o) { o.Tls = true; }) },
        { "tls=off", { "TLS=off" }, Options([](auto &o) { o.Tls = false; }) },
        { "tls=maybe switches it on", { "TLS=maybe" }, Options([](auto &o) { o.Tls = true; }) },
        { "boolean words", { "BATCH=no", "IGNOREERRORS=Y" }, Options([](auto &o) {
              o.BatchMode = false;
              o.BatchIgnoreErrors = true;
          }) },
        { "boolean words trimmed and in any case",
          { "BATCH= False ", "TLS=0" },
          Options([](auto &o) {
              o.BatchMode = false;
              o.Tls = false;
          }) },
        { "later arguments win",
          { "HOST=a", "BATCH", "HOST=b", "BATCH=0", "PORT=1", "PORT=x" },
          Options([](auto &o) {
              o.Host = "b";
              o.BatchMode = false;
              o.Port = 8700;
          }) },
        { "unknown keys and empty arguments are ignored",
          { "", "\"\"", "/", "--", "VERBOSE=1", "FILES=x" },
          {} },
    };
    for (const TOptionCase &c : cases) {
        // The comparisons sit in a shared helper, so a failure would otherwise not tell which case
        // it belongs to.
        SCOPED_TRACE(c.Name);
        ExpectSame(ParseCommandLine(c.Arguments, Start), c.Expected);
    }
}

} // namespace
