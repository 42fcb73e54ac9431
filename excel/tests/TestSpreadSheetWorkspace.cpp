// The workspace worksheet functions' back ends and the two small routines they share.

#include "excel/UtilSpreadSheetWorkspace.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "tests/support/PrintQt.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/WorkspaceList.h"
#include "workspace/tests/support/ConsolidateServerFixture.h"

#include <QDialog>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

// A word is matched after trimming and without regard to case, and whatever is not matched falls
// back to saSum, the empty text included. The full word "Average" is such an unmatched word, so it
// sums. ValuesOfTheDemo shows the consequence with 1040 for "Average" against 520 for " avg ".
TEST(SpreadSheetAggregation, ReadsTheWordTrimmedInAnyCase)
{
    const struct
    {
        const char *Text;
        TSpreadSheetAggregation Expected;
    } cases[] = {
        { "avg", saAvg },     { " Count ", saCount }, { "MAX", saMax },
        { "min", saMin },     { "Record", saRecord }, { "sum", saSum },
        { "Average", saSum }, { "AVERAGE", saSum },   { "", saSum },
        { "Mean", saSum },    { "\tAvg\r\n", saAvg },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextToSpreadSheetAggregation(QString::fromUtf8(c.Text)), c.Expected) << c.Text;
}

// The message is trimmed first, then each remaining break becomes " # " and one "#" goes in front.
// "\r\n" counts as one break, while "\n\r" or a further "\r" counts separately. So "a\r\n\rb" has
// two breaks in a row and gives "#a #  # b", with two blanks between the marks.
TEST(ErrorCellText, PutsTheTrimmedMessageOnOneLine)
{
    const struct
    {
        const char *Message;
        const char *Expected;
    } cases[] = {
        { " a\r\n\rb\nc ", "#a #  # b # c" },
        { "", "#" },
        { "Not connected.", "#Not connected." },
        { "line one\r\nline two\r\n", "#line one # line two" },
        { "\n\rx", "#x" },
        { "a\n\r\nb", "#a #  # b" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorCellText(QString::fromUtf8(c.Message)), QString::fromUtf8(c.Expected))
            << c.Message;
}

namespace {

// Pairs from the texts Dimension1, Item1, ...; the rest empty.
TSpreadSheetPairs Pairs(std::initializer_list<const char *> iTexts)
{
    // The index into the pairs is not checked here, so a caller may pass at most two texts for
    // each slot that TSpreadSheetPairs has.
    TSpreadSheetPairs pairs;
    int i = 0;
    for (const char *text : iTexts) {
        // Even positions fill a Dimension and odd ones the Item of the same slot. For "Region",
        // "DE", " Nope ", "x" the third text has i = 2 and lands in slot 1 as its Dimension.
        // Blanks are kept, so trimming is left to the code under test.
        QString &target = i % 2 ? pairs[size_t(i / 2)].Item : pairs[size_t(i / 2)].Dimension;
        target = QString::fromUtf8(text);
        ++i;
    }
    return pairs;
}

// Logged on to the stand-in as the demo user, with an empty list of open workspaces.
class SpreadSheetWorkspace : public ConsolidateServer
{
protected:
    void SetUp() override
    {
        ConsolidateServer::SetUp();
        // A fatal assertion inside the base SetUp only leaves that function, so it has to be asked
        // for here before the rest of the setup goes on.
        if (HasFatalFailure())
            return;
        // The back ends reach their workspaces through this global, so the fixture's own list
        // takes its place and the former pointer is kept for TearDown.
        FSavedWorkspaces = OpenWorkspaces;
        OpenWorkspaces = &FWorkspaces;
        FSavedMode = InputEditMode;
    }

    void TearDown() override
    {
        // The global must let go of FWorkspaces here, because that list dies with the fixture
        // right after TearDown.
        OpenWorkspaces = FSavedWorkspaces;
        InputEditMode = FSavedMode;
        ConsolidateServer::TearDown();
    }

    static QVariant Value(const char *iConsolidate,
                          const char *iField,
                          const char *iAggregation,
                          const TSpreadSheetPairs &iPairs = {})
    {
        // The workspace and the list of accepted classes are fixed, so a case varies just the
        // consolidation, field, aggregation and filter pairs. Cases that need another workspace or
        // class list call WsGetConsValue directly.
        return WsGetConsValue(
            "Sales", iConsolidate, SpreadSheetConsolidateClasses(), iField, iAggregation, iPairs);
    }

    // The first lines of the requests since the log was cleared.
    static QStringList Commands()
    {
        QStringList commands;
        // A body has its command on the first line and the parameters after it, separated by
        // "\r\n". Section 0 to 0 keeps that first line, which is enough to count and order
        // requests.
        for (const QByteArray &body : Bodies())
            commands.append(QString::fromUtf8(body).section(QStringLiteral("\r\n"), 0, 0));
        return commands;
    }

    // The fixture is built anew for each test, so a workspace loaded by one test is not found
    // already open by the next. The request counts below rely on that.
    TWorkspaceList FWorkspaces { 16 };
    TWorkspaceList *FSavedWorkspaces = nullptr;
    // Tests that call the set step put 3 into InputEditMode, and this value brings the global back
    // afterwards.
    int FSavedMode = 0;
};

} // namespace

// Every foreseen failure as the cell shows it: "#" and the failing step's message.
TEST_F(SpreadSheetWorkspace, FailuresAsCellTexts)
{
    // SalesByRegion exists but is not a tree, so a list with the tree class alone lets the lookup
    // succeed and the class check fail. That yields the "is invalid" text in place of "not found".
    const TClassArray trees = { &TConsolidateTree::staticMetaObject };
    // The texts show the order of the checks: workspace, then object, then its kind, then field or
    // filter. An object of the wrong type reads as "not found" for a consolidation, but filters,
    // items and tree items have a text of their own for it. Item names are compared exactly, so
    // "de" and " DE" both miss the item DE, unlike the filter pairs of a value, where case and
    // outer blanks do not matter.
    const struct
    {
        const char *Label;
        std::function<QVariant()> Call;
        const char *Text;
    } cases[] = {
        { "unknown workspace",
          [] { return WsGetConsValue("Nowhere", "SalesByRegion", {}, "Amount", "", {}); },
          "#Workspace \"Nowhere\" not found." },
        { "unknown consolidation",
          [] { return Value("Nope", "Amount", ""); },
          "#Consolidate 'Nope' not found." },
        { "not a consolidation",
          [] { return Value("Region", "Amount", ""); },
          "#Consolidate 'Region' not found." },
        { "kind not listed",
          [&] { return WsGetConsValue("Sales", "SalesByRegion", trees, "Amount", "", {}); },
          "#Object 'SalesByRegion' is invalid." },
        { "unknown field",
          [] { return Value("SalesByRegion", "Nope", ""); },
          "#Field 'Nope' not found." },
        { "dimension as value",
          [] { return Value("SalesByRegion", "Region", ""); },
          "#Field 'Region' is not a number or text field." },
        { "unknown filter field",
          [] {
              // The first pair is valid, so the check has to go on to the second one. Its
              // dimension is trimmed before the lookup, which is why the message names 'Nope'
              // without the blanks.
              return Value("SalesTotals", "Amount", "", Pairs({ "Region", "DE", " Nope ", "x" }));
          },
          "#Filter field 'Nope' not found." },
        { "value field as filter",
          [] {
              // Amount is found as a field, so this gets past the lookup and fails on the next
              // condition, that a filter field must be a dimension.
              return Value("SalesTotals", "Amount", "", Pairs({ "Amount", "1" }));
          },
          "#Filter field 'Amount' is not dimension." },
        { "unknown filter",
          [] { return WsFilterText("Sales", "Nope"); },
          "#Filter \"Nope\" not found." },
        { "items as filter",
          [] { return WsFilterText("Sales", "RegionItems"); },
          "#\"RegionItems\" is not a filter." },
        { "unknown items",
          [] { return QVariant(WsItemByName("Sales", "Nope", "DE", "")); },
          "#Items \"Nope\" not found." },
        { "tree items as items",
          [] { return WsItemsCount("Sales", "GeoItems"); },
          "#\"GeoItems\" is not items." },
        { "unknown tree items",
          [] { return WsTreeItemsCount("Sales", "Nope"); },
          "#Tree items \"Nope\" not found." },
        { "items as tree items",
          [] { return QVariant(WsTreeItemByNumber("Sales", "RegionItems", 1, "", false)); },
          "#\"RegionItems\" is not tree items." },
        { "item name not loaded",
          [] { return QVariant(WsItemByName("Sales", "RegionItems", "de", "")); },
          "#Item \"de\" not found." },
        { "item name with blanks",
          [] { return QVariant(WsItemByName("Sales", "RegionItems", " DE", "")); },
          "#Item \" DE\" not found." },
        { "tree item name not loaded",
          [] { return QVariant(WsTreeItemByName("Sales", "GeoItems", "Nope", "")); },
          "#Item \"Nope\" not found." },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Call().toString(), QString::fromUtf8(c.Text)) << c.Label;
    EXPECT_EQ(StrictReasons(), QStringList());
}

// Numbers outside 1..Count, as a non-numeric argument arrives too (-1).
TEST_F(SpreadSheetWorkspace, ItemsByNumberAndCount)
{
    EXPECT_EQ(WsItemsCount("Sales", "RegionItems"), QVariant(4));
    EXPECT_EQ(WsTreeItemsCount("Sales", "GeoItems"), QVariant(6));
    // The list has four items, so 5 is the first number past its end. The smallest int is there
    // because arithmetic such as subtracting one from it would overflow before a range check made
    // too late.
    for (const int number : { 0, -1, 5, std::numeric_limits<int>::min() }) {
        EXPECT_EQ(WsItemByNumber("Sales", "RegionItems", number, ""), "#Invalid Number.") << number;
        // The tree has six items, where 5 would be a valid number, so 7 takes its place as the
        // first one past the end.
        EXPECT_EQ(WsTreeItemByNumber("Sales", "GeoItems", number == 5 ? 7 : number, "", true),
                  "#Invalid Number.")
            << number;
    }
    // The format picks which text of the item is returned. It is trimmed and read in any case, and
    // an empty one gives the name, so number 2 with " name " gives "FR" just as an empty format
    // would.
    const struct
    {
        int Number;
        const char *Format;
        const char *Item;
    } items[] = {
        { 1, "", "DE" },
        { 2, " name ", "FR" },
        { 4, "Caption2", "Other" },
        { 3, "CAPTION1", "Vereinigte Staaten" },
    };
    for (const auto &c : items)
        EXPECT_EQ(WsItemByNumber("Sales", "RegionItems", c.Number, c.Format), c.Item) << c.Number;
    EXPECT_EQ(WsItemByName("Sales", "RegionItems", "FR", "Caption2"), "France");
    // Tree levels: World 1, EU 2, DE 3; only an indented call shifts them.
    const struct
    {
        int Number;
        bool Indent;
        const char *Item;
    } tree[] = {
        { 1, true, "World" },
        { 2, true, "  EU" },
        { 3, true, "    DE" },
        { 3, false, "DE" },
    };
    for (const auto &c : tree)
        EXPECT_EQ(WsTreeItemByNumber("Sales", "GeoItems", c.Number, "", c.Indent), c.Item)
            << c.Number;
    // The lookup by name takes no indent argument, so the caption of EU comes back without blanks
    // although EU is on level 2.
    EXPECT_EQ(WsTreeItemByName("Sales", "GeoItems", "EU", "caption2"), "Europe");
}

// The values of the demo consolidations read through the back end.
TEST_F(SpreadSheetWorkspace, ValuesOfTheDemo)
{
    // DE holds 440 and FR 600, from which the SalesByRegion rows follow: the sum is 1040, the
    // count 2 and the average 1040 / 2 = 520. Two pairs on the same dimension add up, DE and FR
    // giving 1040 again. A pair with an empty dimension is skipped, so "DE" without one leaves FR
    // alone with 600. An item without records gives 0 and not an error.
    const struct
    {
        const char *Consolidate;
        const char *Aggregation;
        TSpreadSheetPairs Pairs;
        double Value;
    } cases[] = {
        { "SalesByRegion", "Sum", Pairs({ "Region", "de" }), 440 },
        { "SalesByRegion", "", {}, 1040 },
        { "SalesByRegion", "", Pairs({ "", "DE", "Region", "FR" }), 600 },
        { "SalesByRegion", "", Pairs({ "Region", "DE", "Region", "FR" }), 1040 },
        { "SalesByRegion", "", Pairs({ "Region", "US" }), 0 },
        { "SalesByRegion", " avg ", {}, 520 },
        { "SalesByRegion", "Average", {}, 1040 },
        { "SalesByRegion", "count", {}, 2 },
        { "SalesTotals", "Sum", {}, 1870 },
        { "SalesTotals", "Count", Pairs({ "Region", "DE", "Product", "A" }), 2 },
        { "ProductTree", "", Pairs({ "Product", "Hardware" }), 1260 },
        { "RegionFormula", "", Pairs({ "region", " EU " }), 1040 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Value(c.Consolidate, "Amount", c.Aggregation, c.Pairs), QVariant(c.Value))
            << c.Consolidate << " " << c.Aggregation;
    // The filter's items are joined by a comma and a blank into one text.
    EXPECT_EQ(WsFilterText("Sales", "Region").toString(), "DE, FR");
}

// A refused query shows "#" and the server's whole output, its line breaks kept.
TEST_F(SpreadSheetWorkspace, RefusalKeepsItsLines)
{
    // The server ends each refused line with "\r\n", and the cell keeps both. ErrorCellText would
    // have made "#Error: No way. # Second line" of the same output, so this path must not go
    // through it.
    ASSERT_TRUE(
        FServer->AddRule({ { "Command", "CONSOLIDATE RECORDS" },
                           { "Refuse", QJsonArray({ "Error: No way.", "Second line" }) } }));
    EXPECT_EQ(Value("SalesByRegion", "Amount", ""),
              QVariant(QStringLiteral("#Error: No way.\r\nSecond line\r\n")));
    // The items come from a different command, so the same behaviour is checked for a refusal met
    // while loading a list.
    ASSERT_TRUE(FServer->AddRule(
        { { "Command", "SHOW ITEMS" }, { "Refuse", QJsonArray({ "Error: Items.", "Two" }) } }));
    EXPECT_EQ(WsItemsCount("Sales", "RegionItems"),
              QVariant(QStringLiteral("#Error: Items.\r\nTwo\r\n")));
}

// Without a session nothing is loaded and every function says so.
TEST_F(SpreadSheetWorkspace, WithoutSession)
{
    // The logged-on connection is kept by pointer and swapped for a new one that has no session.
    // The checks up to the restore do not stop the test on failure, so the way back is reached in
    // any case.
    TConnection *active = LogonConnection();
    SetConnection(new TConnection);
    EXPECT_EQ(Value("SalesByRegion", "Amount", ""), QVariant(QStringLiteral("#Not connected.")));
    EXPECT_EQ(WsItemByNumber("Sales", "RegionItems", 1, ""), "#Not connected.");
    // A value other than 0 is set first, so that the 0 expected afterwards proves that the set
    // step cleared the mode even though it failed.
    InputEditMode = 3;
    EXPECT_EQ(ShownMessages([] {
                  WsSetConsValue("Sales",
                                 "SalesByRegion",
                                 SpreadSheetConsolidateClasses(),
                                 "Amount",
                                 "Distribution",
                                 "880",
                                 Pairs({ "Region", "DE" }));
              }),
              QStringList { "Not connected." });
    EXPECT_EQ(InputEditMode, 0);
    // The temporary connection has to be deleted before the swap back, because after it
    // LogonConnection() names the fixture's connection.
    delete LogonConnection();
    SetConnection(active);
    // This is read with the session back in place and shows that none of the calls above sent a
    // request.
    EXPECT_TRUE(Bodies().isEmpty());
}

// Many cells over two consolidations and both item lists: the workspace is read once and each
// object queried once; further cells send nothing.
TEST_F(SpreadSheetWorkspace, OneRequestPerObject)
{
    // The texts mix items with data, items without any, and spellings that differ in case or
    // blanks. None of them may cause a further query, since the filtering is done on what has been
    // loaded.
    const char *const regions[] = { "DE", "FR", "US", "X", "de", " fr " };
    for (int round = 0; round < 2; ++round) {
        for (int cell = 0; cell < 500; ++cell) {
            // The text repeats after 6 cells and the function after 4, so even cells meet "DE",
            // "US" and "de" and odd cells "FR", "X" and " fr ". Cell 8, for example, takes index 2
            // and asks SalesByRegion for "US".
            const char *region = regions[cell % std::size(regions)];
            switch (cell % 4) {
            case 0:
                Value("SalesByRegion", "Amount", "Sum", Pairs({ "Region", region }));
                break;
            case 1:
                Value(
                    "SalesTotals", "Amount", "Count", Pairs({ "Region", region, "Product", "A" }));
                break;
            case 2:
                // The number runs through 0 to 4, so the invalid number 0 is among the calls and
                // must not trigger a reload either.
                WsItemByNumber("Sales", "RegionItems", cell % 5, "");
                break;
            case 3:
                WsTreeItemByName("Sales", "GeoItems", region, "");
                break;
            }
        }
        if (round == 0) {
            // The order follows from the first four cells. Cell 0 loads the workspace with two
            // requests and then queries SalesByRegion, cell 1 queries SalesTotals, cell 2 the
            // items and cell 3 the tree items. The other 496 cells add nothing.
            EXPECT_EQ(Commands(),
                      QStringList({ "CHECK FILE",
                                    "GET FILE",
                                    "CONSOLIDATE RECORDS",
                                    "CONSOLIDATE RECORDS WITH TOTALS",
                                    "SHOW ITEMS",
                                    "SHOW TREE ITEMS" }));
            EXPECT_EQ(StrictReasons(), QStringList());
            // The log is emptied so that the second round is measured alone.
            ASSERT_TRUE(FServer->ClearLog());
        } else {
            EXPECT_EQ(Commands(), QStringList());
        }
    }
}

// The set step: a write, then the value read again; "NONE" silent; failures in dialogs.
TEST_F(SpreadSheetWorkspace, SetStep)
{
    const auto set = [](const char *iConsolidate,
                        const char *iField,
                        const char *iInput,
                        const TSpreadSheetPairs &iPairs) {
        // The mode is set anew before each call, so a 0 found afterwards comes from this call and
        // not from an earlier one.
        InputEditMode = 3;
        return ShownMessages([&] {
            WsSetConsValue("Sales",
                           iConsolidate,
                           SpreadSheetConsolidateClasses(),
                           iField,
                           iInput,
                           "880",
                           iPairs);
        });
    };
    const TSpreadSheetPairs de = Pairs({ "Region", "DE" });
    // Reading once loads the workspace and the consolidation before the log is cleared. Without it
    // the requests for loading would show up among the failures, which are expected to send
    // nothing.
    ASSERT_EQ(Value("SalesByRegion", "Amount", "", de), QVariant(440.0));
    // An empty list of messages means that the call stays silent, which holds for "none" in any
    // case of letters. In the other rows the text of the first failed check appears in a dialog,
    // not in a cell.
    const struct
    {
        const char *Consolidate;
        const char *Field;
        const char *Input;
        TSpreadSheetPairs Pairs;
        QStringList Messages;
    } failures[] = {
        { "SalesByRegion", "Amount", "none", de, {} },
        { "SalesByRegion", "Amount", "Sideways", de, { "Invalid input kind." } },
        { "Nope", "Amount", "Distribution", de, { "Consolidate 'Nope' not found." } },
        { "SalesByRegion", "Nope", "Distribution", de, { "Field 'Nope' not found." } },
        { "SalesByRegion",
          "Amount",
          "Distribution",
          Pairs({ "Amount", "1" }),
          { "Filter field 'Amount' is not dimension." } },
        // A line break would add command lines; the write is refused before sending.
        { "SalesByRegion",
          "Amount",
          "Record",
          Pairs({ "Region", "DE\nTABLE=[Plan]" }),
          { "A value holds a line break; the command was not sent." } },
    };
    ASSERT_TRUE(FServer->ClearLog());
    for (const auto &c : failures) {
        EXPECT_EQ(set(c.Consolidate, c.Field, c.Input, c.Pairs), c.Messages) << c.Input;
        EXPECT_EQ(InputEditMode, 0);
    }
    EXPECT_EQ(Commands(), QStringList());

    // The set step itself sends the write and nothing else. The next read then gives 880 and not
    // the 440 read at the start, so a written value must not leave the old result in use.
    EXPECT_EQ(set("SalesByRegion", "Amount", "Distribution", de), QStringList());
    EXPECT_EQ(InputEditMode, 0);
    EXPECT_EQ(Commands(), QStringList({ "SPREAD RECORDS" }));
    EXPECT_EQ(Value("SalesByRegion", "Amount", "", de), QVariant(880.0));
    EXPECT_EQ(StrictReasons(), QStringList());
}
