// Node codes and pictures of the database tree, the command templates of its context menu, the
// command skeleton and the commands tree's grouping and sort keys.

#include "console/UtilTemplates.h"
#include "core/logic/UtilCommandTable.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

namespace {

// Feeds literal tables of input and expected results to the functions behind the two trees, with
// no server or widget. A kind word becomes a node code and a picture; the code then decides which
// menu entries are visible and, together with the entry and the node's names, which command text
// is built. The codes therefore tie the first tests together, and a changed code has to be
// followed through all their tables. The remaining tests cover the command skeleton, group paths
// and sort keys. Lines joins expected texts with CR LF and turns an empty list into an empty text,
// which stands for no template.
QString Lines(const QStringList &iLines)
{
    return iLines.join(QStringLiteral("\r\n"));
}

// Pins the numbers themselves, since the menu and template tests below use the codes as plain
// literals. An unknown word gives code 1000 and picture -1 and is not an error.
TEST(DatabaseNodeKinds, CodesAndPicturesByKindWord)
{
    const struct
    {
        const char *Kind;
        // Turns the picture of a dimension from 1 to 2 while its code stays 1004, so menus and
        // templates treat both sorts of dimension alike.
        bool Fixed;
        int Code;
        // 0 is a valid picture, the one of the headers. Only -1 means that there is none, so a
        // check for a missing picture must not test for zero.
        int Image;
    } cases[] = {
        { "Calculation", false, 1001, 12 },
        { "Command", false, 1002, 52 },
        { "CommandGroup", false, 1003, 53 },
        { "Dimension", false, 1004, 1 },
        { "Dimension", true, 1004, 2 },
        { "Distribution", false, 1005, 8 },
        { "Double", false, 1006, 5 },
        { "Formula", false, 1007, 55 },
        { "HeaderCalculations", false, 1008, 0 },
        { "HeaderDimensionsFixed", true, 1013, 0 },
        { "HeaderVariables", false, 1018, 0 },
        { "Link", false, 1019, 57 },
        { "Script", false, 1020, 9 },
        { "String", false, 1021, 6 },
        { "Subtable", false, 1022, 10 },
        { "Subtree", false, 1023, 11 },
        { "Table", true, 1024, 3 }, // Fixed matters for dimensions only
        { "Tablecalculation", false, 1025, 51 },
        { "Text", false, 1026, 56 },
        { "Tree", false, 1027, 7 },
        { "Variable", false, 1028, 54 },
        // Kind words compare exactly.
        { "tablecalculation", false, 1000, -1 },
        { "TableCalculation", false, 1000, -1 },
        { "dimension", true, 1000, -1 },
        { "Table ", false, 1000, -1 },
        { "", false, 1000, -1 },
        { "Folder", false, 1000, -1 },
    };
    for (const auto &row : cases) {
        // Dimension appears twice in the table, so the trace adds the flag to tell the two rows
        // apart.
        SCOPED_TRACE(std::string(row.Kind) + (row.Fixed ? " fixed" : ""));
        EXPECT_EQ(DatabaseNodeCode(QString::fromLatin1(row.Kind), row.Fixed), row.Code);
        EXPECT_EQ(DatabaseNodeImage(QString::fromLatin1(row.Kind), row.Fixed), row.Image);
    }
}

// Code and picture are looked up by separate functions. This test holds them together: a kind
// added to one as a header and to the other as an object fails here.
TEST(DatabaseNodeKinds, EveryHeaderHasPictureZeroAndNoOtherKindHas)
{
    // The known kind words, including headers that the table above leaves out. A new kind has to
    // be added by hand, as nothing here lists them from the code under test.
    const char *kinds[] = { "Calculation",
                            "Command",
                            "CommandGroup",
                            "Dimension",
                            "Distribution",
                            "Double",
                            "Formula",
                            "HeaderCalculations",
                            "HeaderCommands",
                            "HeaderCommandGroups",
                            "HeaderDimensions",
                            "HeaderDimensionsCustom",
                            "HeaderDimensionsFixed",
                            "HeaderLinks",
                            "HeaderScripts",
                            "HeaderTables",
                            "HeaderTexts",
                            "HeaderVariables",
                            "Link",
                            "Script",
                            "String",
                            "Subtable",
                            "Subtree",
                            "Table",
                            "Tablecalculation",
                            "Text",
                            "Tree",
                            "Variable" };
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        const int code = DatabaseNodeCode(QString::fromLatin1(kind), false);
        // Both sides must agree for each kind. HeaderCalculations has code 1008 and picture 0, so
        // both are true; Formula has 1007 and 55, so both are false.
        EXPECT_EQ(IsHeaderNodeCode(code), DatabaseNodeImage(QString::fromLatin1(kind), false) == 0);
        // Fixes both ends of the header range. Its neighbours are Formula with 1007 and Link with
        // 1019, so a range that is one too wide at either end fails on them.
        EXPECT_EQ(IsHeaderNodeCode(code), code >= 1008 && code <= 1018);
    }
}

