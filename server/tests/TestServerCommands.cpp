// Sessions, the catalogue, items and trees, and the console's commands against the demo
// database, read back with the core reply reader.

#include "ServerTestClient.h"

#include <QRegularExpression>

namespace {

// Runs command scripts against a real server and compares the replies with the demo database's
// contents. The TServerTest base starts a server and logs on as "Sys" before each test, so a test
// that clears a table or ends its session does not disturb the next. Most checks go through
// Accepted or Refused, which send the lines with the session line and test the outcome, and then
// through Rows, which turns records into text. Tests that send lines no client would write must
// first call SetStrict(false).
const QStringList CaptionFields { "Caption1", "Caption2", "Caption3", "Caption4", "Caption5",
                                  "Caption6", "Caption7", "Caption8", "Caption9", "Caption10" };

// Gives one text per record, with the values of the named fields joined by "|". Values are
// compared as text, so a boolean reads "false" and the double 100 reads "100". Fields are looked
// up by name, so their order in the reply does not matter here.
QStringList Rows(const TTestReply &iReply, const QStringList &iFields)
{
    QStringList rows;
    for (qint32 r = 0; r < iReply.Table.RecordCount(); ++r) {
        QStringList values;
        for (const QString &field : iFields)
            values.append(iReply.Value(r, field).toString());
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

} // namespace

// Adds nothing to the base; the class exists to give its tests their group name. The same goes for
// the other empty fixtures below.
class Session : public TServerTest
{
};

TEST_F(Session, LogonGivesOneRecordWithTheSessionAndTheRights)
{
    // No client sends "Uid=" with the logon; the server ignores it.
    ASSERT_TRUE(FServer.SetStrict(false));
    TTestReply reply;
    // The last argument keeps Run from adding its own session line, so the "Uid=" in the list is
    // the only one sent.
    ASSERT_TRUE(FClient.Run(
        { "CONNECT", "USER=Designer", "PASSWORD=design", "DATABASE=Demo", "Uid=ignored" },
        reply,
        false));
    ASSERT_TRUE(reply.Accepted()) << reply.Error().toStdString();
    EXPECT_EQ(reply.FieldNames(), (QStringList { "Uid", "Sys", "Admin", "Designer", "Domain" }));
    EXPECT_EQ(reply.FieldTypes(),
              (QStringList { "String", "Boolean", "Boolean", "Boolean", "String" }));
    ASSERT_EQ(reply.Table.RecordCount(), 1);
    // An identifier in braces with upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12;
    // the repeated part of the pattern covers the three middle groups.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
            .match(reply.Value(0, "Uid").toString())
            .hasMatch());
    // The three rights are separate flags: "Designer" has its own without having "Sys" or "Admin".
    EXPECT_EQ(Rows(reply, { "Sys", "Admin", "Designer", "Domain" }),
              QStringList { "false|false|true|DEMO" });
    // FClient still holds the session from SetUp, because Run does not store the "Uid" of a reply;
    // only Logon does.
    EXPECT_NE(reply.Value(0, "Uid").toString(), FClient.Uid()) << "a new session for every logon";
}

// An unknown user gets the same text as a wrong password, so the reply does not tell which of the
// two was at fault. An unknown database is named in its own message.
TEST_F(Session, LogonRefusals)
{
    struct TCase
    {
        const char *Name;
        QStringList Lines;
        const char *Error;
    };
    // The viewer's password is "view", so "View" differs from it by case alone. "Sys " differs
    // from a valid user by its trailing blank, which the server must not trim.
    const TCase cases[] = {
        { "wrong password",
          { "CONNECT", "USER=Designer", "PASSWORD=wrong", "DATABASE=Demo" },
          "Error: Invalid user or password.\nCommand: CONNECT" },
        { "password compared exactly",
          { "CONNECT", "USER=Viewer", "PASSWORD=View", "DATABASE=Demo" },
          "Error: Invalid user or password.\nCommand: CONNECT" },
        { "unknown user",
          { "CONNECT", "USER=Nobody", "PASSWORD=", "DATABASE=Demo" },
          "Error: Invalid user or password.\nCommand: CONNECT" },
        { "user sent untrimmed",
          { "CONNECT", "USER=Sys ", "PASSWORD=", "DATABASE=Demo" },
          "Error: Invalid user or password.\nCommand: CONNECT" },
        { "unknown database",
          { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Other" },
          "Error: Database \"Other\" not found.\nCommand: CONNECT" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TTestReply reply;
        ASSERT_TRUE(FClient.Run(row.Lines, reply, false));
        // Error() joins the output lines with a line break, so this compares the message and the
        // "Command:" line at once and fails on any additional line.
        EXPECT_EQ(reply.Error(), QString::fromUtf8(row.Error));
        EXPECT_EQ(reply.Table.FieldCount(), 0);
    }
    // A client of its own, so that the second logon does not replace the session that FClient
    // holds.
    TTestClient other(FServer);
    EXPECT_TRUE(other.Logon(QStringLiteral("sYS"), QString())) << "the user compares without case";
}

TEST_F(Session, EveryOtherCommandNeedsALiveSessionLine)
{
    // Missing and misplaced session lines are what no client sends.
    ASSERT_TRUE(FServer.SetStrict(false));
    TTestReply reply;
    ASSERT_TRUE(FClient.Run({ "SHOW TABLES" }, reply, false));
    EXPECT_EQ(reply.Error(), QStringLiteral("Error: Not logged on.\nCommand: SHOW TABLES"));
    // The identifier has the right form but belongs to no session, so the server has to look it up
    // and not just check its shape.
    ASSERT_TRUE(
        FClient.Run({ "SHOW TABLES", "Uid={00000000-0000-0000-0000-000000000000}" }, reply, false));
    EXPECT_EQ(reply.Output.value(0), QStringLiteral("Error: Not logged on."));
    // Only the last "Uid=" line counts.
    ASSERT_TRUE(FClient.Run({ "SHOW TABLES", "Uid=" + FClient.Uid(), "Uid={BAD}" }, reply, false));
    EXPECT_EQ(reply.Output.value(0), QStringLiteral("Error: Not logged on."));
    // The same two kinds of line in the opposite order: now the valid session comes last and the
    // bad one before it is passed over.
    ASSERT_TRUE(FClient.Run({ "SHOW TABLES", "Uid={BAD}", "Uid=" + FClient.Uid() }, reply, false));
    EXPECT_TRUE(reply.Accepted());

    // Ends the session on the server, while FClient keeps its "Uid". The two runs below therefore
    // send a session line that was valid a moment ago.
    Accepted({ "DISCONNECT" });
    ASSERT_TRUE(FClient.Run({ "SHOW TABLES" }, reply));
    EXPECT_EQ(reply.Output.value(0), QStringLiteral("Error: Not logged on."));
    // A second DISCONNECT is refused like any other command without a live session; it is not
    // quietly accepted.
    ASSERT_TRUE(FClient.Run({ "DISCONNECT" }, reply));
    EXPECT_EQ(reply.Output.value(0), QStringLiteral("Error: Not logged on."));
}

// Sends each change as "Viewer" and expects the same refusal, then reads the data back to see that
// the refused commands had no effect.
TEST_F(Session, AUserWithoutRightsIsRefusedEveryChange)
{
    TTestClient viewer(FServer);
    ASSERT_TRUE(viewer.Logon(QStringLiteral("Viewer"), QStringLiteral("view")));
    // "EDIT SUBTREE" is refused here too, although it changes nothing even for a user with rights:
    // the right is checked for the command, not for its effect. A new command that changes data
    // belongs in this list.
    const QStringList changes[] = {
        { "SET FILE", "FILE=[Workspace/New]", "TEXT=x" },
        { "DELETE FILE", "FILE=[Workspace/Sales]" },
        { "DELETE DIRECTORY", "DIRECTORY=[Workspace]" },
        { "CREATE DIRECTORY", "DIRECTORY=[/Q3]" },
        { "RENAME FILE", "FILE=[Workspace/Sales]", "NAME=[Other]" },
        { "SAVE DATABASE" },
        { "RUN CALCULATION", "CALCULATION=[YearEnd]" },
        { "CLEAR TABLE", "TABLE=[Sales]" },
        { "EDIT SUBTREE", "DIMENSION=[Region]", "TREE=[Geo]", "SUBTREE=[Europe]", "NAME=[]" },
    };
    for (const QStringList &lines : changes) {
        SCOPED_TRACE(lines.first().toStdString());
        TTestReply reply;
        ASSERT_TRUE(viewer.Run(lines, reply));
        EXPECT_EQ(reply.Output,
                  (QStringList { "Error: Access denied.", "Command: " + lines.first() }));
    }
    // The refusal text alone would not show that nothing happened. This file would be gone if
    // either DELETE FILE or DELETE DIRECTORY had been carried out.
    EXPECT_TRUE(QFile::exists(FServer.FilesDir() + "/Workspace/Sales"));
    TTestReply reply;
    // Reading stays open to the viewer. All 12 records of Sales must remain after the refused
    // CLEAR TABLE.
    ASSERT_TRUE(viewer.Run({ "SHOW RECORDS", "TABLE=[Sales]", "MAXRECORDS=10000" }, reply));
    EXPECT_EQ(reply.Table.RecordCount(), 12);
}

class Catalogue : public TServerTest
{
};

TEST_F(Catalogue, ShowDimensions)
{
    const TTestReply reply = Accepted({ "SHOW DIMENSIONS" });
    EXPECT_EQ(reply.FieldNames(), (QStringList { "Dimension", "Fixed", "Group", "OriginalName" }));
    EXPECT_EQ(reply.FieldTypes(), (QStringList { "String", "Boolean", "String", "String" }));
    // The columns are taken in the reply's own order, which the check of the field names above has
    // already fixed. The order of the records counts as well.
    EXPECT_EQ(Rows(reply, reply.FieldNames()),
              (QStringList { "Region|false||Region",
                             "Product|false||Product",
                             "Currency|true||Currency",
                             "Day|true|Date|Day",
                             "Month|true|Date|Month",
                             "Year|true|Date|Year",
                             "Hour|true|Time|Hour" }));
    // Statistic lines have the form name=value; "Records" must agree with the seven rows above.
    EXPECT_EQ(reply.StatisticValue("Records"), QStringLiteral("7"));
    // The time differs from run to run, so only its presence is checked.
    EXPECT_FALSE(reply.StatisticValue("Server Milliseconds").isEmpty());
}

// The dimension is found with or without brackets, with blanks around it and in another case. The
// reply gives the stored name "Region" each time, not the name as it was sent.
TEST_F(Catalogue, ShowDimensionInBothBracketForms)
{
    QStringList fields { "Dimension" };
    // Counts from 1 to give CaptionText1 to CaptionText10. These are not the Caption1 to Caption10
    // of the item commands, so CaptionFields cannot be used.
    for (int i = 1; i <= 10; ++i)
        fields.append(QStringLiteral("CaptionText%1").arg(i));
    fields.append("StandardAttributes");
    for (const char *line : { "DIMENSION=[Region]", "DIMENSION=Region", "DIMENSION= region " }) {
        SCOPED_TRACE(line);
        const TTestReply reply = Accepted({ "SHOW DIMENSION", line });
        EXPECT_EQ(reply.FieldNames(), fields);
        // Two of the ten captions are filled, so eight empty ones stand between "English" and the
        // attributes. The brackets around "Time zone, UTC" keep its comma from reading as a
        // separator in the list.
        EXPECT_EQ(
            Rows(reply, fields),
            QStringList { "Region|Deutsch|English|||||||||Currency, Language, [Time zone, UTC]" });
    }
    EXPECT_EQ(Refused({ "SHOW DIMENSION", "DIMENSION=[Nope]" }),
              QStringLiteral("Error: Dimension \"Nope\" not found.\nCommand: SHOW DIMENSION"));
}

TEST_F(Catalogue, NameListsOfDimensionsAndTables)
{
    struct TCase
    {
        QStringList Lines;
        const char *Field;
        QStringList Names;
    };
    // An empty name, as in "TABLE=[]", gives an empty list, whereas an unknown name is refused, as
    // checked after the loop. "[sales]" shows that table names compare without case.
    const TCase cases[] = {
        { { "SHOW FORMULAS", "DIMENSION=Region" }, "Formula", { "Overview" } },
        { { "SHOW FORMULAS", "DIMENSION=Day" }, "Formula", {} },
        { { "SHOW TREES", "DIMENSION=Product" }, "Tree", { "Groups", "Flat" } },
        { { "SHOW SUBTREES", "DIMENSION=[Product]", "TREE=[Groups]" },
          "Subtree",
          { "HardwareOnly" } },
        { { "SHOW SUBTREES", "DIMENSION=[Product]", "TREE=[Flat]" }, "Subtree", {} },
        { { "SHOW TABLES" }, "Table", { "Sales", "Calls", "Plan" } },
        { { "SHOW SUBTABLES", "TABLE=[Sales]" }, "Subtable", { "Q1", "Germany Only" } },
        { { "SHOW SUBTABLES", "TABLE=[]" }, "Subtable", {} },
        { { "SHOW TABLECALCULATIONS", "TABLE=[sales]" }, "Tablecalculation", { "Half" } },
        { { "SHOW TABLECALCULATIONS", "TABLE=[]" }, "Tablecalculation", {} },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Lines.join('|').toStdString());
        const TTestReply reply = Accepted(row.Lines);
        // Checked for the empty lists too: a reply without records must still carry its one
        // column.
        EXPECT_EQ(reply.FieldNames(), QStringList { QString::fromUtf8(row.Field) });
        EXPECT_EQ(reply.Column(QString::fromUtf8(row.Field)), row.Names);
    }
    EXPECT_EQ(Refused({ "SHOW SUBTABLES", "TABLE=[Nope]" }),
              QStringLiteral("Error: Table \"Nope\" not found.\nCommand: SHOW SUBTABLES"));
    // "Geo" exists, but in the dimension Region. Trees are looked up within the dimension of the
    // request, so the name does not count for Product.
    EXPECT_EQ(
        Refused({ "SHOW SUBTREES", "DIMENSION=[Product]", "TREE=[Geo]" }),
        QStringLiteral(
            "Error: Tree \"Geo\" not found in dimension \"Product\".\nCommand: SHOW SUBTREES"));
}

// Each row reads Kind, Name, Group and Fixed. Dimension fields come with the group and fixed flag
// of their dimension, for instance "Date" and true for Day; value fields have an empty group and
// false.
TEST_F(Catalogue, ShowTableFields)
{
    struct TCase
    {
        const char *Table;
        QStringList Rows;
    };
    const TCase cases[] = {
        { "Sales",
          { "Dimension|Region||false",
            "Dimension|Product||false",
            "Dimension|Day|Date|true",
            "Double|Amount||false",
            "Double|Quantity||false",
            "String|Comment||false" } },
        { "Calls",
          { "Dimension|Region||false",
            "Dimension|Hour|Time|true",
            "Double|Calls||false",
            "String|Note||false" } },
        { "Plan",
          { "Dimension|Region||false",
            "Dimension|Product||false",
            "Dimension|Year|Date|true",
            "Double|Budget||false" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Table);
        const TTestReply reply
            = Accepted({ "SHOW TABLE FIELDS", QStringLiteral("TABLE=[%1]").arg(row.Table) });
        // The types are compared by position, while Rows below picks its columns by name.
        EXPECT_EQ(reply.FieldTypes(), (QStringList { "String", "String", "String", "Boolean" }));
        EXPECT_EQ(Rows(reply, { "Kind", "Name", "Group", "Fixed" }), row.Rows);
    }
}

class Items : public TServerTest
{
};

// The find text is looked for in the item's name and its captions without regard to case, and the
// matches come in the dimension's order, cut off after MAXRECORDS.
TEST_F(Items, ShowItemsFindsInNamesAndCaptionsAndKeepsTheFirstN)
{
    struct TCase
    {
        QStringList Lines;
        QStringList Items;
    };
    // "an" is in "Germany" for DE and in "France" for FR, but in no text of US or X. With
    // MAXRECORDS=1 only DE, the first match, is left. An empty or absent FIND matches all items.
    // "ÜBRIG" finds "Übrige", so ignoring case has to work beyond ASCII, and "acme" is found in
    // the second caption.
    const TCase cases[] = {
        { { "SHOW ITEMS", "DIMENSION=[Region]", "FIND=an", "MAXRECORDS=100" }, { "DE", "FR" } },
        { { "SHOW ITEMS", "DIMENSION=[Region]", "FIND=an", "MAXRECORDS=1" }, { "DE" } },
        { { "SHOW ITEMS", "DIMENSION=[Region]", "FIND=", "MAXRECORDS=500" },
          { "DE", "FR", "US", "X" } },
        { { "SHOW ITEMS", "DIMENSION=[Region]" }, { "DE", "FR", "US", "X" } },
        // The find text is used as typed: " Sta" is in "Vereinigte Staaten" only.
        { { "SHOW ITEMS", "DIMENSION=[Region]", "FIND= Sta", "MAXRECORDS=100" }, { "US" } },
        { { "SHOW ITEMS", "DIMENSION=[Region]", "FIND=ÜBRIG", "MAXRECORDS=100" }, { "X" } },
        { { "SHOW ITEMS", "DIMENSION=[Product]", "FIND=acme" }, { "A", "B1" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Lines.join('|').toStdString());
        EXPECT_EQ(Accepted(row.Lines).Column("Item"), row.Items);
    }

    // January to March 2023 have 31 + 28 + 31 = 90 days, so the hundredth item, record 99 counted
    // from 0, is 10 April.
    const TTestReply days = Accepted({ "SHOW ITEMS", "DIMENSION=[Day]", "MAXRECORDS=100" });
    ASSERT_EQ(days.Table.RecordCount(), 100);
    EXPECT_EQ(days.Value(0, "Item").toString(), QStringLiteral("2023-01-01"));
    EXPECT_EQ(days.Value(99, "Item").toString(), QStringLiteral("2023-04-10"));
    EXPECT_EQ(days.Value(99, "Caption1").toString(), QStringLiteral("10.04.2023"));
    EXPECT_EQ(days.Value(99, "Caption2").toString(), QStringLiteral("Monday"));

    const TTestReply us = Accepted({ "SHOW ITEMS", "DIMENSION=[Region]", "FIND=US" });
    EXPECT_EQ(us.FieldNames(),
              (QStringList { "Item", "Name" } + CaptionFields + QStringList { "Attributes" }));
    // Thirteen fields, with eight empty captions before the attributes. Attributes are written as
    // [dimension].[item] and joined by commas; the brackets keep the comma inside "Time zone, UTC"
    // apart from those between the attributes.
    EXPECT_EQ(Rows(us, us.FieldNames()),
              QStringList { "US|US|Vereinigte Staaten|United States|||||||||"
                            "[Currency].[USD],[Language].[en],[Time zone, UTC].[-5]" });

    // Zero and negative numbers are refused like text that is no number; 0 does not stand for "no
    // limit" here, unlike in LEVEL of the tree commands.
    for (const char *max : { "MAXRECORDS=0", "MAXRECORDS=-5", "MAXRECORDS=ten" }) {
        SCOPED_TRACE(max);
        EXPECT_TRUE(Refused({ "SHOW ITEMS", "DIMENSION=[Region]", max })
                        .startsWith("Error: Invalid value"));
    }
    EXPECT_EQ(Refused({ "SHOW ITEMS", "DIMENSION=[Nope]" }),
              QStringLiteral("Error: Dimension \"Nope\" not found.\nCommand: SHOW ITEMS"));
}

// An unknown item is an accepted request with no record, while an unknown dimension is an error.
// Callers can therefore ask whether an item exists without handling a refusal.
TEST_F(Items, ShowItemGivesOneRecordOrNone)
{
    const QStringList fields
        = QStringList { "Item", "Name" } + CaptionFields + QStringList { "Attributes" };
    TTestReply reply = Accepted({ "SHOW ITEM", "DIMENSION=[Product]", "ITEM=A" });
    EXPECT_EQ(reply.FieldNames(), fields);
    EXPECT_EQ(Rows(reply, { "Item", "Caption1", "Caption2", "Attributes" }),
              QStringList { "A|Alpha|Acme|[Colour].[Red],[Size].[XL]" });
    // The server also reads the names that the clients never write bare.
    ASSERT_TRUE(FServer.SetStrict(false));
    // Sent as "x" and found as "X": the name is compared without case and returned as stored.
    reply = Accepted({ "SHOW ITEM", "DIMENSION=Region", "ITEM=[x]" });
    EXPECT_EQ(Rows(reply, { "Item", "Caption1" }), QStringList { "X|Übrige" });
    reply = Accepted({ "SHOW ITEM", "DIMENSION=[Product]", "ITEM=[Z9]" });
    // The full set of fields must come back even without a record, so that a reader can set up its
    // columns.
    EXPECT_EQ(reply.FieldNames(), fields);
    EXPECT_EQ(reply.Table.RecordCount(), 0);
    EXPECT_EQ(Refused({ "SHOW ITEM", "DIMENSION=[Nope]", "ITEM=A" }),
              QStringLiteral("Error: Dimension \"Nope\" not found.\nCommand: SHOW ITEM"));
}

// Nodes come parent first, each followed by its whole branch, and the level alone tells the
// nesting. The cases vary the subtree, the depth, the sums-only option and the invisible nodes.
TEST_F(Items, ShowTreeItemsDepthFirstWithItsOptions)
{
    struct TCase
    {
        QStringList Lines;
        QStringList Rows; // Level:Name
    };
    const QStringList geo { "SHOW TREE ITEMS", "DIMENSION=[Region]", "TREE=[Geo]" };
    // LEVEL=0 sets no limit, and "Archive" appears only with INVISIBLES=True. With a subtree the
    // levels are counted from its root: EU is 2 in the whole tree but 1 in "Europe", so LEVEL=1
    // leaves EU alone there. SUMSONLY=True drops DE, FR, US and X and keeps World and EU.
    const TCase cases[] = {
        { geo, { "1:World", "2:EU", "3:DE", "3:FR", "2:US", "2:X" } },
        { geo + QStringList { "LEVEL=0", "SUMSONLY=False", "INVISIBLES=True" },
          { "1:World", "2:EU", "3:DE", "3:FR", "2:US", "2:X", "2:Archive" } },
        { geo + QStringList { "SUBTREE=[Europe]" }, { "1:EU", "2:DE", "2:FR" } },
        { geo + QStringList { "SUBTREE=[Europe]", "LEVEL=1", "SUMSONLY=False", "INVISIBLES=False" },
          { "1:EU" } },
        { geo + QStringList { "LEVEL=2", "SUMSONLY=False", "INVISIBLES=False" },
          { "1:World", "2:EU", "2:US", "2:X" } },
        { geo + QStringList { "LEVEL=0", "SUMSONLY=True", "INVISIBLES=False" },
          { "1:World", "2:EU" } },
        { { "SHOW TREE ITEMS", "DIMENSION=[Product]", "TREE=[Groups]" },
          { "1:All", "2:Hardware", "3:A", "3:B1", "2:Net", "3:B2", "3:C" } },
        { { "SHOW SUBTREE ITEMS",
            "DIMENSION=[Product]",
            "TREE=[Groups]",
            "SUBTREE=[HardwareOnly]" },
          { "1:Hardware", "2:A", "2:B1" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Lines.join('|').toStdString());
        const TTestReply reply = Accepted(row.Lines);
        QStringList rows;
        for (qint32 r = 0; r < reply.Table.RecordCount(); ++r)
            rows.append(reply.Value(r, "Level").toString() + ':'
                        + reply.Value(r, "Name").toString());
        EXPECT_EQ(rows, row.Rows);
    }

    const TTestReply groups
        = Accepted({ "SHOW TREE ITEMS", "DIMENSION=[Product]", "TREE=[Groups]" });
    EXPECT_EQ(groups.FieldNames(),
              (QStringList { "Level", "Type", "Name" } + CaptionFields
               + QStringList { "Attributes", "Factor" }));
    // Level comes first and is a whole number; Factor comes last and is a double.
    EXPECT_EQ(groups.FieldTypes().first(), QStringLiteral("Integer"));
    EXPECT_EQ(groups.FieldTypes().last(), QStringLiteral("Double"));
    // C carries the factor -1 where the other nodes have 1, so this also shows that the sign gets
    // through. "Sum/Kpi" is a node type of its own and must not be shortened to "Sum".
    EXPECT_EQ(Rows(groups, { "Type", "Name", "Caption1", "Caption2", "Attributes", "Factor" }),
              (QStringList { "Sum|All|Alle|All products||1",
                             "Sum|Hardware|Hardware|Hardware||1",
                             "Item|A|Alpha|Acme|[Colour].[Red],[Size].[XL]|1",
                             "Item|B1|Beta 1|Acme|[Colour].[Blue]|1",
                             "Sum/Kpi|Net|Netto|Net||1",
                             "Item|B2|Beta 2|Bolt|[Colour].[Blue],[Size].[S]|1",
                             "Item|C|Gamma|Bolt||-1" }));

    // "HardwareOnly" is a subtree of Groups in Product. Subtrees are looked up within the
    // requested tree, so Geo does not have it.
    EXPECT_EQ(Refused(geo + QStringList { "SUBTREE=[HardwareOnly]" }),
              QStringLiteral("Error: Subtree \"HardwareOnly\" not found in tree \"Geo\".\nCommand: "
                             "SHOW TREE ITEMS"));
    // Zero is valid for LEVEL, but a negative depth is refused.
    EXPECT_TRUE(Refused(geo + QStringList { "LEVEL=-1" })
                    .startsWith("Error: Invalid value \"-1\" for \"LEVEL\"."));
}

// The node keeps the level it has in the whole tree, 2 for EU. An item outside the tree gives an
// accepted reply without records; an unknown tree is refused.
TEST_F(Items, ShowTreeItemGivesTheNodeOrNoRecord)
{
    TTestReply reply
        = Accepted({ "SHOW TREE ITEM", "DIMENSION=[Region]", "TREE=[Geo]", "ITEM=[EU]" });
    EXPECT_EQ(Rows(reply, { "Level", "Type", "Name", "Caption1", "Caption2", "Factor" }),
              QStringList { "2|Sum|EU|Europa|Europe|1" });
    // The server also reads the names that the clients never write bare.
    ASSERT_TRUE(FServer.SetStrict(false));
    reply = Accepted({ "SHOW TREE ITEM", "DIMENSION=Product", "TREE=Groups", "ITEM=C" });
    EXPECT_EQ(Rows(reply, { "Type", "Name", "Caption1", "Factor" }),
              QStringList { "Item|C|Gamma|-1" });
    reply = Accepted({ "SHOW TREE ITEM", "DIMENSION=[Region]", "TREE=[Geo]", "ITEM=[Mars]" });
    EXPECT_EQ(reply.Table.RecordCount(), 0);
    EXPECT_EQ(
        Refused({ "SHOW TREE ITEM", "DIMENSION=[Region]", "TREE=[Nope]", "ITEM=[EU]" }),
        QStringLiteral(
            "Error: Tree \"Nope\" not found in dimension \"Region\".\nCommand: SHOW TREE ITEM"));
}

// Lists the items of one dimension that occur in the table's records, after the subtable and the
// filters on other dimensions have narrowed those records down.
TEST_F(Items, ShowTableItemsAfterSubtableAndSiblingFilters)
{
    QStringList lines {
        "SHOW TABLE ITEMS", "TABLE=[Sales]", "SUBTABLE=[Q1]", "DIMENSION=[Region].[Item].[Name]"
    };
    // Each "DIMENSION=" line asks for one column. The first line gives "Item" and these ten give
    // the captions, which makes the eleven string fields checked below.
    for (int i = 1; i <= 10; ++i)
        lines.append(QStringLiteral("DIMENSION=[Region].[Caption%1].[Caption%1]").arg(i));
    lines << "FILTERTREE=[Product].[Groups].[Hardware]"
          << "FIND="
          << "MAXRECORDS=1000";
    TTestReply reply = Accepted(lines);
    EXPECT_EQ(reply.FieldNames(), QStringList { "Item" } + CaptionFields);
    EXPECT_EQ(reply.FieldTypes(), QStringList(11, QStringLiteral("String")));
    // X has no Hardware record in Q1.
    EXPECT_EQ(Rows(reply, { "Item", "Caption1", "Caption2", "Caption3" }),
              (QStringList { "DE|DE=Deutschland|DE=Germany|DE",
                             "FR|FR=Frankreich|FR=France|FR",
                             "US|US=Vereinigte Staaten|US=United States|US" }));

    // The cases also send bare one-character items, which only the value functions write.
    ASSERT_TRUE(FServer.SetStrict(false));
    struct TCase
    {
        QStringList Lines;
        QStringList Items;
    };
    // The filter on C alone gives DE and FR; adding B2 widens the result to US and X, so two
    // filters on one dimension join their records and do not intersect them. "staat" is found in
    // "Vereinigte Staaten". Year, Month and Currency are not fields of the tables asked, yet they
    // can be listed, and Year can filter the months of 2023.
    const TCase cases[] = {
        { { "SHOW TABLE ITEMS",
            "TABLE=[Sales]",
            "DIMENSION=[Region].[Item].[Name]",
            "FILTER=[Product].C",
            "FIND=",
            "MAXRECORDS=100" },
          { "DE", "FR" } },
        // Filters on one dimension are alternatives.
        { { "SHOW TABLE ITEMS",
            "TABLE=[Sales]",
            "DIMENSION=[Region].[Item].[Name]",
            "FILTER=[Product].C",
            "FILTER=[Product].[B2]",
            "FIND=",
            "MAXRECORDS=100" },
          { "DE", "FR", "US", "X" } },
        { { "SHOW TABLE ITEMS",
            "TABLE=[Sales]",
            "SUBTABLE=[Germany Only]",
            "DIMENSION=[Product].[Item].[Name]",
            "FIND=",
            "MAXRECORDS=100" },
          { "A", "B1", "C" } },
        { { "SHOW TABLE ITEMS",
            "TABLE=[Sales]",
            "DIMENSION=[Region].[Item].[Name]",
            "FIND=",
            "MAXRECORDS=2" },
          { "DE", "FR" } },
        { { "SHOW TABLE ITEMS",
            "TABLE=[Sales]",
            "DIMENSION=[Region].[Item].[Name]",
            "FIND=staat",
            "MAXRECORDS=5" },
          { "US" } },
        // Derived dimensions: the year from the day, the currency from the region's attribute.
        { { "SHOW TABLE ITEMS",
            "TABLE=[Sales]",
            "DIMENSION=[Year].[Item].[Name]",
            "FIND=",
            "MAXRECORDS=100" },
          { "2023", "2024" } },
        { { "SHOW TABLE ITEMS",
            "TABLE=[Sales]",
            "DIMENSION=[Month].[Item].[Name]",
            "FILTER=[Year].[2023]",
            "FIND=",
            "MAXRECORDS=100" },
          { "2023-06", "2023-12" } },
        { { "SHOW TABLE ITEMS",
            "TABLE=[Calls]",
            "DIMENSION=[Currency].[Item].[Name]",
            "FIND=",
            "MAXRECORDS=100" },
          { "EUR", "USD" } },
        // An item that does not exist selects nothing.
        { { "SHOW TABLE ITEMS",
            "TABLE=[Sales]",
            "DIMENSION=[Region].[Item].[Name]",
            "FILTER=[Product].[ZZ]",
            "FIND=",
            "MAXRECORDS=100" },
          {} },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Lines.join('|').toStdString());
        EXPECT_EQ(Accepted(row.Lines).Column("Item"), row.Items);
    }
    // Sales has Region, Product and Day, and Hour cannot be derived from any of them, so the
    // request is refused and does not give an empty list.
    EXPECT_EQ(
        Refused({ "SHOW TABLE ITEMS",
                  "TABLE=[Sales]",
                  "DIMENSION=[Hour].[Item].[Name]",
                  "FIND=",
                  "MAXRECORDS=100" }),
        QStringLiteral(
            "Error: Dimension \"Hour\" is not in table \"Sales\".\nCommand: SHOW TABLE ITEMS"));
    // "FIND=" and "MAXRECORDS=" are left out here; the unknown subtable is reported with the table
    // it was looked up in.
    EXPECT_EQ(
        Refused({ "SHOW TABLE ITEMS",
                  "TABLE=[Sales]",
                  "SUBTABLE=[Nope]",
                  "DIMENSION=[Region].[Item].[Name]" }),
        QStringLiteral(
            "Error: Subtable \"Nope\" not found in table \"Sales\".\nCommand: SHOW TABLE ITEMS"));
}

// A node stays when the selected records hold an item in its branch, so the parents of a remaining
// item remain with it and the other branches disappear.
TEST_F(Items, ShowTableTreeKeepsTheNodesTheTableCarries)
{
    struct TCase
    {
        QStringList Lines;
        QStringList Rows; // Level:Name
    };
    const QStringList head { "SHOW TABLE TREE", "TABLE=[Sales]", "TREE=[Product].[Groups]" };
    const QStringList options { "LEVEL=0", "SUMSONLY=False", "INVISIBLES=False" };
    // Of the nodes in Groups, X has records only for B2, which leaves All, Net and B2. The same
    // filter on "HardwareOnly" leaves nothing, because B2 is not under Hardware. "Germany Only"
    // reduces Geo to the path World, EU, DE. With SUMSONLY=True the sums still depend on the items
    // beneath them, although those are not listed.
    const TCase cases[] = {
        { head + QStringList { "FILTER=[Region].[X]" } + options, { "1:All", "2:Net", "3:B2" } },
        { head + QStringList { "FILTER=[Region].[US]" } + options,
          { "1:All", "2:Hardware", "3:A", "3:B1", "2:Net", "3:B2" } },
        { head + QStringList { "SUBTREE=[HardwareOnly]", "FILTER=[Region].[X]" } + options, {} },
        { head
              + QStringList { "FILTER=[Region].[US]",
                              "LEVEL=0",
                              "SUMSONLY=True",
                              "INVISIBLES=False" },
          { "1:All", "2:Hardware", "2:Net" } },
        { { "SHOW TABLE TREE",
            "TABLE=[Sales]",
            "SUBTABLE=[Germany Only]",
            "TREE=[Region].[Geo]",
            "LEVEL=0",
            "SUMSONLY=False",
            "INVISIBLES=False" },
          { "1:World", "2:EU", "3:DE" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Lines.join('|').toStdString());
        const TTestReply reply = Accepted(row.Lines);
        // Level, Type and Name, ten captions, Attributes and Factor: 3 + 10 + 2.
        EXPECT_EQ(reply.FieldNames().size(), 15);
        QStringList rows;
        for (qint32 r = 0; r < reply.Table.RecordCount(); ++r)
            rows.append(reply.Value(r, "Level").toString() + ':'
                        + reply.Value(r, "Name").toString());
        EXPECT_EQ(rows, row.Rows);
    }
    // The first two lines of head are kept and its valid tree line is replaced. A tree must be
    // given with its dimension as [Product].[Groups]; a single part makes the line invalid, and
    // the message repeats it.
    EXPECT_TRUE(Refused(head.mid(0, 2) + QStringList { "TREE=[Product]" } + options)
                    .startsWith("Error: Invalid line \"TREE=[Product]\"."));
}

class Console : public TServerTest
{
};

// The tree is sent flat: a row belongs to the nearest row above it with a smaller level. Europe at
// 5 is thus under Geo at 4, which is under Region at 3. Moving a row would change its parent, so
// the whole list is compared in order.
TEST_F(Console, ShowDatabaseTreeNestsEveryObjectUnderItsParent)
{
    const TTestReply reply = Accepted({ "SHOW DATABASE TREE" });
    EXPECT_EQ(reply.FieldNames(), (QStringList { "Level", "Kind", "Name", "Fixed" }));
    EXPECT_EQ(reply.FieldTypes(), (QStringList { "Integer", "String", "String", "Boolean" }));
    // Only the value fields of a table are listed below it: Sales shows Amount, Quantity and
    // Comment, but not Region, Product and Day. The heading "Fixed" is itself marked false; the
    // flag is true for the dimensions under it.
    const QStringList expected { "1|HeaderDimensions|Dimensions|false",
                                 "2|HeaderDimensionsCustom|Custom|false",
                                 "3|Dimension|Region|false",
                                 "4|Tree|Geo|false",
                                 "5|Subtree|Europe|false",
                                 "4|Formula|Overview|false",
                                 "4|Distribution|ByPopulation|false",
                                 "3|Dimension|Product|false",
                                 "4|Tree|Groups|false",
                                 "5|Subtree|HardwareOnly|false",
                                 "4|Tree|Flat|false",
                                 "4|Formula|Pairs|false",
                                 "2|HeaderDimensionsFixed|Fixed|false",
                                 "3|Dimension|Currency|true",
                                 "3|Dimension|Day|true",
                                 "3|Dimension|Month|true",
                                 "3|Dimension|Year|true",
                                 "3|Dimension|Hour|true",
                                 "1|HeaderTables|Tables|false",
                                 "2|Table|Sales|false",
                                 "3|Double|Amount|false",
                                 "3|Double|Quantity|false",
                                 "3|String|Comment|false",
                                 "3|Subtable|Q1|false",
                                 "3|Subtable|Germany Only|false",
                                 "3|Tablecalculation|Half|false",
                                 "2|Table|Calls|false",
                                 "3|Double|Calls|false",
                                 "3|String|Note|false",
                                 "2|Table|Plan|false",
                                 "3|Double|Budget|false",
                                 "1|HeaderCalculations|Calculations|false",
                                 "2|Calculation|YearEnd|false",
                                 "1|HeaderCommands|Commands|false",
                                 "2|Command|DailyImport|false",
                                 "1|HeaderCommandGroups|Command Groups|false",
                                 "2|CommandGroup|Nightly|false",
                                 "1|HeaderLinks|Links|false",
                                 "2|Link|SalesToPlan|false",
                                 "1|HeaderScripts|Scripts|false",
                                 "2|Script|Cleanup|false",
                                 "1|HeaderTexts|Texts|false",
                                 "2|Text|Readme|false",
                                 "1|HeaderVariables|Variables|false",
                                 "2|Variable|Rate|false" };
    EXPECT_EQ(Rows(reply, reply.FieldNames()), expected);
}

// Reads the command list first and then asks for the details of each name in it, so a command
// added to the list is checked here without a change to the test.
TEST_F(Console, CommandReferenceListsWhatTheServerServes)
{
    const TTestReply commands = Accepted({ "SHOW DATABASE COMMANDS" });
    EXPECT_EQ(commands.FieldNames(), (QStringList { "Group", "Name" }));
    const QStringList rows = Rows(commands, { "Group", "Name" });
    // Samples only; other rows may be present. The group is compared letter by letter, so the
    // blanks around "/" matter, and SAVE DATABASE has an empty group.
    for (const char *row : { "Session|CONNECT",
                             "Catalogue/Items|SHOW ITEMS",
                             "Catalogue / Trees|SHOW TABLE TREE",
                             "Files|DELETE DIRECTORY",
                             "Tables / Records|SHOW RECORDS",
                             "Database|SHOW DATABASE COMMAND FIELDS",
                             "|SAVE DATABASE" })
        EXPECT_TRUE(rows.contains(QString::fromUtf8(row))) << row;

    // Every listed command has its entry, parameters and fields.
    for (const QString &name : commands.Column("Name")) {
        SCOPED_TRACE(name.toStdString());
        // Exactly one entry for each name: none would mean a listed command without a description,
        // two an ambiguous name.
        EXPECT_EQ(
            Accepted({ "SHOW DATABASE COMMAND", "COMMAND=[" + name + "]" }).Table.RecordCount(), 1);
        // The replies are dropped because Accepted itself makes the check. A command without
        // parameters passes with an empty list.
        Accepted({ "SHOW DATABASE COMMAND PARAMETERS", "COMMAND=[" + name + "]" });
        Accepted({ "SHOW DATABASE COMMAND FIELDS", "COMMAND=[" + name + "]" });
    }

    const TTestReply entry = Accepted({ "SHOW DATABASE COMMAND", "COMMAND=[SHOW ITEMS]" });
    EXPECT_EQ(
        entry.FieldNames(),
        (QStringList {
            "Description", "Kind", "Needed", "Properties", "VersionInfo", "DocumentationUrl" }));
    EXPECT_EQ(
        Rows(entry, entry.FieldNames()),
        QStringList {
            "Lists the items of a dimension with their captions and attributes.|Query|Session|"
            "ReadOnly|1.0|https://example.com/analysis-server/commands/show-items" });
    // Sent in lower case, so command names are found without regard to case. The write right named
    // here is what the viewer lacks when SET FILE is refused in the Session tests.
    EXPECT_EQ(Rows(Accepted({ "SHOW DATABASE COMMAND", "COMMAND=[set file]" }),
                   { "Kind", "Needed", "Properties" }),
              QStringList { "Change|Session, write right|ChangesData" });
    // CONNECT is what creates a session, so it cannot need one.
    EXPECT_EQ(Rows(Accepted({ "SHOW DATABASE COMMAND", "COMMAND=[CONNECT]" }), { "Needed" }),
              QStringList { "None" });

    const TTestReply parameters
        = Accepted({ "SHOW DATABASE COMMAND PARAMETERS", "COMMAND=[SHOW ITEMS]" });
    EXPECT_EQ(parameters.FieldNames(),
              (QStringList { "Parameter",
                             "ShortParameter",
                             "Kind",
                             "Properties",
                             "Default",
                             "Allowed",
                             "Description",
                             "VersionInfo" }));
    // The allowed range starts at 1, in line with the refusal of 0 and -5 in the ShowItems test,
    // and ends at the largest signed 32-bit number. Default is empty for all three parameters.
    EXPECT_EQ(
        Rows(parameters, parameters.FieldNames()),
        (QStringList { "DIMENSION|D|Name|Needed|||The dimension.|1.0",
                       "FIND|F|Text|Optional|||Text that the item name or a caption contains.|1.0",
                       "MAXRECORDS|M|Integer|Optional||1 to 2147483647|Largest number of items "
                       "returned.|1.0" }));
    const TTestReply fields = Accepted({ "SHOW DATABASE COMMAND FIELDS", "COMMAND=[SHOW ITEMS]" });
    EXPECT_EQ(fields.FieldNames(),
              (QStringList { "Field", "Kind", "Properties", "Description", "VersionInfo" }));
    // The same field list that the ShowItems test finds in a real SHOW ITEMS reply. When the
    // command gets another field, its description and both tests have to follow.
    EXPECT_EQ(fields.Column("Field"),
              (QStringList { "Item", "Name" } + CaptionFields + QStringList { "Attributes" }));
    EXPECT_EQ(Rows(fields, fields.FieldNames()).first(),
              QStringLiteral("Item|String|Key|The item name.|1.0"));

    // The command asked about is missing, not the command sent: the message names the parameter
    // and the second line the command that ran. An unknown command in the first line gets a
    // different text, checked in the last test.
    EXPECT_EQ(Refused({ "SHOW DATABASE COMMAND", "COMMAND=[NOPE]" }),
              QStringLiteral("Error: Command \"NOPE\" not found.\nCommand: SHOW DATABASE COMMAND"));
}

TEST_F(Console, ShowRecordsAndTheReadOnlyTemplates)
{
    TTestReply reply = Accepted({ "SHOW RECORDS", "TABLE=[Sales]", "MAXRECORDS=10000" });
    EXPECT_EQ(reply.FieldNames(),
              (QStringList { "Region", "Product", "Day", "Amount", "Quantity", "Comment" }));
    // Dimension fields arrive as strings holding the item names, not as the item numbers kept in
    // memory.
    EXPECT_EQ(reply.FieldTypes(),
              (QStringList { "String", "String", "String", "Double", "Double", "String" }));
    ASSERT_EQ(reply.Table.RecordCount(), 12);
    EXPECT_EQ(Rows(reply, reply.FieldNames()).first(),
              QStringLiteral("DE|A|2024-01-15|100|1|first"));

    struct TCase
    {
        QStringList Lines;
        QStringList Fields;
        QStringList Rows;
    };
    // Records keep the table's order, which is not the order of dates: 2023-12-31 comes last for
    // Germany. MAXRECORDS=2 cuts Q1 to its first two of eight records. Formula rows mix items and
    // sums, so "AB" must follow A and B1. The distribution lists X although its weight is 0.
    const TCase cases[] = {
        { { "SHOW RECORDS", "TABLE=[Sales]", "SUBTABLE=[Germany Only]", "MAXRECORDS=100000" },
          { "Day", "Amount" },
          { "2024-01-15|100", "2024-02-10|200", "2024-03-05|50", "2023-12-31|90" } },
        { { "SHOW RECORDS", "TABLE=[Sales]", "SUBTABLE=[Q1]", "MAXRECORDS=2" },
          { "Day" },
          { "2024-01-15", "2024-02-10" } },
        { { "SHOW SUBTABLE ITEMS", "TABLE=[Sales]", "SUBTABLE=[Q1]" },
          { "Amount" },
          { "100", "200", "50", "150", "300", "400", "250", "60" } },
        { { "SHOW FORMULA ITEMS", "DIMENSION=[Product]", "FORMULA=[Pairs]" },
          { "Kind", "Item" },
          { "Item|A", "Item|B1", "Sum|AB", "Item|B2", "Item|C", "Sum|Net" } },
        { { "SHOW DISTRIBUTION ITEMS", "DIMENSION=[Region]", "DISTRIBUTION=[ByPopulation]" },
          { "Item", "Weight" },
          { "DE|0.5", "FR|0.4", "US|0.1", "X|0" } },
        { { "SHOW COMMAND GROUP COMMANDS", "COMMANDGROUP=[Nightly]" },
          { "Command" },
          { "DailyImport" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Lines.join('|').toStdString());
        // Compares just the columns named in the case; further fields in the reply are not looked
        // at.
        EXPECT_EQ(Rows(Accepted(row.Lines), row.Fields), row.Rows);
    }
}

// Runs as "Sys", who has the rights the viewer lacks, and shows three outcomes: a command with its
// own message, a command that is accepted without effect, and one that changes records.
TEST_F(Console, RunCalculationClearTableAndTheOtherTemplates)
{
    // Accepted looks at the first output line only, so the message after "OK" is compared here. It
    // gives the stored name "YearEnd", not the "yearend" that was sent.
    EXPECT_EQ(Accepted({ "RUN CALCULATION", "CALCULATION=[yearend]" }).Output,
              (QStringList { "OK", "Calculation \"YearEnd\" finished." }));
    EXPECT_EQ(Refused({ "RUN CALCULATION", "CALCULATION=[Nope]" }),
              QStringLiteral("Error: Calculation \"Nope\" not found.\nCommand: RUN CALCULATION"));
    // The second output line tells the caller that the command was taken but had no effect, so
    // "OK" alone must not be read as a change.
    EXPECT_EQ(
        Accepted(
            { "EDIT SUBTREE", "DIMENSION=[Region]", "TREE=[Geo]", "SUBTREE=[Europe]", "NAME=[]" })
            .Output,
        (QStringList { "OK", "EDIT SUBTREE accepted by the stand-in; nothing changed." }));
    EXPECT_EQ(Refused({ "FOO BAR" }),
              QStringLiteral("Error: Unknown command \"FOO BAR\".\nCommand: FOO BAR"));

    const TTestReply cleared = Accepted({ "CLEAR TABLE", "TABLE=[Calls]" });
    // Counts the records removed, so Calls must have held five before.
    EXPECT_EQ(cleared.StatisticValue("Changed Records"), QStringLiteral("5"));
    // The table itself is still there after clearing: the request is accepted and gives no records
    // instead of an unknown-table error.
    EXPECT_EQ(Accepted({ "SHOW RECORDS", "TABLE=[Calls]", "MAXRECORDS=10000" }).Table.RecordCount(),
              0);
    // Clearing one table must leave the others alone; Sales keeps its 12 records.
    EXPECT_EQ(Accepted({ "SHOW RECORDS", "TABLE=[Sales]", "MAXRECORDS=10000" }).Table.RecordCount(),
              12);
}
