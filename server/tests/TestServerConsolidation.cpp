// Consolidations, write-back and the visual commands against the demo database, read back with
// the core reply reader. Expected values are worked out by hand from the demo records.

#include "ServerTestClient.h"
#include "tests/support/PrintQt.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One row per record, the values joined by "|"; doubles with every digit they have.
QStringList Rows(const TTestReply &iReply)
{
    // Types are read once for the reply and looked up by column index, so a column keeps its
    // formatting over the whole table, whatever a single value holds.
    QStringList rows;
    const QStringList types = iReply.FieldTypes();
    for (qint32 r = 0; r < iReply.Table.RecordCount(); ++r) {
        QStringList values;
        for (qint32 f = 0; f < iReply.Table.FieldCount(); ++f) {
            const QVariant value = iReply.Table.GetValue(r, f);
            // FloatingPointShortest prints the fewest digits that still read back as the same
            // double, so 770 stays "770" while 1870 / 12 becomes "155.83333333333334". A rounding
            // difference in the last bit therefore shows up as a different text.
            values.append(types.at(f) == QLatin1String("Double") ? QString::number(
                              value.toDouble(), 'g', QLocale::FloatingPointShortest)
                                                                 : value.toString());
        }
        // Empty values keep their place between the bars. A grand total row, for example, reads
        // "1|Total|Total||||1870", with three empty dimension columns.
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

// "Name:Type" per field.
QStringList Fields(const TTestReply &iReply)
{
    QStringList fields;
    const QStringList names = iReply.FieldNames();
    const QStringList types = iReply.FieldTypes();
    // Names and types are paired by index, so both lists must have the same length.
    for (qsizetype i = 0; i < names.size(); ++i)
        fields.append(names.at(i) + QLatin1Char(':') + types.at(i));
    return fields;
}

// Option lines shared by several requests. Tests vary one option by copying a request and calling
// replaceInStrings on it, which changes nothing when the text is not found. If an option is
// respelled here, the replacements must follow, or those cases would send the unvaried request.
// Header must also stay above the constants that add it, because constants in one file are
// initialised from top to bottom.
const QStringList Header {
    "GROUPSTOFILTERS=False", "MAXRECORDS=500000", "NULLFACTOR=True", "NULLS=False", "PARALLEL=True"
};

// SORT has to stay the last line: the workspace case cuts it off with mid(0, size - 1) and appends
// its filters in its place.
const QStringList Typical = QStringList { "CONSOLIDATE RECORDS", "TABLE=[Sales]" } + Header
    + QStringList { "DIMENSION=[Region].[Region].[]",
                    "SUM=[Amount].[Amount].[None]",
                    "SORT=[Amount].[Desc]" };

// Base request for the tree cases. They replace ITEMFACTOR, SUMSONLY, LEVEL or NULLS by exact
// text, or append lines such as FILTER and SUBTREE at the end.
const QStringList TreeRequest = QStringList { "CONSOLIDATE TREE",
                                              "TABLE=[Sales]",
                                              "TREE=[Product].[Groups]",
                                              "ITEMFACTOR=False",
                                              "SUMSONLY=False",
                                              "GROUPSTOFILTERS=False",
                                              "LEVEL=0",
                                              "NULLFACTOR=True",
                                              "NULLS=False",
                                              "PARALLEL=True",
                                              "SUM=[Amount].[Amount].[None]" };

// The two TOTALDIMENSION lines give one total level each: region on level 2 and product within
// region on level 3. That leaves the single records on level 4, below the grand total on level 1.
const QStringList TotalsRequest = QStringList { "CONSOLIDATE RECORDS WITH TOTALS", "TABLE=[Sales]" }
    + Header
    + QStringList { "TOTALDIMENSION=[Region].[Region].[]",
                    "TOTALDIMENSION=[Product].[Product].[]",
                    "DIMENSION=[Day].[Day].[]",
                    "SUM=[Amount].[Amount].[None]" };

// Columns are level, kind, text, region, product, day and amount. Total rows carry their item in
// the text column and again in its dimension column, while record rows leave the text empty. Each
// total equals the records below it: DE is 90 + 100 + 200 + 50 = 440, and 440 + 600 + 770 + 60
// gives 1870. The twelve record rows are also the figures from which the other expectations on
// Sales can be recalculated.
const QStringList SalesTotalsRows {
    "1|Total|Total||||1870",
    "2|Total|DE|DE|||440",
    "3|Total|A|DE|A||190",
    "4|Record||DE|A|2023-12-31|90",
    "4|Record||DE|A|2024-01-15|100",
    "3|Total|B1|DE|B1||200",
    "4|Record||DE|B1|2024-02-10|200",
    "3|Total|C|DE|C||50",
    "4|Record||DE|C|2024-03-05|50",
    "2|Total|FR|FR|||600",
    "3|Total|A|FR|A||150",
    "4|Record||FR|A|2024-01-20|150",
    "3|Total|B1|FR|B1||70",
    "4|Record||FR|B1|2023-06-15|70",
    "3|Total|B2|FR|B2||300",
    "4|Record||FR|B2|2024-03-01|300",
    "3|Total|C|FR|C||80",
    "4|Record||FR|C|2024-04-12|80",
    "2|Total|US|US|||770",
    "3|Total|A|US|A||400",
    "4|Record||US|A|2024-02-28|400",
    "3|Total|B1|US|B1||250",
    "4|Record||US|B1|2024-03-02|250",
    "3|Total|B2|US|B2||120",
    "4|Record||US|B2|2024-05-30|120",
    "2|Total|X|X|||60",
    "3|Total|B2|X|B2||60",
    "4|Record||X|B2|2024-03-03|60",
};

// Derives the answer without a grand total from the full one, so the two expectations can't drift
// apart. The first row is dropped without looking at it, so it must be the grand total.
QStringList WithoutGrandTotal(const QStringList &iRows)
{
    QStringList rows;
    for (const QString &row : iRows.mid(1)) {
        // With the top level gone, all others move up by one: "2|Total|DE|DE|||440" becomes
        // "1|Total|DE|DE|||440". Taking section 1 to the end keeps the empty columns and their
        // bars.
        const int level = row.section(QLatin1Char('|'), 0, 0).toInt();
        rows.append(QString::number(level - 1) + QLatin1Char('|')
                    + row.section(QLatin1Char('|'), 1));
    }
    return rows;
}

// One request with its expected answer. Check sends Lines as they stand, so the first entry has to
// be the command name and the list must not be empty.
struct TCase
{
    // Shown in the failure trace, but it also has an effect: Check tests for exactly four changed
    // records when the name contains "Changed Records=4". Renaming such a case drops that test.
    const char *Name;
    QStringList Lines;
    QStringList Fields; // empty: not checked
    // Compared in every case, unlike Fields. An empty list demands a reply without records, which
    // is what the write-back cases expect.
    QStringList Rows;
};

} // namespace

// Fixture for the tests below. Each test counts on starting from the unchanged demo records: one
// of them doubles the amounts of DE while others expect DE at 440, so no write may carry over from
// one test to another.
class Consolidation : public TServerTest
{
protected:
    // Sends one case and compares the reply. The first letter of the command tells writes from
    // reads: SPREAD RECORDS and SET RECORD start with S, the CONSOLIDATE commands with C. Another
    // command starting with S, put into a case table, would have to report "Changed Records" as
    // well.
    void Check(const TCase &iCase)
    {
        // Adds the case name to each failure inside this call. All cases of a table share the same
        // lines of code, so a failure could not be told apart without it.
        SCOPED_TRACE(iCase.Name);
        const TTestReply reply = Accepted(iCase.Lines);
        // Every write-back reports how many records it changed.
        if (iCase.Lines.first().startsWith(QLatin1String("S")))
            EXPECT_FALSE(reply.StatisticValue("Changed Records").isEmpty());
        // The count is compared as text. The one case with this name spreads over DE, which has
        // four records in Sales.
        if (QLatin1String(iCase.Name).contains(QLatin1String("Changed Records=4")))
            EXPECT_EQ(reply.StatisticValue("Changed Records"), QStringLiteral("4"));
        // Fields are left out where another case with the same columns has checked them already,
        // or where only the rows matter.
        if (!iCase.Fields.isEmpty())
            EXPECT_EQ(Fields(reply), iCase.Fields);
        EXPECT_EQ(Rows(reply), iCase.Rows);
    }
    // Puts the records of three tables and the items of three dimensions into one text, so that
    // "nothing changed" is a single comparison. Tables and dimensions are visited in a fixed order
    // and QJsonObject keeps its keys sorted, so an equal state gives equal bytes. A dimension
    // outside the list, such as Day, shows only through the records that use it.
    QByteArray Snapshot()
    {
        QByteArray state;
        for (const char *table : { "Sales", "Calls", "Plan" })
            state += QJsonDocument(FServer.TableRecords(QLatin1String(table))).toJson();
        for (const char *dimension : { "Region", "Product", "Year" })
            state += QJsonDocument(FServer.DimensionItems(QLatin1String(dimension))).toJson();
        return state;
    }
};

// The expected answers of the demo, in request order; the write-back steps change what the
// later reads see.
TEST_F(Consolidation, ExpectedAnswersOfTheDemo)
{
    // Some sums behind the rows: with ITEMFACTOR=True item C counts negative under Net, so Net is
    // 480 - 130 = 350 instead of 610 and All is 1260 + 350 = 1610. DE within Hardware is 190 for A
    // plus 200 for B1, so 390. The year 2023 holds 90 + 70 = 160. Distributing 880 over DE, which
    // sums to 440, doubles each record: 90, 100, 200 and 50 become 180, 200, 400 and 100. A
    // subtree starts again at level 1.
    const TCase cases[] = {
        { "records, typical",
          Typical,
          { "Region:String", "Amount:Double" },
          { "US|770", "FR|600", "DE|440", "X|60" } },
        { "records, caption format",
          QStringList(Typical).replaceInStrings("[Region].[Region].[]",
                                                "[Region].[Region].[Caption1]"),
          {},
          { "US=Vereinigte Staaten|770",
            "FR=Frankreich|600",
            "DE=Deutschland|440",
            "X=Übrige|60" } },
        { "records, table calculation",
          QStringList(Typical) << "TABLECALCULATION=[Half]",
          {},
          { "US|385", "FR|300", "DE|220", "X|30" } },
        { "workspace SalesByRegion",
          Typical.mid(0, Typical.size() - 1)
              + QStringList { "FILTER=[Region].[DE]", "FILTER=[Region].[FR]" },
          {},
          { "DE|440", "FR|600" } },
        { "tree, typical",
          TreeRequest,
          { "Level:Integer", "Kind:String", "Item:String", "Amount:Double" },
          { "1|Sum|All|1870",
            "2|Sum|Hardware|1260",
            "3|Item|A|740",
            "3|Item|B1|520",
            "2|Sum/Kpi|Net|610",
            "3|Item|B2|480",
            "3|Item|C|130" } },
        { "tree, item factor",
          QStringList(TreeRequest).replaceInStrings("ITEMFACTOR=False", "ITEMFACTOR=True"),
          {},
          { "1|Sum|All|1610",
            "2|Sum|Hardware|1260",
            "3|Item|A|740",
            "3|Item|B1|520",
            "2|Sum/Kpi|Net|350",
            "3|Item|B2|480",
            "3|Item|C|130" } },
        { "tree, filtered to X",
          QStringList(TreeRequest) << "FILTER=[Region].[X]",
          {},
          { "1|Sum|All|60", "2|Sum/Kpi|Net|60", "3|Item|B2|60" } },
        { "tree, sums only",
          QStringList(TreeRequest).replaceInStrings("SUMSONLY=False", "SUMSONLY=True"),
          {},
          { "1|Sum|All|1870", "2|Sum|Hardware|1260", "2|Sum/Kpi|Net|610" } },
        { "tree, level 2",
          QStringList(TreeRequest).replaceInStrings("LEVEL=0", "LEVEL=2"),
          {},
          { "1|Sum|All|1870", "2|Sum|Hardware|1260", "2|Sum/Kpi|Net|610" } },
        { "tree, subtree",
          QStringList(TreeRequest) << "SUBTREE=[HardwareOnly]",
          {},
          { "1|Sum|Hardware|1260", "2|Item|A|740", "2|Item|B1|520" } },
        { "formula",
          QStringList { "CONSOLIDATE FORMULA",
                        "TABLE=[Sales]",
                        "FORMULA=[Region].[Overview]",
                        "GROUPSTOFILTERS=False",
                        "NULLFACTOR=True",
                        "NULLS=False",
                        "PARALLEL=True",
                        "SUM=[Amount].[Amount].[None]" },
          { "Kind:String", "Item:String", "Amount:Double" },
          { "Item|DE|440",
            "Item|FR|600",
            "Sum|EU|1040",
            "Item|US|770",
            "Item|X|60",
            "Sum|Total|1870" } },
        { "totals, SalesTotals",
          TotalsRequest,
          { "Level:Integer",
            "Kind:String",
            "Text:String",
            "Region:String",
            "Product:String",
            "Day:String",
            "Amount:Double" },
          SalesTotalsRows },
        { "totals without the grand total",
          QStringList(TotalsRequest) << "GRANDTOTALPOSITION=[None]",
          {},
          WithoutGrandTotal(SalesTotalsRows) },
        { "value function, pairs",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "SUM=[Amount]",
            "FILTER=[Region].[DE]",
            "FILTERTREE=[Product].[Groups].[Hardware]" },
          { "Amount:Double" },
          { "390" } },
        { "value function, AVG without pairs",
          { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "AVG=[Amount]" },
          {},
          { "155.83333333333334" } },
        { "value function, bare one-letter item",
          { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].X" },
          {},
          { "60" } },
        { "value function, year from day",
          { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Year].[2023]" },
          {},
          { "160" } },
        { "value function, unknown item",
          { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].[ZZ]" },
          { "Amount:Double" },
          { "0" } },
        // Write-back, then read.
        { "distribution over DE (Changed Records=4)",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "DISTRIBUTION=[Amount].[880]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[DE]" },
          {},
          {} },
        { "typical after the distribution", Typical, {}, { "DE|880", "US|770", "FR|600", "X|60" } },
        { "DE amounts after the distribution",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "DIMENSION=[Day].[Day].[]",
            "SUM=[Amount].[Amount].[None]",
            "FILTER=[Region].[DE]" },
          {},
          { "2023-12-31|180", "2024-01-15|200", "2024-02-10|400", "2024-03-05|100" } },
        { "set record changes DE/A/2024",
          { "SET RECORD",
            "TABLE=[Plan]",
            "VALUE=[Budget].[550]",
            "ITEM=[Region].[DE]",
            "ITEM=[Product].A",
            "ITEM=[Year].[2024]" },
          {},
          {} },
        { "set record creates DE/A/2025",
          { "SET RECORD",
            "TABLE=[Plan]",
            "VALUE=[Budget].[550]",
            "ITEM=[Region].[DE]",
            "ITEM=[Product].A",
            "ITEM=[Year].[2025]" },
          {},
          {} },
        { "spread creates X/C/2025",
          { "SPREAD RECORDS",
            "TABLE=[Plan]",
            "VALUE=[Budget].[10]",
            "CREATE=True",
            "NEEDALLDIMENSIONS=True",
            "FILTER=[Region].[X]",
            "FILTER=[Product].[C]",
            "FILTER=[Year].[2025]" },
          {},
          {} },
        { "Plan after the writes",
          { "CONSOLIDATE RECORDS", "TABLE=[Plan]", "MAXRECORDS=10000" },
          { "Region:String", "Product:String", "Year:String", "Budget:Double" },
          { "DE|A|2024|550",
            "DE|A|2025|550",
            "DE|B1|2024|300",
            "FR|A|2024|400",
            "US|B1|2024|600",
            "X|C|2025|10" } },
    };
    // This has to run before the loop. Plan has no record for X yet, and with CREATE=False none
    // may be added, so nothing is left to change. The last write of the table creates X/C/2025,
    // after which the same request would find a record. The whole reply text is compared here,
    // including the line that repeats the command.
    EXPECT_EQ(Refused({ "SPREAD RECORDS",
                        "TABLE=[Plan]",
                        "VALUE=[Budget].[10]",
                        "CREATE=False",
                        "NEEDALLDIMENSIONS=False",
                        "FILTER=[Region].[X]" }),
              QStringLiteral("Error: No records to change.\nCommand: SPREAD RECORDS"));
    // The cases must run in the order given: the reads after a write expect its result, such as DE
    // at 880 and the six Plan records at the end.
    for (const TCase &row : cases)
        Check(row);
}

