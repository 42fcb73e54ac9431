// Strict mode: every request the clients should never send is refused with its reason, and
// every request they do send passes.

#include "ServerTestClient.h"

#include "server/TypeServerCommand.h"
#include "server/UtilDatabaseStore.h"
#include "server/UtilStrictMode.h"

#include <QSet>

using namespace MorvexServer;

namespace {

// The lines become a body in which each line, the last included, ends with CR LF; the row "no
// final CR LF" relies on that when it chops two bytes.
QByteArray Body(const QStringList &iLines)
{
    return TServerFixture::Script(iLines);
}

// Applies the strict rules in this process, without a server, so that commands can be tested
// before the server answers them. An empty result means that the request passes; otherwise it is
// the bare reason, without the "Error: Strict: " that the server puts in front.
QString
Reason(const QByteArray &iBody, const THeaderList &iHeaders, const QString &iVariant = QString())
{
    TRequestScript script;
    QString error;
    script.Parse(iBody, error);
    const TServerCommand *command = ServerCommands().Find(script.CommandKey());
    // A command that is in the strict table but not served yet is not found here. It then counts
    // as needing a session, as everything but CONNECT does; without this fallback its "Uid=" line
    // would be judged by the wrong rule.
    const bool needsSession = command ? command->NeedsSession : script.CommandKey() != "CONNECT";
    return StrictReason(iBody, &iHeaders, script, needsSession, iVariant);
}

// Headers that pass the strict check, so that in the tests using them only the body can be the
// reason for a refusal.
THeaderList AddinHeaders()
{
    return { { "Accept", "application/octet-stream" },
             { "Content-Type", "text/plain; charset=utf-8" },
             { "User-Agent", "Windows Manager" } };
}

// Makes two key lists comparable without regard to case, order or repeats.
QSet<QString> UpperSet(const QStringList &iNames)
{
    QSet<QString> names;
    for (const QString &name : iNames)
        names.insert(name.toUpper());
    return names;
}

// The requests of the demo's expected answers, as the clients send them (session line apart).
const QList<QStringList> &ExpectedAnswerRequests()
{
    // Built on the first call and kept, so the returned reference stays valid. In each entry the
    // first string is the command words and the rest are its lines. The session line is left out
    // because one test appends a made-up Uid and the other the Uid of a real logon. One-character
    // names appear bare, as in "ITEM=A" or "[Budget].5", and longer ones in brackets, as in
    // "[Budget].[550]"; changing the brackets changes what the entry proves.
    static const QList<QStringList> requests {
        { "SHOW DIMENSIONS" },
        { "CONSOLIDATE RECORDS",
          "TABLE=[Sales]",
          "GROUPSTOFILTERS=False",
          "MAXRECORDS=500000",
          "NULLFACTOR=True",
          "NULLS=False",
          "PARALLEL=True",
          "DIMENSION=[Region].[Region].[]",
          "SUM=[Amount].[Amount].[None]",
          "SORT=[Amount].[Desc]" },
        { "CONSOLIDATE RECORDS",
          "TABLE=[Sales]",
          "GROUPSTOFILTERS=False",
          "MAXRECORDS=500000",
          "NULLFACTOR=True",
          "NULLS=False",
          "PARALLEL=True",
          "DIMENSION=[Region].[Region].[Caption1]",
          "SUM=[Amount].[Amount].[None]",
          "TABLECALCULATION=[Half]" },
        { "CONSOLIDATE RECORDS",
          "TABLE=[Sales]",
          "GROUPSTOFILTERS=False",
          "MAXRECORDS=500000",
          "NULLFACTOR=True",
          "NULLS=False",
          "PARALLEL=True",
          "DIMENSION=[Region].[Region].[]",
          "SUM=[Amount].[Amount].[None]",
          "FILTER=[Region].[DE]",
          "FILTER=[Region].[FR]" },
        { "CONSOLIDATE TREE",
          "TABLE=[Sales]",
          "TREE=[Product].[Groups]",
          "ITEMFACTOR=False",
          "SUMSONLY=False",
          "GROUPSTOFILTERS=False",
          "LEVEL=0",
          "NULLFACTOR=True",
          "NULLS=False",
          "PARALLEL=True",
          "SUM=[Amount].[Amount].[None]",
          "FILTER=[Region].[X]" },
        { "CONSOLIDATE TREE",
          "TABLE=[Sales]",
          "TREE=[Product].[Groups]",
          "SUBTREE=[HardwareOnly]",
          "ITEMFACTOR=True",
          "SUMSONLY=True",
          "GROUPSTOFILTERS=False",
          "LEVEL=2",
          "NULLFACTOR=True",
          "NULLS=False",
          "PARALLEL=True",
          "SUM=[Amount].[Amount].[None]" },
        { "CONSOLIDATE FORMULA",
          "TABLE=[Sales]",
          "FORMULA=[Region].[Overview]",
          "GROUPSTOFILTERS=False",
          "NULLFACTOR=True",
          "NULLS=False",
          "PARALLEL=True",
          "SUM=[Amount].[Amount].[None]" },
        { "CONSOLIDATE RECORDS WITH TOTALS",
          "TABLE=[Sales]",
          "GRANDTOTALPOSITION=[None]",
          "GROUPSTOFILTERS=False",
          "MAXRECORDS=500000",
          "NULLFACTOR=True",
          "NULLS=False",
          "PARALLEL=True",
          "TOTALDIMENSION=[Region].[Region].[]",
          "TOTALDIMENSION=[Product].[Product].[]",
          "DIMENSION=[Day].[Day].[]",
          "SUM=[Amount].[Amount].[None]" },
        { "CONSOLIDATE RECORDS",
          "TABLE=[Sales]",
          "SUM=[Amount]",
          "FILTER=[Region].[DE]",
          "FILTERTREE=[Product].[Groups].[Hardware]" },
        { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "AVG=[Amount]" },
        { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].X" },
        { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Year].[2023]" },
        { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].[ZZ]" },
        { "SHOW ITEMS", "DIMENSION=[Region]", "FIND=an", "MAXRECORDS=100" },
        { "SHOW ITEMS", "DIMENSION=[Day]", "MAXRECORDS=100" },
        { "SHOW ITEM", "DIMENSION=[Product]", "ITEM=A" },
        { "SHOW ITEM", "DIMENSION=[Product]", "ITEM=[Z9]" },
        { "SHOW TREE ITEMS",
          "DIMENSION=[Region]",
          "TREE=[Geo]",
          "SUBTREE=[Europe]",
          "LEVEL=0",
          "SUMSONLY=False",
          "INVISIBLES=True" },
        { "SHOW TABLE TREE",
          "TABLE=[Sales]",
          "TREE=[Product].[Groups]",
          "FILTER=[Region].[X]",
          "LEVEL=0",
          "SUMSONLY=False",
          "INVISIBLES=False" },
        { "SHOW TABLE ITEMS",
          "TABLE=[Sales]",
          "SUBTABLE=[Q1]",
          "DIMENSION=[Region].[Item].[Name]",
          "DIMENSION=[Region].[Caption1].[Caption1]",
          "DIMENSION=[Region].[Caption2].[Caption2]",
          "DIMENSION=[Region].[Caption3].[Caption3]",
          "DIMENSION=[Region].[Caption4].[Caption4]",
          "DIMENSION=[Region].[Caption5].[Caption5]",
          "DIMENSION=[Region].[Caption6].[Caption6]",
          "DIMENSION=[Region].[Caption7].[Caption7]",
          "DIMENSION=[Region].[Caption8].[Caption8]",
          "DIMENSION=[Region].[Caption9].[Caption9]",
          "DIMENSION=[Region].[Caption10].[Caption10]",
          "FILTERTREE=[Product].[Groups].[Hardware]",
          "FIND=",
          "MAXRECORDS=1000" },
        { "SPREAD RECORDS",
          "TABLE=[Sales]",
          "DISTRIBUTION=[Amount].[880]",
          "CREATE=False",
          "NEEDALLDIMENSIONS=False",
          "FILTER=[Region].[DE]" },
        { "SET RECORD",
          "TABLE=[Plan]",
          "VALUE=[Budget].[550]",
          "ITEM=[Region].[DE]",
          "ITEM=[Product].A",
          "ITEM=[Year].[2025]" },
        { "SET RECORD", "TABLE=[Plan]", "VALUE=[Budget].5", "ITEM=[Region].[DE]" },
        { "SPREAD RECORDS",
          "TABLE=[Plan]",
          "VALUE=[Budget].[10]",
          "CREATE=True",
          "NEEDALLDIMENSIONS=True",
          "FILTER=[Region].[X]",
          "FILTER=[Product].[C]",
          "FILTER=[Year].[2025]" },
        { "SPREAD RECORDS",
          "TABLE=[Sales]",
          "FACTOR=[Amount].[2]",
          "CREATE=False",
          "NEEDALLDIMENSIONS=False",
          "FILTERTREE=[Product].[Groups].[Hardware]",
          "FILTER=[Region]." },
        { "SHOW FILES", "DIRECTORY=", "SUBDIRECTORIES=False" },
        { "SHOW FILES", "DIRECTORY=Workspace_SpreadSheet\\Budget", "SUBDIRECTORIES=False" },
        { "CHECK FILE", "FILE=Workspace/Sales" },
        { "CHECK FILE", "FILE=[Workspace/Nope]" },
        { "GET FILE", "FILE=[Workspace/Sales]" },
        { "GET FILE", "BASE64=True", "FILE=[Workspace_SpreadSheet\\Budget\\Plan.xlsx]" },
        { "CREATE DIRECTORY", "DIRECTORY=[/Q3]" },
        { "RENAME FILE", "FILE=[Workspace/Empty]", "NAME=[Blank]" },
        { "SHOW VISUAL COMMANDS", "FILTER=[SELECT]" },
    };
    return requests;
}

} // namespace

