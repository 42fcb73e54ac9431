// The field calculation vocabulary: command words, captions, the server's words read back,
// and BracketName.

#include "core/logic/TypeCommand.h"

#include <gtest/gtest.h>

namespace {

// Pins the words of the field calculation enumerations by table: the place of a word in its list
// is the ordinal of the value, so the loops check the order of the enumerators as well as their
// text. Casts of ordinals beyond the last enumerator then pin what each conversion falls back to.
// The second test goes from text back to values, and the third settles which names BracketName
// wraps and which it returns as they are.
TEST(TypeCommand, WordsOfEveryValueAndOutOfRange)
{
    const QStringList calc = { "Average", "Count", "CountItems", "Max", "Min", "Sum" };
    const QStringList groups
        = { "GroupAverage", "GroupCount", "GroupCountItems", "GroupMax", "GroupMin", "GroupSum" };
    // The bound is the last enumerator, so a value added behind fcSum goes unchecked until the
    // bound and both lists grow with it.
    for (int i = 0; i <= fcSum; ++i) {
        EXPECT_EQ(FieldCalcToText(TFieldCalc(i)), calc.at(i));
        EXPECT_EQ(FieldCalcToGroupText(TFieldCalc(i)), groups.at(i));
    }
    const QStringList dateCalc = { "None",    "Year",       "YearToDate",       "EndOfYear",
                                   "Rolling", "OffsetYear", "OffsetYearToDate", "EndOfOffsetYear" };
    for (int i = 0; i <= fdEndOfOffsetYear; ++i)
        EXPECT_EQ(FieldDateCalcToText(TFieldDateCalc(i)), dateCalc.at(i));
    const QStringList division = { "None", "1000", "10000", "100000", "1000000", "1000000000" };
    for (int i = 0; i <= fvBillion; ++i)
        EXPECT_EQ(FieldDivisionToText(TFieldDivision(i)), division.at(i));
    const QStringList captions
        = { "Dimension", "Number", "Text", "CalculatedNumber", "CalculatedText" };
    for (int i = 0; i <= fkCalcString; ++i)
        EXPECT_EQ(FieldKindToCaption(TFieldKind(i)), captions.at(i));
    const QStringList sort = { "None", "Asc", "Desc" };
    for (int i = 0; i <= fsDescending; ++i)
        EXPECT_EQ(FieldSortToText(TFieldSort(i)), sort.at(i));

    // Ordinals outside the enumerations, as a damaged workspace file can give them.
    EXPECT_EQ(FieldCalcToText(TFieldCalc(6)), "Sum");
    // The fallbacks differ by function: a calculation reads as the sum, a date calculation,
    // division or sort as None, and a kind as Unknown, which is none of the five captions.
    EXPECT_EQ(FieldCalcToGroupText(TFieldCalc(200)), "GroupSum");
    EXPECT_EQ(FieldDateCalcToText(TFieldDateCalc(8)), "None");
    EXPECT_EQ(FieldDivisionToText(TFieldDivision(6)), "None");
    EXPECT_EQ(FieldKindToCaption(TFieldKind(5)), "Unknown");
    EXPECT_EQ(FieldSortToText(TFieldSort(3)), "None");
}

TEST(TypeCommand, TextToValue)
{
    struct TDateCase
    {
        const char *Text;
        TFieldDateCalc Value;
    };
    // Case and outer blanks do not count. An unknown word and an empty text both give fdNone, so
    // the result cannot tell them from a written None.
    for (const TDateCase &c : { TDateCase { " offsetyeartodate ", fdOffsetYearToDate },
                                TDateCase { "EndOfYear", fdEndOfYear },
                                TDateCase { "Quarter", fdNone },
                                TDateCase { "", fdNone } }) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TextToFieldDateCalc(c.Text), c.Value);
    }
    struct TKindCase
    {
        const char *Text;
        TFieldKind Value;
    };
    // Captions do not survive the way back: text that is no command word, such as Number, falls to
    // fkDimension.
    for (const TKindCase &c : { TKindCase { "calcstring", fkCalcString },
                                TKindCase { " Double", fkDouble },
                                TKindCase { "String", fkString },
                                TKindCase { "CalcDouble", fkCalcDouble },
                                TKindCase { "Number", fkDimension }, // a caption, not a word
                                TKindCase { "Text", fkDimension } }) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TextToFieldKind(c.Text), c.Value);
    }
}

TEST(TypeCommand, BracketName)
{
    struct TCase
    {
        const char *Name;
        const char *Result;
    };
    // Only the outer characters and the length decide. "[a].[b]" begins and ends with brackets and
    // stays, "[a" lacks the closing one and is wrapped whole to "[[a]", and a single character
    // stays bare while "ab" is wrapped.
    for (const TCase &c : { TCase { "Sales", "[Sales]" },
                            TCase { "[Sales]", "[Sales]" },
                            TCase { "[a].[b]", "[a].[b]" },
                            TCase { "x", "x" },
                            TCase { "", "" },
                            TCase { "[a", "[[a]" },
                            TCase { "ab", "[ab]" } }) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(BracketName(c.Name), c.Result);
    }
}

} // namespace
