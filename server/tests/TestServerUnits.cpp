// The server's own parsing units: request scripts, bracketed and dotted names, the item format
// rule and server paths.

#include "server/UtilDatabaseStore.h"
#include "server/UtilRecordSelection.h"
#include "server/UtilRequestScript.h"
#include "server/UtilServerFiles.h"

#include <gtest/gtest.h>

using namespace MorvexServer;

// One body is traced through the parser. The first line that is neither comment nor blank gives
// the words: Words() trims only its ends, while CommandKey() also folds inner blanks and case. The
// lines after it split at their first "=", so the "Uid = '{x}'" inside TEXT stays part of that
// value and is not taken for a uid. Blanks around a name do not count, and "find" is found as
// "FIND".
TEST(RequestScript, SplitsLinesKeepsValuesAndTakesTheLastUid)
{
    // A value keeps "=", leading blanks and tabs; comment and blank lines are skipped; a lone
    // LF ends a line like CR LF; the last "Uid=" wins because the console keeps an earlier one.
    const QByteArray body = "// comment first\r\n  show   table  ITEMS \r\n\r\nTEXT=  Uid = '{x}'\n"
                            "find=\ta b \r\nUid={OLD}\r\n  Uid ={NEW}\r\n";
    TRequestScript script;
    QString error;
    ASSERT_TRUE(script.Parse(body, error)) << error.toStdString();
    EXPECT_EQ(script.Words(), QStringLiteral("show   table  ITEMS"));
    EXPECT_EQ(script.CommandKey(), QStringLiteral("SHOW TABLE ITEMS"));
    EXPECT_EQ(script.Value(QStringLiteral("TEXT")), QStringLiteral("  Uid = '{x}'"));
    EXPECT_EQ(script.Value(QStringLiteral("FIND")), QStringLiteral("\ta b "));
    EXPECT_TRUE(script.HasUid());
    EXPECT_EQ(script.Uid(), QStringLiteral("{NEW}"));
}

TEST(RequestScript, RefusesLinesWithoutEqualsAndTextThatIsNotUtf8)
{
    struct TCase
    {
        const char *Name;
        QByteArray Body;
        const char *Error;
    };
    // The byte 0xff cannot occur in UTF-8 at all. The pair C0 AF is a two-byte spelling of "/"
    // (0x2F), which UTF-8 forbids because a shorter one exists, so the decoder has to be strict
    // and not merely tolerant of well-shaped sequences.
    const TCase cases[] = {
        { "line without =", "SHOW ITEMS\r\nDIMENSION\r\n", "Invalid line \"DIMENSION\"." },
        { "invalid UTF-8", "SHOW ITEMS\r\nFIND=\xff\xfe\r\n", "The request is not UTF-8 text." },
        { "overlong encoding",
          "SHOW ITEMS\r\nFIND=\xc0\xaf\r\n",
          "The request is not UTF-8 text." },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // A new script and error per row, so no message can be left over from the row before.
        TRequestScript script;
        QString error;
        EXPECT_FALSE(script.Parse(row.Body, error));
        EXPECT_EQ(error, QString::fromUtf8(row.Error));
    }
}

TEST(RequestScript, ReadsBracketedDottedAndCommaForms)
{
    // Blanks go both outside and inside the brackets, but the one between the two words stays.
    EXPECT_EQ(Unbracket(QStringLiteral(" [ Germany Only ] ")), QStringLiteral("Germany Only"));
    EXPECT_EQ(Unbracket(QStringLiteral(" Region ")), QStringLiteral("Region"));
    // QString compares null and empty as equal, so either result passes here.
    EXPECT_EQ(Unbracket(QStringLiteral("[]")), QString());
    EXPECT_EQ(DottedParts(QStringLiteral("[Region].X")), (QStringList { "Region", "X" }));
    // A trailing dot yields an empty last part instead of being dropped, so the caller can tell
    // "[Region]." from "[Region]".
    EXPECT_EQ(DottedParts(QStringLiteral("[Region].")), (QStringList { "Region", "" }));
    // A dot inside brackets belongs to the name: 42.5 stays one part.
    EXPECT_EQ(DottedParts(QStringLiteral("[Amount].[42.5]")), (QStringList { "Amount", "42.5" }));
    EXPECT_EQ(DottedParts(QStringLiteral("[Product].[Groups].[Hardware]")),
              (QStringList { "Product", "Groups", "Hardware" }));
    // The comma in "Time zone, UTC" is inside brackets and must not end the pair; the attribute
    // name is matched without case.
    EXPECT_EQ(AttributeValue(QStringLiteral("[Currency].[USD],[Time zone, UTC].[-5]"),
                             QStringLiteral("time zone, utc")),
              QStringLiteral("-5"));
    qint64 value = 0;
    EXPECT_TRUE(ScriptInt(QStringLiteral(" -12 "), value));
    EXPECT_EQ(value, -12);
    // The whole text must be a number: leading digits are not enough, and empty text is refused
    // instead of read as 0.
    EXPECT_FALSE(ScriptInt(QStringLiteral("12a"), value));
    EXPECT_FALSE(ScriptInt(QStringLiteral(""), value));
    // Case and outer blanks are ignored, but another word such as "yes" counts as false.
    EXPECT_TRUE(ScriptBool(QStringLiteral(" tRUE ")));
    EXPECT_FALSE(ScriptBool(QStringLiteral("yes")));
}

