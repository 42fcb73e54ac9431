// Write-back input filters: the order of dimensions (the locale's, without regard to case),
// pairs without duplicates, the set and spread forms, dimensions already loaded and the
// one-date-one-time rule; and the input kind texts and command words.

#include "workspace/InputFilter.h"
#include "workspace/UtilInput.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilString.h"
#include "tests/support/PrintQt.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The collation locale and the date and time dimensions that the lines depend on, for one test.
class TInputEnvironment
{
public:
    // The initialisers save the old locale and list pointers before the body replaces them. The
    // new lists are copied into members because the globals keep pointing at them for as long as
    // this object lives.
    TInputEnvironment(const QLocale &iLocale, const QStringList &iDates, const QStringList &iTimes)
        : FLocale(QLocale())
        , FDates(DateDimensions)
        , FTimes(TimeDimensions)
        , FDateList(iDates)
        , FTimeList(iTimes)
    {
        // Becomes the locale of each QLocale made without arguments from here on.
        QLocale::setDefault(iLocale);
        DateDimensions = &FDateList;
        TimeDimensions = &FTimeList;
    }
    ~TInputEnvironment()
    {
        // The globals get their old values back before the member lists are destroyed; otherwise
        // they would point to freed lists.
        QLocale::setDefault(FLocale);
        DateDimensions = FDates;
        TimeDimensions = FTimes;
    }

private:
    QLocale FLocale;
    // Not owned: the earlier value of the global, which may be null.
    QStringList *FDates;
    QStringList *FTimes;
    QStringList FDateList;
    QStringList FTimeList;
};

// One call of AddFilter with its expected answer. An empty Tree stands for a plain item, written
// as FILTER in the spread form; with a tree the line becomes FILTERTREE.
struct TAdd
{
    QString Dimension;
    QString Tree;
    QString Item;
    // False when the dimension already holds the same pair of tree and item.
    bool Added;
};

} // namespace

