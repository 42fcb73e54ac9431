// The consolidation commands against the stand-in server in strict mode: the exact request of
// each kind (header, field, visual and filter lines) with the columns it gives the fields, the
// checks that send nothing, failures that disconnect, and CheckConnect.

#include "workspace/ConsolidateLayout.h"
#include "workspace/tests/support/ConsolidateServerFixture.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilString.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// One row per command: the consolidation as the row builds it, the lines sent after the
// command's own session line, and per field in collection order the column it got (-1: none).
TEST_F(ConsolidateServer, CommandLinesOfTheFourKinds)
{
    using TBuild = std::function<TConsolidate *(ConsolidateServer &)>;
    // Each row is self-contained: Build makes the object named C in a fresh workspace, and the
    // loop below connects it and compares the request, the notice and the field columns. The kinds
    // differ in where field columns start: 0 for records, 2 for a formula, 3 for a tree and, with
    // two total dimensions, 3 for records with totals.
    const struct
    {
        const char *Name;
        // The builders capture nothing, so the fixture comes in as the argument; the object they
        // return belongs to the workspace that is replaced after the row.
        TBuild Build;
        // The first entry has a second use: the loop takes it as the command for which the server
        // gets its reply rule, so it has to be the bare command line.
        QStringList Lines;
        // An inactive field still needs its entry here, because the loop walks the whole
        // collection and appends -1 for it.
        QList<int> Columns;
    } cases[] = {
        { "records example",
          [](ConsolidateServer &t) {
              // Baseline with defaults: a dimension without a format ends in empty brackets, a
              // number without a division in [None]. A SORT line follows directly after the line
              // of the field it belongs to.
              auto *c = t.Make<TConsolidateRecords>("C");
              c->SetTable("Sales");
              AddField(c, "Region", fkDimension);
              AddField(c, "Amount", fkDouble)->SetSort(fsDescending);
              return c;
          },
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
          { 0, 1 } },
        { "tree example",
          [](ConsolidateServer &t) {
              // The single field gets column 3, since a tree answer has Level, Kind and Item in
              // front of the fields; the tree replies built in InputCommandLines have the same
              // shape.
              auto *c = t.Make<TConsolidateTree>("C");
              c->SetTable("Sales");
              c->SetDimension("Product");
              c->SetTree("Groups");
              AddField(c, "Amount", fkDouble);
              return c;
          },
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
            "SUM=[Amount].[Amount].[None]" },
          { 3 } },
        { "tree: every header line, blanks sent, a dimension field takes a column, no SORT",
          [](ConsolidateServer &t) {
              // Every setting differs from its default, so each header line shows its place in the
              // order. Region writes no line but still takes column 3, which moves Amount to 4;
              // counting only the written lines would read Amount from the wrong column.
              auto *c = t.Make<TConsolidateTree>("C");
              c->SetTable("Sales");
              c->SetDimension("Product");
              c->SetTree("Groups");
              c->SetSubtable("Sub");
              // One blank is a value here and goes out as [ ]. The header lines test for an empty
              // string, unlike the checks on table, dimension, tree and formula, where blanks
              // count as missing.
              c->SetSubtree(" ");
              c->SetTablecalculation("Calc");
              c->Layout()->SetFormat("Name");
              c->Layout()->SetItemFactor(true);
              c->Layout()->SetSumsOnly(true);
              c->Layout()->SetLevel(2);
              c->SetGroupsToFilters(true);
              c->SetNullFactor(false);
              c->SetNulls(true);
              c->SetParallel(false);
              // A sort on a tree's dimension field has no effect on the request, nor has the one
              // on Amount below: this kind writes no SORT line.
              AddField(c, "Region", fkDimension)->SetSort(fsAscending);
              auto *amount = AddField(c, "Amount", fkDouble);
              amount->SetCalc(fcMax);
              // The division is sent as its number, so the third bracket becomes [1000] in place
              // of [None].
              amount->SetDivision(fvThousand);
              amount->SetSort(fsDescending);
              return c;
          },
          { "CONSOLIDATE TREE",
            "TABLE=[Sales]",
            "TREE=[Product].[Groups]",
            "SUBTABLE=[Sub]",
            "SUBTREE=[ ]",
            "TABLECALCULATION=[Calc]",
            "FORMAT=[Name]",
            "ITEMFACTOR=True",
            "SUMSONLY=True",
            "GROUPSTOFILTERS=True",
            "LEVEL=2",
            "NULLFACTOR=False",
            "NULLS=True",
            "PARALLEL=False",
            "MAX=[Amount].[Amount].[1000]" },
          { 3, 4 } },
        { "formula: SUBTABLE before FORMULA, FORMAT, no ITEMFACTOR",
          [](ConsolidateServer &t) {
              // The setters run in a different order from the lines: the formula is set before the
              // subtable, yet SUBTABLE is written first. The order of the request comes from the
              // kind, not from the calls.
              auto *c = t.Make<TConsolidateFormula>("C");
              c->SetTable("Sales");
              c->SetDimension("Region");
              c->SetFormula("Share");
              c->SetSubtable("Sub");
              c->Layout()->SetFormat(" ");
              // Set to true on purpose: the formula kind has no ITEMFACTOR line, so the expected
              // lines must not change.
              c->Layout()->SetItemFactor(true);
              AddField(c, "Amount", fkDouble)->SetCalc(fcAverage);
              // As in a tree, the dimension field is left out of the request but holds column 3
              // between Amount at 2 and Note at 4.
              AddField(c, "Region", fkDimension);
              // Counting a text field gives COUNT, while a counted dimension field gives
              // COUNTITEMS in the records rows further down.
              AddField(c, "Note", fkString)->SetCalc(fcCount);
              return c;
          },
          { "CONSOLIDATE FORMULA",
            "TABLE=[Sales]",
            "SUBTABLE=[Sub]",
            "FORMULA=[Region].[Share]",
            "FORMAT=[ ]",
            "GROUPSTOFILTERS=False",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "AVERAGE=[Amount].[Amount].[None]",
            "COUNT=[Note].[Note].[None]" },
          { 2, 3, 4 } },
        { "tree: header values of blanks are sent, no GRANDTOTALPOSITION",
          [](ConsolidateServer &t) {
              auto *c = t.Make<TConsolidateTree>("C");
              c->SetTable("Sales");
              c->SetDimension("Product");
              c->SetTree("Groups");
              c->SetSubtable(" ");
              // Two blanks must arrive as two: the value is neither trimmed nor shortened on its
              // way into the line.
              c->SetSubtree("  ");
              c->SetTablecalculation(" ");
              c->Layout()->SetFormat(" ");
              // Switching the grand total off would show up as GRANDTOTALPOSITION=[None] in
              // records with totals; a tree writes nothing for it.
              c->Layout()->SetGrandtotal(false);
              AddField(c, "Amount", fkDouble);
              return c;
          },
          { "CONSOLIDATE TREE",
            "TABLE=[Sales]",
            "TREE=[Product].[Groups]",
            "SUBTABLE=[ ]",
            "SUBTREE=[  ]",
            "TABLECALCULATION=[ ]",
            "FORMAT=[ ]",
            "ITEMFACTOR=False",
            "SUMSONLY=False",
            "GROUPSTOFILTERS=False",
            "LEVEL=0",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "SUM=[Amount].[Amount].[None]" },
          { 3 } },
        { "formula: every header line set, no GRANDTOTALPOSITION",
          [](ConsolidateServer &t) {
              auto *c = t.Make<TConsolidateFormula>("C");
              c->SetTable("Sales");
              c->SetDimension("Region");
              c->SetFormula("Share");
              c->SetSubtable("Sub");
              c->SetTablecalculation("Calc");
              c->Layout()->SetFormat("Name");
              // Same probe as for the tree: the grand total setting leaves no trace in a formula
              // request.
              c->Layout()->SetGrandtotal(false);
              AddField(c, "Amount", fkDouble);
              return c;
          },
          { "CONSOLIDATE FORMULA",
            "TABLE=[Sales]",
            "SUBTABLE=[Sub]",
            "FORMULA=[Region].[Share]",
            "TABLECALCULATION=[Calc]",
            "FORMAT=[Name]",
            "GROUPSTOFILTERS=False",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "SUM=[Amount].[Amount].[None]" },
          { 2 } },
        { "formula: header values of blanks are sent",
          [](ConsolidateServer &t) {
              auto *c = t.Make<TConsolidateFormula>("C");
              c->SetTable("Sales");
              c->SetDimension("Region");
              c->SetFormula("Share");
              c->SetSubtable(" ");
              // Blanks of different lengths in the three values make a mix-up between the lines or
              // a trimmed value visible.
              c->SetTablecalculation("  ");
              c->Layout()->SetFormat(" ");
              AddField(c, "Amount", fkDouble);
              return c;
          },
          { "CONSOLIDATE FORMULA",
            "TABLE=[Sales]",
            "SUBTABLE=[ ]",
            "FORMULA=[Region].[Share]",
            "TABLECALCULATION=[  ]",
            "FORMAT=[ ]",
            "GROUPSTOFILTERS=False",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "SUM=[Amount].[Amount].[None]" },
          { 2 } },
        { "formula: empty header values write no line",
          [](ConsolidateServer &t) {
              auto *c = t.Make<TConsolidateFormula>("C");
              c->SetTable("Sales");
              c->SetDimension("Region");
              c->SetFormula("Share");
              // Setting an empty text explicitly has to equal not setting it at all; a line such
              // as SUBTABLE=[] would break the comparison.
              c->SetSubtable("");
              c->SetTablecalculation("");
              c->Layout()->SetFormat("");
              AddField(c, "Amount", fkDouble);
              return c;
          },
          { "CONSOLIDATE FORMULA",
            "TABLE=[Sales]",
            "FORMULA=[Region].[Share]",
            "GROUPSTOFILTERS=False",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "SUM=[Amount].[Amount].[None]" },
          { 2 } },
        { "records: empty header values, calculated and inactive fields, SORT by Field",
          [](ConsolidateServer &t) {
              auto *c = t.Make<TConsolidateRecords>("C");
              c->SetTable("Sales");
              c->SetSubtable("");
              // Replaces the default of 500000 that the other records rows show in MAXRECORDS.
              c->Layout()->SetMaxRecords(10);
              c->Layout()->SetGrandtotal(false);
              // The layout format writes no FORMAT line for records. Here the format belongs to
              // the single field, as the Caption1 set on Region shows in the last bracket of its
              // DIMENSION line.
              c->Layout()->SetFormat("Name");
              auto *region = AddField(c, "Region", fkDimension);
              region->SetFormat("Caption1");
              region->SetSort(fsAscending);
              AddField(c, "Margin", fkCalcDouble)->SetDivision(fvMillion);
              // The inactive field sends no line and takes no column, so the following fields
              // close the gap: Region 0, Margin 1, Skipped none, Label 2, Product 3.
              AddField(c, "Skipped", fkDimension)->SetActive(false);
              AddField(c, "Label", fkCalcString);
              // With a count the dimension field is written as COUNTITEMS and ends in a division,
              // [None], where a plain dimension has its format.
              auto *count = AddField(c, "Product", fkDimension);
              count->SetCalc(fcCount);
              // A caption emptied on purpose: SORT names the field.
              WhileLoading(c, [&] { count->SetCaption(""); });
              // With the caption empty the line is SORT=[Product].[Asc], whereas COUNTITEMS keeps
              // the empty caption as [].
              count->SetSort(fsAscending);
              return c;
          },
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "GROUPSTOFILTERS=False",
            "MAXRECORDS=10",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "DIMENSION=[Region].[Region].[Caption1]",
            "SORT=[Region].[Asc]",
            "CALCDOUBLE=[Margin].[Margin].[1000000]",
            "CALCSTRING=[Label].[Label].[None]",
            "COUNTITEMS=[Product].[].[None]",
            "SORT=[Product].[Asc]" },
          { 0, 1, -1, 2, 3 } },
        { "records with totals: total order, GRANDTOTALPOSITION, sorted dimension",
          [](ConsolidateServer &t) {
              // Fields are added in the order B, V, A, D but sent as A, B, V, D: first the totals
              // by their index, then the others in collection order. Columns start at 3, which
              // gives B 4, V 5, A 3 and D 6.
              auto *c = t.Make<TConsolidateRecordsWithTotals>("C");
              c->SetTable("Sales");
              c->SetTablecalculation("Calc");
              // The one kind in this table where a grand total switched off is written, as
              // GRANDTOTALPOSITION=[None]; the next row leaves it on and has no such line.
              c->Layout()->SetGrandtotal(false);
              // The last argument is the total index. B has index 1 and is added first, so
              // following the collection order instead of the index would be noticed.
              AddField(c, "B", fkDimension, 1)->SetSort(fsDescending);
              AddField(c, "V", fkDouble);
              AddField(c, "A", fkDimension, 0);
              // Without a total index a dimension field is an ordinary one: it is sent as
              // DIMENSION and stays behind V, which was added before it.
              AddField(c, "D", fkDimension);
              return c;
          },
          { "CONSOLIDATE RECORDS WITH TOTALS",
            "TABLE=[Sales]",
            "TABLECALCULATION=[Calc]",
            "GRANDTOTALPOSITION=[None]",
            "GROUPSTOFILTERS=False",
            "MAXRECORDS=500000",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "TOTALDIMENSION=[A].[A].[]",
            "TOTALDIMENSION=[B].[B].[]",
            "SORT=[B].[Desc]",
            "SUM=[V].[V].[None]",
            "DIMENSION=[D].[D].[]" },
          { 4, 5, 3, 6 } },
        { "records with totals: a total turned into a count keeps its column",
          [](ConsolidateServer &t) {
              // The counted field changes its line from TOTALDIMENSION to COUNTITEMS but keeps its
              // place between A and V, so the columns stay 3, 4, 5.
              auto *c = t.Make<TConsolidateRecordsWithTotals>("C");
              c->SetTable("Sales");
              AddField(c, "A", fkDimension, 0);
              // The calculation rule makes a number field of it; TotalIndex stays 1.
              AddField(c, "B", fkDimension, 1)->SetCalc(fcCount);
              AddField(c, "V", fkDouble);
              return c;
          },
          { "CONSOLIDATE RECORDS WITH TOTALS",
            "TABLE=[Sales]",
            "GROUPSTOFILTERS=False",
            "MAXRECORDS=500000",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "TOTALDIMENSION=[A].[A].[]",
            "COUNTITEMS=[B].[B].[None]",
            "SUM=[V].[V].[None]" },
          { 3, 4, 5 } },
        { "grouped fields: tree, item, filter and empty groups, date settings",
          [](ConsolidateServer &t) {
              // The filters live in the workspace, which is new for each row, so a row that names
              // one has to make them itself.
              t.MakeFilters();
              auto *c = t.Make<TConsolidateRecords>("C");
              c->SetTable("Sales");
              auto *amount = AddField(c, "Amount", fkDouble);
              // Each group is one case: with a tree it becomes [Region].[Geo].[EU], without one
              // [Region].[DE], and filter F1 is replaced by its two items N and S. F3 and the
              // entirely empty group add nothing, not even a comma.
              const struct
              {
                  const char *Dimension, *Tree, *Item, *Filter;
              } groups[] = { { "Region", "Geo", "EU", "" },
                             { "Region", "", "DE", "" },
                             { "", "", "", "F1" },
                             { "", "", "", "F3" },
                             { "", "", "", "" } };
              for (const auto &g : groups) {
                  TGroupItem *group = amount->Groups()->Add();
                  group->SetDimension(g.Dimension);
                  group->SetTree(g.Tree);
                  group->SetItem(g.Item);
                  group->SetFilter(g.Filter);
              }
              // The calculation shows in the key: with groups present MIN becomes GROUPMIN. The
              // bracket pair before the groups holds the date offset and the date calculation,
              // here [0].[None].
              amount->SetCalc(fcMin);
              // No groups on this field: a date calculation alone is enough to turn SUM into
              // GROUPSUM, with the offset left at 0.
              auto *dated = AddField(c, "Units", fkDouble);
              dated->SetDateCalc(fdYearToDate);
              // The counterpart of Units: an offset alone also leads to GROUPSUM, now with
              // [-1].[None].
              auto *offset = AddField(c, "Cost", fkDouble);
              offset->SetDateOffset(-1);
              return c;
          },
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "GROUPSTOFILTERS=False",
            "MAXRECORDS=500000",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "GROUPMIN=[Amount].[Amount].[None],[0].[None],[Region].[Geo].[EU],[Region].[DE],"
            "[Region].[N],[Region].[S]",
            "GROUPSUM=[Units].[Units].[None],[0].[YearToDate]",
            "GROUPSUM=[Cost].[Cost].[None],[-1].[None]" },
          { 0, 1, 2 } },
        { "visual script and filter lines",
          [](ConsolidateServer &t) {
              t.MakeFilters();
              auto *c = t.Make<TConsolidateRecords>("C");
              c->SetTable("Sales");
              AddField(c, "Amount", fkDouble);
              // The lower case name finds F2. The filter lines come last in the request and follow
              // the order of these calls, so the FILTERTREE line of F2 precedes the two FILTER
              // lines of F1.
              c->AddFilter("f2");
              c->AddFilter("F1");
              // F3 exists but contributes no line, and unlike an unknown name it does not make
              // Connect fail.
              c->AddFilter("F3");
              c->AddFilter("F4");
              // Script lines with the keys GROUP, ITEM, ITEMID and ITEMINPUT are passed on with
              // VISUAL in front; GROUPINFOS is dropped although it begins with GROUP, so the whole
              // key has to match.
              QStringList script = { "GROUP=Margin", "GROUPINFOS=x", "ITEM=Filter", "ITEMID=7" };
              // The fourth input of an item Filter names a filter and is replaced by its items: f1
              // becomes N,S, while the fifth input F1 is passed on as it is. Position, layout and
              // keyless lines vanish. The key matches in any case and keeps its spelling
              // (VISUALitem), but the value does not: under ITEM=filter the fourth input stays F1.
              // C is a consolidation, not a filter, so its input turns empty.
              script << "ITEMINPUT="
                     << "ITEMINPUT="
                     << "ITEMINPUT="
                     << "ITEMINPUT=f1"
                     << "ITEMINPUT=F1"
                     << "ITEMX=10"
                     << "ITEMY=20"
                     << "ITEMCOLOR=255"
                     << "no key"
                     << "=value"
                     << "item=Filter"
                     << "ITEM=filter"
                     << "ITEMINPUT="
                     << "ITEMINPUT="
                     << "ITEMINPUT="
                     << "ITEMINPUT=F1"
                     << "ITEM=Filter"
                     << "ITEMINPUT="
                     << "ITEMINPUT="
                     << "ITEMINPUT="
                     << "ITEMINPUT=C"
                     << "ITEM=Lookup";
              // Fills inputs one to nine, which a Lookup passes on unchanged, so that the next
              // input is the tenth, the one that gets resolved.
              for (int i = 1; i <= 9; ++i)
                  script << QStringLiteral("ITEMINPUT=%1").arg(i);
              // In the list only F1 and F2 yield items; F3, the unbracketed Missing and the
              // consolidation C drop out without leaving a comma. The last input shows that a
              // second equals sign remains part of the value.
              script << "ITEMINPUT=[F1],[F3],Missing,[C],[F2]"
                     << "GROUP=Other"
                     << "ITEMINPUT=A=B";
              c->SetVisualScript(script);
              return c;
          },
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "GROUPSTOFILTERS=False",
            "MAXRECORDS=500000",
            "NULLFACTOR=True",
            "NULLS=False",
            "PARALLEL=True",
            "SUM=[Amount].[Amount].[None]",
            "VISUALGROUP=Margin",
            "VISUALITEM=Filter",
            "VISUALITEMID=7",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=N,S",
            "VISUALITEMINPUT=F1",
            "VISUALitem=Filter",
            "VISUALITEM=filter",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=F1",
            "VISUALITEM=Filter",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=",
            "VISUALITEMINPUT=",
            "VISUALITEM=Lookup",
            "VISUALITEMINPUT=1",
            "VISUALITEMINPUT=2",
            "VISUALITEMINPUT=3",
            "VISUALITEMINPUT=4",
            "VISUALITEMINPUT=5",
            "VISUALITEMINPUT=6",
            "VISUALITEMINPUT=7",
            "VISUALITEMINPUT=8",
            "VISUALITEMINPUT=9",
            "VISUALITEMINPUT=[Region].[N],[Region].[S],[Region].[Geo].[EU]",
            "VISUALGROUP=Other",
            "VISUALITEMINPUT=A=B",
            "FILTERTREE=[Region].[Geo].[EU]",
            "FILTER=[Region].[N]",
            "FILTER=[Region].[S]",
            "FILTERTREEFACTOR=[Product].[Groups].[Food]" },
          { 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TConsolidate *consolidate = c.Build(*this);
        // Cleared after Build and before Connect, so the log compared below holds this row's
        // requests alone.
        ASSERT_TRUE(FServer->ClearLog());
        const QString command = c.Lines.first();
        ReplyWith(command, MakeOutputReply({ "OK" }));
        // Drops whatever building the object may have notified; the comparison below expects
        // exactly the one connect notice.
        FProbe->Notices.clear();
        QString error;
        EXPECT_TRUE(consolidate->Connect(error)) << qPrintable(error);
        EXPECT_TRUE(consolidate->Connected());
        // Comparing the whole list also proves that there was a single request, not just that the
        // right one was among them.
        EXPECT_EQ(Bodies(), QList<QByteArray>({ Request(c.Lines) }));
        EXPECT_EQ(StrictReasons(), QStringList());
        EXPECT_EQ(FProbe->Notices,
                  QStringList({ "nkConnect C " + consolidate->DesignName() + "_Connect" }));
        QList<int> columns;
        TFieldItemArray loaded;
        for (int i = 0; i < consolidate->Fields()->Count(); ++i) {
            TFieldItem *field = consolidate->Fields()->Items(i);
            // The column is read for active fields alone; -1 is the test's own mark, not a value
            // taken from the inactive field.
            columns.append(field->Active() ? field->CommandIndex() : -1);
            if (field->Active())
                loaded.append(field);
        }
        EXPECT_EQ(columns, c.Columns);
        // Loaded fields are expected in column order, which can differ from the collection: the
        // fields B, V, A, D with columns 4, 5, 3, 6 have to come back as A, B, V, D.
        std::sort(loaded.begin(), loaded.end(), [](TFieldItem *iLeft, TFieldItem *iRight) {
            return iLeft->CommandIndex() < iRight->CommandIndex();
        });
        EXPECT_EQ(consolidate->LoadedFieldItems(), loaded);
        // Several rows use the same command, so a rule left over from this one could answer for
        // the next.
        ASSERT_TRUE(FServer->ClearRules());
        // A new workspace for the next row.
        FWorkspace.reset(new TWorkspace);
    }
}