// Ties three lists together: the commands the server serves, the strict table and the command
// reference of the demo database. A command added to the server or to the reference fails here
// until the strict table has it as well.
TEST(StrictTable, CoversEveryServedCommandAndAgreesWithTheReference)
{
    // Only this direction is required; the strict table may hold commands that the server does not
    // serve.
    for (const TServerCommand &command : ServerCommands().Commands())
        EXPECT_NE(FindStrictCommand(command.Words), nullptr) << command.Words.toStdString();
    // The consolidations, write-back and the visual list are in the table before they are
    // served.
    for (const char *words : { "CONSOLIDATE TREE",
                               "CONSOLIDATE FORMULA",
                               "CONSOLIDATE RECORDS",
                               "CONSOLIDATE RECORDS WITH TOTALS",
                               "SET RECORD",
                               "SPREAD RECORDS",
                               "SHOW VISUAL COMMANDS" })
        EXPECT_NE(FindStrictCommand(QLatin1String(words)), nullptr) << words;

    TDbDatabase database;
    QString error;
    // Read straight from the demo folder, since only the reference is needed and nothing is
    // written.
    ASSERT_TRUE(LoadDatabase(QStringLiteral(MORVEX_DEMO_DIR), database, error))
        << error.toStdString();
    for (const TDbCommandInfo &info : database.Reference) {
        SCOPED_TRACE(info.Name.toStdString());
        const TStrictCommand *command = FindStrictCommand(info.Name);
        // Fatal, because the pointer is used below. It ends the whole test, so later reference
        // entries are not checked in that run.
        ASSERT_NE(command, nullptr);
        QStringList reference;
        for (const TDbParameter &parameter : info.Parameters)
            reference.append(parameter.Parameter);
        QStringList strict;
        for (const TStrictKey &key : command->Keys)
            strict.append(key.Key);
        // Equality works both ways: a key missing from the strict table fails, and so does one
        // that the reference does not list. Upper case on both sides leaves spelling by case out
        // of it.
        EXPECT_EQ(UpperSet(strict), UpperSet(reference));
    }
}