TEST(ItemFormat, FollowsTheFormatRule)
{
    // Caption numbers start at 1: Caption1 is the first entry, "Deutschland", and Caption10 the
    // tenth, "Ten". The seven empty entries between make Caption3 an existing but empty caption.
    const QStringList captions {
        QStringLiteral("Deutschland"), QStringLiteral("Germany"), {}, {}, {}, {}, {}, {}, {},
        QStringLiteral("Ten")
    };
    const QString attributes = QStringLiteral("[Currency].[EUR],[Language].[de]");
    struct TCase
    {
        const char *Format;
        const char *Expected;
    };
    // A display that is not empty follows the name and "=", which is why "Name (Caption1)" shows
    // DE twice. The words Name and Caption are recognised without case, and the other characters
    // of the format are copied.
    const TCase cases[] = {
        { "", "DE" },
        { " name ", "DE" },
        { "Caption1", "DE=Deutschland" },
        { "Name (Caption1)", "DE=DE (Deutschland)" },
        { "caption1 - NAME", "DE=Deutschland - DE" },
        // "Caption10" is one token, not "Caption1" and "0".
        { "Caption10", "DE=Ten" },
        { "Attribute=Currency", "DE=EUR" },
        // An empty display gives the bare name.
        { "Caption3", "DE" },
        { "Attribute=Size", "DE" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Format);
        EXPECT_EQ(
            FormatItem(QString::fromUtf8(row.Format), QStringLiteral("DE"), captions, attributes),
            QString::fromUtf8(row.Expected));
    }
    // A caption that holds "Name" is not replaced again.
    EXPECT_EQ(
        FormatItem(QStringLiteral("Caption1"), QStringLiteral("N"), { QStringLiteral("Name") }, {}),
        QStringLiteral("N=Name"));
}

TEST(ServerPath, SplitsBothSeparatorsAndRefusesEscapes)
{
    struct TCase
    {
        const char *Path;
        bool Valid;
        QStringList Segments;
    };
    // One leading separator is dropped and a doubled one inside the path counts once, but two at
    // the start form a network path and are refused. A "." or ".." segment is refused wherever it
    // stands, not resolved, and so are a colon and a control character such as the tab.
    const TCase cases[] = {
        { "", true, {} },
        { "/Q3", true, { "Q3" } },
        { "Workspace_SpreadSheet\\Budget/Q3", true, { "Workspace_SpreadSheet", "Budget", "Q3" } },
        { "Workspace//Sales\\", true, { "Workspace", "Sales" } },
        { "..", false, {} },
        { "Workspace/../../x", false, {} },
        { "Workspace\\.\\Sales", false, {} },
        { "C:\\Windows", false, {} },
        { "C:", false, {} },
        { "\\\\server\\share", false, {} },
        { "//server/share", false, {} },
        { "Work\tspace", false, {} },
        { "file.txt:stream", false, {} },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Path);
        QStringList segments;
        EXPECT_EQ(SplitServerPath(QString::fromUtf8(row.Path), segments), row.Valid);
        // For a refused path only the return value is checked; the test promises nothing about
        // what segments then holds.
        if (row.Valid) {
            EXPECT_EQ(segments, row.Segments);
        }
    }
}

// The branch-free selection must pick exactly the records that Matches accepts: items read
// directly and derived (Year from Day, Currency from a Region attribute), records without an
// item, several dimensions, alternatives on one dimension.
TEST(RecordSelection, SelectAllAgreesWithMatches)
{
    TDbDatabase database;
    QString error;
    ASSERT_TRUE(LoadDatabase(QStringLiteral(MORVEX_DEMO_DIR), database, error))
        << error.toStdString();
    TDbTable &table = *database.FindTable(QStringLiteral("Sales"));
    // Extra records, some without an item in one of their dimension fields.
    quint32 seed = 7;
    const auto next = [&seed](int iRange) {
        // Unsigned arithmetic wraps at 2^32 by definition. The shift below drops the low eight
        // bits, which repeat after short periods in such a generator.
        seed = seed * 1103515245 + 12345;
        // The cast comes before the subtraction, so a remainder of 0 becomes -1 (no item) and not
        // a huge unsigned number. The first call makes seed 3429651764; shifted that is 13397077,
        // the remainder by 5 is 2, and next(4) returns 1.
        return qint32((seed >> 8) % quint32(iRange + 1)) - 1; // -1 .. iRange - 1
    };
    for (int i = 0; i < 5000; ++i) {
        const qsizetype record = table.AppendRecord();
        table.Columns[0].Items[record] = next(4);
        table.Columns[1].Items[record] = next(4);
        table.Columns[2].Items[record] = next(731);
    }
    // The empty case runs without any restriction. Two lines on Region are alternatives, while
    // lines on different dimensions must hold together. "Nowhere" must still be accepted by Add,
    // so the comparison also covers an unknown item.
    const QList<QList<QStringList>> cases {
        {},
        { { "Region", "DE" } },
        { { "Region", "DE" }, { "Region", "US" } },
        { { "Year", "2024" } },
        { { "Year", "2023" }, { "Product", "B1" }, { "Product", "C" } },
        { { "Currency", "EUR" }, { "Month", "2023-02" } },
        { { "Region", "Nowhere" } },
    };
    for (const QList<QStringList> &lines : cases) {
        TRestrictions restrictions;
        for (const QStringList &parts : lines)
            ASSERT_TRUE(restrictions.Add(database, table, parts, false, false, false, error))
                << error.toStdString();
        // The expectation is built record by record in ascending order. The lists are compared
        // element by element, so SelectAll must return the same order and no duplicates, not just
        // the same set.
        QList<qsizetype> expected;
        for (qsizetype r = 0; r < table.RecordCount; ++r) {
            if (restrictions.Matches(r))
                expected.append(r);
        }
        QList<qsizetype> selected;
        restrictions.SelectAll(table.RecordCount, selected);
        EXPECT_EQ(selected, expected) << lines.size() << " lines";
    }
}
