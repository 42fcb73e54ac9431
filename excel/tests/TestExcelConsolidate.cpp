// A consolidation's result rendered as a block of cells: the kinds' tables over given results,
// the block's edge cases and the user's formulas above it.

#include "excel/ExcelConsolidate.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "tests/support/ConnectedConsolidate.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/FieldCollection.h"
#include "workspace/tests/support/WorkspaceFixture.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

class GivenResult : public WorkspaceFixture
{
};

} // namespace

// The test support itself: the given rows land in the table as a run leaves them, the fields
// take their columns and no command runs on the next check.
TEST_F(GivenResult, ConnectsWithoutAServer)
{
    auto *tree = Make<TConsolidateTree>(QStringLiteral("Tree"));
    TFieldItem *region
        = tree->AddFieldItem(QStringLiteral("Region"), QStringLiteral("Region"), fkDimension, -1);
    TFieldItem *amount
        = tree->AddFieldItem(QStringLiteral("Amount"), QStringLiteral("Amount"), fkDouble, -1);
    TGivenResult(tree)
        .Field(region)
        .Field(amount, QStringLiteral("String"), QStringLiteral("Betrag"))
        .ExtraColumn(QStringLiteral("More"), QStringLiteral("Double"))
        .Record(QStringLiteral("Sum"),
                1,
                QStringLiteral("All"),
                { QString(), QStringLiteral("=1+1"), 2.5 })
        .Record(QStringLiteral("Item"),
                QVariant(),
                QStringLiteral("A=Alpha"),
                { QStringLiteral("DE"), QStringLiteral("7"), 1.0 })
        .Connect();

    ASSERT_TRUE(tree->Connected());
    QString error;
    EXPECT_TRUE(tree->CheckConnect(error)) << qPrintable(error);
    ASSERT_EQ(tree->LoadedFieldItems(), TFieldItemArray({ region, amount }));
    EXPECT_EQ(tree->ResultColumn(region), 3);
    EXPECT_EQ(tree->ResultColumn(amount), 4);
    const TCommandTable &table = tree->Command()->Table();
    ASSERT_EQ(table.FieldCount(), 6);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.Fields().at(4).Name, "Betrag");
    EXPECT_EQ(table.Fields().at(0).FieldType, ftInteger);
    EXPECT_EQ(table.GetValue(0, 0), QVariant(1));
    EXPECT_EQ(table.GetValue(0, 1), QVariant(QStringLiteral("Sum")));
    EXPECT_EQ(table.GetValue(0, 4), QVariant(QStringLiteral("=1+1")));
    EXPECT_EQ(table.GetValue(0, 5), QVariant(2.5));
    EXPECT_TRUE(table.GetValue(1, 0).isNull());
    EXPECT_EQ(table.GetValue(1, 2), QVariant(QStringLiteral("A=Alpha")));
}