// Request shapes beyond the demo's examples, each worked out from the demo records.
TEST_F(Consolidation, OtherRequestShapes)
{
    // Has no SORT line, so the rows come as DE, FR, US, X and not by amount as in Typical.
    const QStringList byRegion = QStringList { "CONSOLIDATE RECORDS", "TABLE=[Sales]" } + Header
        + QStringList { "DIMENSION=[Region].[Region].[]", "SUM=[Amount].[Amount].[None]" };
    // A group column sums only what matches its own selection: the two regions are alternatives,
    // and the tree node limits them further. DE gives 190 + 200 = 390 and FR gives 150 + 70 = 220.
    // US and X stay as rows with 0. With GROUPSTOFILTERS=True the same selection filters the whole
    // request, so US and X disappear and Amount drops to 390 and 220 too.
    const QString hardwareEu = QStringLiteral(
        "GROUPSUM=[Amount].[Hardware EU].[None],[0].[None],[Product].[Groups].[Hardware],"
        "[Region].[DE],[Region].[FR]");
    // The limit of 3 is far below the twelve records, so the reply has to cut record rows. Header
    // is copied first because replaceInStrings changes the list it is called on.
    const QStringList totals = QStringList { "CONSOLIDATE RECORDS WITH TOTALS", "TABLE=[Sales]" }
        + QStringList(Header).replaceInStrings("MAXRECORDS=500000", "MAXRECORDS=3")
        + QStringList { "TOTALDIMENSION=[Region].[Region].[]",
                        "TOTALDIMENSION=[Product].[Product].[]",
                        "DIMENSION=[Day].[Day].[]",
                        "SUM=[Amount].[Amount].[None]" };
    // Built from the full answer: every total row stays with its full amount, and only the record
    // rows after the third are dropped. DE still shows 440 although its record of 50 on 2024-03-05
    // is no longer listed.
    QStringList limitedTotals;
    int records = 0;
    for (const QString &row : SalesTotalsRows) {
        // The counter rises only for record rows, because && stops at a total row. Records 1 to 3
        // pass, and the fourth raises it to 4 and is skipped. The bars in the search text make it
        // match the kind column.
        if (row.contains(QLatin1String("|Record|")) && ++records > 3)
            continue;
        limitedTotals.append(row);
    }
    // In the year cases the offset counts from the row's day or from the filtered year. DE on
    // 2024-02-10 has 100 + 200 = 300 to date and 90 for all of 2023; with the filter on 2024,
    // offset -1 gives 90 for DE and 70 for FR. The factor 1000 in "Umsatz" divides: 60 becomes
    // 0.06. The average for DE is 440 / 4 = 110. World counts 12 records, which are the 8 of EU, 3
    // of US and 1 of X.
    const TCase cases[] = {
        { "group of a tree node and two items",
          QStringList(byRegion) << hardwareEu,
          { "Region:String", "Amount:Double", "Hardware EU:Double" },
          { "DE|440|390", "FR|600|220", "US|770|0", "X|60|0" } },
        { "groups to filters",
          QStringList(byRegion).replaceInStrings("GROUPSTOFILTERS=False", "GROUPSTOFILTERS=True")
              << hardwareEu,
          {},
          { "DE|390|390", "FR|220|220" } },
        { "group of a filter selection, counted",
          QStringList(byRegion)
              << "GROUPCOUNT=[Amount].[Q1 count].[None],[0].[None],[Day].[2024-01-15],[Day]."
                 "[2024-01-20],[Day].[2024-03-05]",
          {},
          { "DE|440|2", "FR|600|1", "US|770|0", "X|60|0" } },
        // Region and day rows; YTD sums the region's records from 1 January to the row's day.
        { "year to date, and the whole year one year back",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "DIMENSION=[Region].[Region].[]",
            "DIMENSION=[Day].[Day].[]",
            "SUM=[Amount].[Amount].[None]",
            "GROUPSUM=[Amount].[YTD].[None],[0].[YearToDate]",
            "GROUPSUM=[Amount].[Prior year].[None],[-1].[Year]",
            "FILTER=[Region].[DE]",
            "FILTER=[Region].[FR]" },
          { "Region:String", "Day:String", "Amount:Double", "YTD:Double", "Prior year:Double" },
          { "DE|2023-12-31|90|90|0",
            "DE|2024-01-15|100|100|90",
            "DE|2024-02-10|200|300|90",
            "DE|2024-03-05|50|350|90",
            "FR|2023-06-15|70|70|0",
            "FR|2024-01-20|150|150|70",
            "FR|2024-03-01|300|450|70",
            "FR|2024-04-12|80|530|70" } },
        { "year from a filter, with an offset",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "DIMENSION=[Region].[Region].[]",
            "SUM=[Amount].[Amount].[None]",
            "GROUPSUM=[Amount].[2023].[None],[-1].[None]",
            "FILTER=[Year].[2024]" },
          {},
          { "DE|350|90", "FR|530|70", "US|770|0", "X|60|0" } },
        { "filter tree with factors on Net",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "SUM=[Amount]",
            "FILTERTREEFACTOR=[Product].[Groups].[Net]" },
          {},
          { "350" } },
        { "filter tree without factors on Net",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "SUM=[Amount]",
            "FILTERTREE=[Product].[Groups].[Net]" },
          {},
          { "610" } },
        { "caption differs from its field",
          QStringList { "CONSOLIDATE RECORDS", "TABLE=[Sales]" } + Header
              + QStringList { "DIMENSION=[Region].[Land].[Name (Caption2)]",
                              "SUM=[Amount].[Umsatz].[1000]",
                              "SORT=[Umsatz].[Asc]" },
          { "Land:String", "Umsatz:Double" },
          { "X=X (Other)|0.06",
            "DE=DE (Germany)|0.44",
            "FR=FR (France)|0.6",
            "US=US (United States)|0.77" } },
        { "console template without field lines",
          { "CONSOLIDATE RECORDS", "TABLE=[Plan]", "MAXRECORDS=10000" },
          { "Region:String", "Product:String", "Year:String", "Budget:Double" },
          { "DE|A|2024|500", "DE|B1|2024|300", "FR|A|2024|400", "US|B1|2024|600" } },
        { "month and currency derived",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "DIMENSION=[Currency].[Currency].[]",
            "COUNT=[Amount].[Records].[None]",
            "FILTER=[Month].[2024-03]" },
          { "Currency:String", "Records:Double" },
          { "|1", "EUR|2", "USD|1" } },
        { "aggregations of number, text and dimension fields",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "FILTER=[Region].[DE]",
            "AVERAGE=[Amount].[Avg].[None]",
            "MAX=[Amount].[Max].[None]",
            "MIN=[Quantity].[Min].[None]",
            "COUNTITEMS=[Quantity].[Quantities].[None]",
            "SUM=[Comment].[Comments].[None]",
            "COUNTITEMS=[Product].[Products].[None]",
            "MAX=[Product].[Last].[None]",
            "MIN=[Comment].[First].[None]" },
          { "Avg:Double",
            "Max:Double",
            "Min:Double",
            "Quantities:Double",
            "Comments:String",
            "Products:Double",
            "Last:String",
            "First:String" },
          { "110|200|1|2|first, return, prior year|3|C|first" } },
        { "totals with MAXRECORDS below the record count", totals, {}, limitedTotals },
        { "tree NULLS=True keeps zero rows",
          QStringList(TreeRequest).replaceInStrings("NULLS=False", "NULLS=True")
              << "FILTER=[Region].[X]"
              << "FORMAT=[Caption1]",
          {},
          { "1|Sum|All=Alle|60",
            "2|Sum|Hardware=Hardware|0",
            "3|Item|A=Alpha|0",
            "3|Item|B1=Beta 1|0",
            "2|Sum/Kpi|Net=Netto|60",
            "3|Item|B2=Beta 2|60",
            "3|Item|C=Gamma|0" } },
        { "invisible node never sent",
          { "CONSOLIDATE TREE",
            "TABLE=[Sales]",
            "TREE=[Region].[Geo]",
            "NULLS=True",
            "COUNT=[Amount].[Amount].[None]" },
          {},
          { "1|Sum|World|12",
            "2|Sum|EU|8",
            "3|Item|DE|4",
            "3|Item|FR|4",
            "2|Item|US|3",
            "2|Item|X|1" } },
    };
    // These cases only read, so they don't depend on each other and can be reordered or extended
    // freely.
    for (const TCase &row : cases)
        Check(row);
}

