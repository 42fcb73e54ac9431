// Text, list and parse helpers, case by case.

#include "core/logic/UtilString.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(String, TestsAndCuts)
{
    EXPECT_TRUE(IsCharInSet(u'b', MakeCharSet("abc")));
    EXPECT_FALSE(IsCharInSet(u'd', MakeCharSet("abc")));
    // With all bits set, the outcome depends only on the range of the set: 255 is its last code,
    // and larger ones must be turned away before the lookup.
    TCharSet all;
    all.set();
    EXPECT_TRUE(IsCharInSet(QChar(255), all));
    EXPECT_FALSE(IsCharInSet(QChar(0x100 + 'a'), all)); // codes above 255 are never members

    struct TAtCase
    {
        const char *Sub;
        const char *Text;
        qsizetype Position;
        bool Result;
    };
    // Positions count from 1. In "connect" the text "ect" starts at 5, so 6 fails, and 0 fails
    // although "c" is the first character. A text that ends before the whole of Sub has been
    // compared does not match.
    for (const TAtCase &c : { TAtCase { "CONNECT", "connect", 1, true },
                              TAtCase { "CONNECT", "CONN", 1, false },
                              TAtCase { "ect", "connect", 5, true },
                              TAtCase { "ect", "connect", 6, false },
                              TAtCase { "c", "connect", 0, false } }) {
        SCOPED_TRACE(testing::Message() << c.Sub << " in " << c.Text << " at " << c.Position);
        EXPECT_EQ(HasTextAt(c.Sub, c.Text, c.Position), c.Result);
    }

    EXPECT_TRUE(HasPrefix("sel", "SELECT"));
    // An empty prefix does not match, unlike QString::startsWith, which accepts one. The same
    // holds for the empty suffix below.
    EXPECT_FALSE(HasPrefix("", "SELECT"));
    EXPECT_TRUE(HasSuffix(">>", "<<a>>b>>"));
    EXPECT_FALSE(HasSuffix("", "text"));
    EXPECT_FALSE(HasSuffix("longer", "long"));
    EXPECT_TRUE(HasPrefixAndSuffix("<<", ">>", "<<x>>"));
    EXPECT_FALSE(HasPrefixAndSuffix("<<", ">>", "<<x"));

    // A count above the length leaves the text as it is instead of emptying it: 5 of 3 characters
    // gives "abc", while exactly 3 gives "". DeleteLastChars treats 4 of 3 the same way.
    EXPECT_EQ(DeleteFirstChars("abc", 5), "abc");
    EXPECT_EQ(DeleteFirstChars("abc", 0), "abc");
    EXPECT_EQ(DeleteFirstChars("abc", 3), "");
    EXPECT_EQ(DeleteLastChars("abc", 1), "ab");
    EXPECT_EQ(DeleteLastChars("abc", 4), "abc");

    EXPECT_EQ(RemovePrefix("uid=", "UID=42"), "42");
    EXPECT_EQ(RemovePrefix("x", "abc"), "abc");
    QString rest = "stale";
    EXPECT_TRUE(CutPrefix("get ", "GET FILE", rest));
    EXPECT_EQ(rest, "FILE");
    // A failed cut empties the output rather than leaving the earlier "FILE" in it, so the result
    // must be checked before rest is used.
    EXPECT_FALSE(CutPrefix("set ", "GET FILE", rest));
    EXPECT_TRUE(rest.isEmpty());
    EXPECT_EQ(RemoveSuffix(".TXT", "a.txt"), "a");
    // Only the final suffix goes, though the inner text holds it too.
    EXPECT_EQ(RemovePrefixAndSuffix("<<a>>b>>", "<<", ">>"), "a>>b");

    // Both sides are trimmed and compared without case, but only whole entries count, so "nor"
    // does not find "North".
    EXPECT_TRUE(StringArrayContains(" north ", { "South", "NORTH\t" }));
    EXPECT_FALSE(StringArrayContains("nor", { "North" }));
    // The literal is split because "c" is a hex digit and would otherwise become part of the
    // escape before it. Codes below the blank are removed, while 0x7f stays.
    EXPECT_EQ(RemoveControlChars(QString("a\tb\x1f"
                                         "c\x7f")),
              QString("abc\x7f"));
    EXPECT_EQ(TrimText(QString("\x01 a b\r\n")), "a b");
}

