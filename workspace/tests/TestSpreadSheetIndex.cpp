// The index behind the worksheet values against the plain scan of the result: random result
// tables and random calls, seeded, must give equal values.

#include "workspace/SpreadSheetIndex.h"
#include "workspace/tests/support/ConsolidateServerFixture.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilVariant.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Dimension values: "=" captions, blanks, other letter case, empty ones.
const char *const Values[] = { "a", "A", " a ", "b",     "B=Bee", "b=x", "c",   " ",
                               "",  "=", "=z",  "C = c", "d",     "ä",   "Ä=X", "a b" };
// Items of the calls: some match, some differ in case or blanks, some match nothing.
const char *const Items[]
    = { "a", "A", " a ", "b", "B", "bee", "c", "C", "", " ", "d", "Ä", "ä", "zz", "a b", "=" };
const char *const Notes[] = { "", "x", "Y", "y", "z...", "abc", " q ", "Abc" };
const char *const Kinds[] = { "Record", "Record", "Record", "Total", "record", "Sum" };
const char *const Dimensions[] = { "Region", "Product", "Year", " region ", "PRODUCT" };

class SpreadSheetIndexTest : public ConsolidateServer
{
protected:
    template<typename T> const T &Pick(const T *iValues, size_t iCount)
    {
        return iValues[std::uniform_int_distribution<size_t>(0, iCount - 1)(FRandom)];
    }
#define PICK(values) Pick(values, std::size(values))

    // A new random result for iConsolidate: Region, Product, Year, Amount and Note, with the
    // Level, Kind and Text columns before them for the kind with totals.
    void ConnectRandom(TConsolidate *iConsolidate, bool iTotals, int iRecords)
    {
        QList<TReplyWriter::TField> columns;
        if (iTotals)
            columns = { { "Level", "Integer" }, { "Kind", "String" }, { "Text", "String" } };
        columns += { { "Region", "String" },
                     { "Product", "String" },
                     { "Year", "String" },
                     { "Amount", "Double" },
                     { "Note", "String" } };
        QList<QVariantList> records;
        for (int i = 0; i < iRecords; ++i) {
            QVariantList record;
            if (iTotals)
                record = { 1, PICK(Kinds), "" };
            record += { PICK(Values),
                        PICK(Values),
                        PICK(Values),
                        std::uniform_int_distribution<int>(-40, 40)(FRandom) / 4.0,
                        PICK(Notes) };
            records.append(record);
        }
        ReplyWith(iTotals ? "CONSOLIDATE RECORDS WITH TOTALS" : "CONSOLIDATE RECORDS",
                  Reply(columns, records));
        QString error;
        ASSERT_TRUE(iConsolidate->Connect(error)) << qPrintable(error);
    }

    template<typename T> T *MakeConsolidate(const char *iName)
    {
        auto *consolidate = Make<T>(iName);
        consolidate->SetTable("Sales");
        AddField(consolidate, "Region", fkDimension, 0);
        AddField(consolidate, "Product", fkDimension, 1);
        AddField(consolidate, "Year", fkDimension, 2);
        AddField(consolidate, "Amount", fkDouble);
        AddField(consolidate, "Note", fkString);
        return consolidate;
    }

    // Random pairs resolved into filters; now and then a filter on no column or on a column
    // beyond the result.
    TSpreadSheetFilterArray RandomFilters(const TConsolidate *iConsolidate)
    {
        TSpreadSheetPairs pairs;
        const int count = std::uniform_int_distribution<int>(0, 5)(FRandom);
        for (int i = 0; i < count; ++i) {
            const size_t at = std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(FRandom);
            pairs[at] = { PICK(Dimensions), PICK(Items) };
        }
        TSpreadSheetFilterArray filters;
        QString error;
        EXPECT_TRUE(iConsolidate->LoadSpreadSheetFilters(pairs, filters, error))
            << qPrintable(error);
        const int extra = std::uniform_int_distribution<int>(0, 19)(FRandom);
        if (extra == 0)
            filters.append({ "Gone", "Gone", -1, { PICK(Items) } });
        else if (extra == 1)
            filters.append({ "Beyond", "Beyond", 99, { PICK(Items) } });
        return filters;
    }