// The checks in their order with their messages: nothing is sent, nothing disconnects and no
// notice goes out; a value of blanks counts as empty, an inactive field as a field.
TEST_F(ConsolidateServer, ChecksSendNothing)
{
    enum TKind { Tree, Formula, Records, Totals };
    // The rows of a kind fill in one value more each time, which pins the order of the checks:
    // table, dimension, tree or formula, and the fields last. No row adds a field, so even a
    // complete header ends in an error.
    const struct
    {
        const char *Name;
        TKind Kind;
        // The records kinds have neither a dimension nor a second name of their own, so their rows
        // leave both empty and the switch below ignores them.
        const char *Table, *Dimension, *Second; // Second: the tree or the formula
        const char *Error;
    } cases[] = {
        { "tree without table", Tree, " ", "", "", "No table." },
        { "tree dimension of blanks", Tree, "Sales", "  ", "", "No dimension." },
        { "tree without tree", Tree, "Sales", "Product", "", "No tree." },
        { "tree without fields", Tree, "Sales", "Product", "Groups", "No fields." },
        { "formula without dimension", Formula, "Sales", "", "Share", "No dimension." },
        { "formula without formula", Formula, "Sales", "Region", " ", "No formula." },
        { "formula without fields", Formula, "Sales", "Region", "Share", "No fields." },
        { "records without table, without fields", Records, "", "", "", "No table." },
        { "records without fields", Records, "Sales", "", "", "No fields." },
        { "records with totals without table", Totals, "\t", "", "", "No table." },
        { "records with totals without fields", Totals, "Sales", "", "", "No fields." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TConsolidate *consolidate = nullptr;
        // Dimension, tree and formula are set through the concrete type before the object is kept
        // as a TConsolidate; the table is common to all kinds and follows after the switch.
        switch (c.Kind) {
        case Tree: {
            auto *tree = Make<TConsolidateTree>("C");
            tree->SetDimension(c.Dimension);
            tree->SetTree(c.Second);
            consolidate = tree;
            break;
        }
        case Formula: {
            auto *formula = Make<TConsolidateFormula>("C");
            formula->SetDimension(c.Dimension);
            formula->SetFormula(c.Second);
            consolidate = formula;
            break;
        }
        case Records:
            consolidate = Make<TConsolidateRecords>("C");
            break;
        case Totals:
            consolidate = Make<TConsolidateRecordsWithTotals>("C");
            break;
        }
        consolidate->SetTable(c.Table);
        // Emptied after the last setter, so that a notice found below could come from Connect
        // alone.
        FProbe->Notices.clear();
        // Starts with a text that no row expects, so a Connect that fails without writing its
        // message is caught.
        QString error = "stale";
        EXPECT_FALSE(consolidate->Connect(error));
        EXPECT_EQ(error, c.Error);
        EXPECT_FALSE(consolidate->Connected());
        EXPECT_EQ(FProbe->Notices, QStringList());
        // The log is not cleared between the rows, so one request sent by an earlier row would
        // still fail here.
        EXPECT_EQ(Bodies(), QList<QByteArray>());
        FWorkspace.reset(new TWorkspace);
    }

    // An inactive field is a field: the records kind passes its checks with it alone.
    auto *records = Make<TConsolidateRecords>("C");
    records->SetTable("Sales");
    AddField(records, "Region", fkDimension)->SetActive(false);
    // Needed now because this Connect passes the checks and really sends its command.
    ReplyWith("CONSOLIDATE RECORDS", MakeOutputReply({ "OK" }));
    QString error;
    EXPECT_TRUE(records->Connect(error)) << qPrintable(error);
    // Connected, yet without a loaded field: the inactive one satisfies the check for fields but
    // takes no column.
    EXPECT_TRUE(records->LoadedFieldItems().isEmpty());
}

// A missing filter, a refused run and a value with a line break disconnect with the error
// text; CheckConnect runs once while connected and shows its failure.
TEST_F(ConsolidateServer, FailuresDisconnect)
{
    MakeFilters();
    auto *consolidate = Make<TConsolidateRecords>("C");
    consolidate->SetTable("Sales");
    AddField(consolidate, "Amount", fkDouble);
    // Three of the failures below expect this same notice. The checks of the previous test give
    // none, which is the difference between a rejected setup and a failed connect.
    const QString disconnect = "nkDisconnect C ConsolidateRecords_Disconnect";

    // The name is accepted when added; the lookup happens in Connect, and that is where the error
    // appears.
    consolidate->AddFilter("Missing");
    FProbe->Notices.clear();
    QString error;
    EXPECT_FALSE(consolidate->Connect(error));
    EXPECT_EQ(error, "Filter \"Missing\" not found.");
    EXPECT_EQ(FProbe->Notices, QStringList({ disconnect }));
    EXPECT_EQ(Bodies(), QList<QByteArray>());
    // The failure comes while the command is being put together, so no partly written lines may
    // stay behind in it.
    EXPECT_TRUE(consolidate->Command()->Input().isEmpty());
    // Without this the unknown filter would also fail each Connect that follows and hide the case
    // under test.
    consolidate->ClearFilter();

    // Count limits the refusal to one run, since the successful connect at the end uses the same
    // command.
    ASSERT_TRUE(FServer->AddRule({ { "Command", "CONSOLIDATE RECORDS" },
                                   { "Refuse", QJsonArray({ "Error: No way." }) },
                                   { "Count", 1 } }));
    FProbe->Notices.clear();
    EXPECT_FALSE(consolidate->Connect(error));
    // Compares the beginning only, leaving room for further text after the server's message.
    EXPECT_TRUE(error.startsWith("Error: No way.")) << qPrintable(error);
    EXPECT_EQ(FProbe->Notices, QStringList({ disconnect }));
    EXPECT_FALSE(consolidate->Connected());
    // The refused command did reach the server, unlike the one with the missing filter before it
    // and the one with the line break after it.
    EXPECT_EQ(Bodies().size(), 1);

    // A crafted workspace: a caption holding a line break never reaches the server.
    ASSERT_TRUE(FServer->ClearLog());
    TFieldItem *field = consolidate->Fields()->Items(0);
    // The second part of the caption would stand in the request as a TABLE line of its own, so the
    // whole command has to be held back, not just the one value.
    WhileLoading(consolidate, [&] { field->SetCaption("Amount\r\nTABLE=[Other]"); });
    FProbe->Notices.clear();
    EXPECT_FALSE(consolidate->Connect(error));
    EXPECT_EQ(error, "A value holds a line break; the command was not sent.");
    EXPECT_EQ(FProbe->Notices, QStringList({ disconnect }));
    EXPECT_EQ(Bodies(), QList<QByteArray>());
    // Restores the caption, as the next connect would otherwise end in the same error.
    WhileLoading(consolidate, [&] { field->SetCaption("Amount"); });

    // Success: the input filter is loaded before nkConnect; CheckConnect then sends nothing.
    consolidate->AddFilter("F1");
    ReplyWith("CONSOLIDATE RECORDS", MakeOutputReply({ "OK" }));
    FProbe->Notices.clear();
    // Not connected at this point, so CheckConnect does the full connect; the two calls further
    // down find it connected.
    EXPECT_TRUE(consolidate->CheckConnect(error)) << qPrintable(error);
    EXPECT_EQ(FProbe->Notices, QStringList({ "nkConnect C ConsolidateRecords_Connect" }));
    ASSERT_EQ(consolidate->InputFilter()->FilterCount(), 1);
    // F1 stands for the two items N and S of Region, the same pair that its FILTER lines name in
    // the command table.
    EXPECT_EQ(consolidate->InputFilter()->Filters(0)->TreeItemCount(), 2);
    EXPECT_TRUE(consolidate->CheckConnect(error));
    EXPECT_TRUE(consolidate->CheckConnect());
    // One request for three calls of CheckConnect, counted from the ClearLog before the line break
    // case.
    EXPECT_EQ(Bodies().size(), 1);

    // The form without arguments shows the error.
    consolidate->SetTable("");
    // Has to exist before the call: it answers the message box and records it, so the test does
    // not wait for a user. The call fails although the object was connected, which shows that
    // changing the table gave up the connection.
    TModalResponderGuard guard(ModalDone(0));
    EXPECT_FALSE(consolidate->CheckConnect());
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().first().Text, "No table.");
}