TEST(StrictTable, PassesEveryRequestOfTheExpectedAnswers)
{
    for (const QStringList &lines : ExpectedAnswerRequests()) {
        SCOPED_TRACE(lines.join(QLatin1Char('|')).toStdString());
        // "{S}" can stand for a session because no server looks it up here; the strict rules ask
        // only that the line is there and comes last.
        EXPECT_EQ(Reason(Body(lines + QStringList { "Uid={S}" }), AddinHeaders()), QString());
    }
    // The logon is tested apart from the list because it must not carry the "Uid=" line that the
    // loop appends.
    EXPECT_EQ(Reason(Body({ "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" }), AddinHeaders()),
              QString());
}

// Pins down the three ways a value can be written: always bare, always in brackets, or by the name
// rule, where a name is bare only below 2 characters. Each refused row expects the full text,
// which also shows which of the three rules was applied.
TEST(StrictTable, BracketFormsOfTheConsolidationAndWriteBackLines)
{
    struct TCase
    {
        QStringList Lines;
        const char *Reason; // empty: passes
    };
    // By the name rule "SUM=A" passes with one character, while "SUM=Amount" with six and
    // "VALUE=[Budget].55" with two are refused. Under the every-part rule one bare part is enough
    // to refuse the line, even the last of a list: "[Region].FR" at the end of GROUPSUM fails the
    // whole line. "VISUALITEMX" is unknown although "VISUALITEM" is a key, so keys match as a
    // whole and not by their beginning.
    const TCase cases[] = {
        // The database value function writes by the name rule; field lines bracket every part.
        { { "CONSOLIDATE RECORDS", "TABLE=T", "SUM=A", "FILTER=[Region].X" }, "" },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=Amount" },
          "The line \"SUM=Amount\" is not in brackets (bare only below 2 characters)." },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "AVERAGE=[Amount].Amount.[None]" },
          "The line \"AVERAGE=[Amount].Amount.[None]\" is not in brackets." },
        { { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "DIMENSION=[Region].[Region].[]",
            "GROUPSUM=[Amount].[EU].[None],[0].[None],[Region].[DE],[Region].FR" },
          "The line \"GROUPSUM=[Amount].[EU].[None],[0].[None],[Region].[DE],[Region].FR\" is "
          "not in brackets." },
        { { "CONSOLIDATE TREE", "TABLE=[Sales]", "TREE=[Product].[Groups]", "LEVEL=[0]" },
          "The line \"LEVEL=[0]\" is not bare." },
        { { "CONSOLIDATE TREE", "TABLE=[Sales]", "TREE=[Product].[Groups]", "AVG=[Amount]" },
          "\"CONSOLIDATE TREE\" knows no key \"AVG\"." },
        { { "CONSOLIDATE FORMULA",
            "TABLE=[Sales]",
            "FORMULA=[Region].[Overview]",
            "VISUALGROUP=Margin",
            "VISUALITEM=Lookup",
            "VISUALITEMID={7}",
            "VISUALITEMINPUT=[Region].[N],[Region].[Geo].[EU]",
            "VISUALITEMINPUT=" },
          "" },
        { { "CONSOLIDATE FORMULA", "TABLE=[Sales]", "VISUALITEMX=10" },
          "\"CONSOLIDATE FORMULA\" knows no key \"VISUALITEMX\"." },
        { { "CONSOLIDATE RECORDS WITH TOTALS", "TABLE=[Sales]", "GRANDTOTALPOSITION=None" },
          "The line \"GRANDTOTALPOSITION=None\" is not in brackets." },
        { { "SET RECORD", "TABLE=[Plan]", "VALUE=[Budget].55", "ITEM=[Region].[DE]" },
          "The line \"VALUE=[Budget].55\" is not in brackets (bare only below 2 characters)." },
        { { "SPREAD RECORDS", "TABLE=[Sales]", "PERCENT=[Amount].[100]", "CREATE=[False]" },
          "The line \"CREATE=[False]\" is not bare." },
        { { "SPREAD RECORDS", "TABLE=[Sales]", "TARGET=[Amount].[1]", "ITEM=[Region].[DE]" },
          "\"SPREAD RECORDS\" knows no key \"ITEM\"." },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Lines.join(QLatin1Char('|')).toStdString());
        // The empty text of a passing row compares equal to the null string that may come back, as
        // Qt's comparison does not tell the two apart.
        EXPECT_EQ(Reason(Body(row.Lines + QStringList { "Uid={S}" }), AddinHeaders()),
                  QString::fromUtf8(row.Reason));
    }
}

