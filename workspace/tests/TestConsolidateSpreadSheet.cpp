// The worksheet functions' share of a consolidation over canned answers: fields and filters
// found by caption, values aggregated over the kept result, the write-back of a worksheet
// function; then the demo workspace "Sales" end to end against the stand-in.

#include "workspace/ConsolidateLayout.h"
#include "workspace/tests/support/ConsolidateServerFixture.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilVariant.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

namespace {

// A filter as one line: dimension, resolved field, column and items.
QStringList Describe(const TSpreadSheetFilterArray &iFilters)
{
    // The two-argument arg fills %1 and %2 in one step, then each later arg takes the lowest place
    // marker left, so the column goes to %3 and the items to %4. The items are joined without
    // quotes, so a filter on one empty item ends in a bare bar, as in "Year|Year|1|".
    QStringList lines;
    for (const TSpreadSheetFilter &filter : iFilters)
        lines.append(QStringLiteral("%1|%2|%3|%4")
                         .arg(filter.Dimension, filter.Field)
                         .arg(filter.CommandIndex)
                         .arg(filter.Items.join(u',')));
    return lines;
}

// Fills the front of a fixed-size pair array and leaves the rest blank. Blank pairs are skipped
// when filters are loaded, so a row names only the pairs it needs. The copy does not check the
// length: the list must not be longer than the array.
TSpreadSheetPairs Pairs(std::initializer_list<TSpreadSheetPair> iPairs)
{
    TSpreadSheetPairs pairs;
    std::copy(iPairs.begin(), iPairs.end(), pairs.begin());
    return pairs;
}

// Fixture for the tests below. Its helpers put a canned answer in place first and connect
// afterwards, so a consolidation has a known column order and known records before a test looks up
// fields or values.
class SpreadSheet : public ConsolidateInput
{
protected:
    // Connects iConsolidate over one canned answer.
    static void ConnectOver(TConsolidate *iConsolidate,
                            const QString &iCommand,
                            const QList<TReplyWriter::TField> &iColumns,
                            const QList<QVariantList> &iRecords)
    {
        // The answer is registered under the command name before Connect sends that command.
        // ASSERT_TRUE leaves only this helper when the connect fails, not the test that called it,
        // so tests check HasFatalFailure after using it.
        ReplyWith(iCommand, Reply(iColumns, iRecords));
        QString error;
        ASSERT_TRUE(iConsolidate->Connect(error)) << qPrintable(error);
    }

    // Records on Sales: Area (the Region dimension under another caption), Hidden (Product,
    // active in the first command only, so that its column is Year's now), Year, Amount and
    // Note, over the records of iRecords (Area, Year, Amount, Note).
    TConsolidateRecords *MakeRecords(const QList<QVariantList> &iRecords)
    {
        // Two connects are needed to give Hidden an outdated column. The first command has Area 0,
        // Hidden 1, Year 2, Amount 3 and Note 4; the second has Area 0, Year 1, Amount 2 and Note
        // 3. Hidden took no part in the second one, so its old column 1 now belongs to Year. The
        // pointer is returned even when a connect failed, so callers must test for a fatal failure
        // before they use it.
        auto *records = Make<TConsolidateRecords>("C");
        records->SetTable("Sales");
        records->AddFieldItem("Region", "Area", fkDimension, -1);
        TFieldItem *hidden = records->AddFieldItem("Product", "Hidden", fkDimension, -1);
        AddField(records, "Year", fkDimension);
        AddField(records, "Amount", fkDouble);
        AddField(records, "Note", fkString);
        ConnectOver(records,
                    "CONSOLIDATE RECORDS",
                    { { "Area", "String" },
                      { "Hidden", "String" },
                      { "Year", "String" },
                      { "Amount", "Double" },
                      { "Note", "String" } },
                    {});
        // This has to come after the first connect, which gives Hidden its column, and before the
        // second, which moves Year into it. The records of iRecords go with the second answer
        // only; the first one has none.
        hidden->SetActive(false);
        ConnectOver(records,
                    "CONSOLIDATE RECORDS",
                    { { "Area", "String" },
                      { "Year", "String" },
                      { "Amount", "Double" },
                      { "Note", "String" } },
                    iRecords);
        return records;
    }
};

} // namespace