// A text sum joins the distinct texts in the table's record order, also where a row gathers
// its records child by child (a tree node, a formula row, a total over its rows). The demo's
// comments in record order: first, return, promo, bulk, misc, prior year.
TEST_F(Consolidation, TextSumsFollowTheRecordOrder)
{
    // One shared line, so that each command is asked for exactly the same text sum and only the
    // grouping differs.
    const QString sum = QStringLiteral("SUM=[Comment].[Comments].[None]");
    // The Net node shows the point: its children give "promo, misc" for B2 and "return" for C, so
    // joining child by child would yield "promo, misc, return". The record order demands "return,
    // promo, misc". Hardware likewise has "bulk" from B1 between the two texts of A. Empty texts
    // add no separator: DE/B1 has an empty result, and the DE total shows no gap for it.
    const TCase cases[] = {
        { "records",
          { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "DIMENSION=[Region].[Region].[]", sum },
          {},
          { "DE|first, return, prior year", "FR|promo", "US|bulk", "X|misc" } },
        { "tree",
          { "CONSOLIDATE TREE", "TABLE=[Sales]", "TREE=[Product].[Groups]", sum },
          {},
          { "1|Sum|All|first, return, promo, bulk, misc, prior year",
            "2|Sum|Hardware|first, bulk, prior year",
            "3|Item|A|first, prior year",
            "3|Item|B1|bulk",
            "2|Sum/Kpi|Net|return, promo, misc",
            "3|Item|B2|promo, misc",
            "3|Item|C|return" } },
        { "formula",
          { "CONSOLIDATE FORMULA", "TABLE=[Sales]", "FORMULA=[Product].[Pairs]", sum },
          {},
          { "Item|A|first, prior year",
            "Item|B1|bulk",
            "Sum|AB|first, bulk, prior year",
            "Item|B2|promo, misc",
            "Item|C|return",
            "Sum|Net|return, promo, misc" } },
        { "totals",
          { "CONSOLIDATE RECORDS WITH TOTALS",
            "TABLE=[Sales]",
            "TOTALDIMENSION=[Region].[Region].[]",
            "DIMENSION=[Product].[Product].[]",
            "FILTER=[Region].[DE]",
            sum },
          {},
          { "1|Total|Total|||first, return, prior year",
            "2|Total|DE|DE||first, return, prior year",
            "3|Record||DE|A|first, prior year",
            "3|Record||DE|B1|",
            "3|Record||DE|C|return" } },
        { "database function over a tree node",
          { "CONSOLIDATE RECORDS",
            "TABLE=[Sales]",
            "SUM=[Comment]",
            "FILTERTREE=[Product].[Groups].[Hardware]" },
          { "Comment:String" },
          { "first, bulk, prior year" } },
    };
    for (const TCase &row : cases)
        Check(row);
}

