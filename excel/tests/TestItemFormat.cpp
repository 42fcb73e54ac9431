// Display formats of items: name, captions, attributes and templates, applied to one item's texts.

#include "excel/UtilItemFormat.h"

#include "workspace/TypeDimension.h"

#include <gtest/gtest.h>

namespace {

// One row is one test. Label takes no part in the check and only tells a failed row apart in the
// message; Expected is read as UTF-8 before it is compared.
struct TFormatCase
{
    const char *Label;
    TItem Item;
    const char *Format;
    const char *Expected;
};

// Each text set here is different, so a result shows which field it came from. The helpers below
// change one field of this item and leave the rest as it is.
TItem SampleItem()
{
    TItem item;
    item.Name = "A";
    item.Caption1 = "Alpha";
    item.Caption2 = "Second";
    item.Caption3 = "Third";
    item.Caption9 = "Ninth";
    item.Caption10 = "Tenth";
    item.Attributes = "[Colour].[Red],[Size].[Large]";
    return item;
}

TItem WithName(const char *iName)
{
    TItem item = SampleItem();
    item.Name = iName;
    return item;
}

TItem WithCaption1(const char *iCaption1)
{
    TItem item = SampleItem();
    item.Caption1 = iCaption1;
    return item;
}

TItem Blank()
{
    return TItem {};
}

class ItemFormatTable : public testing::TestWithParam<TFormatCase>
{
};

TEST_P(ItemFormatTable, GivesTheText)
{
    const TFormatCase &c = GetParam();
    EXPECT_EQ(FormatItem(c.Item, c.Format), QString::fromUtf8(c.Expected)) << c.Label;
}

// A format that is just one word gives the field as it stands, so NAME returns "XCAPTION2X". With
// anything added it is a template, and inserted text is searched again: "NAME:" becomes
// "XCAPTION2X:" and then "XSecondX:". The result is trimmed last, so two empty texts around " - "
// leave "-". An attribute counts only when the format starts with that word; a blank in front
// makes it plain text.
const TFormatCase FormatCases[] = {
    { "empty format", SampleItem(), "", "A" },
    { "NAME", SampleItem(), "NAME", "A" },
    { "name in small letters, spaced", SampleItem(), "  name ", "A" },
    { "default CAPTION1", SampleItem(), "CAPTION1", "Alpha" },
    { "CAPTION1 empty falls back to the name", WithCaption1(""), "CAPTION1", "A" },
    { "caption10 in small letters", SampleItem(), "caption10", "Tenth" },
    { "CAPTION9", SampleItem(), "Caption9", "Ninth" },
    { "template", SampleItem(), "NAME - CAPTION2", "A - Second" },
    { "template of empty texts keeps the dash", Blank(), "NAME - CAPTION2", "-" },
    { "template trimmed", SampleItem(), "  CAPTION3  ", "Third" },
    { "no word: the format trimmed", SampleItem(), "  plain text ", "plain text" },
    { "blank format gives the name", SampleItem(), "   ", "A" },
    { "inserted name is replaced further", WithName("XCAPTION2X"), "NAME", "XCAPTION2X" },
    { "inserted name in a template", WithName("XCAPTION2X"), "NAME:", "XSecondX:" },
    { "name holding CAPTION10", WithName("caption10"), "<NAME>", "<Tenth>" },
    { "attribute", SampleItem(), "ATTRIBUTE=Colour", "Red" },
    { "attribute word and name in any case", SampleItem(), "attribute=SIZE", "Large" },
    { "attribute name trimmed", SampleItem(), "ATTRIBUTE= colour ", "Red" },
    { "missing attribute: empty, no fall-back", SampleItem(), "ATTRIBUTE=Weight", "" },
    { "attribute of an item without attributes", Blank(), "ATTRIBUTE=Colour", "" },
    { "leading blank: a template", SampleItem(), " ATTRIBUTE=Colour", "ATTRIBUTE=Colour" },
};

INSTANTIATE_TEST_SUITE_P(Formats, ItemFormatTable, testing::ValuesIn(FormatCases));

// A tree item gives its own texts; level, types and factor play no part.
TEST(ItemFormat, TreeItemUsesItsTexts)
{
    TTreeItem item;
    item.Level = 3;
    item.Types = "Sum";
    item.Name = "EU";
    item.Caption1 = "Europe";
    item.Caption10 = "Ten";
    item.Attributes = "[Zone].[North]";
    EXPECT_EQ(FormatTreeItem(item, "CAPTION1"), "Europe");
    // CAPTION10 has to be recognised as a whole. If CAPTION1 were replaced first, this template
    // would give "EU/Europe0" in place of "EU/Ten".
    EXPECT_EQ(FormatTreeItem(item, "NAME/CAPTION10"), "EU/Ten");
    EXPECT_EQ(FormatTreeItem(item, "Attribute=zone"), "North");
}

} // namespace