TEST_F(SpreadSheet, FindFieldsByCaptionAndKind)
{
    auto *records = Make<TConsolidateRecords>("C");
    AddField(records, "Region", fkDimension);
    AddField(records, "Amount", fkDouble);
    AddField(records, "Margin", fkCalcDouble);
    AddField(records, "Note", fkString);
    AddField(records, "Label", fkCalcString);
    // Selects which of the three lookups a row calls: one takes a field of any kind, one only
    // number fields, one number or text fields. Calculated fields count by their result, so Margin
    // passes as a number and Label as text.
    enum TFind { Any, Double, DoubleOrString };
    const struct
    {
        TFind Find;
        const char *Name;
        const char *Found; // the caption found, or empty
        const char *Error;
    } cases[] = {
        { Any, " region ", "Region", "" },
        { Any, "Missing", "", "Field 'Missing' not found." },
        { Double, "AMOUNT", "Amount", "" },
        { Double, "Margin", "Margin", "" },
        { Double, "Note", "", "Field 'Note' is not a number field." },
        { Double, "Region", "", "Field 'Region' is not a number field." },
        { Double, "Missing", "", "Field 'Missing' not found." },
        { DoubleOrString, "Amount", "Amount", "" },
        { DoubleOrString, "label", "Label", "" },
        { DoubleOrString, "Note", "Note", "" },
        { DoubleOrString, "Region", "", "Field 'Region' is not a number or text field." },
        { DoubleOrString, "Missing", "", "Field 'Missing' not found." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Find << " " << c.Name);
        TFieldItem *field = nullptr;
        // The text set beforehand shows that a successful lookup clears the error: rows that find
        // their field expect an empty string here, not "stale".
        QString error = "stale";
        const bool found = c.Find == Any ? records->FindSpreadSheetField(c.Name, field, error)
            : c.Find == Double           ? records->FindSpreadSheetDoubleField(c.Name, field, error)
                               : records->FindSpreadSheetDoubleOrStringField(c.Name, field, error);
        // The error text also serves as the expected result: an empty string means that the field
        // must be found. For "label" the Error column is empty, so the lookup has to return true
        // and give the field captioned "Label".
        EXPECT_EQ(found, !*c.Error);
        EXPECT_EQ(error, c.Error);
        // The field is read only after a successful lookup, since it starts as nullptr and the
        // failing rows expect no field.
        if (found) {
            EXPECT_EQ(field->Caption(), c.Found);
        }
    }
}