TEST(String, SplitTextToList)
{
    struct TCase
    {
        const char *Name;
        QString Text;
        QString Delimiter;
        bool Trim;
        bool Clean;
        bool DropEmpty;
        QStringList Parts;
    };
    // A delimiter at the very end adds no empty part, so "a;;b;" gives three parts and not four,
    // whereas one at the start does add one. An empty delimiter gives an empty list, not the whole
    // text.
    const TCase cases[] = {
        { "empty part kept", "a;;b;", ";", false, false, false, { "a", "", "b" } },
        { "empty part dropped", "a;;b;", ";", false, false, true, { "a", "b" } },
        { "delimiter case ignored", "aXYbxyc", "xy", false, false, false, { "a", "b", "c" } },
        { "trimmed", " a | b ", "|", true, false, false, { "a", "b" } },
        { "trim makes a part empty", "a| |b", "|", true, false, true, { "a", "b" } },
        { "cleaned", "a\x01\x02|b", "|", false, true, false, { "a", "b" } },
        // The raw last part is not empty, so it is added though trimming empties it.
        { "blank last part", "a| ", "|", true, false, false, { "a", "" } },
        { "leading delimiter", ";a", ";", false, false, false, { "", "a" } },
        { "no text", "", ";", false, false, false, {} },
        { "no delimiter", "a;b", "", false, false, false, {} },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The old entry must be gone in each case, also where the text or the delimiter is empty.
        QStringList list = { "stale" };
        SplitTextToList(c.Text, list, c.Delimiter, c.Trim, c.Clean, c.DropEmpty);
        EXPECT_EQ(list, c.Parts);
    }
}

TEST(String, AssignTextAndSortStrings)
{
    QStringList target = { "old" };
    // Items are split at line breaks, with "\r\n" counting as one break and a lone "\r" as
    // another, so four items become six. An empty item stays as an empty line.
    AssignText(target, { "a", "b\r\nc", "", "d\re" });
    EXPECT_EQ(target, QStringList({ "a", "b", "c", "", "d", "e" }));
    AssignText(target, {});
    EXPECT_TRUE(target.isEmpty());

    QStringList list = { "beta", "  ", "Alpha", "", "gamma", "ALPHA" };
    // The first flag drops blank entries and the second chooses ascending order. "Alpha" and
    // "ALPHA" compare equal and keep their order from the input.
    SortStrings(list, true, true);
    EXPECT_EQ(list, QStringList({ "Alpha", "ALPHA", "beta", "gamma" }));
    SortStrings(list, false, false);
    // The descending result is the exact reverse of the ascending one, so the two equal entries
    // change places as well.
    EXPECT_EQ(list, QStringList({ "gamma", "beta", "ALPHA", "Alpha" }));
    QStringList blanks = { "b", " ", "a" };
    SortStrings(blanks, false, true);
    EXPECT_EQ(blanks, QStringList({ " ", "a", "b" }));
}

// Sorted lists and write-back lines follow one order: upper-cased, then the locale's collation.
TEST(String, CompareTextNoCaseFollowsTheLocale)
{
    // The default locale belongs to the whole process. Saved takes the current one when guard is
    // created, which must come before the first setDefault, and the destructor puts it back
    // however the test ends.
    struct TLocaleGuard
    {
        QLocale Saved;
        ~TLocaleGuard() { QLocale::setDefault(Saved); }
    } guard;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_LT(CompareTextNoCase("ärger", "Zone"), 0); // an umlaut sorts with its letter
    EXPECT_EQ(CompareTextNoCase("region", "REGION"), 0);
    EXPECT_LT(CompareTextNoCase("a", "B"), 0);
    EXPECT_TRUE(ContainsTextNoCase({ "Day", "Month" }, "MONTH"));
    EXPECT_FALSE(ContainsTextNoCase({ "Day", "Month" }, "Mon"));
    QStringList list = { "Zone", "ärger", "Ast" };
    // "ärger" is placed as if it began with a plain "a", so the second letters decide against
    // "Ast": "r" comes before "s".
    SortStrings(list, false, true);
    EXPECT_EQ(list, QStringList({ "ärger", "Ast", "Zone" }));

    // Upper-cased, the umlaut has the code 196 and "Z" has 90, so the order turns round.
    QLocale::setDefault(QLocale::c()); // by code: after Z
    EXPECT_GT(CompareTextNoCase("ärger", "Zone"), 0);
    EXPECT_EQ(CompareTextNoCase("region", "REGION"), 0);
    SortStrings(list, false, true);
    EXPECT_EQ(list, QStringList({ "Ast", "Zone", "ärger" }));
}

TEST(String, Conversions)
{
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
    struct TCase
    {
        const char *Text;
        bool Result;
    };
    // Blanks around the word and its case do not matter, but the word must match as a whole. "2"
    // is false because the text is compared with known words, not read as a number.
    for (const TCase &c : { TCase { " yes ", true },
                            TCase { "t", true },
                            TCase { "On", true },
                            TCase { "1", true },
                            TCase { "2", false },
                            TCase { "truE ", true },
                            TCase { "", false },
                            TCase { "yess", false } }) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TextToBool(c.Text), c.Result);
    }
    const QString guid = CreateGuidText();
    // The expected form has braces and upper-case digits in groups of 8, 4, 4, 4 and 12.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")
                    .match(guid)
                    .hasMatch())
        << guid.toStdString();
    EXPECT_NE(guid, CreateGuidText());
}

