// The database worksheet functions against the stand-in server: the requests they send, the values
// they read from its answers, and how they report failures (a cell text for the value and item
// functions, a dialog for the set step).

#include "excel/UtilSpreadSheetDatabase.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "excel/tests/support/OtherFilter.h"
#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

using TLines = QStringList;

// Each test starts logged on, with the workspace "Sales" loaded into a list of its own and an
// empty request log. The functions under test take no workspace list as an argument, so the
// fixture swaps the global pointer for the length of the test.
class SpreadSheetDatabase : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only. Without this
        // check the logon would go ahead on a fixture that is not ready; the check after Logon has
        // the same reason.
        if (HasFatalFailure())
            return;
        Logon();
        if (HasFatalFailure())
            return;
        OpenWorkspaces = &FWorkspaces;
        // The demo workspace is open, as after an earlier cell loaded it.
        TWorkspace *workspace = nullptr;
        QString error;
        ASSERT_TRUE(FWorkspaces.FindOrLoad("Sales", workspace, error)) << qPrintable(error);
        // A filter of a kind the database functions do not accept. The cases with "Sales=Other"
        // need it to exist, so that they meet the message for an invalid filter and not the one
        // for a missing filter.
        auto *other = new TOtherFilter(workspace);
        ASSERT_TRUE(other->SetName("Other", error)) << qPrintable(error);
        // Comes last, so that the requests of the logon and of loading the workspace do not count.
        // OneRequest relies on this.
        ASSERT_TRUE(FServer->ClearLog());
    }

    void TearDown() override
    {
        // The list is a member and dies with the fixture, so the global pointer has to leave it
        // here or it would dangle in the next test.
        OpenWorkspaces = FSavedWorkspaces;
        InputEditMode = FSavedMode;
        TLogonServerTest::TearDown();
    }

    // The one request sent since the log was last cleared; empty when none or more were sent.
    static TLines OneRequest()
    {
        // Comparing the empty result with expected lines fails for no request as well as for two.
        // Tests that expect silence therefore ask Requests() directly, since an empty result here
        // would not prove it.
        const QList<TLines> requests = Requests();
        return requests.size() == 1 ? requests.first() : TLines {};
    }

    TWorkspaceList FWorkspaces { 16 };
    // Initialised when the fixture is constructed, before SetUp replaces the global, so it holds
    // the earlier pointer. FSavedMode keeps the earlier mode in the same way.
    TWorkspaceList *const FSavedWorkspaces = OpenWorkspaces;
    const int FSavedMode = InputEditMode;
};

// Pairs from the texts Dimension1, Item1, ...; the rest empty.
TSpreadSheetPairs Pairs(std::initializer_list<const char *> iTexts)
{
    TSpreadSheetPairs pairs;
    int i = 0;
    for (const char *text : iTexts) {
        // The index of the text gives both the pair and its half: text 2 goes to
        // pairs[1].Dimension and text 3 to pairs[1].Item. An odd number of texts leaves the last
        // item empty. There is no bounds check, so the list must fit the pairs.
        QString &target = i % 2 ? pairs[i / 2].Item : pairs[i / 2].Dimension;
        target = QString::fromUtf8(text);
        ++i;
    }
    return pairs;
}