// Calculated columns find their formula by name: CALCDOUBLE or CALCSTRING gives the column, and
// the VISUALGROUP of that name lists the items it is computed from. Items point to each other
// through VISUALITEMID, and the ids run on through the whole request without repeating.
TEST_F(Consolidation, CalculatedFieldsFromVisualGroups)
{
    // The order of items inside a group varies on purpose of the result: in "per unit" the
    // division refers to {2} before {2} is listed, and in "Half" the number {5} comes before the
    // field {4}. The operands follow the order of the VISUALITEMINPUT lines, so Half is 440 / 2 =
    // 220 and not 2 / 440. "No Group" has a column but no VISUALGROUP.
    const QStringList request {
        "CONSOLIDATE RECORDS",
        "TABLE=[Sales]",
        "DIMENSION=[Region].[Region].[]",
        "SUM=[Amount].[Amount].[None]",
        "SUM=[Quantity].[Quantity].[None]",
        "CALCDOUBLE=[Amount].[Per Unit].[None]",
        "CALCDOUBLE=[Amount].[Half].[None]",
        "CALCDOUBLE=[Amount].[Broken].[None]",
        "CALCDOUBLE=[Amount].[No Group].[None]",
        "CALCSTRING=[Comment].[Note].[None]",
        // Per Unit = Amount / Quantity; the group name matches without regard to case.
        "VISUALGROUP=per unit",
        "VISUALITEM=Field",
        "VISUALITEMID={1}",
        "VISUALITEMINPUT=Amount",
        "VISUALITEM=Division",
        "VISUALITEMID={3}",
        "VISUALITEMINPUT={1}",
        "VISUALITEMINPUT={2}",
        "VISUALITEM=Field",
        "VISUALITEMID={2}",
        "VISUALITEMINPUT=Quantity",
        // Half = Amount / 2.
        "VISUALGROUP=Half",
        "VISUALITEM=Number",
        "VISUALITEMID={5}",
        "VISUALITEMINPUT=2",
        "VISUALITEM=Field",
        "VISUALITEMID={4}",
        "VISUALITEMINPUT=Amount",
        "VISUALITEM=Division",
        "VISUALITEMID={6}",
        "VISUALITEMINPUT={4}",
        "VISUALITEMINPUT={5}",
        // Broken = Amount / 0.
        "VISUALGROUP=Broken",
        "VISUALITEM=Field",
        "VISUALITEMID={7}",
        "VISUALITEMINPUT=Amount",
        "VISUALITEM=Number",
        "VISUALITEMID={8}",
        "VISUALITEMINPUT=0",
        "VISUALITEM=Division",
        "VISUALITEMID={9}",
        "VISUALITEMINPUT={7}",
        "VISUALITEMINPUT={8}",
        // Note = the region column.
        "VISUALGROUP=Note",
        "VISUALITEM=Field",
        "VISUALITEMID={10}",
        "VISUALITEMINPUT=Region",
    };
    const TTestReply reply = Accepted(request);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the commas inside the braces. Calculated columns follow the summed ones in
    // request order.
    EXPECT_EQ(Fields(reply),
              (QStringList { "Region:String",
                             "Amount:Double",
                             "Quantity:Double",
                             "Per Unit:Double",
                             "Half:Double",
                             "Broken:Double",
                             "No Group:Double",
                             "Note:String" }));
    // Per Unit divides the sums of the row: 440 / 5 = 88, 600 / 8 = 75, 770 / 10 = 77 and 60 / 1 =
    // 60. Division by zero and a column without a group both give 0 instead of an error.
    EXPECT_EQ(Rows(reply),
              (QStringList { "DE|440|5|88|220|0|0|DE",
                             "FR|600|8|75|300|0|0|FR",
                             "US|770|10|77|385|0|0|US",
                             "X|60|1|60|30|0|0|X" }));
}