// Per row the pairs, the filters as "dimension|field|column|items" and the error. The tree
// (Product/Groups; Level, Kind, Item, Amount, then Area) and the formula (Region/Overview; Kind,
// Item) filter their Item column for their own dimension.
TEST_F(SpreadSheet, LoadFilters)
{
    // Selects the consolidation a row is built on. The kinds differ in where the Item column lies:
    // column 2 in the tree's answer, after Level and Kind, and column 1 in the formula's, after
    // Kind. Plain records have no Item column, so there each filter goes by a field's caption.
    enum TKind { Records, Tree, Formula };
    const struct
    {
        const char *Name;
        TKind Kind;
        TSpreadSheetPairs Pairs;
        QStringList Filters;
        const char *Error;
    } cases[] = {
        { "items of one column widen its filter, equal ones once",
          Records,
          Pairs({ { "Area", "North" }, { " area ", "south " }, { "AREA", "NORTH" } }),
          { "Area|Region|0|North,south" },
          "" },
        { "a blank dimension is skipped; an empty item is an item",
          Records,
          Pairs({ { "  ", "North" }, { "Year", "" }, { "", "x" } }),
          { "Year|Year|1|" },
          "" },
        { "filters on two columns, in pair order",
          Records,
          Pairs({ { "Year", "2024" }, { "Area", "N" }, { "Year", "2023" } }),
          { "Year|Year|1|2024,2023", "Area|Region|0|N" },
          "" },
        { "the twentieth pair counts",
          Records,
          [] {
              // Pairs fills from the front, so this row sets the last position by hand. The
              // nineteen pairs before it stay blank, which shows that blanks are passed over and
              // do not end the walk.
              TSpreadSheetPairs pairs;
              pairs[19] = { "Year", "2024" };
              return pairs;
          }(),
          { "Year|Year|1|2024" },
          "" },
        { "a missing field ends the walk",
          Records,
          Pairs({ { "Year", "2024" }, { " Missing ", "x" }, { "Area", "N" } }),
          { "Year|Year|1|2024" },
          "Filter field 'Missing' not found." },
        { "a value field ends the walk",
          Records,
          Pairs({ { "Amount", "1" }, { "Missing", "x" } }),
          {},
          "Filter field 'Amount' is not dimension." },
        { "a field left out of the last command has no column",
          Records,
          Pairs({ { "Hidden", "A" }, { "Year", "2024" } }),
          { "Hidden|Product|-1|A", "Year|Year|1|2024" },
          "" },
        { "tree: its dimension filters the Item column, others by caption",
          Tree,
          Pairs({ { "product", "Hardware" }, { "Area", "DE" }, { "Product", "A" } }),
          { "product|Product|2|Hardware,A", "Area|Region|4|DE" },
          "" },
        { "formula: its dimension filters the Item column",
          Formula,
          Pairs({ { "REGION", "EU" } }),
          { "REGION|Region|1|EU" },
          "" },
        { "formula: a field captioned like no dimension",
          Formula,
          Pairs({ { "Product", "A" } }),
          {},
          "Filter field 'Product' not found." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row makes a consolidation named "C" of its own kind, so each starts with a new
        // workspace and takes over no fields or columns from the row before.
        FWorkspace.reset(new TWorkspace);
        TConsolidate *consolidate = nullptr;
        if (c.Kind == Records) {
            consolidate = MakeRecords({});
        } else if (c.Kind == Tree) {
            // Area follows Amount in the field list, so it stands at column 4 of the command,
            // although the canned answer ends with Amount at column 3. The expected
            // "Area|Region|4|DE" therefore shows that a filter takes its column from the command
            // and not from the answer.
            auto *tree = Make<TConsolidateTree>("C");
            tree->SetTable("Sales");
            tree->SetDimension("Product");
            tree->SetTree("Groups");
            AddField(tree, "Amount", fkDouble);
            tree->AddFieldItem("Region", "Area", fkDimension, -1);
            ConnectOver(tree,
                        "CONSOLIDATE TREE",
                        { { "Level", "Integer" },
                          { "Kind", "String" },
                          { "Item", "String" },
                          { "Amount", "Double" } },
                        {});
            consolidate = tree;
        } else {
            // Only Amount is added as a field. Region is found because it is the formula's own
            // dimension, while "Product" is neither that dimension nor a caption here and gives
            // the error of the last row.
            auto *formula = Make<TConsolidateFormula>("C");
            formula->SetTable("Sales");
            formula->SetDimension("Region");
            formula->SetFormula("Overview");
            AddField(formula, "Amount", fkDouble);
            ConnectOver(formula,
                        "CONSOLIDATE FORMULA",
                        { { "Kind", "String" }, { "Item", "String" }, { "Amount", "Double" } },
                        {});
            consolidate = formula;
        }
        // A failed ASSERT inside ConnectOver or MakeRecords returns to this point and the loop
        // would go on, so the row stops here before it uses a consolidation that is not connected.
        ASSERT_FALSE(HasFatalFailure());
        TSpreadSheetFilterArray filters;
        QString error = "stale";
        // The filters are compared for failing rows too, because those collected before the error
        // stay in the array. With the pairs Year, Missing and Area, the Year filter remains, the
        // error names Missing, and Area is never reached.
        EXPECT_EQ(consolidate->LoadSpreadSheetFilters(c.Pairs, filters, error), !*c.Error);
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(Describe(filters), c.Filters);
    }
}

// Per row a field, the pairs, the aggregation and the value over the records below.
TEST_F(SpreadSheet, LoadValues)
{
    // The Amounts are -5, -3, 4, 1 and 2, which gives the sum -1, the count 5 and the average
    // -0.2. The Area filter "N" passes the first two records only: "N=North" counts as N, and " n
    // " is trimmed and compared without letter case. The empty Note of the second record tells
    // apart aggregations that skip empty text from those that take it.
    const QList<QVariantList> records = {
        { "N=North", "2024", -5.0, "a" }, { " n ", "2024", -3.0, "" }, { "S", "2023", 4.0, "b" },
        { "W", "2023", 1.0, "c" },        { "S", "2024", 2.0, "B" },
    };
    // saRecord gives the value of the last record that passes, so Note over "N" is the empty text
    // of the second record, while saMin over the same two records skips that text and gives "a".
    // For a text field the result is text as well: the count is "5", the average is empty, and a
    // sum over several records is the first text with "..." after it.
    const struct
    {
        const char *Field;
        TSpreadSheetPairs Pairs;
        TSpreadSheetAggregation Aggregation;
        QVariant Value;
    } cases[] = {
        { "Amount", {}, saSum, -1.0 },
        { "Amount", {}, saCount, 5.0 },
        { "Amount", {}, saAvg, -0.2 },
        { "Amount", {}, saMax, 4.0 },
        { "Amount", {}, saMin, -5.0 },
        { "Amount", {}, saRecord, 2.0 },
        // The part before "=", trimmed, letter case ignored; negative values only.
        { "Amount", Pairs({ { "Area", "n" } }), saMax, -3.0 },
        { "Amount", Pairs({ { "Area", "N" } }), saMin, -5.0 },
        { "Amount", Pairs({ { "Area", "N" } }), saAvg, -4.0 },
        { "Amount", Pairs({ { "Area", "N" }, { "Area", "S" } }), saSum, -2.0 },
        { "Amount", Pairs({ { "Area", "S" }, { "Year", "2024" } }), saSum, 2.0 },
        { "Amount", Pairs({ { "Area", "North" } }), saSum, 0.0 },
        // No record passes: 0 for every aggregation, not Null.
        { "Amount", Pairs({ { "Area", "Z" } }), saMax, 0.0 },
        { "Amount", Pairs({ { "Area", "Z" } }), saAvg, 0.0 },
        { "Note", {}, saSum, "a..." },
        { "Note", {}, saCount, "5" },
        { "Note", {}, saAvg, "" },
        { "Note", {}, saMax, "c" },
        { "Note", {}, saMin, "a" },
        { "Note", {}, saRecord, "B" },
        { "Note", Pairs({ { "Area", "N" } }), saRecord, "" },
        { "Note", Pairs({ { "Area", "N" } }), saMin, "a" },
        { "Note", Pairs({ { "Area", "S" } }), saMax, "b" },
        { "Note", Pairs({ { "Area", "S" } }), saSum, "b..." },
        { "Note", Pairs({ { "Area", "Z" } }), saCount, "" },
        // A filter on a field the last command left out passes no record.
        { "Amount", Pairs({ { "Hidden", "2024" } }), saSum, 0.0 },
    };
    TConsolidateRecords *consolidate = MakeRecords(records);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Field << " " << int(c.Aggregation));
        TFieldItem *field = nullptr;
        TSpreadSheetFilterArray filters;
        QString error;
        // The value is loaded in three steps: find the field, turn the pairs into filters with
        // columns, then aggregate. The first two need a connected consolidation with its columns
        // assigned, which MakeRecords has prepared.
        ASSERT_TRUE(consolidate->FindSpreadSheetDoubleOrStringField(c.Field, field, error));
        ASSERT_TRUE(consolidate->LoadSpreadSheetFilters(c.Pairs, filters, error));
        SCOPED_TRACE(qPrintable(Describe(filters).join(" ")));
        const QVariant value = consolidate->LoadSpreadSheetValue(field, filters, c.Aggregation);
        // The type is compared separately because QVariant treats numbers of different types as
        // equal: an int 5 would pass for the expected double 5.0 if only the values were compared.
        EXPECT_EQ(value.metaType().id(), c.Value.metaType().id());
        EXPECT_EQ(value, c.Value);
    }
    EXPECT_EQ(Bodies().size(), 2); // the two connects, nothing for the values
}

