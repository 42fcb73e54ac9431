// The filters that fit a table, against the stand-in server: the demo database, whose tables
// each have a fixed date or time field (so every fixed dimension counts as the table's), replies
// with date and time dimensions that are not fixed, a refused query, and an empty table name.

#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/UtilFilter.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

namespace {

// Each test fills a workspace with filters, then compares two results of LoadTableFilters: the
// names it returns, in order, and the request bodies the server logged. gtest builds a new fixture
// per test, so no filters carry over.
class FilterServer : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so it has to be asked
        // for here; otherwise Logon would run without a ready server.
        if (HasFatalFailure())
            return;
        Logon();
    }

    // Items filters on the dimensions (a tree filter on the first), a table filter and a
    // probe, none of which is listed.
    void Fill(const QStringList &iDimensions)
    {
        // The first dimension gets the tree filter, so a list of two or more covers both filter
        // classes.
        bool first = true;
        for (const QString &dimension : iDimensions) {
            TFilter *filter = nullptr;
            if (first) {
                auto *tree = new TTreeFilter(FWorkspace.get());
                tree->SetDimension(dimension);
                filter = tree;
            } else {
                auto *items = new TItemsFilter(FWorkspace.get());
                items->SetDimension(dimension);
                filter = items;
            }
            first = false;
            QString error;
            EXPECT_TRUE(filter->SetName(dimension + "F", error));
            filter->SetParent(FWorkspace.get());
        }
        // Both are owned by the workspace but get no parent. AllF or BoxF in a result would break
        // the comparison of names.
        auto *table = new TTableFilter(FWorkspace.get());
        QString error;
        table->SetName("AllF", error);
        auto *probe = new TProbeObject(FWorkspace.get());
        probe->SetName("BoxF", error);
    }

    // Starts with a stale entry to show what the call does with a list that already holds
    // something: a surviving "stale" means the list was left alone, an empty result means it was
    // cleared.
    QStringList Names(const QString &iTable)
    {
        TFilterNameList list = { { "stale", nullptr } };
        LoadTableFilters(FWorkspace.get(), iTable, list);
        QStringList names;
        for (const TFilterName &entry : list) {
            names.append(entry.Name);
            // The pointer must be the very component the workspace finds under that name. For a
            // surviving stale entry this passes only if nothing is found.
            EXPECT_EQ(entry.Filter, FWorkspace->FindComponent(entry.Name));
        }
        return names;
    }

    // The server's answer to SHOW TABLE FIELDS; each record gives its values in the order of these
    // four columns.
    static QByteArray Fields(const QList<QVariantList> &iRecords)
    {
        return Reply({ { "Kind", "String" },
                       { "Name", "String" },
                       { "Group", "String" },
                       { "Fixed", "Boolean" } },
                     iRecords);
    }

    // The answer to SHOW DIMENSIONS, where Group is the column that marks a dimension as Date or
    // Time.
    static QByteArray Dimensions(const QList<QVariantList> &iRecords)
    {
        return Reply({ { "Dimension", "String" }, { "Group", "String" }, { "Fixed", "Boolean" } },
                     iRecords);
    }

    // Owns everything Fill creates, which is why Fill frees nothing.
    TOwned<TWorkspace> FWorkspace { new TWorkspace };
};

} // namespace

TEST_F(FilterServer, TheDemoTablesTakeEveryFixedDimension)
{
    // Unknown and Shop are there to be left out: no table below expects UnknownF or ShopF.
    Fill({ "Product", "Region", "Day", "Month", "Hour", "Currency", "Unknown", "Shop" });
    const struct
    {
        const char *Table;
        QStringList Names;
    } cases[] = {
        // Sales has Day: the fixed Currency, Month, Year and Hour join its dimensions.
        { "Sales", { "CurrencyF", "DayF", "HourF", "MonthF", "ProductF", "RegionF" } },
        // Calls has Hour; Product is a dimension of other tables only.
        { "Calls", { "CurrencyF", "DayF", "HourF", "MonthF", "RegionF" } },
        { "Plan", { "CurrencyF", "DayF", "HourF", "MonthF", "ProductF", "RegionF" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Table);
        ASSERT_TRUE(FServer->ClearLog());
        EXPECT_EQ(Names(c.Table), c.Names);
        // The second SHOW DIMENSIONS belongs to the fixed date or time field; the next test has
        // none and expects a single one.
        EXPECT_EQ(Bodies(),
                  QList<QByteArray>(
                      { Request({ "SHOW TABLE FIELDS", "TABLE=[" + QString(c.Table) + "]" }),
                        Request({ "SHOW DIMENSIONS" }),
                        Request({ "SHOW DIMENSIONS" }) }));
    }
}

TEST_F(FilterServer, DateAndTimeDimensionsThatAreNotFixed)
{
    Fill({ "Region", "Week", "Quarter", "Shift", "Slot", "Day" });
    // Day has a filter but no record here, so DayF is expected nowhere. Shift's group is in lower
    // case and must still count as Time.
    const QByteArray dimensions = Dimensions({ { "Region", "", false },
                                               { "Week", "Date", false },
                                               { "Quarter", "Date", false },
                                               { "Shift", "time", false },
                                               { "Slot", "Time", false } });
    // In the first case the field week matches Week despite its case. Week's group is Date, so
    // Quarter joins without being a field, while Shift and Slot stay out. In the last case Week is
    // a Double field, not a Dimension, and therefore brings in no date dimension, not even itself.
    const struct
    {
        const char *Name;
        QList<QVariantList> Fields;
        QStringList Names;
    } cases[] = {
        { "a date dimension in the table: every date dimension fits",
          { { "Dimension", "Region", "", false },
            { "Dimension", "week", "", false },
            { "Double", "Amount", "", false } },
          { "QuarterF", "RegionF", "WeekF" } },
        { "a time dimension in the table: every time dimension fits",
          { { "Dimension", "Shift", "", false }, { "String", "Slot", "", false } },
          { "ShiftF", "SlotF" } },
        { "neither in the table: only its own dimensions",
          { { "Dimension", "Region", "", false }, { "Double", "Week", "", false } },
          { "RegionF" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ReplyWith("SHOW TABLE FIELDS", Fields(c.Fields));
        ReplyWith("SHOW DIMENSIONS", dimensions);
        ASSERT_TRUE(FServer->ClearLog());
        EXPECT_EQ(Names("T"), c.Names);
        // No fixed date or time field: the fields query asks nothing more.
        EXPECT_EQ(Bodies(),
                  QList<QByteArray>({ Request({ "SHOW TABLE FIELDS", "TABLE=[T]" }),
                                      Request({ "SHOW DIMENSIONS" }) }));
    }
}

TEST_F(FilterServer, ARefusedQueryIsShownAndLeavesNoFilter)
{
    Fill({ "Region", "Day", "Hour" });
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SHOW TABLE FIELDS" }, { "Refuse", true } }));
    // Answers the message box in place of a user and records its text, so it has to exist before
    // the call that shows the box.
    TModalResponderGuard guard(ModalDone(0));
    // The stale entry must be gone as well: a refused query empties the list, whereas an empty
    // table name leaves it as it was.
    EXPECT_EQ(Names("Sales"), QStringList());
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().at(0).Text,
              "Error: Injected failure.\r\nCommand: SHOW TABLE FIELDS\r\n");
}

TEST_F(FilterServer, AnEmptyTableNameLeavesTheListAndSendsNothing)
{
    Fill({ "Region" });
    EXPECT_EQ(Names(""), QStringList { "stale" });
    EXPECT_TRUE(Bodies().isEmpty());
}