// Visibility depends on the code alone, not on the node's name or parents. Headers offer New and
// nothing else, and objects offer anything but New.
TEST(TemplateMenu, VisibleEntriesByCode)
{
    // Entries in menu order: New Edit Clean Empty Delete Items Records Summary Run.
    const TTemplateEntry entries[]
        = { TTemplateEntry::New,     TTemplateEntry::Edit,    TTemplateEntry::Clean,
            TTemplateEntry::Empty,   TTemplateEntry::Delete,  TTemplateEntry::Items,
            TTemplateEntry::Records, TTemplateEntry::Summary, TTemplateEntry::Run };
    // The codes 999 and 1029 lie just outside the known range and 1000 is the unknown kind; none
    // of them shows an entry.
    const struct
    {
        int Code;
        // The position decides, not the letter, because E stands for Edit and Empty and R for
        // Records and Run. In "-E--DIRS-" for 1022 the R is at index 6 and means Records; in
        // "-E--D---R" for 1001 it is at index 8 and means Run.
        const char *Visible; // one letter per entry
    } cases[] = {
        { 1000, "---------" }, { 1001, "-E--D---R" }, { 1002, "-E--D---R" }, { 1003, "-E--DI--R" },
        { 1004, "-ECEDI---" }, { 1005, "-E--DI---" }, { 1006, "-E--D----" }, { 1007, "-E--DI---" },
        { 1008, "N--------" }, { 1011, "N--------" }, { 1018, "N--------" }, { 1019, "-E--D----" },
        { 1020, "-E--D---R" }, { 1021, "-E--D----" }, { 1022, "-E--DIRS-" }, { 1023, "-E--DI---" },
        { 1024, "-ECED-RS-" }, { 1025, "-E--D----" }, { 1026, "-E--D----" }, { 1027, "-E--DI---" },
        { 1028, "-E--D----" }, { 999, "---------" },  { 1029, "---------" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Code);
        // The 9 has to match both the entries array and the length of each string. A new entry
        // needs all three changed, with its letter at the same index as its place in the array.
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            // Anything other than a dash counts as visible, so a wrong letter in the table goes
            // unnoticed while a shifted one fails.
            EXPECT_EQ(TemplateVisible(entries[i], row.Code), row.Visible[i] != '-');
        }
    }
}