// Rows whose Kind is not "Record" never count, whatever they hold.
TEST_F(SpreadSheet, RecordsWithTotalsCountOnlyRecords)
{
    // The records that count hold 4, 2 and 4, which makes the sum 10, the count 3 and the maximum
    // 4. Kind is compared with letter case, so the "record" row with 100 stays out. Adding the
    // total rows 10, 6 and 4 would give 30, and the largest value would be 10 instead of 4.
    auto *totals = Make<TConsolidateRecordsWithTotals>("C");
    totals->SetTable("Sales");
    AddField(totals, "Region", fkDimension, 0);
    TFieldItem *amount = AddField(totals, "Amount", fkDouble);
    ConnectOver(totals,
                "CONSOLIDATE RECORDS WITH TOTALS",
                { { "Level", "Integer" },
                  { "Kind", "String" },
                  { "Text", "String" },
                  { "Region", "String" },
                  { "Amount", "Double" } },
                { { 1, "Total", "Total", "", 10.0 },
                  { 2, "Total", "N", "N", 6.0 },
                  { 3, "Record", "", "N", 4.0 },
                  { 3, "record", "", "N", 100.0 },
                  { 3, "Record", "", "N", 2.0 },
                  { 2, "Total", "S", "S", 4.0 },
                  { 3, "Record", "", "S", 4.0 } });
    ASSERT_FALSE(HasFatalFailure());
    // The filter on an empty Region matches only the grand total row, which is not a record, so
    // its sum is 0. For "N" the two records give 4 + 2 = 6, and saRecord gives the later one, 2.
    const struct
    {
        TSpreadSheetPairs Pairs;
        TSpreadSheetAggregation Aggregation;
        double Value;
    } cases[] = {
        { {}, saSum, 10 },
        { {}, saCount, 3 },
        { {}, saMax, 4 },
        { Pairs({ { "Region", "N" } }), saSum, 6 },
        { Pairs({ { "Region", "N" } }), saRecord, 2 },
        { Pairs({ { "Region", "" } }), saSum, 0 },
    };
    for (const auto &c : cases) {
        TSpreadSheetFilterArray filters;
        QString error;
        ASSERT_TRUE(totals->LoadSpreadSheetFilters(c.Pairs, filters, error));
        SCOPED_TRACE(
            qPrintable(Describe(filters).join(" ") + " " + QString::number(c.Aggregation)));
        EXPECT_EQ(totals->LoadSpreadSheetValue(amount, filters, c.Aggregation), QVariant(c.Value));
    }
}