TEST(String, NamesAndValues)
{
    struct TUnbracketCase
    {
        const char *Text;
        const char *Result;
    };
    // Only one outer pair goes, and only if both ends are present, so "[a].[b]" becomes "a].[b"
    // and a lone "[" stays. Blanks are trimmed outside and inside the pair.
    for (const TUnbracketCase &c : { TUnbracketCase { " [ x ] ", "x" },
                                     TUnbracketCase { "[", "[" },
                                     TUnbracketCase { "[]", "" },
                                     TUnbracketCase { "]", "]" },
                                     TUnbracketCase { "[a].[b]", "a].[b" },
                                     TUnbracketCase { " plain ", "plain" } }) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(UnbracketName(c.Text), c.Result);
    }

    QString name;
    QString value;
    // The first "=" splits, so the value may contain more of them. Without one the call returns
    // false, yet still hands the untouched text over as the name and empties the value.
    EXPECT_TRUE(SplitNameValue("A=B=C", name, value));
    EXPECT_EQ(name, "A");
    EXPECT_EQ(value, "B=C");
    EXPECT_FALSE(SplitNameValue(" A ", name, value));
    EXPECT_EQ(name, " A ");
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(SplitText("x:y", u':', name, value));
    EXPECT_EQ(name, "x");

    EXPECT_EQ(ParseName("Key=Value"), "Key");
    EXPECT_EQ(ParseName("Key"), "Key");
    EXPECT_EQ(ParseValue("Key=Va=lue"), "Va=lue");
    EXPECT_EQ(ParseValue("Key"), "");
    EXPECT_EQ(ParseNameOrText("Key"), "Key");
    // The whole text is given back only when there is no "=". In "Key=" the separator is present,
    // so the empty value counts as the answer.
    EXPECT_EQ(ParseValueOrText("Key"), "Key");
    EXPECT_EQ(ParseValueOrText("Key="), "");
}

TEST(String, ParseList)
{
    struct TCase
    {
        const char *Name;
        QString Text;
        QChar Separator;
        bool Result;
        QStringList Items;
    };
    // False means that the text holds nothing but blanks, dots and brackets, and the list is then
    // empty. Once there is real content, blank items are kept, including the one after a trailing
    // separator.
    const TCase cases[] = {
        { "brackets protect the separator", "[a,b], c", u',', true, { "a,b", "c" } },
        { "trailing separator adds an empty item", "a,", u',', true, { "a", "" } },
        { "only dots", "...", u',', false, {} },
        { "only blanks and brackets", " [ ] ", u',', false, {} },
        { "empty text", "", u',', false, {} },
        { "dotted", "[Region].[North]", u'.', true, { "Region", "North" } },
        // "[" inside brackets is an ordinary character; the first "]" closes.
        { "brackets do not nest", "[a[b].c]", u'.', true, { "a[b", "c]" } },
        // "]" outside is ordinary, so the separator after it still splits.
        { "stray closing bracket", "a],b", u',', true, { "a]", "b" } },
        { "blank items are kept", "a, ,b", u',', true, { "a", "", "b" } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The old entry shows that the list is cleared on failure too.
        TStringArray items = { "stale" };
        EXPECT_EQ(ParseList(c.Text, c.Separator, items), c.Result);
        EXPECT_EQ(items, c.Items);
    }
    TStringArray items;
    EXPECT_TRUE(ParseCommaList("x , [y]", items));
    EXPECT_EQ(items, QStringList({ "x", "y" }));
}

TEST(String, ParseListOfLists)
{
    TParseArray lists = { { "stale" } };
    // The text is split at commas first and each entry then at its dots, which gives one inner
    // list per entry. The old content is replaced.
    ParseDottedList("[Region].[North], [Year].[2024]", lists);
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists.at(0), QStringList({ "Region", "North" }));
    EXPECT_EQ(lists.at(1), QStringList({ "Year", "2024" }));

    // Entries made only of blanks, dots and brackets are skipped; commas inside brackets stay.
    ParseListOfLists("[a,b].c, ..., [d]", u'.', lists);
    // The entry "..." leaves no empty list behind, so the position of a result need not match that
    // of its entry in the text.
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists.at(0), QStringList({ "a,b", "c" }));
    EXPECT_EQ(lists.at(1), QStringList({ "d" }));

    ParseDottedList("", lists);
    EXPECT_TRUE(lists.isEmpty());
}

} // namespace