// Compares the complete text, because the order of the lines matters as well as their content. The
// parameters run from the outermost object to the node itself: a subtree gives DIMENSION, TREE,
// SUBTREE.
TEST(Templates, WholeTextsByEntryAndCode)
{
    // Some entries write another word than their name: Empty writes CLEAR, next to Clean with
    // CLEAN, and Summary writes CONSOLIDATE RECORDS. The record limit also differs on purpose of
    // the table: 10000 for a table and 100000 for a subtable.
    const struct
    {
        const char *Name;
        TTemplateEntry Entry;
        // Code, name, parent and grandparent, from the inside out. { 1023, "Europe", "Geo",
        // "Region" } is the subtree Europe of tree Geo in dimension Region. A name that is needed
        // but empty leaves empty brackets and does not suppress the template. New takes only the
        // code: the "x" of its rows does not appear in the result.
        TDatabaseNode Node;
        // Written without line breaks, which the Lines function adds. Empty brackets or an open
        // equals sign mark values still to be filled in.
        QStringList Lines; // empty: no template
    } cases[] = {
        { "new calculation",
          TTemplateEntry::New,
          { 1008, "Calculations", "", "" },
          { "CREATE CALCULATION", "CALCULATION=[]" } },
        { "new command",
          TTemplateEntry::New,
          { 1009, "x", "", "" },
          { "CREATE COMMAND", "COMMAND=[]" } },
        { "new command group",
          TTemplateEntry::New,
          { 1010, "x", "", "" },
          { "CREATE COMMAND GROUP", "COMMANDGROUP=[]" } },
        { "new dimension 1011",
          TTemplateEntry::New,
          { 1011, "x", "", "" },
          { "CREATE DIMENSION", "DIMENSION=[]" } },
        { "new dimension 1012",
          TTemplateEntry::New,
          { 1012, "x", "", "" },
          { "CREATE DIMENSION", "DIMENSION=[]" } },
        { "new dimension 1013",
          TTemplateEntry::New,
          { 1013, "x", "", "" },
          { "CREATE DIMENSION", "DIMENSION=[]" } },
        { "new link",
          TTemplateEntry::New,
          { 1014, "x", "", "" },
          { "CREATE LINK", "LINK=[]", "SOURCE=[]", "DESTINATION=[]" } },
        { "new script",
          TTemplateEntry::New,
          { 1015, "x", "", "" },
          { "CREATE SCRIPT", "SCRIPT=[]", "LANGUAGE=[]" } },
        { "new table",
          TTemplateEntry::New,
          { 1016, "x", "", "" },
          { "CREATE TABLE", "TABLE=[]", "DIMENSION=[]", "DOUBLE=[]", "STRING=[]" } },
        { "new text", TTemplateEntry::New, { 1017, "x", "", "" }, { "CREATE TEXT", "TEXT=[]" } },
        { "new variable",
          TTemplateEntry::New,
          { 1018, "x", "", "" },
          { "CREATE VARIABLE", "VARIABLE=[]", "VALUE=[]" } },
        { "new on an object", TTemplateEntry::New, { 1024, "Sales", "", "" }, {} },

        { "delete calculation",
          TTemplateEntry::Delete,
          { 1001, "YearEnd", "", "" },
          { "DELETE CALCULATION", "CALCULATION=[YearEnd]" } },
        { "delete command",
          TTemplateEntry::Delete,
          { 1002, "N", "", "" },
          { "DELETE COMMAND", "COMMAND=[N]" } },
        { "delete command group",
          TTemplateEntry::Delete,
          { 1003, "N", "", "" },
          { "DELETE COMMAND GROUP", "COMMANDGROUP=[N]" } },
        { "delete dimension",
          TTemplateEntry::Delete,
          { 1004, "N", "", "" },
          { "DELETE DIMENSION", "DIMENSION=[N]" } },
        { "delete distribution",
          TTemplateEntry::Delete,
          { 1005, "N", "P", "" },
          { "DELETE DISTRIBUTION", "DIMENSION=[P]", "DISTRIBUTION=[N]" } },
        { "delete double",
          TTemplateEntry::Delete,
          { 1006, "N", "P", "" },
          { "DELETE TABLE DOUBLE", "TABLE=[P]", "DOUBLE=[N]" } },
        { "delete formula",
          TTemplateEntry::Delete,
          { 1007, "N", "P", "" },
          { "DELETE FORMULA", "DIMENSION=[P]", "FORMULA=[N]" } },
        { "delete link",
          TTemplateEntry::Delete,
          { 1019, "N", "", "" },
          { "DELETE LINK", "LINK=[N]" } },
        { "delete script",
          TTemplateEntry::Delete,
          { 1020, "N", "", "" },
          { "DELETE SCRIPT", "SCRIPT=[N]" } },
        { "delete string",
          TTemplateEntry::Delete,
          { 1021, "Region", "Sales", "" },
          { "DELETE TABLE STRING", "TABLE=[Sales]", "STRING=[Region]" } },
        { "delete subtable",
          TTemplateEntry::Delete,
          { 1022, "N", "P", "" },
          { "DELETE SUBTABLE", "TABLE=[P]", "SUBTABLE=[N]" } },
        { "delete subtree",
          TTemplateEntry::Delete,
          { 1023, "N", "P", "G" },
          { "DELETE SUBTREE", "DIMENSION=[G]", "TREE=[P]", "SUBTREE=[N]" } },
        { "delete table",
          TTemplateEntry::Delete,
          { 1024, "N", "", "" },
          { "DELETE TABLE", "TABLE=[N]" } },
        { "delete table calculation",
          TTemplateEntry::Delete,
          { 1025, "N", "P", "" },
          { "DELETE TABLECALCULATION", "TABLE=[P]", "TABLECALCULATION=[N]" } },
        { "delete text",
          TTemplateEntry::Delete,
          { 1026, "N", "", "" },
          { "DELETE TEXT", "TEXT=[N]" } },
        { "delete tree",
          TTemplateEntry::Delete,
          { 1027, "N", "P", "" },
          { "DELETE TREE", "DIMENSION=[P]", "TREE=[N]" } },
        { "delete variable",
          TTemplateEntry::Delete,
          { 1028, "N", "", "" },
          { "DELETE VARIABLE", "VARIABLE=[N]" } },
        { "delete header", TTemplateEntry::Delete, { 1016, "Tables", "", "" }, {} },
        { "delete unknown", TTemplateEntry::Delete, { 1000, "N", "", "" }, {} },

        { "edit string",
          TTemplateEntry::Edit,
          { 1021, "Region", "Sales", "" },
          { "EDIT TABLE STRING", "TABLE=[Sales]", "STRING=[Region]", "NAME=[]" } },
        { "edit subtree",
          TTemplateEntry::Edit,
          { 1023, "Europe", "Geo", "Region" },
          { "EDIT SUBTREE", "DIMENSION=[Region]", "TREE=[Geo]", "SUBTREE=[Europe]", "NAME=[]" } },
        { "edit subtree without grandparent",
          TTemplateEntry::Edit,
          { 1023, "Europe", "Geo", "" },
          { "EDIT SUBTREE", "DIMENSION=[]", "TREE=[Geo]", "SUBTREE=[Europe]", "NAME=[]" } },
        { "edit command group",
          TTemplateEntry::Edit,
          { 1003, "Nightly", "", "" },
          { "EDIT COMMAND GROUP", "COMMANDGROUP=[Nightly]", "NAME=[]" } },
        { "edit variable",
          TTemplateEntry::Edit,
          { 1028, "Rate", "", "" },
          { "EDIT VARIABLE", "VARIABLE=[Rate]", "NAME=[]", "VALUE=[]" } },
        { "edit header", TTemplateEntry::Edit, { 1011, "Dimensions", "", "" }, {} },

        { "clean dimension",
          TTemplateEntry::Clean,
          { 1004, "Region", "", "" },
          { "CLEAN DIMENSION", "DIMENSION=[Region]" } },
        { "clean table",
          TTemplateEntry::Clean,
          { 1024, "Sales", "", "" },
          { "CLEAN TABLE", "TABLE=[Sales]" } },
        { "clean subtable", TTemplateEntry::Clean, { 1022, "Q1", "Sales", "" }, {} },
        { "empty dimension",
          TTemplateEntry::Empty,
          { 1004, "Region", "", "" },
          { "CLEAR DIMENSION", "DIMENSION=[Region]" } },
        { "empty table",
          TTemplateEntry::Empty,
          { 1024, "Sales", "", "" },
          { "CLEAR TABLE", "TABLE=[Sales]" } },

        { "items command group",
          TTemplateEntry::Items,
          { 1003, "N", "", "" },
          { "SHOW COMMAND GROUP COMMANDS", "COMMANDGROUP=[N]" } },
        { "items dimension",
          TTemplateEntry::Items,
          { 1004, "N", "", "" },
          { "SHOW ITEMS", "DIMENSION=[N]" } },
        { "items distribution",
          TTemplateEntry::Items,
          { 1005, "N", "P", "" },
          { "SHOW DISTRIBUTION ITEMS", "DIMENSION=[P]", "DISTRIBUTION=[N]" } },
        { "items formula",
          TTemplateEntry::Items,
          { 1007, "N", "P", "" },
          { "SHOW FORMULA ITEMS", "DIMENSION=[P]", "FORMULA=[N]" } },
        { "items subtable",
          TTemplateEntry::Items,
          { 1022, "N", "P", "" },
          { "SHOW SUBTABLE ITEMS", "TABLE=[P]", "SUBTABLE=[N]" } },
        { "items subtree",
          TTemplateEntry::Items,
          { 1023, "N", "P", "G" },
          { "SHOW SUBTREE ITEMS", "DIMENSION=[G]", "TREE=[P]", "SUBTREE=[N]" } },
        { "items tree",
          TTemplateEntry::Items,
          { 1027, "N", "P", "" },
          { "SHOW TREE ITEMS", "DIMENSION=[P]", "TREE=[N]" } },
        { "items table", TTemplateEntry::Items, { 1024, "N", "", "" }, {} },

        { "records table",
          TTemplateEntry::Records,
          { 1024, "Sales", "", "" },
          { "SHOW RECORDS", "TABLE=[Sales]", "MAXRECORDS=10000" } },
        { "records subtable",
          TTemplateEntry::Records,
          { 1022, "Q1", "Sales", "" },
          { "SHOW RECORDS", "TABLE=[Sales]", "SUBTABLE=[Q1]", "MAXRECORDS=100000" } },
        { "summary table",
          TTemplateEntry::Summary,
          { 1024, "Sales", "", "" },
          { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "MAXRECORDS=10000" } },
        { "summary subtable",
          TTemplateEntry::Summary,
          { 1022, "Q1", "Sales", "" },
          { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUBTABLE=[Q1]", "MAXRECORDS=100000" } },
        { "records dimension", TTemplateEntry::Records, { 1004, "Region", "", "" }, {} },

        { "run calculation",
          TTemplateEntry::Run,
          { 1001, "YearEnd", "", "" },
          { "RUN CALCULATION", "CALCULATION=[YearEnd]" } },
        { "run command",
          TTemplateEntry::Run,
          { 1002, "DailyImport", "", "" },
          { "RUN COMMAND", "COMMAND=[DailyImport]" } },
        { "run command group",
          TTemplateEntry::Run,
          { 1003, "Nightly", "", "" },
          { "RUN COMMAND GROUP", "COMMANDGROUP=[Nightly]" } },
        { "run script",
          TTemplateEntry::Run,
          { 1020, "Cleanup", "", "" },
          { "RUN SCRIPT", "SCRIPT=[Cleanup]", "DOUBLEINPUT1=", "STRINGINPUT1=" } },
        { "run text", TTemplateEntry::Run, { 1026, "Readme", "", "" }, {} },

        // Names go in as they stand.
        { "name with bracket",
          TTemplateEntry::Delete,
          { 1024, "a]b", "", "" },
          { "DELETE TABLE", "TABLE=[a]b]" } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        // The call is to the function at the top, while row.Lines is the member. For a row without
        // a template the joined text is empty, so this also checks that nothing is returned.
        EXPECT_EQ(DatabaseTemplate(row.Entry, row.Node), Lines(row.Lines));
        // Every row with a template also shows its entry, and the other way round.
        EXPECT_EQ(TemplateVisible(row.Entry, row.Node.Code), !row.Lines.isEmpty());
    }
}

// The last line of a template stays open, unlike in a command skeleton, where the last line is
// ended too.
TEST(Templates, NoTrailingLineBreak)
{
    // Running a script gives four lines, which makes three breaks between them and none at the
    // end.
    const QString text = DatabaseTemplate(TTemplateEntry::Run, { 1020, "Cleanup", "", "" });
    EXPECT_TRUE(text.endsWith(QStringLiteral("STRINGINPUT1=")));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 3);
    // Counted again as bare line feeds: the same number as of CR LF pairs means that no line feed
    // stands without its carriage return.
    EXPECT_EQ(text.count(u'\n'), 3);
}

// Builds the parameter list that CommandSkeleton reads, one record per parameter. The values of a
// record are matched to the fields by position, so each record needs as many values as there are
// fields. Other field names can be passed to test a missing field or another spelling.
TCommandTable ParameterTable(const QList<QStringList> &iRecords,
                             const QStringList &iFields = { "Parameter", "Properties" })
{
    TCommandTable table;
    // The fields are set up before the records, numbered from 0 in the order given.
    for (int i = 0; i < iFields.size(); ++i)
        table.AddField(TField { i, iFields.at(i), ftString });
    for (const QStringList &record : iRecords) {
        TVariantArray values;
        for (const QString &value : record)
            values.append(value);
        table.AddRecord(values);
    }
    return table;
}

// The name and the keys come out in upper case whatever their spelling in the table, and the
// parameters keep the order of the records.
TEST(CommandSkeleton, NameThenKeysEachEndedByCrLf)
{
    QString text;
    // A parameter counts as needed when the word occurs anywhere in its properties, in any case.
    // "optional, needed later" therefore gives MAXRECORDS=[Needed], although it starts with
    // optional, while "Optional, Repeatable" leaves FILTER= open.
    ASSERT_TRUE(CommandSkeleton(QStringLiteral("Show Items"),
                                ParameterTable({ { "Dimension", "Needed" },
                                                 { "find", "Optional" },
                                                 { "MaxRecords", "optional, needed later" },
                                                 { "FILTER", "Optional, Repeatable" } }),
                                text));
    EXPECT_EQ(text,
              QStringLiteral("SHOW ITEMS\r\nDIMENSION=[Needed]\r\nFIND=\r\nMAXRECORDS=[Needed]\r\n"
                             "FILTER=\r\n"));

    // The same text variable is used again to show that the result replaces the old content. A
    // command without parameters is no failure: it gives its name and a line break.
    ASSERT_TRUE(CommandSkeleton(QStringLiteral("save database"), ParameterTable({}), text));
    EXPECT_EQ(text, QStringLiteral("SAVE DATABASE\r\n"));
}

TEST(CommandSkeleton, MissingFieldGivesNothing)
{
    // Starts with content so that the check below can tell a cleared text from one that was never
    // touched.
    QString text = QStringLiteral("old");
    // The table has the Parameter field but no Properties, and one missing field is enough to
    // fail.
    EXPECT_FALSE(
        CommandSkeleton(QStringLiteral("X"), ParameterTable({ { "A" } }, { "Parameter" }), text));
    EXPECT_TRUE(text.isEmpty());
    // Field names are found without regard to case.
    EXPECT_TRUE(
        CommandSkeleton(QStringLiteral("X"),
                        ParameterTable({ { "a", "NEEDED" } }, { "parameter", "PROPERTIES" }),
                        text));
    // The marker is always spelled [Needed], even when the table says NEEDED; it is not copied
    // from the properties.
    EXPECT_EQ(text, QStringLiteral("X\r\nA=[Needed]\r\n"));
}

// A group path names the nested groups from the outside in, and these parts become the levels of
// the tree.
TEST(CommandsTreeKeys, GroupPathsSplitTrimmedWithoutEmptyParts)
{
    // Parts are trimmed before the empty ones are dropped. " / " splits into two blanks that
    // become empty only by trimming, so the other order would leave two groups without a name. An
    // empty list means that no group is named.
    const struct
    {
        const char *Group;
        QStringList Parts;
    } cases[] = {
        { "Tables", { "Tables" } },
        { "Tables/Records", { "Tables", "Records" } },
        { "Tables / Records", { "Tables", "Records" } },
        { "/Tables//Records/", { "Tables", "Records" } },
        { "", {} },
        { " / ", {} },
        { "tables", { "tables" } }, // case kept: groups are looked up exactly
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Group);
        // Compares the whole list, so order, number and case of the parts all count.
        EXPECT_EQ(CommandGroupPath(QString::fromLatin1(row.Group)), row.Parts);
    }
}

// The sort key combines the sort of node with its text. The sort of node is compared first, and
// the text decides only between two groups or two commands.
TEST(CommandsTreeKeys, GroupsFirstThenAlphabeticalWithoutCase)
{
    // The flags are true for a command and false for a group. The lambda reduces the three-way
    // result to "comes before", so equal keys give false in both directions.
    const auto less
        = [](bool iLeftCommand, const char *iLeft, bool iRightCommand, const char *iRight) {
              return CompareCommandsTreeKeys(
                         CommandsTreeSortKey(iLeftCommand, QString::fromLatin1(iLeft)),
                         CommandsTreeSortKey(iRightCommand, QString::fromLatin1(iRight)))
                  < 0;
          };
    // By character code "Beta" would come before "alpha", as capitals have the lower codes. The
    // pair therefore fails if case is not ignored.
    EXPECT_TRUE(less(false, "alpha", false, "Beta"));
    // The pair the other way round, so a comparison that calls everything smaller does not pass.
    EXPECT_FALSE(less(false, "Beta", false, "alpha"));
    EXPECT_TRUE(less(true, "alpha", true, "Beta"));
    // The text alone would put ALPHA first. The group Zeta still precedes it because groups come
    // before commands.
    EXPECT_TRUE(less(false, "Zeta", true, "ALPHA"));
    EXPECT_FALSE(less(true, "ALPHA", false, "Zeta"));
    // Keys that differ only in case are equal, not merely close. The comparison gives no order
    // between them, so it must not be used to tell whether two names are identical.
    EXPECT_EQ(CompareCommandsTreeKeys(CommandsTreeSortKey(true, QStringLiteral("Show")),
                                      CommandsTreeSortKey(true, QStringLiteral("SHOW"))),
              0);
}

} // namespace
