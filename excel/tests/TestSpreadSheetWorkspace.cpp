// The workspace worksheet functions' back ends and the two small routines they share.

#include "excel/UtilSpreadSheetWorkspace.h"

#include <gtest/gtest.h>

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