// The worksheet functions' lookup: a consolidation of one of the listed classes or a
// descendant, connected once; the two messages and a failed connect.
TEST_F(ConsolidateServer, FindSpreadSheetConsolidate)
{
    auto *records = Make<TConsolidateRecords>("R");
    records->SetTable("Sales");
    AddField(records, "Amount", fkDouble);
    // Has a table but no dimension, so the lookup finds it by name and class and then fails while
    // connecting.
    Make<TConsolidateTree>("T")->SetTable("Sales");
    // An object that exists but is no consolidation: asking for F must give the same message as a
    // name that does not exist.
    Make<TItemsFilter>("F");
    ReplyWith("CONSOLIDATE RECORDS", MakeOutputReply({ "OK" }));
    const TClassArray tree = { &TConsolidateTree::staticMetaObject };
    // The rows with r show that the name is found in any case and that the message repeats the
    // caller's spelling. An empty class list accepts every consolidation, and listing TConsolidate
    // accepts its descendants as well.
    const struct
    {
        const char *Name;
        TClassArray Classes;
        const char *Error; // empty: found and connected
    } cases[] = {
        { "Missing", {}, "Consolidate 'Missing' not found." },
        { "F", {}, "Consolidate 'F' not found." },
        { "r", tree, "Object 'r' is invalid." },
        { "r",
          { &TConsolidateFormula::staticMetaObject, &TConsolidateRecords::staticMetaObject },
          "" },
        { "R", { &TConsolidate::staticMetaObject }, "" },
        { "R", {}, "" },
        { "T", tree, "No dimension." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << " " << c.Error);
        TConsolidate *found = nullptr;
        // The successful rows expect an empty text, so the lookup has to clear the error, not
        // merely leave it alone.
        QString error = "stale";
        EXPECT_EQ(FWorkspace->FindSpreadSheetConsolidate(c.Name, c.Classes, found, error),
                  !*c.Error);
        EXPECT_EQ(error, c.Error);
        // The found object is compared on success alone; the rows with an error make no statement
        // about it.
        if (!*c.Error) {
            EXPECT_EQ(found, records);
            EXPECT_TRUE(records->Connected());
        }
    }
    // Connected by the first that found it; the others read its answer.
    EXPECT_EQ(Bodies().size(), 1);
}