    std::mt19937 FRandom { 20261217 };
};

QString Describe(const TSpreadSheetFilterArray &iFilters)
{
    QStringList parts;
    for (const TSpreadSheetFilter &filter : iFilters)
        parts.append(
            QStringLiteral("%1:[%2]").arg(filter.CommandIndex).arg(filter.Items.join('|')));
    return parts.join(' ');
}

} // namespace

// Each consolidation is connected to several results in turn, so that an index kept from an
// earlier result would show; the calls cycle through more column sets than are kept.
TEST_F(SpreadSheetIndexTest, GivesTheValuesOfTheScan)
{
    auto *records = MakeConsolidate<TConsolidateRecords>("Records");
    auto *totals = MakeConsolidate<TConsolidateRecordsWithTotals>("Totals");
    const TSpreadSheetAggregation aggregations[]
        = { saAvg, saCount, saMax, saMin, saRecord, saSum };
    for (int round = 0; round < 4; ++round) {
        for (TConsolidate *consolidate :
             { static_cast<TConsolidate *>(records), static_cast<TConsolidate *>(totals) }) {
            ConnectRandom(consolidate, consolidate == totals, round == 0 ? 0 : 150 * round);
            ASSERT_FALSE(HasFatalFailure());
            for (int call = 0; call < 300; ++call) {
                const TSpreadSheetFilterArray filters = RandomFilters(consolidate);
                const TFieldItem *field
                    = consolidate->FindFieldItemByCaption(call % 2 ? "Amount" : "Note");
                for (const TSpreadSheetAggregation aggregation : aggregations) {
                    const QVariant scan
                        = consolidate->ScanSpreadSheetValue(field, filters, aggregation);
                    ASSERT_EQ(consolidate->LoadSpreadSheetValue(field, filters, aggregation), scan)
                        << qPrintable(consolidate->Name()) << " round " << round << " "
                        << qPrintable(Describe(filters)) << " " << int(aggregation);
                }
            }
        }
    }
}

// Two filters on one column both have to pass; equal keys count a record once.
TEST(SpreadSheetIndex, RecordsOfOverlappingFilters)
{
    TCommandTable table;
    table.AddField({ 0, QStringLiteral("Region"), ftString });
    table.AddField({ 1, QStringLiteral("Product"), ftString });
    const char *const rows[][2]
        = { { "N", "A" }, { "S", "A" }, { "n=North", "B" }, { "S", "b" }, { " N ", "" } };
    for (const auto &row : rows)
        table.AddRecord({ QString::fromUtf8(row[0]), QString::fromUtf8(row[1]) });
    const struct
    {
        TSpreadSheetFilterArray Filters;
        QList<int> Records;
    } cases[] = {
        { { { "R", "R", 0, { "n" } } }, { 0, 2, 4 } },
        { { { "R", "R", 0, { "N", "n", " N" } } }, { 0, 2, 4 } },
        { { { "R", "R", 0, { "N", "S" } }, { "R", "R", 0, { "s" } } }, { 1, 3 } },
        { { { "P", "P", 1, { "b", "" } }, { "R", "R", 0, { "N", "S" } } }, { 2, 3, 4 } },
        { { { "R", "R", 0, { "N" } }, { "P", "P", 1, { "A" } } }, { 0 } },
        { { { "R", "R", 0, { "N" } }, { "X", "X", -1, { "N" } } }, {} },
        { { { "X", "X", 7, { "" } } }, { 0, 1, 2, 3, 4 } },
        { {}, { 0, 1, 2, 3, 4 } },
    };
    TSpreadSheetIndex index;
    for (const auto &c : cases) {
        QList<int> found;
        index.Records(table, -1, c.Filters, found);
        EXPECT_EQ(found, c.Records) << qPrintable(Describe(c.Filters));
    }
}