// Checks what the server says about its own commands: the visual commands as an exact list, the
// database commands and their parameters by the entries that have to be present.
TEST_F(Consolidation, VisualCommandsAndTheCommandReference)
{
    const TTestReply visual = Accepted({ "SHOW VISUAL COMMANDS", "FILTER=[SELECT]" });
    EXPECT_EQ(Fields(visual),
              (QStringList { "Name:String", "Caption:String", "Count:Integer", "Group:String" }));
    // Compared as a whole, so a new, renamed or moved visual command needs a change here. The
    // third column fits the items used for calculated fields: Division has 2 and takes two item
    // ids as input, while Field and Number have 0 although they carry one input line, which holds
    // a name or a literal and not an id.
    const QStringList expected {
        "Addition|+|2|Operators",
        "Subtraction|-|2|Operators",
        "Multiplication|*|2|Operators",
        "Division|/|2|Operators",
        "Percent|Percent|2|Operators",
        "PercentDeviation|Percent Deviation|2|Operators",
        "Equal|=|2|Comparison",
        "Unequal|<>|2|Comparison",
        "Greater|>|2|Comparison",
        "GreaterEqual|>=|2|Comparison",
        "Lower|<|2|Comparison",
        "LowerEqual|<=|2|Comparison",
        "And|And|2|Logic",
        "Or|Or|2|Logic",
        "Case|Case|2|Logic",
        "In|In|1|Logic",
        "Number|Number|0|Values",
        "Text|Text|0|Values",
        "Field|Field|0|Values",
        "Filter|Filter|0|Values",
        "Lookup|Lookup|1|Values",
        "FieldSum|Field Sum|0|Fields",
        "FieldMax|Field Max|0|Fields",
        "FieldMin|Field Min|0|Fields",
        "CumulatedSum|Cumulated Sum|0|Fields",
        "CumulatedIndex|Cumulated Index|0|Fields",
        "Records|Records|0|Fields",
    };
    EXPECT_EQ(Rows(visual), expected);

    // Unlike the visual commands, this list is checked only for certain entries, so further
    // commands may be added without touching the test.
    const TTestReply commands = Accepted({ "SHOW DATABASE COMMANDS" });
    QStringList listed;
    // Group and name are joined into one text so that one lookup checks both. A command listed
    // under the wrong group therefore counts as not found.
    for (qint32 r = 0; r < commands.Table.RecordCount(); ++r)
        listed.append(commands.Value(r, "Group").toString() + QLatin1Char('|')
                      + commands.Value(r, "Name").toString());
    // The group texts must match letter for letter, including the blanks around the slash in
    // "Tables / Records", which "Tables/Consolidation" does not have. SAVE DATABASE is expected
    // with an empty group.
    for (const char *entry : { "Tables/Consolidation|CONSOLIDATE RECORDS",
                               "Tables/Consolidation|CONSOLIDATE RECORDS WITH TOTALS",
                               "Tables/Consolidation|CONSOLIDATE TREE",
                               "Tables/Consolidation|CONSOLIDATE FORMULA",
                               "Tables / Records|SET RECORD",
                               "Tables / Records|SPREAD RECORDS",
                               "Visual|SHOW VISUAL COMMANDS",
                               "|SAVE DATABASE" })
        EXPECT_TRUE(listed.contains(QLatin1String(entry))) << entry;

    // Every key that the clients send to these commands is in their parameter list.
    const QList<QPair<const char *, QStringList>> keys {
        { "CONSOLIDATE RECORDS",
          { "TABLE",
            "SUBTABLE",
            "TABLECALCULATION",
            "GROUPSTOFILTERS",
            "MAXRECORDS",
            "NULLFACTOR",
            "NULLS",
            "PARALLEL",
            "DIMENSION",
            "SUM",
            "AVERAGE",
            "COUNT",
            "COUNTITEMS",
            "MAX",
            "MIN",
            "GROUPSUM",
            "GROUPAVERAGE",
            "GROUPCOUNT",
            "GROUPCOUNTITEMS",
            "GROUPMAX",
            "GROUPMIN",
            "CALCDOUBLE",
            "CALCSTRING",
            "SORT",
            "VISUALGROUP",
            "VISUALITEM",
            "VISUALITEMID",
            "VISUALITEMINPUT",
            "FILTER",
            "FILTERTREE",
            "FILTERTREEFACTOR",
            "AVG" } },
        { "CONSOLIDATE RECORDS WITH TOTALS",
          { "TABLE",
            "SUBTABLE",
            "TABLECALCULATION",
            "GRANDTOTALPOSITION",
            "GROUPSTOFILTERS",
            "MAXRECORDS",
            "NULLFACTOR",
            "NULLS",
            "PARALLEL",
            "TOTALDIMENSION",
            "DIMENSION",
            "SUM",
            "GROUPSUM",
            "CALCDOUBLE",
            "SORT",
            "VISUALITEMINPUT",
            "FILTERTREEFACTOR" } },
        { "CONSOLIDATE TREE",
          { "TABLE",
            "TREE",
            "SUBTABLE",
            "SUBTREE",
            "TABLECALCULATION",
            "FORMAT",
            "ITEMFACTOR",
            "SUMSONLY",
            "GROUPSTOFILTERS",
            "LEVEL",
            "NULLFACTOR",
            "NULLS",
            "PARALLEL",
            "SUM",
            "VISUALGROUP",
            "FILTER" } },
        { "CONSOLIDATE FORMULA",
          { "TABLE",
            "SUBTABLE",
            "FORMULA",
            "TABLECALCULATION",
            "FORMAT",
            "GROUPSTOFILTERS",
            "NULLFACTOR",
            "NULLS",
            "PARALLEL",
            "SUM",
            "FILTER" } },
        { "SET RECORD", { "TABLE", "SUBTABLE", "VALUE", "ITEM" } },
        { "SPREAD RECORDS",
          { "TABLE",
            "SUBTABLE",
            "DISTRIBUTION",
            "VALUE",
            "FACTOR",
            "PERCENT",
            "TARGET",
            "CREATE",
            "NEEDALLDIMENSIONS",
            "FILTER",
            "FILTERTREE" } },
        { "SHOW VISUAL COMMANDS", { "FILTER" } },
    };
    // One request per command. The check goes in one direction: each listed key must be known to
    // the server, while parameters that the server offers beyond the list pass unnoticed.
    for (const auto &[command, parameters] : keys) {
        // Names the command in a failure, since the message itself prints only the parameter, and
        // keys such as TABLE occur under several commands.
        SCOPED_TRACE(command);
        const TTestReply reply = Accepted(
            { "SHOW DATABASE COMMAND PARAMETERS", QStringLiteral("COMMAND=[%1]").arg(command) });
        const QStringList known = reply.Column("Parameter");
        for (const QString &parameter : parameters)
            EXPECT_TRUE(known.contains(parameter)) << parameter.toStdString();
    }
}