TEST(SpreadSheetDatabaseWords, AggregationWord)
{
    // Only the short words count, trimmed and in any case. Everything else falls back to SUM
    // without an error, including "Average", which does not mean AVG here, and the empty text.
    const struct
    {
        const char *Text;
        const char *Word;
    } cases[] = {
        { "avg", "AVG" },    { " Count ", "COUNT" }, { "max", "MAX" },
        { "Min", "MIN" },    { "SUM", "SUM" },       { "Average", "SUM" },
        { "Record", "SUM" }, { "", "SUM" },          { "x", "SUM" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextToAggregationWord(c.Text), c.Word) << c.Text;
}

struct TGetCase
{
    const char *Label;
    const char *Table;
    const char *Field;
    const char *Aggregation;
    TSpreadSheetPairs Pairs;
    TLines Sent; // empty: nothing may be sent
    // A double when the server answered with a number, otherwise a text beginning with "#" that
    // the cell shows as the failure.
    QVariant Value;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// TGetCase. Without it a failing case would be printed as raw bytes and not by its label.
void PrintTo(const TGetCase &iCase, std::ostream *oStream)
{
    *oStream << iCase.Label;
}

// Takes SetUp and TearDown from the fixture, so every row runs with its own logon, workspace and
// cleared log, and no row depends on the one before it.
class SpreadSheetDatabaseGet : public SpreadSheetDatabase,
                               public testing::WithParamInterface<TGetCase>
{
};

TEST_P(SpreadSheetDatabaseGet, SendsTheLinesAndReadsTheFirstValue)
{
    const TGetCase &c = GetParam();
    const QVariant value = DbGetTableValue(c.Table, c.Field, c.Aggregation, c.Pairs);
    EXPECT_EQ(value, c.Value) << c.Label << ": " << qPrintable(value.toString());
    // QVariant compares numbers by value across types, so an integer 390 would equal 390.0. The
    // type is checked separately to make sure that the cell receives a double.
    EXPECT_EQ(value.typeId(), c.Value.typeId()) << c.Label;
    // A failing pair or field has to stop the whole request. An item such as "DE\r\nTABLE=[Plan]"
    // would otherwise add a second TABLE line to the command.
    if (c.Sent.isEmpty())
        EXPECT_TRUE(Requests().isEmpty()) << c.Label;
    else
        EXPECT_EQ(OneRequest(), c.Sent) << c.Label;
}

// Pairs become lines in their order: a plain item gives FILTER, an item "Groups=Hardware" gives
// FILTERTREE with both parts, and a pair lacking a part gives nothing. Names are trimmed and
// bracketed, except that the one-letter item X stays bare. Filters on one dimension widen the
// selection: FR alone gives 600, DE and FR together 1040. Under "<<Filter>>" the item names a
// workspace and one of its filters, whose lines take the place of the pair.
const TGetCase GetCases[] = {
    { "plain and tree pairs",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "Region", "DE", "Product", "Groups=Hardware" }),
      { "CONSOLIDATE RECORDS",
        "TABLE=[Sales]",
        "SUM=[Amount]",
        "FILTER=[Region].[DE]",
        "FILTERTREE=[Product].[Groups].[Hardware]" },
      390.0 },
    { "average without pairs",
      "Sales",
      "Amount",
      " avg ",
      Pairs({}),
      { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "AVG=[Amount]" },
      155.83333333333334 },
    { "one-letter item stays bare",
      "Sales",
      "Amount",
      "Record",
      Pairs({ " Region ", " X " }),
      { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].X" },
      60.0 },
    { "unknown item: zero",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "Region", "ZZ" }),
      { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].[ZZ]" },
      0.0 },
    { "incomplete pairs add nothing",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "",
              "DE",
              "Region",
              " ",
              "Product",
              "=Hardware",
              "Product",
              "Groups= ",
              " ",
              "a=b",
              "Region",
              "FR" }),
      { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].[FR]" },
      600.0 },
    { "tree parts trimmed",
      "Sales",
      "Amount",
      "Count",
      Pairs({ "Product", " Groups = Hardware " }),
      { "CONSOLIDATE RECORDS",
        "TABLE=[Sales]",
        "COUNT=[Amount]",
        "FILTERTREE=[Product].[Groups].[Hardware]" },
      7.0 },
    { "items filter of a workspace",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ " <<filter>> ", "Sales=Region" }),
      { "CONSOLIDATE RECORDS",
        "TABLE=[Sales]",
        "SUM=[Amount]",
        "FILTER=[Region].[DE]",
        "FILTER=[Region].[FR]" },
      1040.0 },
    { "tree filter of a workspace",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "<<FILTER>>", "sales=Products", "Region", "DE" }),
      { "CONSOLIDATE RECORDS",
        "TABLE=[Sales]",
        "SUM=[Amount]",
        "FILTERTREE=[Product].[Groups].[Hardware]",
        "FILTER=[Region].[DE]" },
      390.0 },
    { "the last pair counts",
      "Sales",
      "Amount",
      "Sum",
      [] {
          // Pairs() fills from the front, so the last slot is set by hand in a lambda that is
          // called on the spot.
          TSpreadSheetPairs pairs = Pairs({});
          // The nineteen empty pairs before this one must neither add a line nor end the reading
          // early.
          pairs[19] = { "Region", "US" };
          return pairs;
      }(),
      { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].[US]" },
      770.0 },
    { "not a filter",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "<<Filter>>", "Sales=RegionItems" }),
      {},
      QString("#\"RegionItems\" is not a filter.") },
    { "filter of another kind",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "<<Filter>>", "Sales=Other" }),
      {},
      QString("#Filter \"Sales=Other\" is invalid.") },
    { "table filter",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "<<Filter>>", "Sales=SalesFilter" }),
      {},
      QString("#\"SalesFilter\" is not a filter.") },
    { "unknown filter",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "<<Filter>>", "Sales=Nope" }),
      {},
      QString("#Filter \"Nope\" not found.") },
    { "line break in an item",
      "Sales",
      "Amount",
      "Sum",
      Pairs({ "Region", "DE\r\nTABLE=[Plan]" }),
      {},
      QString("#A value holds a line break; the command was not sent.") },
    { "line break in the field",
      "Sales",
      "Amount\nX",
      "Sum",
      Pairs({}),
      {},
      QString("#A value holds a line break; the command was not sent.") },
};