// Uses the base class's set-up as it is. The tests rely on strict mode being on from the start and
// on a client that is already logged on.
class Strict : public TServerTest
{
protected:
    // The reply's output lines for a body sent with the given headers.
    QStringList Output(const QByteArray &iBody,
                       const TServerFixture::THeaders &iHeaders = TServerFixture::ClientHeaders())
    {
        // The check below is not fatal because a fatal one cannot stand in a function that returns
        // a value. After a failed read the list may be empty, so callers that want one line take
        // value(0), which then gives an empty string instead of going out of range.
        TTestReply reply;
        EXPECT_TRUE(FClient.RunBody(iBody, reply, iHeaders)) << reply.ReadError.toStdString();
        return reply.Output;
    }
    QByteArray WithUid(const QStringList &iLines) const
    {
        // The Uid is read at the moment of the call. A body built before a new logon keeps the old
        // session and has to be built again afterwards.
        return Body(iLines + QStringList { "Uid=" + FClient.Uid() });
    }
};

// Each row breaks one rule only, so the reason that comes back can be matched word for word. A row
// with two faults would depend on the order in which the rules are tested.
TEST_F(Strict, RefusesOneRequestPerReasonWithThatReason)
{
    // Each variation starts from the full client headers and changes one of them. The code counts
    // on their order: index 0 is Accept and index 1 is Content-Type. Another order in
    // ClientHeaders would change the wrong header.
    TServerFixture::THeaders noAccept = TServerFixture::ClientHeaders();
    noAccept.removeFirst();
    TServerFixture::THeaders otherAccept = TServerFixture::ClientHeaders();
    otherAccept[0].second = "*/*";
    TServerFixture::THeaders otherType = TServerFixture::ClientHeaders();
    otherType[1].second = "text/plain";
    const TServerFixture::THeaders otherAgent = TServerFixture::ClientHeaders("curl/8.0");
    // For the bodies written out by hand, which need a line order or a line ending that Script
    // does not produce.
    const QByteArray uid = "Uid=" + FClient.Uid().toUtf8() + "\r\n";
    struct TCase
    {
        const char *Name;
        QByteArray Body;
        // Left empty, the row is sent with the normal client headers; an empty list therefore
        // cannot stand for a request without headers.
        TServerFixture::THeaders Headers;
        QString Reason;
    };
    // Whether a name is bracketed depends on the command and not on the key alone: DIMENSION must
    // be bare in SHOW TREES but bracketed in SHOW SUBTREES. "ITEM=B1" has two characters and so is
    // just long enough to need brackets.
    const TCase cases[] = {
        { "no session line", Body({ "SHOW TABLES" }), {}, "The \"Uid=\" line is missing." },
        { "session line on the logon",
          Body({ "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo", "Uid=" + FClient.Uid() }),
          {},
          "\"CONNECT\" carries a \"Uid=\" line." },
        { "session line not last",
          "SHOW ITEMS\r\n" + uid + "DIMENSION=[Region]\r\n",
          {},
          "The \"Uid=\" line is not the last line." },
        { "unknown key",
          WithUid({ "SHOW TABLES", "TABLE=[Sales]" }),
          {},
          "\"SHOW TABLES\" knows no key \"TABLE\"." },
        { "line without =",
          WithUid({ "SHOW ITEMS", "DIMENSION" }),
          {},
          "The line \"DIMENSION\" has no \"=\"." },
        { "lower-case words",
          WithUid({ "show tables" }),
          {},
          "The command words \"show tables\" are not upper case with single blanks." },
        { "two blanks",
          WithUid({ "SHOW  TABLES" }),
          {},
          "The command words \"SHOW  TABLES\" are not upper case with single blanks." },
        { "no final CR LF",
          WithUid({ "SHOW TABLES" }).chopped(2),
          {},
          "The body does not end with CR LF." },
        { "LF alone", "SHOW TABLES\n" + uid, {}, "Line 1 ends with LF alone, not CR LF." },
        { "byte-order mark",
          "\xEF\xBB\xBF" + WithUid({ "SHOW TABLES" }),
          {},
          "The body starts with a byte-order mark." },
        { "no Accept header",
          WithUid({ "SHOW TABLES" }),
          noAccept,
          "The header \"Accept\" is missing." },
        { "other Accept header",
          WithUid({ "SHOW TABLES" }),
          otherAccept,
          "The header \"Accept: */*\" is not \"Accept: application/octet-stream\"." },
        { "other Content-Type header",
          WithUid({ "SHOW TABLES" }),
          otherType,
          "The header \"Content-Type: text/plain\" is not \"Content-Type: text/plain; "
          "charset=utf-8\"." },
        { "other User-Agent header",
          WithUid({ "SHOW TABLES" }),
          otherAgent,
          "The header \"User-Agent: curl/8.0\" is not \"User-Agent: Windows Manager\" or "
          "\"Windows Console\"." },
        { "bare name bracketed",
          WithUid({ "SHOW TREES", "DIMENSION=[Region]" }),
          {},
          "The line \"DIMENSION=[Region]\" is not bare." },
        { "bracketed name bare",
          WithUid({ "SHOW SUBTREES", "DIMENSION=Region", "TREE=[Geo]" }),
          {},
          "The line \"DIMENSION=Region\" is not in brackets." },
        { "name rule broken",
          WithUid({ "SHOW ITEM", "DIMENSION=[Product]", "ITEM=B1" }),
          {},
          "The line \"ITEM=B1\" is not in brackets (bare only below 2 characters)." },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // The expected "Command: " line is worked out from the body: the byte-order mark is
        // dropped, the text up to the first LF is taken and the CR is trimmed off. "SHOW
        // TABLES\r\nUid=..." gives "SHOW TABLES". Trimming touches only the ends, so "SHOW
        // TABLES" keeps both inner blanks, as the server echoes them. This works only while the
        // command is the first line of each row's body.
        EXPECT_EQ(
            Output(row.Body, row.Headers.isEmpty() ? TServerFixture::ClientHeaders() : row.Headers),
            (QStringList { "Error: Strict: " + row.Reason,
                           "Command: "
                               + QString::fromUtf8(row.Body)
                                     .remove(QChar(0xFEFF))
                                     .section(QLatin1Char('\n'), 0, 0)
                                     .trimmed() }));
    }
}