// Each write-back key and refusal. After a success another logon's consolidation shows the
// change; after a refusal records and items are byte for byte as before.
TEST_F(Consolidation, WriteBack)
{
    // A second logon does the reading, so the test sees what the server has stored for everyone
    // and not something held only for the session that wrote it.
    TTestClient reader(FServer);
    ASSERT_TRUE(reader.Logon(QStringLiteral("Designer"), QStringLiteral("design")));
    // Reads the amounts of a region by day. The lambda returns a value, so it has to use
    // EXPECT_TRUE: the ASSERT macros contain a plain return and compile only in functions
    // returning void.
    const auto amounts = [&](const QString &iRegion) {
        TTestReply reply;
        EXPECT_TRUE(reader.Run({ "CONSOLIDATE RECORDS",
                                 "TABLE=[Sales]",
                                 "DIMENSION=[Day].[Day].[]",
                                 "SUM=[Amount].[Amount].[None]",
                                 "FILTER=[Region].[" + iRegion + "]" },
                               reply));
        return Rows(reply);
    };
    // One write and its visible effect: Amounts is what the reader must see for Region afterwards,
    // and Changed is the expected count as text.
    struct TStep
    {
        const char *Name;
        QStringList Lines;
        const char *Region;
        QStringList Amounts; // by day after the step
        const char *Changed;
    };
    // Steps build on each other. X has one record, so distributing 20 turns 60 into 20. FR is set
    // to 0 first, which leaves no proportions, so 100 is split evenly into 4 times 25. US doubles
    // to 800, 500 and 240, and -50 percent brings back 400, 250 and 120. Target 800 is 30 above
    // their sum of 770, so each of the 3 records gains 10. X lies on B2 under Net, so factor 2
    // gives 40.
    const TStep steps[] = {
        { "distribution, sum not 0",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "DISTRIBUTION=[Amount].[20]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[X]" },
          "X",
          { "2024-03-03|20" },
          "1" },
        { "value on a Double field",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[0]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[FR]" },
          "FR",
          { "2023-06-15|0", "2024-01-20|0", "2024-03-01|0", "2024-04-12|0" },
          "4" },
        { "distribution, sum 0",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "DISTRIBUTION=[Amount].[100]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[FR]" },
          "FR",
          { "2023-06-15|25", "2024-01-20|25", "2024-03-01|25", "2024-04-12|25" },
          "4" },
        { "factor",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "FACTOR=[Amount].[2]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[US]" },
          "US",
          { "2024-02-28|800", "2024-03-02|500", "2024-05-30|240" },
          "3" },
        { "percent",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "PERCENT=[Amount].[-50]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[US]" },
          "US",
          { "2024-02-28|400", "2024-03-02|250", "2024-05-30|120" },
          "3" },
        { "target",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "TARGET=[Amount].[800]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].[US]" },
          "US",
          { "2024-02-28|410", "2024-03-02|260", "2024-05-30|130" },
          "3" },
        { "tree node as filter, road 2",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "FACTOR=[Amount].[2]",
            "CREATE=False",
            "NEEDALLDIMENSIONS=False",
            "FILTER=[Region].X",
            "FILTER=[Product].[Net]" },
          "X",
          { "2024-03-03|40" },
          "1" },
        { "set record, bare one-character value",
          { "SET RECORD",
            "TABLE=[Sales]",
            "VALUE=[Amount].5",
            "ITEM=[Region].[DE]",
            "ITEM=[Product].A",
            "ITEM=[Day].[2024-01-15]" },
          "DE",
          { "2023-12-31|90", "2024-01-15|5", "2024-02-10|200", "2024-03-05|50" },
          "1" },
        { "set record creates a record",
          { "SET RECORD",
            "TABLE=[Sales]",
            "VALUE=[Amount].[7.25]",
            "ITEM=[Region].[DE]",
            "ITEM=[Product].[B2]",
            "ITEM=[Day].[2024-12-24]" },
          "DE",
          { "2023-12-31|90", "2024-01-15|5", "2024-02-10|200", "2024-03-05|50", "2024-12-24|7.25" },
          "1" },
        { "create an item and a record",
          { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[12.5]",
            "CREATE=True",
            "NEEDALLDIMENSIONS=True",
            "FILTER=[Region].[PL]",
            "FILTER=[Product].[C]",
            "FILTER=[Day].[2024-06-01]" },
          "PL",
          { "2024-06-01|12.5" },
          "1" },
    };
    // Must run in table order, since a step starts from the amounts its predecessors left for the
    // same region.
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Name);
        const TTestReply reply = Accepted(step.Lines);
        // An exact count catches a write that reaches too many records even when they lie outside
        // the region read back next.
        EXPECT_EQ(reply.StatisticValue("Changed Records"), QLatin1String(step.Changed));
        EXPECT_EQ(amounts(QLatin1String(step.Region)), step.Amounts);
    }
    // A text field takes VALUE unchanged; the created item sits after the last item.
    Accepted({ "SPREAD RECORDS",
               "TABLE=[Sales]",
               "VALUE=[Comment].[a = b]",
               "CREATE=False",
               "NEEDALLDIMENSIONS=False",
               "FILTER=[Region].[PL]" });
    // Reads the last record directly: region, product, day, amount, quantity and comment. It is
    // the PL record because that step was the last to create one. Quantity was not part of any
    // write and is 0. The comment contains an equals sign and blanks, so the line must not be
    // split at a later "=".
    EXPECT_EQ(FServer.TableRecords("Sales").value("Records").toArray().last().toArray(),
              (QJsonArray { "PL", "C", "2024-06-01", 12.5, 0, "a = b" }));
    // The PL item did not exist before: the step with CREATE=True added it together with its
    // record.
    EXPECT_EQ(FServer.DimensionItems("Region").value("Items").toArray().last()["Name"].toString(),
              QStringLiteral("PL"));

    // Error holds only the message; the loop puts "Error: " in front before comparing.
    struct TRefusal
    {
        QStringList Lines;
        const char *Error;
    };
    // The cases with CREATE=True matter most for the unchanged state. Region NEW and product ZZ9
    // could be created, but the Day item is not given, so the request fails and neither item may
    // remain. In the next case NEW must not appear either, because the year 2030 is not found. The
    // value "4]2" shows that brackets are read up to the last one in the line, so the message
    // quotes the whole text.
    const TRefusal refusals[] = {
        { { "SPREAD RECORDS", "TABLE=[Nope]", "VALUE=[Amount].[1]", "FILTER=[Region].[DE]" },
          "Table \"Nope\" not found." },
        { { "SPREAD RECORDS", "TABLE=[Sales]", "VALUE=[Amount].[1]", "SUBTABLE=[Nope]" },
          "Subtable \"Nope\" not found in table \"Sales\"." },
        { { "SPREAD RECORDS", "TABLE=[Sales]", "VALUE=[Nope].[1]", "FILTER=[Region].[DE]" },
          "Field \"Nope\" not found in table \"Sales\"." },
        { { "SPREAD RECORDS", "TABLE=[Sales]", "FACTOR=[Comment].[2]", "FILTER=[Region].[DE]" },
          "Field \"Comment\" of table \"Sales\" is not a number field." },
        { { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[1]",
            "CREATE=False",
            "FILTER=[Region].[ZZ]" },
          "Item \"ZZ\" not found in dimension \"Region\"." },
        { { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[1]",
            "CREATE=True",
            "FILTER=[Region].[NEW]",
            "FILTER=[Product].[ZZ9]",
            "NEEDALLDIMENSIONS=True" },
          "Dimension \"Day\" is missing." },
        { { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[1]",
            "CREATE=True",
            "FILTER=[Region].[NEW]",
            "FILTER=[Year].[2030]" },
          "Item \"2030\" not found in dimension \"Year\"." },
        { { "SPREAD RECORDS", "TABLE=[Sales]", "VALUE=[Amount].[1]", "FILTER=[Hour].[09]" },
          "Dimension \"Hour\" is not in table \"Sales\"." },
        { { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[1]",
            "FILTERTREE=[Product].[Groups].[Nope]" },
          "Tree item \"Nope\" not found in tree \"Groups\"." },
        { { "SPREAD RECORDS",
            "TABLE=[Sales]",
            "VALUE=[Amount].[1]",
            "FILTER=[Region].[DE]",
            "FILTER=[Day].[2023-01-01]" },
          "No records to change." },
        { { "SPREAD RECORDS", "TABLE=[Sales]", "FILTER=[Region].[DE]" },
          "The line \"DISTRIBUTION=\" is missing." },
        { { "SPREAD RECORDS", "TABLE=[Sales]", "VALUE=[Amount].[1]", "FACTOR=[Amount].[1]" },
          "The lines \"VALUE=\" and \"FACTOR=\" exclude each other." },
        { { "SET RECORD",
            "TABLE=[Plan]",
            "VALUE=[Budget].[1]",
            "ITEM=[Region].[DE]",
            "ITEM=[Product].[A]" },
          "Dimension \"Year\" needs exactly one item." },
        { { "SET RECORD",
            "TABLE=[Plan]",
            "VALUE=[Budget].[1]",
            "ITEM=[Region].[DE]",
            "ITEM=[Region].[FR]",
            "ITEM=[Product].[A]",
            "ITEM=[Year].[2024]" },
          "Dimension \"Region\" needs exactly one item." },
        { { "SET RECORD",
            "TABLE=[Plan]",
            "VALUE=[Budget].[1]",
            "ITEM=[Region].[DE]",
            "ITEM=[Product].[A]",
            "ITEM=[Year].[1999]" },
          "Item \"1999\" not found in dimension \"Year\"." },
        { { "SET RECORD",
            "TABLE=[Sales]",
            "VALUE=[Amount].[1]",
            "ITEM=[Region].[DE]",
            "ITEM=[Product].[A]",
            "ITEM=[Year].[2024]" },
          "Dimension \"Year\" is not in table \"Sales\"." },
        { { "SET RECORD",
            "TABLE=[Plan]",
            "VALUE=[Budget].[4]2]",
            "ITEM=[Region].[DE]",
            "ITEM=[Product].[A]",
            "ITEM=[Year].[2024]" },
          "Invalid number \"4]2\"." },
    };
    // Taken after the successful steps, so the changes they made belong to the state that has to
    // be kept.
    const QByteArray before = Snapshot();
    for (const TRefusal &refusal : refusals) {
        SCOPED_TRACE(refusal.Error);
        // Only the first line of the reply is compared, because an error reply goes on with a line
        // that repeats the command.
        EXPECT_EQ(Refused(refusal.Lines).section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Error: ") + QString::fromUtf8(refusal.Error));
        // Compared after each refusal, so the trace names the first request that left a change
        // behind. The reference is not renewed, which means that the refusals after it fail as
        // well.
        EXPECT_EQ(Snapshot(), before);
    }
    // Texts that a lenient number parser could let through: Qt's own conversion accepts "nan" and
    // "inf", 1e400 lies beyond the largest double of about 1.8e308, and the rest are a hexadecimal
    // form, a decimal comma and a number with letters behind it. Each has to be refused with its
    // text quoted as sent.
    for (const char *number : { "nan", "inf", "-inf", "1e400", "0x10", "1,5", "12abc" }) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Refused({ "SPREAD RECORDS",
                            "TABLE=[Sales]",
                            QStringLiteral("VALUE=[Amount].[%1]").arg(QLatin1String(number)),
                            "FILTER=[Region].[DE]" })
                      .section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Error: Invalid number \"%1\".").arg(QLatin1String(number)));
        // The state is still the one taken before the refusals, as neither loop may have changed
        // anything.
        EXPECT_EQ(Snapshot(), before);
    }
    // The empty text is 0; a lone carriage return inside a value is refused.
    Accepted({ "SPREAD RECORDS", "TABLE=[Sales]", "VALUE=[Amount].[]", "FILTER=[Region].[PL]" });
    // PL had 12.5 from the step that created it. The record stays and only its amount becomes 0.
    EXPECT_EQ(amounts(QStringLiteral("PL")), QStringList { "2024-06-01|0" });
    TTestReply carriage;
    // The body is written out by hand to place a single carriage return inside a value while the
    // lines themselves end in CR LF. For that reason the Uid line of the logged-on client has to
    // be added here too. A true result only means that a reply came back; the refusal is in its
    // output.
    ASSERT_TRUE(FClient.RunBody("SPREAD RECORDS\r\nTABLE=[Sales]\r\nVALUE=[Amount].[1\r2]\r\n"
                                "FILTER=[Region].[PL]\r\nUid="
                                    + FClient.Uid().toUtf8() + "\r\n",
                                carriage));
    EXPECT_EQ(carriage.Output.value(0),
              QStringLiteral("Error: The line \"VALUE=\" holds a carriage return."));

    // Both requests are well formed and address records that exist in Plan, so the user's rights
    // are the only reason for refusing them.
    TTestClient viewer(FServer);
    ASSERT_TRUE(viewer.Logon(QStringLiteral("Viewer"), QStringLiteral("view")));
    for (const QStringList &lines :
         { QStringList { "SET RECORD",
                         "TABLE=[Plan]",
                         "VALUE=[Budget].[1]",
                         "ITEM=[Region].[DE]",
                         "ITEM=[Product].[A]",
                         "ITEM=[Year].[2024]" },
           QStringList {
               "SPREAD RECORDS", "TABLE=[Plan]", "VALUE=[Budget].[1]", "FILTER=[Region].[DE]" } }) {
        TTestReply reply;
        ASSERT_TRUE(viewer.Run(lines, reply));
        // Run returns true for a refused request as well, so the outcome has to be read from the
        // first output line. If there were no output, value(0) would give an empty text and the
        // comparison would fail without an invalid access.
        EXPECT_EQ(reply.Output.value(0), QStringLiteral("Error: Access denied."));
    }
}