TEST(InputFilter, LinesByDimensionOrderPairsAndTheDateTimeRule)
{
    struct TCase
    {
        const char *Name;
        QLocale Locale;
        QStringList Dates;
        QStringList Times;
        QList<TAdd> Adds;
        QStringList Dimensions; // in order
        // Dimensions that already have their lines and get no more; the entry REGION also holds
        // back Region.
        QStringList Loaded;
        // The two flags go into LoadFilter and come back changed. These are the values before the
        // call, the After members those expected behind it.
        bool DateLoaded = false;
        bool TimeLoaded = false;
        // The lines expected with the set argument false, and below them those with true. The set
        // form names only dimension and item and drops the tree.
        QStringList Spread = {};
        QStringList Set = {};
        bool DateLoadedAfter = false;
        bool TimeLoadedAfter = false;
    };
    // German collation places ä with a, which gives ärger, ast, Zone. The C locale goes by
    // character code, where ä comes after z, which gives ast, Zone, ärger.
    const QLocale german(QLocale::German, QLocale::Germany);
    // How the date rule works in the case with Day and Month: the sorted order is day, Hour,
    // Month, Region. day writes its line and sets the date flag, Hour does the same for time,
    // Month finds the date flag set and writes nothing, and Region is neither and is written. The
    // order of adding, where Month came first, does not matter.
    const QList<TCase> cases = {
        { "the example: two dimensions, the third pair a duplicate",
          german,
          {},
          {},
          { { "Region", "", "N", true },
            { "Product", "Brands", "B1", true },
            { "region", "", "N", false } },
          { "Product", "Region" },
          {},
          false,
          false,
          { "FILTERTREE=[Product].[Brands].[B1]", "FILTER=[Region].[N]" },
          { "ITEM=[Product].[B1]", "ITEM=[Region].[N]" } },
        { "pairs compared trimmed and upper-cased, kept as passed, in insertion order",
          german,
          {},
          {},
          { { "Region", "GEO", "DE", true },
            { "Region", " Geo ", "de", false },
            { "Region", "", "de", true },
            { "Region", "Geo", "FR ", true } },
          { "Region" },
          {},
          false,
          false,
          { "FILTERTREE=[Region].[GEO].[DE]",
            "FILTER=[Region].[de]",
            "FILTERTREE=[Region].[Geo].[FR ]" },
          { "ITEM=[Region].[DE]", "ITEM=[Region].[de]", "ITEM=[Region].[FR ]" } },
        { "dimensions in the locale's order without regard to case",
          german,
          {},
          {},
          { { "Zone", "", "z", true }, { "ärger", "", "a", true }, { "ast", "", "s", true } },
          { "ärger", "ast", "Zone" },
          {},
          false,
          false,
          { "FILTER=[ärger].[a]", "FILTER=[ast].[s]", "FILTER=[Zone].[z]" },
          { "ITEM=[ärger].[a]", "ITEM=[ast].[s]", "ITEM=[Zone].[z]" } },
        { "the same dimensions in code order",
          QLocale::c(),
          {},
          {},
          { { "Zone", "", "z", true }, { "ärger", "", "a", true }, { "ast", "", "s", true } },
          { "ast", "Zone", "ärger" },
          {},
          false,
          false,
          { "FILTER=[ast].[s]", "FILTER=[Zone].[z]", "FILTER=[ärger].[a]" },
          { "ITEM=[ast].[s]", "ITEM=[Zone].[z]", "ITEM=[ärger].[a]" } },
        { "a dimension already loaded writes nothing in either form",
          german,
          {},
          {},
          { { "Region", "", "N", true }, { "Product", "", "A", true } },
          { "Product", "Region" },
          { "REGION" },
          false,
          false,
          { "FILTER=[Product].[A]" },
          { "ITEM=[Product].[A]" } },
        { "two date dimensions: only the first in order writes; one time dimension too",
          german,
          { "Day", "Month" },
          { "Hour" },
          { { "Month", "", "2024-03", true },
            { "day", "", "2024-03-01", true },
            { "Hour", "", "10", true },
            { "Region", "", "N", true } },
          { "day", "Hour", "Month", "Region" },
          {},
          false,
          false,
          { "FILTER=[day].[2024-03-01]", "FILTER=[Hour].[10]", "FILTER=[Region].[N]" },
          { "ITEM=[day].[2024-03-01]", "ITEM=[Hour].[10]", "ITEM=[Region].[N]" },
          true,
          true },
        { "a date of the record's own items suppresses every date line",
          german,
          { "Day", "Month" },
          { "Hour" },
          { { "Month", "", "2024-03", true },
            { "Day", "", "2024-03-01", true },
            { "Hour", "", "10", true } },
          { "Day", "Hour", "Month" },
          {},
          true,
          false,
          { "FILTER=[Hour].[10]" },
          { "ITEM=[Hour].[10]" },
          true,
          true },
        { "a loaded date dimension is skipped before the flags are read",
          german,
          { "Day", "Month" },
          {},
          { { "Day", "", "2024-03-01", true }, { "Month", "", "2024-03", true } },
          { "Day", "Month" },
          { "Day" },
          false,
          false,
          { "FILTER=[Month].[2024-03]" },
          { "ITEM=[Month].[2024-03]" },
          true,
          false },
        { "nothing added: no lines, flags untouched",
          german,
          { "Day" },
          {},
          {},
          {},
          {},
          false,
          true,
          {},
          {},
          false,
          true },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Has to come before the filter, because the place of a dimension and its date flag are
        // settled while items are added.
        TInputEnvironment environment(c.Locale, c.Dates, c.Times);
        TInputFilter filter;
        // The calls run in the listed order, since whether a pair is a duplicate depends on those
        // before it.
        for (const TAdd &add : c.Adds)
            EXPECT_EQ(filter.AddFilter(add.Dimension, add.Tree, add.Item), add.Added)
                << qPrintable(add.Dimension + "/" + add.Item);
        QStringList dimensions;
        for (int i = 0; i < filter.FilterCount(); ++i) {
            dimensions.append(filter.Filters(i)->Dimension);
            // Upper case must find the dimension too, although it is kept as it was first written.
            EXPECT_TRUE(filter.FindFilter(dimensions.last().toUpper()));
        }
        EXPECT_EQ(dimensions, c.Dimensions);
        // An index outside the list, on either side, gives null.
        EXPECT_EQ(filter.Filters(-1), nullptr);
        EXPECT_EQ(filter.Filters(filter.FilterCount()), nullptr);

        // Both forms are taken from the same filter, so LoadFilter must not use up or change its
        // items. Lines and flags are made anew in each round because the call changes them.
        for (const bool set : { false, true }) {
            // The line already there must stay in front: LoadFilter appends.
            QStringList lines = { "FIRST" };
            const QStringList loaded = c.Loaded;
            bool dates = c.DateLoaded;
            bool times = c.TimeLoaded;
            // Loaded dimensions are passed over before the flags are looked at. With Day loaded,
            // the date flag is still false when Month's turn comes, so Month writes its line and
            // sets the flag.
            filter.LoadFilter(set, lines, loaded, dates, times);
            EXPECT_EQ(lines, QStringList { "FIRST" } + (set ? c.Set : c.Spread));
            EXPECT_EQ(dates, c.DateLoadedAfter);
            EXPECT_EQ(times, c.TimeLoadedAfter);
        }
    }
}