// One row per input kind, record and consolidation kind: the lines appended after the
// caller's own line.
TEST_F(ConsolidateInput, InputCommandLines)
{
    enum TKind { Records, Tree, Formula };
    // The input kind decides the form: ikRecord gives SET RECORD with ITEM lines, the others
    // SPREAD RECORDS with FILTER lines, CREATE and NEEDALLDIMENSIONS. An input filter is left out
    // when the record already gives its dimension: with Region N given, the filter on N and S
    // writes nothing.
    const struct
    {
        const char *Name;
        TKind Kind;
        TInputKind InputKind;
        // Index of the answer's record. For the records kind, record 0 has all its items and
        // record 1 has none; tree and formula answers consist of record 0 alone.
        int Record;
        QStringList Lines;
    } cases[] = {
        { "distribution: a line once, the given dimensions' filters left out",
          Records,
          ikDistribution,
          0,
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "DISTRIBUTION=[Amount].[<<Value>>]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[N]",
            "FILTER=[Year].[2024]",
            "FILTER=[Currency].[EUR]",
            "FILTERTREE=[Product].[Groups].[Food]" } },
        { "record: SET RECORD with ITEM lines, no CREATE",
          Records,
          ikRecord,
          0,
          { "SET RECORD",
            "TABLE=[Sales]",
            "VALUE=[Amount].[<<Value>>]",
            "ITEM=[Region].[N]",
            "ITEM=[Year].[2024]",
            "ITEM=[Currency].[EUR]",
            "ITEM=[Product].[Food]" } },
        { "empty items add nothing; no date given, so the Day filter writes",
          Records,
          ikEqualValueCreateItems,
          1,
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[<<Value>>]",
            "CREATE=True",
            "NEEDALLDIMENSIONS=True",
            "FILTER=[Currency].[EUR]",
            "FILTER=[Day].[2024-01-02]",
            "FILTERTREE=[Product].[Groups].[Food]",
            "FILTER=[Region].[N]",
            "FILTER=[Region].[S]" } },
        { "percent",
          Records,
          ikPercent,
          0,
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "PERCENT=[Amount].[<<Value>>]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[N]",
            "FILTER=[Year].[2024]",
            "FILTER=[Currency].[EUR]",
            "FILTERTREE=[Product].[Groups].[Food]" } },
        { "factor",
          Records,
          ikFactor,
          0,
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "FACTOR=[Amount].[<<Value>>]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[N]",
            "FILTER=[Year].[2024]",
            "FILTER=[Currency].[EUR]",
            "FILTERTREE=[Product].[Groups].[Food]" } },
        { "tree: the node always, Region then given",
          Tree,
          ikTargetValue,
          0,
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "TARGET=[Amount].[<<Value>>]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTERTREE=[Region].[Geo].[EU]",
            "FILTER=[Currency].[EUR]",
            "FILTER=[Day].[2024-01-02]",
            "FILTERTREE=[Product].[Groups].[Food]" } },
        { "tree under the record rule",
          Tree,
          ikRecord,
          0,
          { "SET RECORD",
            "TABLE=[Sales]",
            "VALUE=[Amount].[<<Value>>]",
            "ITEM=[Region].[EU]",
            "ITEM=[Currency].[EUR]",
            "ITEM=[Day].[2024-01-02]",
            "ITEM=[Product].[Food]" } },
        { "formula: the item line, Region given",
          Formula,
          ikDistributionCreateItems,
          0,
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "DISTRIBUTION=[Amount].[<<Value>>]",
            "CREATE=True",
            "NEEDALLDIMENSIONS=True",
            "FILTER=[Region].[EU]",
            "FILTER=[Currency].[EUR]",
            "FILTER=[Day].[2024-01-02]",
            "FILTERTREE=[Product].[Groups].[Food]" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Replaced before Fill and Make, because both work on the current workspace and every row
        // uses the name C again.
        FWorkspace.reset(new TWorkspace);
        Fill();
        TConsolidate *consolidate = nullptr;
        TFieldItem *amount = nullptr;
        if (c.Kind == Records) {
            auto *records = Make<TConsolidateRecords>("C");
            records->SetTable("Sales");
            AddField(records, "Region", fkDimension);
            // A second field on Region: its equal line is left out.
            records->AddFieldItem("Region", "Region", fkDimension, -1);
            // The year counts as a given date: with 2024 in the record the Day filter is left out,
            // while record 1 with its empty year gets FILTER=[Day].[2024-01-02].
            AddField(records, "Year", fkDimension);
            amount = AddField(records, "Amount", fkDouble);
            // Before connecting: the setter disconnects.
            amount->SetInputKind(c.InputKind);
            consolidate = records;
            // The answer holds dimension values as name=caption, and the lines use the name:
            // N=North gives [Region].[N]. The second Region column says n and its line still
            // counts as equal, so the comparison ignores case.
            Connect(consolidate,
                    amount,
                    { { "Region", "String" },
                      { "Region1", "String" },
                      { "Year", "String" },
                      { "Amount", "Double" } },
                    { { "N=North", "n", "2024", 5.0 }, { "", "", "", 1.0 } });
        } else {
            // Tree and formula share the rest of the setup, so the concrete pointer is needed just
            // for the names they set themselves.
            TConsolidate *aggregate = nullptr;
            if (c.Kind == Tree) {
                auto *tree = Make<TConsolidateTree>("C");
                tree->SetDimension("Region");
                tree->SetTree("Geo");
                aggregate = tree;
            } else {
                auto *formula = Make<TConsolidateFormula>("C");
                formula->SetDimension("Region");
                formula->SetFormula("Share");
                aggregate = formula;
            }
            aggregate->SetTable("Sales");
            amount = AddField(aggregate, "Amount", fkDouble);
            // Set ahead of Connect for the same reason as in the records branch.
            amount->SetInputKind(c.InputKind);
            consolidate = aggregate;
            // The answer's columns must match the field's column: Kind and Item come first, which
            // puts Amount at 2 for a formula.
            QList<TReplyWriter::TField> columns
                = { { "Kind", "String" }, { "Item", "String" }, { "Amount", "Double" } };
            QVariantList record = { "Record", "EU=Europe", 5.0 };
            // A tree answer starts with the level. Column and value are prepended together to stay
            // aligned, and Amount moves to 3, the column a tree gives its first field.
            if (c.Kind == Tree) {
                columns.prepend({ "Level", "Integer" });
                record.prepend(1);
            }
            Connect(consolidate, amount, columns, { record });
        }
        // An ASSERT inside the Connect helper leaves just the helper; without this test the row
        // would go on with an object that is not connected.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(consolidate->Connected());
        // Seeded with a line of the caller to show that InputCommand appends and keeps what is
        // there.
        QStringList lines = { "COMMAND" };
        // The value is passed as text and lands unchanged in the brackets after the field, so the
        // placeholder is found again as [Amount].[<<Value>>].
        consolidate->InputCommand(amount, c.Record, "<<Value>>", lines);
        EXPECT_EQ(lines, QStringList({ "COMMAND" }) + c.Lines);
    }
}