// A field the last command left out still holds the column of the command before, which
// another field has now: it gives no value and no colour.
TEST_F(SpreadSheet, AFieldLeftOutOfTheLastCommandGivesNothing)
{
    // After this call Amount is at column 2 and Note at column 3. The colours are read once while
    // that still holds, so that the later refusals are due to the column and not to a layout
    // without colours.
    TConsolidateRecords *records = MakeRecords({ { "N", "2024", 5.0, "a" } });
    ASSERT_FALSE(HasFatalFailure());
    TFieldItem *amount = records->FindFieldItemByCaption("Amount");
    records->Layout()->SetFillColor(255);
    records->Layout()->SetTextColor(255);
    TColor color = 1;
    EXPECT_TRUE(records->LoadFillColor(amount, 0, color));
    EXPECT_EQ(color, 255);

    // Amount leaves the command (as a workspace file may have it); Note takes its column.
    WhileLoading(records, [&] { amount->SetActive(false); });
    // The answer now has Area 0, Year 1 and Note 2. Amount keeps its old index 2, where the text
    // "7" now stands, and that text could pass for a number if the old index were used.
    ConnectOver(records,
                "CONSOLIDATE RECORDS",
                { { "Area", "String" }, { "Year", "String" }, { "Note", "String" } },
                { { "N", "2024", "7" } });
    ASSERT_FALSE(HasFatalFailure());
    // CommandIndex still gives the old position, whereas ResultColumn gives -1 for a field that is
    // not part of the last command. Code that reads the result has to go by ResultColumn, or
    // Amount would show Note's value.
    ASSERT_EQ(amount->CommandIndex(), 2);
    EXPECT_EQ(records->ResultColumn(amount), -1);
    // The value is Null here because the field itself has no column. That differs from a field
    // with a column whose filters pass no record, which gives 0 for a number and empty text for a
    // string.
    EXPECT_TRUE(VarIsNull(records->LoadSpreadSheetValue(amount, {}, saSum)));
    EXPECT_FALSE(records->LoadFillColor(amount, 0, color));
    EXPECT_FALSE(records->LoadTextColor(amount, 0, color));
    // The colour was 255 before the two refused calls, so the 0 shows that a refusal also resets
    // the output and does not leave the earlier colour in it.
    EXPECT_EQ(color, 0);
    // The field that has the column now reads it.
    TFieldItem *note = records->FindFieldItemByCaption("Note");
    // A single text comes back as it is; the "..." is added only when more than one record passes.
    EXPECT_EQ(records->LoadSpreadSheetValue(note, {}, saSum), QVariant("7"));
    EXPECT_TRUE(records->LoadTextColor(note, 0, color));
}

TEST_F(SpreadSheet, CheckFilters)
{
    TConsolidateRecords *records = MakeRecords({ { "N=North", "2024", 5.0, "a" } });
    ASSERT_FALSE(HasFatalFailure());
    // Builds a filter straight from a column number, without captions or pairs, so that columns
    // such as -1 and 9 can be tried that the lookup would not give for these fields. "D" merely
    // fills the dimension and the field.
    const auto filter = [](int iColumn, QStringList iItems) {
        return TSpreadSheetFilter { "D", "D", iColumn, iItems };
    };
    // Items within one filter are alternatives, while separate filters must all pass. For the row
    // "S", "n" on column 0 and "2024" on column 1, "n" matches the N of "N=North" and the year
    // matches, so the record passes; with "2023" the Area still matches, but the record fails. An
    // empty filter list passes it.
    const struct
    {
        TSpreadSheetFilterArray Filters;
        bool Passes;
    } cases[] = {
        { {}, true },
        { { filter(0, { " n " }) }, true },
        { { filter(0, { "North" }) }, false },
        { { filter(0, { "S", "n" }), filter(1, { "2024" }) }, true },
        { { filter(0, { "n" }), filter(1, { "2023" }) }, false },
        { { filter(-1, { "n" }) }, false },
        // A column outside the table reads no value: only an empty item takes it.
        { { filter(9, { "" }) }, true },
        { { filter(9, { "n" }) }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(Describe(c.Filters).join(" ")));
        EXPECT_EQ(records->CheckSpreadSheetFilters(0, c.Filters), c.Passes);
    }
}

