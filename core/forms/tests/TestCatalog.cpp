// Catalogue queries against the stand-in server's demo database: the exact requests, the
// results, and the rules for missing fields, blank tables and failures.

#include "tests/support/LogonServerFixture.h"

#include "core/logic/UtilCatalog.h"
#include "core/forms/UtilModal.h"
#include "tests/support/ClientDoubles.h"

#include <functional>

namespace {

using TStrings = QStringList;

// Gives each test a session that is already logged on, so the test bodies start directly with
// catalogue queries.
class CatalogTest : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, not this one. Without
        // this check Logon would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        Logon();
    }
};

// A list the routine must clear.
TStrings Stale()
{
    // The text occurs in none of the expected results, so a routine that appends instead of
    // replacing is noticed.
    return { QStringLiteral("stale") };
}

} // namespace

// Runs one table row after the other and compares three things: the lists, the exact request
// bodies in their order, and that no message was shown. A new catalogue routine is covered by
// adding a row.
TEST_F(CatalogTest, RequestsAndResultsOnTheDemoDatabase)
{
    // One routine call with its expected outcome. Run gets three lists that already hold "stale".
    // Requests has one inner list per command: the command first, then its parameters. A row that
    // leaves out Second or Third expects that list to stay "stale", while an explicit {} expects
    // it to be cleared.
    struct TCase
    {
        const char *Name;
        std::function<bool(TStrings &, TStrings &, TStrings &)> Run;
        QList<TStrings> Requests;
        TStrings First;
        TStrings Second = Stale(); // the routine does not touch it
        TStrings Third = Stale();
    };
    const QList<TCase> cases = {
        { "captions: bracketed dimension, empty texts keep the default",
          [](TStrings &a, TStrings &, TStrings &) { return LoadDimensionCaptions("Region", a); },
          { { "SHOW DIMENSION", "DIMENSION=[Region]" } },
          { "Deutsch",
            "English",
            "Caption 3",
            "Caption 4",
            "Caption 5",
            "Caption 6",
            "Caption 7",
            "Caption 8",
            "Caption 9",
            "Caption 10" } },
        { "dimensions not fixed",
          [](TStrings &a, TStrings &, TStrings &) { return LoadDimensions(&a, 1); },
          { { "SHOW DIMENSIONS" } },
          { "Region", "Product" } },
        { "dimensions fixed",
          [](TStrings &a, TStrings &, TStrings &) { return LoadFixedDimensions(&a); },
          { { "SHOW DIMENSIONS" } },
          { "Currency", "Day", "Month", "Year", "Hour" } },
        { "dimensions, mode 0 is all",
          [](TStrings &a, TStrings &, TStrings &) { return LoadDimensions(&a, 0); },
          { { "SHOW DIMENSIONS" } },
          { "Region", "Product", "Currency", "Day", "Month", "Year", "Hour" } },
        { "dimensions, mode 3 is all",
          [](TStrings &a, TStrings &, TStrings &) { return LoadDimensions(&a, 3); },
          { { "SHOW DIMENSIONS" } },
          { "Region", "Product", "Currency", "Day", "Month", "Year", "Hour" } },
        { "dimensions by fixed",
          [](TStrings &a, TStrings &b, TStrings &) { return LoadDimensionsByFixed(&a, &b); },
          { { "SHOW DIMENSIONS" } },
          { "Region", "Product" },
          { "Currency", "Day", "Month", "Year", "Hour" } },
        { "date and time dimensions",
          [](TStrings &a, TStrings &b, TStrings &) { return LoadDateTimeDimensions(&a, &b); },
          { { "SHOW DIMENSIONS" } },
          { "Day", "Month", "Year" },
          { "Hour" } },
        { "day dimension",
          [](TStrings &a, TStrings &, TStrings &) {
              // GetDayDimension returns a name and no success flag, so the name is wrapped into
              // the list and the comparison with "Day" decides the case.
              a = TStrings { GetDayDimension() };
              return true;
          },
          { { "SHOW DIMENSIONS" } },
          { "Day" } },
        { "standard attributes: bare dimension, bracketed items keep their commas",
          [](TStrings &a, TStrings &, TStrings &) { return LoadStandardAttributes("Region", &a); },
          { { "SHOW DIMENSION", "DIMENSION=Region" } },
          { "Currency", "Language", "Time zone, UTC" } },
        { "formulas: bare dimension",
          [](TStrings &a, TStrings &, TStrings &) { return LoadFormulas("Product", &a); },
          { { "SHOW FORMULAS", "DIMENSION=Product" } },
          { "Pairs" } },
        { "trees: bare dimension",
          [](TStrings &a, TStrings &, TStrings &) { return LoadTrees("Product", &a); },
          { { "SHOW TREES", "DIMENSION=Product" } },
          { "Groups", "Flat" } },
        { "subtrees: both bracketed",
          [](TStrings &a, TStrings &, TStrings &) { return LoadSubtrees("Region", "Geo", &a); },
          { { "SHOW SUBTREES", "DIMENSION=[Region]", "TREE=[Geo]" } },
          { "Europe" } },
        { "tables, sorted",
          [](TStrings &a, TStrings &, TStrings &) { return LoadTables(&a); },
          { { "SHOW TABLES" } },
          { "Calls", "Plan", "Sales" } },
        { "subtables",
          [](TStrings &a, TStrings &, TStrings &) { return LoadSubtables("Sales", &a); },
          { { "SHOW SUBTABLES", "TABLE=[Sales]" } },
          { "Q1", "Germany Only" } },
        { "table calculations",
          [](TStrings &a, TStrings &, TStrings &) { return LoadTablecalculations("Sales", &a); },
          { { "SHOW TABLECALCULATIONS", "TABLE=[Sales]" } },
          { "Half" } },
        { "table date/time dimensions, date flag",
          [](TStrings &a, TStrings &, TStrings &) {
              // Sales has only Day among its own dimensions, yet the result is Day, Month and
              // Year: one date field brings in all date dimensions. That is why the second command
              // is needed.
              return LoadTableDateTimeDimensions("Sales", &a);
          },
          { { "SHOW TABLE FIELDS", "TABLE=[Sales]" }, { "SHOW DIMENSIONS" } },
          { "Day", "Month", "Year" } },
        { "table date/time dimensions, time flag",
          [](TStrings &a, TStrings &, TStrings &) {
              // Calls has the time dimension Hour and no date dimension, so the date dimensions
              // stay out.
              return LoadTableDateTimeDimensions("Calls", &a);
          },
          { { "SHOW TABLE FIELDS", "TABLE=[Calls]" }, { "SHOW DIMENSIONS" } },
          { "Hour" } },
        { "table dimension flags: Hour left out without the time flag",
          [](TStrings &a, TStrings &b, TStrings &) {
              // Entries have the form "Name=Fixed". Day stands in both lists here, as a field of
              // the table and as a fixed dimension; LoadTableFieldLists below drops it from the
              // second.
              return LoadTableDimensionFlags("Sales", &a, &b);
          },
          { { "SHOW TABLE FIELDS", "TABLE=[Sales]" }, { "SHOW DIMENSIONS" } },
          { "Region=False", "Product=False", "Day=True" },
          { "Currency=True", "Day=True", "Month=True", "Year=True" } },
        { "table field lists: the table's own dimensions are no conversions",
          [](TStrings &a, TStrings &b, TStrings &c) {
              // The routine fills four lists but a row compares three, so the text fields are
              // appended to the number fields: "Comment" comes last in the second list.
              TStrings strings;
              const bool ok = LoadTableFieldLists("Sales", &a, &b, &strings, &c);
              b += strings;
              return ok;
          },
          { { "SHOW TABLE FIELDS", "TABLE=[Sales]" }, { "SHOW DIMENSIONS" } },
          { "Region=False", "Product=False", "Day=True" },
          { "Amount", "Quantity", "Comment" },
          { "Currency=True", "Month=True", "Year=True" } },
        { "table field lists without the fixed list send one command",
          [](TStrings &a, TStrings &b, TStrings &) {
              // Null stands for a list the caller does not want. Without the fixed list there is
              // no need for SHOW DIMENSIONS, so one request remains, and the third list is never
              // handed over and stays "stale".
              return LoadTableFieldLists("Calls", &a, &b, nullptr, nullptr);
          },
          { { "SHOW TABLE FIELDS", "TABLE=[Calls]" } },
          { "Region=False", "Hour=True" },
          { "Calls" } },
        { "table fields with the fixed dimensions added",
          [](TStrings &a, TStrings &b, TStrings &c) {
              // The two field lists are required by the call but not compared in this row.
              TStrings doubles, strings;
              // The last argument adds the fixed dimensions that are not yet fields: Region,
              // Product and Day are followed by Currency, Month, Year and Hour. Hour gets into the
              // dimensions this way but not into the time list, which must come back empty because
              // Sales has no time field.
              return LoadTableFields("Sales", &a, &doubles, &strings, &b, &c, true);
          },
          { { "SHOW TABLE FIELDS", "TABLE=[Sales]" }, { "SHOW DIMENSIONS" } },
          { "Region", "Product", "Day", "Currency", "Month", "Year", "Hour" },
          { "Day", "Month", "Year" },
          {} },
        { "table dimensions: one command",
          [](TStrings &a, TStrings &, TStrings &) { return LoadTableDimensions("Plan", &a); },
          { { "SHOW TABLE FIELDS", "TABLE=[Plan]" } },
          { "Region", "Product", "Year" } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptied per row, so that Bodies() holds this row's requests alone.
        ASSERT_TRUE(FServer->ClearLog());
        TRecordingMessageSink shown;
        TStrings first = Stale(), second = Stale(), third = Stale();
        EXPECT_TRUE(c.Run(first, second, third));
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(second, c.Second);
        EXPECT_EQ(third, c.Third);
        QList<QByteArray> expected;
        for (const TStrings &request : c.Requests)
            expected.append(Request(request));
        // Whole bodies are compared, so a changed order, a missing bracket or an additional
        // command fails the row.
        EXPECT_EQ(Bodies(), expected);
        EXPECT_TRUE(shown.Messages().isEmpty());
    }
}

TEST_F(CatalogTest, DayDimension)
{
    EXPECT_EQ(GetDayDimension(), QStringLiteral("Day"));
    // The comparison trims and ignores case: " dAY " matches "Day".
    EXPECT_TRUE(IsDayDimension(QStringLiteral(" dAY ")));
    EXPECT_FALSE(IsDayDimension(QStringLiteral("Month")));
    ASSERT_TRUE(FServer->ClearLog());
    // An empty name is not the day dimension, and asks nothing.
    EXPECT_FALSE(IsDayDimension(QStringLiteral("  ")));
    EXPECT_TRUE(Bodies().isEmpty());

    // The day dimension is found by its original name, exactly "Day".
    const QList<TReplyWriter::TField> fields
        = { { "Dimension", "String" }, { "OriginalName", "String" } };
    // "Jour" has the original name "day" and is passed over for its lower case; "Tag" has "Day"
    // and wins. The 2 covers the two calls that follow, as each asks the server.
    ReplyWith("SHOW DIMENSIONS", Reply(fields, { { "Jour", "day" }, { "Tag", "Day" } }), 2);
    EXPECT_EQ(GetDayDimension(), QStringLiteral("Tag"));
    EXPECT_TRUE(IsDayDimension(QStringLiteral("tag")));

    // A server without a day dimension: no name is the day dimension, the empty one neither.
    ReplyWith("SHOW DIMENSIONS", Reply(fields, { { "Jour", "day" } }), 2);
    // Three calls follow the reply for two uses: the empty name in the middle is answered without
    // a query.
    EXPECT_FALSE(IsDayDimension(QStringLiteral("Jour")));
    EXPECT_FALSE(IsDayDimension(QString()));
    EXPECT_EQ(GetDayDimension(), QString());

    // A failed query counts as no day dimension; its refusal is shown.
    ASSERT_TRUE(
        FServer->AddRule({ { "Command", "SHOW DIMENSIONS" }, { "Refuse", true }, { "Count", 1 } }));
    TRecordingMessageSink shown;
    // The result is the same as for a server without a day dimension; only the message tells the
    // two apart.
    EXPECT_FALSE(IsDayDimension(QStringLiteral("Day")));
    ASSERT_EQ(shown.Messages().size(), 1);
    EXPECT_TRUE(shown.Messages().first().startsWith(QStringLiteral("Error: Injected failure.")));
}

TEST_F(CatalogTest, BlankTableSendsNothingAndClearsTheLists)
{
    TStrings a = Stale(), b = Stale(), c = Stale(), d = Stale(), e = Stale();
    // A null name and one of mere whitespace have to behave alike.
    for (const QString &table : { QString(), QStringLiteral(" \t ") }) {
        // A blank table counts as success with an empty result, not as a failure.
        EXPECT_TRUE(LoadTableDateTimeDimensions(table, &a));
        EXPECT_TRUE(a.isEmpty());
        // Refilled before the next call, so that each routine has to do its own clearing and
        // cannot profit from the one before.
        a = b = Stale();
        EXPECT_TRUE(LoadTableDimensionFlags(table, &a, &b));
        EXPECT_TRUE(a.isEmpty() && b.isEmpty());
        a = b = c = d = Stale();
        EXPECT_TRUE(LoadTableFieldLists(table, &a, &b, &c, &d));
        EXPECT_TRUE(a.isEmpty() && b.isEmpty() && c.isEmpty() && d.isEmpty());
        a = b = c = d = e = Stale();
        TStrings f = Stale();
        EXPECT_TRUE(LoadTableFields(table, &a, &b, &c, &d, &e, true));
        EXPECT_TRUE(a.isEmpty() && b.isEmpty() && c.isEmpty() && d.isEmpty() && e.isEmpty());
        EXPECT_TRUE(LoadTableDimensions(table, &f));
        EXPECT_TRUE(f.isEmpty());
    }
    // Checked once after both rounds: none of the ten calls may have sent a command.
    EXPECT_TRUE(Bodies().isEmpty());
}

TEST_F(CatalogTest, FailureShowsTheRefusalAndLeavesListsEmpty)
{
    // Without a "Command" or "Count" the rule refuses whatever is sent, for the rest of the test.
    ASSERT_TRUE(FServer->AddRule({ { "Refuse", true } }));
    TRecordingMessageSink shown;

    TStrings a = Stale(), b = Stale();
    EXPECT_FALSE(LoadDimensionsByFixed(&a, &b));
    EXPECT_TRUE(a.isEmpty() && b.isEmpty());
    a = Stale();
    EXPECT_FALSE(LoadTables(&a));
    EXPECT_TRUE(a.isEmpty());
    a = b = Stale();
    // This routine normally sends two commands. It has to stop at the first refusal, or the
    // message count at the end would be five instead of four.
    EXPECT_FALSE(LoadTableDimensionFlags(QStringLiteral("Sales"), &a, &b));
    EXPECT_TRUE(a.isEmpty() && b.isEmpty());

    // Captions are the exception to the empty lists: a failed query still leaves ten usable
    // defaults, "Caption 1" to "Caption 10".
    TStringArray captions;
    EXPECT_FALSE(LoadDimensionCaptions(QStringLiteral("Region"), captions));
    ASSERT_EQ(captions.size(), 10);
    EXPECT_EQ(captions.first(), QStringLiteral("Caption 1"));
    EXPECT_EQ(captions.last(), QStringLiteral("Caption 10"));

    // One message for each of the four failed calls; index 1 is the second call, LoadTables. The
    // text names the refusal and then the command, each line ended by CR LF.
    ASSERT_EQ(shown.Messages().size(), 4);
    EXPECT_EQ(shown.Messages().at(1),
              QStringLiteral("Error: Injected failure.\r\nCommand: SHOW TABLES\r\n"));
}

TEST_F(CatalogTest, MissingFieldsAddNothing)
{
    // No "Fixed": the dimension lists stay empty; "Group" alone serves the date lists.
    ReplyWith("SHOW DIMENSIONS",
              Reply({ { "Dimension", "String" }, { "Group", "String" } },
                    { { "Day", "Date" }, { "Hour", "Time" } }),
              2);
    TStrings a = Stale(), b = Stale();
    // A missing field is no failure: the result is true, the lists are just cleared.
    EXPECT_TRUE(LoadDimensionsByFixed(&a, &b));
    EXPECT_TRUE(a.isEmpty() && b.isEmpty());
    EXPECT_TRUE(LoadDateTimeDimensions(&a, &b));
    EXPECT_EQ(a, TStrings { "Day" });
    EXPECT_EQ(b, TStrings { "Hour" });

    // Without "CaptionText10" every caption keeps its default.
    QList<TReplyWriter::TField> fields;
    QVariantList record;
    // Builds nine of the ten fields with the texts "Text 1" to "Text 9".
    for (int k = 1; k <= 9; ++k) {
        fields.append({ QStringLiteral("CaptionText%1").arg(k), "String" });
        record.append(QStringLiteral("Text %1").arg(k));
    }
    ReplyWith("SHOW DIMENSION", Reply(fields, { record }));
    TStringArray captions;
    EXPECT_TRUE(LoadDimensionCaptions(QStringLiteral("Region"), captions));
    // "Caption 1" rather than "Text 1" shows that the texts are taken all together or not at all.
    EXPECT_EQ(captions.first(), QStringLiteral("Caption 1"));
    // With all ten fields but no record, too.
    fields.append(TReplyWriter::TField { "CaptionText10", "String" });
    ReplyWith("SHOW DIMENSION", Reply(fields, {}));
    EXPECT_TRUE(LoadDimensionCaptions(QStringLiteral("Region"), captions));
    EXPECT_EQ(captions.at(8), QStringLiteral("Caption 9"));

    // Field names are found without regard to case; "Fixed" may come as a text.
    ReplyWith("SHOW DIMENSIONS",
              Reply({ { "DIMENSION", "String" }, { "fixed", "String" } },
                    { { "Region", "False" }, { "Day", "True" } }));
    // The lists still hold "Day" and "Hour" from the call above, so this also proves that they are
    // replaced. The text "False" sends Region to the first list and "True" sends Day to the
    // second.
    EXPECT_TRUE(LoadDimensionsByFixed(&a, &b));
    EXPECT_EQ(a, TStrings { "Region" });
    EXPECT_EQ(b, TStrings { "Day" });
}

TEST_F(CatalogTest, DateAndTimeGroupsCompareExactlyInTheTableRoutines)
{
    // A dimension group "date" in lower case: the date list takes it, the table routines do
    // not see a date field.
    const QByteArray dimensions = Reply(
        { { "Dimension", "String" }, { "Fixed", "Boolean" }, { "Group", "String" } },
        { { "Tag", true, " date " }, { "Woche", true, "Date" }, { "Stunde", true, "TIME" } });
    ReplyWith("SHOW DIMENSIONS", dimensions);
    TStrings dates, times;
    EXPECT_TRUE(LoadDateTimeDimensions(&dates, &times));
    // Here the group is trimmed and its case ignored: " date " and "Date" both give a date, and
    // "TIME" gives a time.
    EXPECT_EQ(dates, (TStrings { "Tag", "Woche" }));
    EXPECT_EQ(times, TStrings { "Stunde" });

    const QList<TReplyWriter::TField> fields = {
        { "Kind", "String" }, { "Name", "String" }, { "Group", "String" }, { "Fixed", "Boolean" }
    };
    // The field is a fixed dimension, so its lower-case group "date" is the one thing that keeps
    // it from counting.
    ReplyWith("SHOW TABLE FIELDS", Reply(fields, { { "Dimension", "Tag", "date", true } }));
    TStrings list = Stale();
    EXPECT_TRUE(LoadTableDateTimeDimensions(QStringLiteral("T"), &list));
    EXPECT_TRUE(list.isEmpty());

    // A fixed field of group "Date" counts for the date-time list only as a dimension field,
    // while LoadTableFields counts it whatever its kind.
    const QByteArray doubleDate = Reply(
        fields, { { "Double", "Amount", "Date", true }, { "Dimension", "tag", "", false } });
    ReplyWith("SHOW TABLE FIELDS", doubleDate);
    EXPECT_TRUE(LoadTableDateTimeDimensions(QStringLiteral("T"), &list));
    // Neither field qualifies: "Amount" has the group but is a Double, "tag" is a dimension but
    // has no group.
    EXPECT_TRUE(list.isEmpty());

    // The reply set above was used up by the previous call, so it is set again, now together with
    // the dimensions.
    ReplyWith("SHOW TABLE FIELDS", doubleDate);
    ReplyWith("SHOW DIMENSIONS", dimensions);
    // Needed for the count of two requests at the end.
    ASSERT_TRUE(FServer->ClearLog());
    TStrings dims, doubles;
    EXPECT_TRUE(
        LoadTableFields(QStringLiteral("T"), &dims, &doubles, nullptr, &dates, &times, true));
    EXPECT_EQ(doubles, TStrings { "Amount" });
    // "Date" exactly: "Woche" only; the field "tag" already names "Tag".
    EXPECT_EQ(dates, TStrings { "Woche" });
    // No field has the group "Time", so "Stunde" is missing here although it is added to the
    // dimensions below.
    EXPECT_TRUE(times.isEmpty());
    // The table's own field comes first in its own spelling, then the fixed dimensions not yet
    // present. "Tag" is skipped because names are matched without regard to case.
    EXPECT_EQ(dims, (TStrings { "tag", "Woche", "Stunde" }));
    EXPECT_EQ(Bodies().size(), 2);
}