// The words are in lower case as well, which strict mode would refuse for a known command. The
// unknown command has to win, so that a mistyped command is not reported as a matter of style.
TEST_F(Strict, UnknownWordsKeepTheirOwnRefusal)
{
    EXPECT_EQ(
        Output(WithUid({ "show nothing" })),
        (QStringList { "Error: Unknown command \"show nothing\".", "Command: show nothing" }));
}

// The counterpart to the refusals. "Uid={OLD}" may stand in the middle because the real session
// line still comes last, and a TEXT line that contains "Uid = " remains text. SHOW DIMENSION
// passes with and without brackets as long as no variant is chosen.
TEST_F(Strict, PassesWhatTheClientsSend)
{
    // The console's own session line stays in front of the one the connection appends, and
    // the console's comment lines travel with their command.
    for (const QByteArray &body :
         { WithUid({ "SHOW ITEMS", "Uid={OLD}", "DIMENSION=[Region]" }),
           WithUid(
               { "// the regions", "SHOW ITEMS", "DIMENSION=[Region]", "FIND=", "MAXRECORDS=5" }),
           WithUid({ "SHOW DIMENSION", "DIMENSION=[Region]" }),
           WithUid({ "SHOW DIMENSION", "DIMENSION=Region" }),
           WithUid({ "CHECK FILE", "FILE=Workspace/Sales" }),
           WithUid({ "SET FILE", "FILE=[Workspace/New]", "TEXT=  Uid = '{x}'", "TEXT=[a]" }) }) {
        SCOPED_TRACE(body.toStdString());
        // Sent with the console's User-Agent, the second of the two names that strict mode
        // accepts.
        EXPECT_EQ(Output(body, TServerFixture::ClientHeaders("Windows Console")).value(0), "OK");
    }
    // The expected answers: whatever the server does not serve yet is at most unknown.
    for (const QStringList &lines : ExpectedAnswerRequests()) {
        SCOPED_TRACE(lines.join(QLatin1Char('|')).toStdString());
        const QString first = Output(WithUid(lines)).value(0);
        // Only a strict refusal counts as a failure. The list also asks for things that may not
        // exist, and some entries change files or records for those after them, so "OK" cannot be
        // demanded of each one.
        EXPECT_FALSE(first.startsWith(QLatin1String("Error: Strict:"))) << first.toStdString();
        // A command that the server has in its table must also get past the lookup; the others may
        // be answered as unknown.
        if (ServerCommands().Find(lines.first())) {
            EXPECT_FALSE(first.startsWith(QLatin1String("Error: Unknown command")));
        }
    }
}