// One maker for every record of a rendering: its lines of the input filters, kept per given
// dimensions, follow each record (a date given in record 0, none in record 1).
TEST_F(ConsolidateInput, InputCommandsOfOneFieldFollowEachRecord)
{
    auto *records = Make<TConsolidateRecords>("C");
    records->SetTable("Sales");
    AddField(records, "Region", fkDimension);
    AddField(records, "Year", fkDimension);
    TFieldItem *amount = AddField(records, "Amount", fkDouble);
    amount->SetInputKind(ikDistribution);
    // The middle record has no region and no year, so it needs filter lines that its neighbours
    // leave out.
    Connect(records,
            amount,
            { { "Region", "String" }, { "Year", "String" }, { "Amount", "Double" } },
            { { "N=North", "2024", 5.0 }, { "", "", 1.0 }, { "S", "2023", 2.0 } });
    ASSERT_FALSE(HasFatalFailure());
    // Built once, outside the loop: all records share this one object, so lines kept for one
    // record could show up in another if they were not told apart by the given dimensions.
    const TConsolidate::TInputCommands commands(*records, amount, "<<Value>>");
    // Going back to 1 and 0 asks for both sets of lines a second time, when they may come from
    // what was kept.
    for (const int record : { 0, 1, 2, 1, 0 }) {
        SCOPED_TRACE(record);
        // Command replaces the contents of the list, so the stale line has to be gone;
        // InputCommand below appends and therefore starts from an empty list.
        QStringList lines = { "stale" };
        commands.Command(record, lines);
        QStringList alone;
        // The single call serves as the reference: the shared maker must give the same lines in
        // the same order for each record.
        records->InputCommand(amount, record, "<<Value>>", alone);
        EXPECT_EQ(lines, alone);
        // Records 0 and 2 give a year, 2024 and 2023, and so suppress the Day filter; record 1
        // gives none. This also rules out that both ways agree on the same wrong lines.
        EXPECT_EQ(lines.contains("FILTER=[Day].[2024-01-02]"), record == 1);
    }
}

// A crafted answer item holding a line break gives no lines; the caller's stay.
TEST_F(ConsolidateInput, InputCommandWithLineBreakGivesNothing)
{
    auto *records = Make<TConsolidateRecords>("C");
    records->SetTable("Sales");
    AddField(records, "Region", fkDimension);
    TFieldItem *amount = AddField(records, "Amount", fkDouble);
    amount->SetInputKind(ikDistribution);
    // The item would put a TABLE line of its own into the command if it were copied into a FILTER
    // line as it stands.
    Connect(records,
            amount,
            { { "Region", "String" }, { "Amount", "Double" } },
            { { "N\r\nTABLE=[Other]", 5.0 } });
    ASSERT_FALSE(HasFatalFailure());
    QStringList lines = { "COMMAND" };
    // There is no error to read here: the caller recognises the refusal by its list being
    // unchanged, with none of the lines that were fine on their own added.
    records->InputCommand(amount, 0, "<<Value>>", lines);
    EXPECT_EQ(lines, QStringList({ "COMMAND" }));
}