// Turns each row into a test of its own, so a failing row does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Requests, SpreadSheetDatabaseGet, testing::ValuesIn(GetCases));

} // namespace

namespace {

// A refusal of two lines comes back on one line; a reply with a record but no field, or no record,
// gives the empty text.
TEST_F(SpreadSheetDatabase, ValueOfUnusualAnswers)
{
    // The refusal lines are joined with " # " and the whole gets a leading "#", so two lines
    // become "#Error: Table locked. # Command: CONSOLIDATE RECORDS" and fit in one cell. The rule
    // is limited to one use, which leaves the later requests to the replies set below.
    ASSERT_TRUE(FServer->AddRule(
        { { "Command", "CONSOLIDATE RECORDS" },
          { "Refuse", QJsonArray { "Error: Table locked.", "Command: CONSOLIDATE RECORDS" } },
          { "Count", 1 } }));
    EXPECT_EQ(DbGetTableValue("Sales", "Amount", "Sum", Pairs({})),
              QVariant("#Error: Table locked. # Command: CONSOLIDATE RECORDS"));

    // One record without any field. The result is an empty text and not 0.0, which keeps it apart
    // from an unknown item, where the server itself answers zero.
    ReplyWith("CONSOLIDATE RECORDS", Reply({}, { QVariantList {} }));
    EXPECT_EQ(DbGetTableValue("Sales", "Amount", "Sum", Pairs({})), QVariant(QString()));
    ReplyWith("CONSOLIDATE RECORDS", Reply({ { "Amount", "Double" } }, {}));
    EXPECT_EQ(DbGetTableValue("Sales", "Amount", "Sum", Pairs({})), QVariant(QString()));
    // The first field of the first record is taken whatever its name or type, so "DE" comes back
    // although the request asked for Amount.
    ReplyWith("CONSOLIDATE RECORDS",
              Reply({ { "Region", "String" }, { "Amount", "Double" } }, { { "DE", 1.5 } }));
    EXPECT_EQ(DbGetTableValue("Sales", "Amount", "Sum", Pairs({})), QVariant("DE"));
}

struct TItemCase
{
    const char *Label;
    const char *Dimension;
    const char *Tree; // null: an item, not a tree item
    const char *Name;
    // Either one word such as CAPTION1, "ATTRIBUTE=" with the name of an attribute, or a template
    // whose words are replaced and whose other characters stay.
    const char *Format;
    TLines Sent;
    const char *Text;
};

void PrintTo(const TItemCase &iCase, std::ostream *oStream)
{
    *oStream << iCase.Label;
}

class SpreadSheetDatabaseItem : public SpreadSheetDatabase,
                                public testing::WithParamInterface<TItemCase>
{
};

TEST_P(SpreadSheetDatabaseItem, SendsTheLinesAndFormatsTheItem)
{
    const TItemCase &c = GetParam();
    // Only a null Tree selects the plain item function; an empty text would still go to the tree
    // function.
    const QString text = c.Tree ? DbTreeItemByName(c.Dimension, c.Tree, c.Name, c.Format)
                                : DbItemByName(c.Dimension, c.Name, c.Format);
    EXPECT_EQ(text, QString::fromUtf8(c.Text)) << c.Label;
    if (c.Sent.isEmpty())
        EXPECT_TRUE(Requests().isEmpty()) << c.Label;
    else
        EXPECT_EQ(OneRequest(), c.Sent) << c.Label;
}

// In the template "NAME: CAPTION1 (CAPTION2)" the three words are replaced and the punctuation is
// kept, giving "B1: Beta 1 (Acme)". A one-letter name is sent bare, as in ITEM=A, but " A" has two
// characters and is not trimmed, unlike the items of pairs, so it goes out as [ A]. The texts for
// a missing item or tree item differ by function.
const TItemCase ItemCases[] = {
    { "caption",
      "Product",
      nullptr,
      "A",
      "CAPTION1",
      { "SHOW ITEM", "DIMENSION=[Product]", "ITEM=A" },
      "Alpha" },
    { "attribute",
      "Product",
      nullptr,
      "A",
      "ATTRIBUTE=Colour",
      { "SHOW ITEM", "DIMENSION=[Product]", "ITEM=A" },
      "Red" },
    { "template",
      "Product",
      nullptr,
      "B1",
      "NAME: CAPTION1 (CAPTION2)",
      { "SHOW ITEM", "DIMENSION=[Product]", "ITEM=[B1]" },
      "B1: Beta 1 (Acme)" },
    { "no such item",
      "Product",
      nullptr,
      "Z9",
      "CAPTION1",
      { "SHOW ITEM", "DIMENSION=[Product]", "ITEM=[Z9]" },
      "#Item not found." },
    { "name not trimmed",
      "Product",
      nullptr,
      " A",
      "NAME",
      { "SHOW ITEM", "DIMENSION=[Product]", "ITEM=[ A]" },
      "A" },
    { "tree item",
      "Region",
      "Geo",
      "EU",
      "NAME",
      { "SHOW TREE ITEM", "DIMENSION=[Region]", "TREE=[Geo]", "ITEM=[EU]" },
      "EU" },
    { "no such tree item",
      "Region",
      "Geo",
      "ZZ",
      "NAME",
      { "SHOW TREE ITEM", "DIMENSION=[Region]", "TREE=[Geo]", "ITEM=[ZZ]" },
      "#Tree item not found." },
    { "line break in a name",
      "Product",
      nullptr,
      "A\nB",
      "NAME",
      {},
      "#A value holds a line break; the command was not sent." },
    { "line break in a tree",
      "Region",
      "Geo\r",
      "EU",
      "NAME",
      {},
      "#A value holds a line break; the command was not sent." },
};

INSTANTIATE_TEST_SUITE_P(Requests, SpreadSheetDatabaseItem, testing::ValuesIn(ItemCases));

// An item reply lacking one of its fields gives the empty text; a refusal one line.
TEST_F(SpreadSheetDatabase, ItemOfUnusualAnswers)
{
    QList<TReplyWriter::TField> fields { { "Item", "String" } };
    QVariantList record { "A" };
    // Stops at 9 on purpose, so that the first reply lacks Caption10. Fields and record grow
    // together, because a value belongs to the field at the same position.
    for (int i = 1; i <= 9; ++i) {
        fields.append(TReplyWriter::TField { QString("Caption%1").arg(i), "String" });
        record.append(QString("C%1").arg(i));
    }
    fields.append(TReplyWriter::TField { "Attributes", "String" });
    record.append(QString());
    ReplyWith("SHOW ITEM", Reply(fields, { record }));
    // Caption1 is present with the value "C1", yet the result is empty: one missing field makes
    // the whole record unusable, not just the word that needs it.
    EXPECT_EQ(DbItemByName("Product", "A", "CAPTION1"), "");

    // Position 10 follows Item at 0 and Caption1 to Caption9 at 1 to 9, just before Attributes.
    // Both lists need the same position or the values would shift against their fields.
    fields.insert(10, TReplyWriter::TField { "Caption10", "String" });
    record.insert(10, "C10");
    ReplyWith("SHOW ITEM", Reply(fields, { record }));
    // CAPTION1 is the beginning of CAPTION10, so a replacement that tried the shorter word first
    // would give "C10" only by chance of the text; here the value of the tenth field is expected.
    // The lower-case word shows that case does not matter.
    EXPECT_EQ(DbItemByName("Product", "A", "caption10"), "C10");

    fields[0].Name = "Name"; // a tree item reply
    // The reply is complete except that its first field is now called Name, which the plain item
    // function does not accept.
    ReplyWith("SHOW ITEM", Reply(fields, { record }));
    EXPECT_EQ(DbItemByName("Product", "A", "CAPTION1"), "");
    // The same fields and record under the tree command give "C1", so each of the two functions
    // insists on its own name for the first field.
    ReplyWith("SHOW TREE ITEM", Reply(fields, { record }));
    EXPECT_EQ(DbTreeItemByName("Product", "Groups", "A", "CAPTION1"), "C1");

    // Refusals of the item functions are folded into one line in the same way as those of
    // DbGetTableValue.
    ASSERT_TRUE(FServer->AddRule(
        { { "Command", "SHOW TREE ITEM" },
          { "Refuse", QJsonArray { "Error: No tree.", "Command: SHOW TREE ITEM" } },
          { "Count", 1 } }));
    EXPECT_EQ(DbTreeItemByName("Product", "Nope", "A", "NAME"),
              "#Error: No tree. # Command: SHOW TREE ITEM");
}

struct TSetCase
{
    const char *Label;
    // The word that chooses the command and its first lines. As the case " record " shows, it is
    // trimmed and read in any case.
    const char *Input;
    TSpreadSheetPairs Pairs;
    TLines Sent;
};

void PrintTo(const TSetCase &iCase, std::ostream *oStream)
{
    *oStream << iCase.Label;
}

class SpreadSheetDatabaseSet : public SpreadSheetDatabase,
                               public testing::WithParamInterface<TSetCase>
{
};

// The lines of each input kind; the server's answer plays no part here.
TEST_P(SpreadSheetDatabaseSet, SendsTheLines)
{
    const TSetCase &c = GetParam();
    // A value other than 0, so that the check after the call proves a reset and not just an
    // untouched start value. TearDown restores the earlier mode.
    InputEditMode = 3;
    // The messages are dropped because the server may refuse some of these commands; the lines
    // sent are the same either way.
    ShownMessages([&] { DbSetTableValue("Plan", "Budget", c.Input, "550", c.Pairs); });
    EXPECT_EQ(InputEditMode, 0) << c.Label;
    EXPECT_EQ(OneRequest(), c.Sent) << c.Label;
}

// Record sends SET RECORD with ITEM lines; the other words send SPREAD RECORDS with FILTER lines.
// In a record the item "Groups=Hardware" shrinks to its first part, [Product].[Groups], an items
// filter gives one ITEM per item, and a tree filter such as "Sales=Products" adds nothing. When
// spreading, both keep their tree lines. The words ending in CreateItems switch CREATE and
// NEEDALLDIMENSIONS to True together.
const TSetCase SetCases[] = {
    { "record",
      " record ",
      Pairs({ "Region", "DE", "Product", "A", "Year", "2024" }),
      { "SET RECORD",
        "TABLE=[Plan]",
        "VALUE=[Budget].[550]",
        "ITEM=[Region].[DE]",
        "ITEM=[Product].A",
        "ITEM=[Year].[2024]" } },
    { "record: tree name alone, incomplete pairs dropped",
      "Record",
      Pairs({ "Product", " Groups=Hardware ", "", "DE", "Year", " ", " Region ", " DE " }),
      { "SET RECORD",
        "TABLE=[Plan]",
        "VALUE=[Budget].[550]",
        "ITEM=[Product].[Groups]",
        "ITEM=[Region].[DE]" } },
    { "record: workspace filters",
      "Record",
      Pairs({ " <<filter>> ", "Sales=Region", "<<Filter>>", "Sales=Products" }),
      { "SET RECORD",
        "TABLE=[Plan]",
        "VALUE=[Budget].[550]",
        "ITEM=[Region].[DE]",
        "ITEM=[Region].[FR]" } },
    { "distribution",
      "Distribution",
      Pairs({ "Region", "DE" }),
      { "SPREAD RECORDS",
        "TABLE=[Plan]",
        "DISTRIBUTION=[Budget].[550]",
        "CREATE=False",
        "NEEDALLDIMENSIONS=False",
        "FILTER=[Region].[DE]" } },
    { "distribution creating items",
      "DistributionCreateItems",
      Pairs({ "Region", "X" }),
      { "SPREAD RECORDS",
        "TABLE=[Plan]",
        "DISTRIBUTION=[Budget].[550]",
        "CREATE=True",
        "NEEDALLDIMENSIONS=True",
        "FILTER=[Region].X" } },
    { "equal value",
      "EqualValue",
      Pairs({ "Product", "Groups=Hardware" }),
      { "SPREAD RECORDS",
        "TABLE=[Plan]",
        "VALUE=[Budget].[550]",
        "CREATE=False",
        "NEEDALLDIMENSIONS=False",
        "FILTERTREE=[Product].[Groups].[Hardware]" } },
    { "equal value creating items",
      "EqualValueCreateItems",
      Pairs({}),
      { "SPREAD RECORDS",
        "TABLE=[Plan]",
        "VALUE=[Budget].[550]",
        "CREATE=True",
        "NEEDALLDIMENSIONS=True" } },
    { "factor",
      "Factor",
      Pairs({ "<<Filter>>", "Sales=Region" }),
      { "SPREAD RECORDS",
        "TABLE=[Plan]",
        "FACTOR=[Budget].[550]",
        "CREATE=False",
        "NEEDALLDIMENSIONS=False",
        "FILTER=[Region].[DE]",
        "FILTER=[Region].[FR]" } },
    { "percent",
      "Percent",
      Pairs({ "<<Filter>>", "Sales=Products" }),
      { "SPREAD RECORDS",
        "TABLE=[Plan]",
        "PERCENT=[Budget].[550]",
        "CREATE=False",
        "NEEDALLDIMENSIONS=False",
        "FILTERTREE=[Product].[Groups].[Hardware]" } },
    { "target value",
      "TargetValue",
      Pairs({ "Year", "2024" }),
      { "SPREAD RECORDS",
        "TABLE=[Plan]",
        "TARGET=[Budget].[550]",
        "CREATE=False",
        "NEEDALLDIMENSIONS=False",
        "FILTER=[Year].[2024]" } },
};

INSTANTIATE_TEST_SUITE_P(Requests, SpreadSheetDatabaseSet, testing::ValuesIn(SetCases));

// A typed value lands on the server once and is read back.
TEST_F(SpreadSheetDatabase, RecordWritesTheValue)
{
    // The same pairs serve for writing and for reading back, so the sum at the end covers the
    // record just written.
    const TSpreadSheetPairs pairs = Pairs({ "Region", "DE", "Product", "A", "Year", "2024" });
    InputEditMode = 3;
    bool ok = false;
    // The empty list means that a successful write shows no dialog at all.
    EXPECT_EQ(
        ShownMessages([&] { ok = DbSetTableValue("Plan", "Budget", "Record", "550", pairs); }),
        QStringList {});
    EXPECT_TRUE(ok);
    EXPECT_EQ(InputEditMode, 0);
    // The value was passed as the text "550" and returns as the number 550.0 through a separate
    // request, so it comes from the server and not from the input.
    EXPECT_EQ(DbGetTableValue("Plan", "Budget", "Sum", pairs), QVariant(550.0));
}

// Failures of the set step are dialogs; nothing is sent, the mode is reset all the same.
TEST_F(SpreadSheetDatabase, SetStepFailures)
{
    // The messages have no leading "#", unlike the cell texts. The one for a filter of another
    // kind also names the filter alone, "Other", where DbGetTableValue reports "Sales=Other".
    const struct
    {
        const char *Label;
        const char *Input;
        const char *Value;
        TSpreadSheetPairs Pairs;
        const char *Message;
    } cases[] = {
        { "no input", "NONE", "550", Pairs({ "Region", "DE" }), "No input allowed." },
        { "unknown word", "Sideways", "550", Pairs({ "Region", "DE" }), "Invalid input kind." },
        { "not a filter",
          "Record",
          "550",
          Pairs({ "<<Filter>>", "Sales=RegionItems" }),
          "\"RegionItems\" is not a filter." },
        { "filter of another kind",
          "Distribution",
          "550",
          Pairs({ "<<Filter>>", "Sales=Other" }),
          "Filter \"Other\" is invalid." },
        { "line break in an item",
          "Record",
          "550",
          Pairs({ "Region", "DE\nTABLE=[Sales]" }),
          "A value holds a line break; the command was not sent." },
        { "line break in the value",
          "Distribution",
          "5\r\n50",
          Pairs({ "Region", "DE" }),
          "A value holds a line break; the command was not sent." },
    };
    for (const auto &c : cases) {
        // Set again in each round, because the previous call left 0 behind. In the same way ok
        // starts as true, the opposite of what is expected.
        InputEditMode = 3;
        bool ok = true;
        EXPECT_EQ(ShownMessages(
                      [&] { ok = DbSetTableValue("Plan", "Budget", c.Input, c.Value, c.Pairs); }),
                  QStringList { c.Message })
            << c.Label;
        EXPECT_FALSE(ok) << c.Label;
        EXPECT_EQ(InputEditMode, 0) << c.Label;
        // The log is not cleared between rounds, so a request sent by one case also fails the
        // cases after it. The refusal by the server, which does need a request, therefore stands
        // after the loop.
        EXPECT_TRUE(Requests().isEmpty()) << c.Label;
    }

    // The server's refusal: its own dialog.
    bool ok = true;
    // EqualValue without CreateItems changes existing records only, and the table has none for
    // region X, so the failure comes from the answer and not from a check before sending.
    const QStringList shown = ShownMessages([&] {
        ok = DbSetTableValue("Plan", "Budget", "EqualValue", "10", Pairs({ "Region", "X" }));
    });
    EXPECT_FALSE(ok);
    // Has to be an ASSERT, since first() on an empty list is not allowed.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains("No records to change.")) << qPrintable(shown.first());
}

} // namespace