// Hostile input gets an error reply and changes nothing.
TEST_F(Consolidation, HostileInputIsRefusedAndChangesNothing)
{
    // One reference state for the whole loop. The refused requests are all consolidations, so a
    // single comparison at the end is enough.
    const QByteArray before = Snapshot();
    struct TRefusal
    {
        QStringList Lines;
        const char *Error;
    };
    // Each request has one wrong part, and the message must name that part: an unknown table,
    // field, calculation, tree, subtree, formula or sort column, a dimension the table doesn't
    // have, or an option that is not a whole number. A field that exists but is no dimension has a
    // message of its own.
    const TRefusal refusals[] = {
        { { "CONSOLIDATE RECORDS", "TABLE=[Nope]", "SUM=[Amount]" }, "Table \"Nope\" not found." },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Nope]" },
          "Field \"Nope\" not found in table \"Sales\"." },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "DIMENSION=[Hour].[Hour].[]", "SUM=[Amount]" },
          "Dimension \"Hour\" is not in table \"Sales\"." },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Nope].[X]" },
          "Dimension \"Nope\" is not in table \"Sales\"." },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "TABLECALCULATION=[Nope]", "SUM=[Amount]" },
          "Table calculation \"Nope\" not found in table \"Sales\"." },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "MAXRECORDS=many", "SUM=[Amount]" },
          "Invalid value \"many\" for \"MAXRECORDS\"." },
        { { "CONSOLIDATE TREE",
            "TABLE=[Sales]",
            "TREE=[Product].[Groups]",
            "LEVEL=1.5",
            "SUM=[Amount]" },
          "Invalid value \"1.5\" for \"LEVEL\"." },
        { { "CONSOLIDATE TREE", "TABLE=[Sales]", "TREE=[Product].[Nope]", "SUM=[Amount]" },
          "Tree \"Nope\" not found in dimension \"Product\"." },
        { { "CONSOLIDATE TREE",
            "TABLE=[Sales]",
            "TREE=[Product].[Groups]",
            "SUBTREE=[Nope]",
            "SUM=[Amount]" },
          "Subtree \"Nope\" not found in tree \"Groups\"." },
        { { "CONSOLIDATE FORMULA", "TABLE=[Sales]", "FORMULA=[Region].[Nope]", "SUM=[Amount]" },
          "Formula \"Nope\" not found in dimension \"Region\"." },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount].[Amount].[7]" },
          "Invalid line \"SUM=[Amount].[Amount].[7]\"." },
        { { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "SORT=[Nope].[Asc]" },
          "Sort column \"Nope\" not found." },
        { { "CONSOLIDATE RECORDS WITH TOTALS", "TABLE=[Sales]", "TOTALDIMENSION=[Amount].[A].[]" },
          "Field \"Amount\" of table \"Sales\" is not a dimension field." },
    };
    for (const TRefusal &refusal : refusals) {
        SCOPED_TRACE(refusal.Error);
        // The section call cuts off everything after the first line, so the repeated command in
        // the reply plays no part.
        EXPECT_EQ(Refused(refusal.Lines).section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Error: ") + QString::fromUtf8(refusal.Error));
    }
    EXPECT_EQ(Snapshot(), before);

    // 100,000 filter lines: the known items among them still select.
    QStringList many { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]" };
    // Odd numbers give 50,000 different unknown items. Of the even ones, multiples of 4 select DE
    // and the others FR, 25,000 times each.
    for (int i = 0; i < 100000; ++i)
        many.append(i % 2 ? QStringLiteral("FILTER=[Region].[N%1]").arg(i)
                          : QStringLiteral("FILTER=[Region].[%1]").arg(i % 4 ? "FR" : "DE"));
    // The repeated filters must not count a record twice and the unknown items must not empty the
    // result, so the sum is 440 for DE plus 600 for FR.
    EXPECT_EQ(Rows(Accepted(many)), QStringList { "1040" });
}