TEST(InputFilter, ItemsFindTheirPlaceAndFixTheirDateFlagAtCreation)
{
    TInputEnvironment environment(QLocale(QLocale::German, QLocale::Germany), { "Day" }, {});
    TInputFilter filter;
    int index = -1;
    EXPECT_FALSE(filter.FindFilter("M", index));
    // A miss also sets the index, to the place where the dimension would be inserted; in an empty
    // filter that is 0.
    EXPECT_EQ(index, 0);
    filter.AddFilter("D", "", "1");
    filter.AddFilter("P", "", "1");
    // Goes between D and P although it was added last, and matches Day in the date list despite
    // its case.
    filter.AddFilter("day", "", "1");
    EXPECT_FALSE(filter.FindFilter("M", index));
    EXPECT_EQ(index, 2); // after D and day, before P
    EXPECT_TRUE(filter.FindFilter("DAY", index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(filter.Filters(1)->IsDate());
    EXPECT_FALSE(filter.Filters(1)->IsTime());

    // The flags stay as they were when the item was made.
    DateDimensions->clear();
    // The global points to the emptied list, yet the item keeps its answer; the item made on the
    // next line asks the list again and gets none.
    EXPECT_TRUE(filter.Filters(1)->IsDate());
    EXPECT_FALSE(TInputFilterItem("Day").IsDate());
    // Without the lists (before the add-in's start) nothing is a date.
    QStringList *dates = std::exchange(DateDimensions, nullptr);
    EXPECT_FALSE(TInputFilterItem("Day").IsDate());
    // Put back for the environment, whose list the rest of the test still uses.
    DateDimensions = dates;

    TInputFilterItem *item = filter.Filters(0);
    // Added to the plain item "1" that AddFilter gave D, hence a count of two and the new pair at
    // index 1.
    item->AddTreeItem("T", "I");
    EXPECT_EQ(item->TreeItemCount(), 2);
    EXPECT_EQ(item->TreeItems(1), (TInputFilterTreeItem { "T", "I" }));
    // An index outside the items gives an empty pair, not an error.
    EXPECT_EQ(item->TreeItems(2), TInputFilterTreeItem());
    EXPECT_EQ(item->TreeItems(-1), TInputFilterTreeItem());
    // Trimmed and compared without case, by the same rule that finds duplicates in AddFilter.
    EXPECT_TRUE(item->FindTreeItem(" t", "i "));
    item->ClearTreeItems();
    EXPECT_EQ(item->TreeItemCount(), 0);
    filter.Clear();
    EXPECT_EQ(filter.FilterCount(), 0);
}

TEST(InputKinds, TextsAndCommandWords)
{
    // A kind that creates items shares its word with the kind that does not, and only the flag
    // tells them apart: both distributions give DISTRIBUTION, with Create true for the second.
    // Record and EqualValue share VALUE as well.
    struct TCase
    {
        TInputKind Kind;
        const char *Text;
        const char *Word; // null: no command
        bool Create;
    };
    const TCase cases[] = {
        { ikNone, "None", nullptr, false },
        { ikRecord, "Record", "VALUE", false },
        { ikDistribution, "Distribution", "DISTRIBUTION", false },
        { ikDistributionCreateItems, "DistributionCreateItems", "DISTRIBUTION", true },
        { ikEqualValue, "EqualValue", "VALUE", false },
        { ikEqualValueCreateItems, "EqualValueCreateItems", "VALUE", true },
        { ikFactor, "Factor", "FACTOR", false },
        { ikPercent, "Percent", "PERCENT", false },
        { ikTargetValue, "TargetValue", "TARGET", false },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(InputKindToText(c.Kind), c.Text);
        // Both start with values that must not survive: for None the word has to become empty and
        // the flag false, although the function returns false.
        QString word = "stale";
        bool create = true;
        EXPECT_EQ(InputKindToCommand(c.Kind, word, create), c.Word != nullptr);
        EXPECT_EQ(word, c.Word ? c.Word : "");
        EXPECT_EQ(create, c.Create);
        // The text back, in any case and with blanks around it.
        TInputKind kind = ikPercent;
        QString error = "stale";
        EXPECT_TRUE(TextToInputKind(" " + QString(c.Text).toLower() + "\t", kind, error));
        EXPECT_EQ(kind, c.Kind);
        // Success empties the error text, so a caller may pass in one that was used before.
        EXPECT_EQ(error, "");
    }
    // A number outside the named kinds is treated like None, both as text and as a command.
    EXPECT_EQ(InputKindToText(TInputKind(40)), "None");
    QString word = "stale";
    bool create = true;
    EXPECT_FALSE(InputKindToCommand(TInputKind(40), word, create));
    EXPECT_EQ(word, "");
    EXPECT_FALSE(create);

    // An unknown text leaves the kind as it was and only sets the error. Blanks are ignored around
    // the text but not inside it, so "Record Sum" is refused, although RecordSum is the text of an
    // input part.
    for (const char *text : { "Spread", "", "Record Sum" }) {
        SCOPED_TRACE(text);
        TInputKind kind = ikFactor;
        QString error;
        EXPECT_FALSE(TextToInputKind(text, kind, error));
        EXPECT_EQ(error, "Invalid input kind.");
        EXPECT_EQ(kind, ikFactor);
    }

    EXPECT_EQ(InputPartToText(ipNone), "None");
    EXPECT_EQ(InputPartToText(ipRecord), "Record");
    EXPECT_EQ(InputPartToText(ipSum), "Sum");
    EXPECT_EQ(InputPartToText(ipRecordSum), "RecordSum");
    // An unknown part also gives None.
    EXPECT_EQ(InputPartToText(TInputPart(9)), "None");
}