// A variant narrows a key that otherwise passes in both forms to one of them. The two bodies
// differ only in the brackets, so each variant has to accept one and refuse the other.
TEST_F(Strict, VariantsChooseTheBracketsOfTheirKey)
{
    const QByteArray bracketed = WithUid({ "SHOW DIMENSION", "DIMENSION=[Region]" });
    const QByteArray bare = WithUid({ "SHOW DIMENSION", "DIMENSION=Region" });
    // "StandardAttributes" asks for the bare form.
    ASSERT_TRUE(FServer.SetStrictVariant("SHOW DIMENSION", "StandardAttributes"));
    EXPECT_EQ(Output(bare).value(0), "OK");
    EXPECT_EQ(Output(bracketed).value(0),
              "Error: Strict: The line \"DIMENSION=[Region]\" is not bare.");
    // Replaces the variant set before it and turns the result round: now only the bracketed form
    // passes.
    ASSERT_TRUE(FServer.SetStrictVariant("SHOW DIMENSION", "Captions"));
    EXPECT_EQ(Output(bracketed).value(0), "OK");
    EXPECT_EQ(Output(bare).value(0),
              "Error: Strict: The line \"DIMENSION=Region\" is not in brackets.");

    ASSERT_TRUE(FServer.SetStrictVariant("CHECK FILE", "SaveDialog"));
    EXPECT_EQ(Output(WithUid({ "CHECK FILE", "FILE=[Workspace/Sales]" })).value(0),
              "Error: Strict: The line \"FILE=[Workspace/Sales]\" is not bare.");
    // An empty name takes the variant away, and the bracketed line refused just above passes
    // again.
    ASSERT_TRUE(FServer.SetStrictVariant("CHECK FILE", ""));
    EXPECT_EQ(Output(WithUid({ "CHECK FILE", "FILE=[Workspace/Sales]" })).value(0), "OK");

    // A variant has to belong to its command: the first name is unknown, and the second is known
    // for SHOW DIMENSION but not for SHOW TABLES.
    EXPECT_FALSE(FServer.SetStrictVariant("SHOW DIMENSION", "Sideways"));
    EXPECT_FALSE(FServer.SetStrictVariant("SHOW TABLES", "Captions"));
    // A reset forgets the variants.
    ASSERT_TRUE(FServer.SetStrictVariant("SHOW DIMENSION", "Captions"));
    ASSERT_TRUE(FServer.Reset());
    ASSERT_TRUE(FClient.Logon());
    // "Captions" would refuse this bare line, so "OK" shows that the variant is gone. The body is
    // built anew because it needs the Uid of the logon after the reset.
    EXPECT_EQ(Output(WithUid({ "SHOW DIMENSION", "DIMENSION=Region" })).value(0), "OK");
}