// The write-back of a worksheet function: its lines per input kind (the dimension a caption
// stands for, bracketed; the given dimensions kept from the input filters), sent once; success
// disconnects.
TEST_F(SpreadSheet, InputSpreadSheetLines)
{
    // The input kind decides the form of the command. Distribution, equal value and factor send
    // SPREAD RECORDS with DISTRIBUTION, VALUE or FACTOR and FILTER lines; the record kind sends
    // SET RECORD with ITEM lines, where the tree filter on Product becomes a plain ITEM. The
    // filters passed in come first, then the input filters on dimensions not yet given. In the
    // third row Year takes the place of the Day filter and Hidden that of the Product tree, so
    // only Currency is left.
    const struct
    {
        const char *Name;
        TInputKind InputKind;
        TSpreadSheetPairs Pairs;
        QStringList Lines;
    } cases[] = {
        { "two items of a field captioned Area: Region, given once",
          ikDistribution,
          Pairs({ { "Area", "North" }, { "Area", "South" } }),
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "DISTRIBUTION=[Amount].[880]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[North]",
            "FILTER=[Region].[South]",
            "FILTER=[Currency].[EUR]",
            "FILTER=[Day].[2024-01-02]",
            "FILTERTREE=[Product].[Groups].[Food]" } },
        { "record rule",
          ikRecord,
          Pairs({ { "Area", "North" } }),
          { "SET RECORD",
            "TABLE=[Sales]",
            "VALUE=[Amount].[880]",
            "ITEM=[Region].[North]",
            "ITEM=[Currency].[EUR]",
            "ITEM=[Day].[2024-01-02]",
            "ITEM=[Product].[Food]" } },
        { "bracketing: short and bracketed names as they are, an empty item; Year is a date",
          ikEqualValueCreateItems,
          Pairs({ { "Year", "" }, { "Area", "X" }, { "Area", "[DE]" }, { "Hidden", "A" } }),
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[880]",
            "CREATE=True",
            "NEEDALLDIMENSIONS=True",
            "FILTER=[Year].",
            "FILTER=[Region].X",
            "FILTER=[Region].[DE]",
            "FILTER=[Product].A",
            "FILTER=[Currency].[EUR]" } },
        { "equal lines are all sent (the filters given twice)",
          ikFactor,
          Pairs({ { "Area", "North" } }),
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "FACTOR=[Amount].[880]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[North]",
            "FILTER=[Region].[North]",
            "FILTER=[Currency].[EUR]",
            "FILTER=[Day].[2024-01-02]",
            "FILTERTREE=[Product].[Groups].[Food]" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Success disconnects the consolidation, so each row needs its own workspace, records and
        // connect.
        FWorkspace.reset(new TWorkspace);
        Fill();
        TConsolidateRecords *records = MakeRecords({});
        ASSERT_FALSE(HasFatalFailure());
        TFieldItem *amount = records->FindFieldItemByCaption("Amount");
        Connect(records, amount, { { "Area", "String" }, { "Year", "String" } }, {});
        ASSERT_FALSE(HasFatalFailure());
        TSpreadSheetFilterArray filters;
        QString error;
        ASSERT_TRUE(records->LoadSpreadSheetFilters(c.Pairs, filters, error));
        // Loading merges pairs with the same caption into one filter and drops equal items, so
        // pairs alone cannot produce two equal lines. Doubling the finished list does, and both
        // Region lines are then expected in the command.
        if (c.InputKind == ikFactor)
            filters += filters;
        // The log still holds the requests of the connects. Clearing it here leaves the write-back
        // as the only body to compare below.
        ASSERT_TRUE(FServer->ClearLog());
        // The first expected line is the command name, so the prepared answer fits SPREAD RECORDS
        // and SET RECORD alike.
        ReplyWith(c.Lines.first(), MakeOutputReply({ "OK" }));
        FProbe->Notices.clear();
        TModalResponderGuard guard(ModalDone(0));
        // The field name is given in lower case and with spaces around it, and must still find
        // "Amount" as the other caption lookups do.
        records->InputSpreadSheet(" amount ", c.InputKind, filters, "880");
        EXPECT_EQ(guard.Shown().size(), 0);
        EXPECT_EQ(Bodies(), QList<QByteArray>({ Request(c.Lines) }));
        EXPECT_FALSE(records->Connected());
        EXPECT_EQ(FProbe->Notices, QStringList({ "nkDisconnect C ConsolidateRecords_Disconnect" }));
    }
}