// SAVE DATABASE after write-backs, then a restart on the same data folder.
TEST_F(Consolidation, SavedChangesSurviveARestart)
{
    // Scales FR from 600 to 1000, which gives amounts such as 116.666... that have no exact binary
    // form. They show whether saving keeps every digit.
    Accepted({ "SPREAD RECORDS",
               "TABLE=[Sales]",
               "DISTRIBUTION=[Amount].[1000]",
               "CREATE=False",
               "NEEDALLDIMENSIONS=False",
               "FILTER=[Region].[FR]" });
    // Adds a new region with a letter outside ASCII and the value 0.1, which a double can't hold
    // exactly, so that item names and numbers both get a demanding round trip.
    Accepted({ "SPREAD RECORDS",
               "TABLE=[Plan]",
               "VALUE=[Budget].[0.1]",
               "CREATE=True",
               "NEEDALLDIMENSIONS=True",
               "FILTER=[Region].[Österreich]",
               "FILTER=[Product].[A]",
               "FILTER=[Year].[2025]" });
    Accepted({ "SAVE DATABASE" });
    // The state is read while the first server is still running; after Stop it could no longer be
    // asked.
    const QJsonObject sales = FServer.TableRecords("Sales");
    const QJsonObject plan = FServer.TableRecords("Plan");
    const QJsonObject region = FServer.DimensionItems("Region");
    // If the read returned nothing, two empty objects would compare equal further down and the
    // test would pass without having checked anything.
    ASSERT_FALSE(sales.isEmpty());

    // The second server gets the folder of the first as its --data argument, so it loads what SAVE
    // DATABASE wrote there.
    const QString data = FServer.DataDir();
    TServerFixture restarted;
    QString error;
    TServerFixture::TOptions options;
    options.Arguments = { QStringLiteral("--data"), data };
    // The first server is stopped before the second starts, so the two don't work on the same
    // folder at the same time.
    FServer.Stop();
    // Ends the test if the start fails, because the comparisons below need a running server.
    ASSERT_TRUE(restarted.Start(options, error)) << error.toStdString();
    EXPECT_EQ(restarted.TableRecords("Sales"), sales);
    EXPECT_EQ(restarted.TableRecords("Plan"), plan);
    // Includes the region that was created by the write to Plan, so saving must cover new items
    // and not only records.
    EXPECT_EQ(restarted.DimensionItems("Region"), region);
    // Doubles bit for bit: FR's amounts were 150, 300, 80, 70 of 600.
    const QJsonArray records = restarted.TableRecords("Sales")["Records"].toArray();
    // Index 3 within a record is the amount, after region, product and day. EXPECT_EQ compares
    // doubles exactly, so the order of operations counts: multiplying first and then dividing by
    // the old sum has to match the server's result, while 150 / 600 * 1000 could differ in the
    // last bit for other amounts.
    EXPECT_EQ(records.at(3).toArray().at(3).toDouble(), 1000.0 * 150 / 600);
    // The last of the twelve records is FR's 70, which becomes 116.666... and is the stricter of
    // the two checks, since 250 is a whole number.
    EXPECT_EQ(records.at(11).toArray().at(3).toDouble(), 1000.0 * 70 / 600);
}