// Lower-case words serve as the probe: without strict mode they are accepted, with it they are
// refused, so one body shows which state the server is in.
TEST_F(Strict, TheControlSwitchesItUntilTheNextReset)
{
    const QByteArray lower = WithUid({ "show tables" });
    ASSERT_TRUE(FServer.SetStrict(false));
    EXPECT_EQ(Output(lower).value(0), "OK");
    EXPECT_TRUE(FServer.RequestLog().last().toObject().value("Accepted").toBool());
    ASSERT_TRUE(FServer.SetStrict(true));
    EXPECT_NE(Output(lower).value(0), "OK");
    const QJsonObject entry = FServer.RequestLog().last().toObject();
    // The log keeps the reason alone, without the "Error: Strict: " of the reply.
    EXPECT_EQ(entry.value("Strict").toString(),
              "The command words \"show tables\" are not upper case with single blanks.");

    // Switched off once more so that the reset has something to undo.
    ASSERT_TRUE(FServer.SetStrict(false));
    ASSERT_TRUE(FServer.Reset());
    ASSERT_TRUE(FClient.Logon());
    // Built again rather than taken from the variable above. That one holds the Uid from before
    // the reset, and a refusal for a lost session would satisfy this check without proving
    // anything about strict mode.
    EXPECT_NE(Output(WithUid({ "show tables" })).value(0), "OK");
}