// An unknown field, a refused run and a value with a line break: shown, the consolidation
// stays connected; the first two send nothing.
TEST_F(SpreadSheet, InputSpreadSheetFailures)
{
    // One connected consolidation serves all rows, which works because a failed write-back leaves
    // it connected. Each row checks this at its end.
    TConsolidateRecords *records = MakeRecords({});
    ASSERT_FALSE(HasFatalFailure());
    const TSpreadSheetFilterArray filters = { { "Area", "Region", 0, { "DE" } } };
    // A command is made of lines, so the break in the second value would turn "TABLE=[Plan]" into
    // a line of its own. The run stops before sending, hence Sent is 0; only the refusal comes
    // from the server and needs one request.
    const struct
    {
        const char *Name;
        const char *Field;
        const char *Value;
        bool Refuse;
        int Sent;
        const char *Shown;
    } cases[] = {
        { "unknown field", "Missing", "1", false, 0, "Field not found." },
        { "line break",
          "Amount",
          "1\r\nTABLE=[Plan]",
          false,
          0,
          "A value holds a line break; the command was not sent." },
        { "refused", "Amount", "1", true, 1, "Error: No way." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(FServer->ClearLog());
        // The rule holds for one SPREAD RECORDS only, so the refusal is used up by this row's
        // request.
        if (c.Refuse) {
            ASSERT_TRUE(FServer->AddRule({ { "Command", "SPREAD RECORDS" },
                                           { "Refuse", QJsonArray({ "Error: No way." }) },
                                           { "Count", 1 } }));
        }
        FProbe->Notices.clear();
        TModalResponderGuard guard(ModalDone(0));
        records->InputSpreadSheet(c.Field, ikDistribution, filters, c.Value);
        EXPECT_EQ(Bodies().size(), c.Sent);
        ASSERT_EQ(guard.Shown().size(), 1);
        // Only the start of the message is compared, so further text after it does not matter.
        EXPECT_TRUE(guard.Shown().first().Text.startsWith(c.Shown))
            << qPrintable(guard.Shown().first().Text);
        EXPECT_TRUE(records->Connected());
        EXPECT_EQ(FProbe->Notices, QStringList());
    }
}

// The demo workspace "Sales" and one records consolidation of the typical request: values
// read from their answers, the input comment of the DE amount, and a worksheet write-back
// that the next connect shows.
TEST_F(SpreadSheet, DemoSalesEndToEnd)
{
    FWorkspace.reset(new TWorkspace);
    FWorkspace->SetFileName("Sales");
    QString error;
    ASSERT_TRUE(FWorkspace->Reload(error)) << qPrintable(error);
    // "Typical" is added by the test after the reload; the other four consolidations used below
    // come from the workspace itself.
    auto *typical = Make<TConsolidateRecords>("Typical");
    typical->SetTable("Sales");
    AddField(typical, "Region", fkDimension);
    AddField(typical, "Amount", fkDouble)->SetSort(fsDescending);
    // Drops the requests of the reload, so that the count and the positions of the bodies checked
    // below refer to the consolidations alone.
    ASSERT_TRUE(FServer->ClearLog());

    // The figures check each other. The regions are DE 440, FR 600, US 770 and X 60, together
    // 1870, so DE and X give 500. SalesByRegion is limited to DE and FR, which gives 1040 and 0
    // for US; the formula's EU has the same 1040. In the product tree Hardware 1260 and Net 610
    // add up to All 1870, and its count of 7 includes the group rows.
    const struct
    {
        const char *Consolidate;
        TSpreadSheetPairs Pairs;
        TSpreadSheetAggregation Aggregation;
        double Value;
    } cases[] = {
        { "Typical", {}, saSum, 1870 },
        { "Typical", {}, saCount, 4 },
        { "Typical", {}, saMin, 60 },
        { "Typical", Pairs({ { "Region", "US" } }), saRecord, 770 },
        { "Typical", Pairs({ { "Region", "DE" }, { "Region", "X" } }), saSum, 500 },
        { "SalesByRegion", Pairs({ { "Region", "DE" } }), saSum, 440 },
        { "SalesByRegion", Pairs({ { "Region", "FR" } }), saSum, 600 },
        { "SalesByRegion", Pairs({ { "Region", "US" } }), saSum, 0 },
        { "SalesByRegion", {}, saSum, 1040 },
        { "ProductTree", Pairs({ { "Product", "Hardware" } }), saSum, 1260 },
        { "ProductTree", Pairs({ { "Product", "net" } }), saSum, 610 },
        { "ProductTree", Pairs({ { "Product", "All" } }), saSum, 1870 },
        { "ProductTree", {}, saCount, 7 },
        { "RegionFormula", Pairs({ { "Region", "EU" } }), saSum, 1040 },
        { "RegionFormula", Pairs({ { "Region", "Total" } }), saSum, 1870 },
        { "RegionFormula", Pairs({ { "Region", "X" } }), saSum, 60 },
        { "SalesTotals", {}, saSum, 1870 },
        { "SalesTotals", Pairs({ { "Region", "DE" } }), saSum, 440 },
        { "SalesTotals", Pairs({ { "Region", "DE" }, { "Product", "A" } }), saCount, 2 },
        { "SalesTotals", Pairs({ { "Region", "DE" }, { "Product", "A" } }), saSum, 190 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Consolidate << " " << int(c.Aggregation) << " " << c.Value);
        TConsolidate *consolidate = nullptr;
        TFieldItem *field = nullptr;
        TSpreadSheetFilterArray filters;
        // The test never connects by itself: the lookup by name delivers a consolidation with its
        // result loaded. A consolidation that is already connected is used again, which the number
        // of requests below confirms.
        ASSERT_TRUE(FWorkspace->FindSpreadSheetConsolidate(c.Consolidate, {}, consolidate, error))
            << qPrintable(error);
        ASSERT_TRUE(consolidate->FindSpreadSheetDoubleOrStringField("Amount", field, error));
        ASSERT_TRUE(consolidate->LoadSpreadSheetFilters(c.Pairs, filters, error))
            << qPrintable(error);
        EXPECT_EQ(consolidate->LoadSpreadSheetValue(field, filters, c.Aggregation),
                  QVariant(c.Value));
    }
    // One request per consolidation, each accepted in strict mode.
    const QList<QByteArray> bodies = Bodies();
    // Twenty rows lead to five requests, one for each name. They are logged in the order in which
    // the names first appear in the table, so body 0 is Typical and body 1 SalesByRegion;
    // reordering the rows would change these positions.
    ASSERT_EQ(bodies.size(), 5);
    EXPECT_EQ(StrictReasons(), QStringList());
    const QStringList typicalLines = { "CONSOLIDATE RECORDS",
                                       "TABLE=[Sales]",
                                       "GROUPSTOFILTERS=False",
                                       "MAXRECORDS=500000",
                                       "NULLFACTOR=True",
                                       "NULLS=False",
                                       "PARALLEL=True",
                                       "DIMENSION=[Region].[Region].[]",
                                       "SUM=[Amount].[Amount].[None]" };
    EXPECT_EQ(bodies.at(0), Request(typicalLines + QStringList({ "SORT=[Amount].[Desc]" })));
    EXPECT_EQ(
        bodies.at(1),
        Request(typicalLines + QStringList({ "FILTER=[Region].[DE]", "FILTER=[Region].[FR]" })));

    // The input comment of the DE amount: the Region filter adds nothing.
    TConsolidate *byRegion = nullptr;
    ASSERT_TRUE(FWorkspace->FindSpreadSheetConsolidate("SalesByRegion", {}, byRegion, error));
    TFieldItem *amount = byRegion->FindFieldItemByCaption("Amount");
    // InputCommand below works on row 0, so the test first makes sure that this row is DE. With
    // another row order the expected FILTER line would name another region.
    ASSERT_EQ(byRegion->Command()->Table().GetValue(0, 0), QVariant("DE"));
    QStringList comment;
    byRegion->InputCommand(amount, 0, "<<Value>>", comment);
    EXPECT_EQ(comment,
              QStringList({ "SPREAD RECORDS",
                            "TABLE=[Sales]",
                            "DISTRIBUTION=[Amount].[<<Value>>]",
                            "CREATE=False",
                            "NEEDALLDIMENSIONS=False",
                            "FILTER=[Region].[DE]" }));

    // Write 880 to DE from the worksheet; the next connect reads it.
    TSpreadSheetFilterArray filters;
    // The filters are loaded while the consolidation is connected and are used twice: for the
    // write-back and, after the new connect, for reading the value. This works because the fields,
    // and with them the columns, stay the same.
    ASSERT_TRUE(byRegion->LoadSpreadSheetFilters(Pairs({ { "Region", "DE" } }), filters, error));
    ASSERT_TRUE(FServer->ClearLog());
    {
        TModalResponderGuard guard(ModalDone(0));
        byRegion->InputSpreadSheet("Amount", ikDistribution, filters, "880");
        EXPECT_EQ(guard.Shown().size(), 0);
    }
    EXPECT_EQ(Bodies(),
              QList<QByteArray>({ Request({ "SPREAD RECORDS",
                                            "TABLE=[Sales]",
                                            "DISTRIBUTION=[Amount].[880]",
                                            "CREATE=False",
                                            "NEEDALLDIMENSIONS=False",
                                            "FILTER=[Region].[DE]" }) }));
    EXPECT_FALSE(byRegion->Connected());
    ASSERT_TRUE(byRegion->CheckConnect(error)) << qPrintable(error);
    EXPECT_EQ(byRegion->LoadSpreadSheetValue(amount, filters, saSum), QVariant(880.0));
    EXPECT_EQ(StrictReasons(), QStringList());
}
