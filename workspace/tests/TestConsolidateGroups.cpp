// Output groups from row levels and the display text of a dimension value.

#include "workspace/ConsolidateGroups.h"

#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

namespace {

std::string Print(const TConsolidateGroups &iGroups)
{
    std::string text;
    for (int i = 0; i < iGroups.GroupCount(); ++i) {
        const TGroup group = iGroups.GetGroup(i);
        text += "(" + std::to_string(group.Count) + (group.Last ? ",T)" : ",F)");
    }
    return text;
}

} // namespace

// One row per level sequence: the entries (Count, Last) and the length of the parents.
TEST(ConsolidateGroups, LevelSequences)
{
    const struct
    {
        QList<int> Levels;
        const char *Groups;
        int Parents;
    } cases[] = {
        { {}, "", 0 },
        { { 1 }, "(0,T)", 1 },
        { { 1, 2, 3, 3, 2, 1, 2 }, "(4,F)(2,F)(0,T)(0,T)(0,T)(1,F)(0,T)", 3 },
        { { 1, 1, 1 }, "(0,T)(0,T)(0,T)", 1 },
        // Rows deeper than the one before: the levels never seen name entry 0, which then
        // counts once per such level, itself included.
        { { 3, 3 }, "(4,F)(0,T)", 3 },
        { { 2, 1, 2 }, "(1,F)(1,F)(0,T)", 2 },
        // Below 1: a row that counts nowhere and touches no parent.
        { { 1, 0, -5, 2 }, "(1,F)(0,T)(0,T)(0,T)", 2 },
        { { 0 }, "(0,T)", 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Groups);
        TConsolidateGroups groups;
        for (int level : c.Levels)
            groups.Add(level);
        EXPECT_EQ(Print(groups), c.Groups);
        EXPECT_EQ(groups.ParentCount(), c.Parents);
    }
}

TEST(ConsolidateGroups, ClearAndReplace)
{
    TConsolidateGroups groups;
    groups.Add(1);
    groups.Add(2);
    groups.SetGroup(1, { 7, false });
    EXPECT_EQ(groups.GetGroup(1), (TGroup { 7, false }));
    groups.Clear();
    EXPECT_EQ(groups.GroupCount(), 0);
    EXPECT_EQ(groups.ParentCount(), 0);
    groups.Add(2);
    EXPECT_EQ(Print(groups), "(1,F)");
}

TEST(ConsolidateGroups, FormatNameCaptionText)
{
    const struct
    {
        const char *Value;
        const char *Format;
        const char *Text;
    } cases[] = {
        { "N01=North", "Caption1", "North (N01)" },
        { "N01=North", "Name+Caption1", "North" },
        { "N01=North", "name", "North" },
        { "N01=North", "", "North (N01)" },
        { "N01", "", "N01" },
        { "N01", "Name", "N01" },
        { "N01=", "Caption1", "N01" },
        { "N01=", "Name", "N01" },
        { "=North", "Caption1", "North ()" },
        { "A=B=C", "Caption1", "B=C (A)" },
        { "", "Name", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " / " << c.Format);
        EXPECT_EQ(FormatNameCaptionText(c.Value, c.Format), c.Text);
    }
}
