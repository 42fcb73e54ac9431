// The value units as the console uses them: the core under the console's policy.

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "core/logic/UtilString.h"
#include "tests/support/ClientDoubles.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleVariant, BooleanTextTakesADefault)
{
    struct TCase
    {
        const char *Text;
        bool Default;
        bool Result;
    };
    // The default decides when the text is not recognised: "2" returns whichever default it is
    // given, while "f" with a default of true still gives false. Surrounding blanks and letter
    // case do not matter.
    for (const TCase &c : { TCase { " yes ", false, true },
                            TCase { "ON", false, true },
                            TCase { "f", true, false },
                            TCase { " Off", true, false },
                            TCase { "0", true, false },
                            TCase { "2", true, true },
                            TCase { "2", false, false },
                            TCase { "", true, true } }) {
        SCOPED_TRACE(testing::Message() << c.Text << " / " << c.Default);
        EXPECT_EQ(TextToBoolDefault(c.Text, c.Default), c.Result);
    }
}

TEST(ConsoleVariant, SplitHelpers)
{
    QStringList list;
    // With both flags off the empty middle item is kept, yet the closing separator adds no fourth
    // item. The second call reuses the filled list and expects two items, so old content must be
    // replaced, not extended.
    SplitTextToList("a;;b;", list, ";", false, false);
    EXPECT_EQ(list, QStringList({ "a", "", "b" }));
    SplitTextToList(" a ;; b ;", list, ";", true, true);
    EXPECT_EQ(list, QStringList({ "a", "b" }));

    QString left;
    QString right;
    // The first separator splits, so the right part may itself contain '='.
    SplitText("HOST=a=b", u'=', left, right);
    EXPECT_EQ(left, "HOST");
    EXPECT_EQ(right, "a=b");
    // The position counts from 1, and the comparison ignores case.
    EXPECT_TRUE(HasTextAt("CONNECT", "connect user", 1));
    EXPECT_EQ(BoolToText(true), "True");
}

TEST(ConsoleVariant, TableAddsFieldsByIndexAndSumsNumbers)
{
    // Declared first, so it is destroyed last and outlives the table and the stream.
    TClientPolicyGuard policy({ TClientVariant::Console, nullptr, QString() });
    TCommandTable table;
    EXPECT_EQ(table.AddField({ 0, "A", ftString }), 0);
    EXPECT_EQ(table.AddField({ 1, "B", ftString }), 1);
    EXPECT_EQ(table.FieldSum("A"), 0);

    TReplyWriter writer;
    writer.WriteReply({ "OK" },
                      {},
                      { { "Amount", "Double" },
                        { "Count", "Integer" },
                        { "Big", "Int64" },
                        { "Name", "String" } },
                      { { 1.5, 2, qint64(1) << 40, "7" }, { -0.5, 3, qint64(1), "8" } });
    TConnectionStream stream;
    stream.Write(writer.Data());
    QStringList output;
    QStringList statistic;
    QString error;
    // A fatal check, since the sums below read the table that Load fills.
    ASSERT_TRUE(stream.Load(output, statistic, table, error)) << error.toStdString();
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(table.FieldSum("amount"), 1.0);
    EXPECT_DOUBLE_EQ(table.FieldSum("COUNT"), 5.0);
    // 2^40 does not fit 32 bits, and the sum 1099511627777 is still exact in a double.
    EXPECT_DOUBLE_EQ(table.FieldSum("Big"), double((qint64(1) << 40) + 1));
    EXPECT_EQ(table.FieldSum("Name"), 0); // text, though it reads as numbers
    EXPECT_EQ(table.FieldSum("Missing"), 0);
}

} // namespace
