// Identifiers of the shared enumerations are what workspace files store: their ordinals and
// texts must not move.

#include "core/logic/TypeCommand.h"
#include "core/logic/TypeDeclarations.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// N is deduced from the array itself, so the loop covers the whole name table. Wrapping the entry
// in QByteArray compares text, not pointers. A missing identifier gives -1, which matches no
// expected ordinal.
template<size_t N> int OrdinalOf(const char *const (&iNames)[N], const char *iIdentifier)
{
    for (size_t i = 0; i < N; ++i)
        if (QByteArray(iNames[i]) == iIdentifier)
            return int(i);
    return -1;
}

TEST(Declarations, StoredIdentifiersKeepTheirOrdinals)
{
    struct TCase
    {
        const char *Identifier;
        int Ordinal;
        int Found;
    };
    // The expected ordinals are literals, so inserting or removing a name ahead of a listed one
    // fails its row: one more entry before mcTeal would move it from 7 to 8.
    const TCase cases[] = {
        { "mcTeal", 7, OrdinalOf(MainColorNames, "mcTeal") },
        { "spBottom", 1, OrdinalOf(SumPositionNames, "spBottom") },
        { "cpRows", 1, OrdinalOf(ChartPlotByNames, "cpRows") },
        { "ccYellowLight", 13, OrdinalOf(ConsolidateColorNames, "ccYellowLight") },
        { "haCenter", 1, OrdinalOf(HorizontalAlignmentNames, "haCenter") },
        { "vaBottom", 2, OrdinalOf(VerticalAlignmentNames, "vaBottom") },
        { "tsItalic", 3, OrdinalOf(TextStyleNames, "tsItalic") },
        { "ioReadOnly", 1, OrdinalOf(InspectorOptionNames, "ioReadOnly") },
        { "fcCountItems", 2, OrdinalOf(FieldCalcNames, "fcCountItems") },
        { "fdEndOfOffsetYear", 7, OrdinalOf(FieldDateCalcNames, "fdEndOfOffsetYear") },
        { "fvHundredThousand", 3, OrdinalOf(FieldDivisionNames, "fvHundredThousand") },
        { "fkCalcDouble", 3, OrdinalOf(FieldKindNames, "fkCalcDouble") },
        { "fsDescending", 2, OrdinalOf(FieldSortNames, "fsDescending") },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Identifier);
        EXPECT_EQ(c.Found, c.Ordinal);
    }
    // The rows above look at the name arrays; these check the enumerators themselves, and the size
    // check holds TMainColor to one byte.
    EXPECT_EQ(int(mcTeal), 7);
    EXPECT_EQ(int(spBottom), 1);
    EXPECT_EQ(sizeof(TMainColor), 1u);
}

TEST(Declarations, InspectorOptionsSet)
{
    TInspectorOptions options = { ioReadOnly };
    EXPECT_TRUE(options.Contains(ioReadOnly));
    EXPECT_FALSE(options.Contains(ioMulti));
    options.Include(ioMulti);
    options.Exclude(ioReadOnly);
    // Equality compares the members: after adding ioMulti and removing ioReadOnly, ioMulti alone
    // is left.
    EXPECT_EQ(options, TInspectorOptions({ ioMulti }));
    EXPECT_TRUE(TInspectorOptions().IsEmpty());
}

} // namespace
