// Image lists: fixed numbering, batched change signals, shared copies and live icons.

#include "platform/style/ImageList.h"
#include "platform/style/ThemeIcon.h"
#include "tests/support/IconInk.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One colour fills the whole view box, so a test can tell by ink alone which icon a position
// holds.
QIcon Square(const char *iColour)
{
    return SvgIcon(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'>"
                              "<rect width='16' height='16' fill='")
                   + iColour + "'/></svg>");
}

TEST(ImageList, PositionsKeepTheirNumbers)
{
    TImageList list(16, nullptr);
    // Five positions are numbered 0 to 4, which makes 5 the first number outside.
    list.Resize(5);
    list.Replace(3, Square("#ff0000"));
    list.Replace(5, Square("#00ff00")); // outside: ignored
    list.Replace(-1, Square("#00ff00"));
    EXPECT_EQ(list.Count(), 5);
    // A position that was never filled answers with a null icon, the same as one outside the list.
    EXPECT_TRUE(list.Icon(2).isNull());
    EXPECT_TRUE(SameInk(MainInk(list.Icon(3)), QColor("#ff0000")));
    EXPECT_TRUE(list.Icon(5).isNull());
    EXPECT_TRUE(list.Icon(-1).isNull());
    // A negative size counts as zero, so the list is emptied.
    list.Resize(-3);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageList, ChangesInsideAnUpdateSignalOnceAtTheEnd)
{
    TImageList list(16, nullptr);
    QSignalSpy changed(&list, &TImageList::Changed);
    list.Add(Square("#ff0000"));
    EXPECT_EQ(changed.count(), 1);
    list.BeginUpdate();
    list.BeginUpdate();
    // Two changes inside two nested updates: the inner EndUpdate leaves the count at 1, and the
    // outer one raises it to 2, one signal for both changes.
    list.Clear();
    list.Resize(3);
    list.EndUpdate();
    EXPECT_EQ(changed.count(), 1);
    list.EndUpdate();
    EXPECT_EQ(changed.count(), 2);
    // An update without changes says nothing.
    list.BeginUpdate();
    list.EndUpdate();
    EXPECT_EQ(changed.count(), 2);
}

TEST(ImageList, LiveIconsFollowTheList)
{
    TImageList source(16, nullptr);
    source.Add(Square("#0000ff"));
    TImageList shared(16, nullptr);
    // The icon is made while position 0 does not exist yet. The same QIcon object is checked again
    // after each change below, so it has to look its picture up in the list when it is drawn.
    const QIcon icon = ImageListIcon(&shared, 0);
    EXPECT_TRUE(icon.isNull());
    shared.Assign(&source);
    EXPECT_TRUE(SameInk(MainInk(icon), QColor("#0000ff")));
    source.Replace(0, Square("#ff0000"));
    EXPECT_TRUE(SameInk(MainInk(icon), QColor("#0000ff"))) << "a copy, not a view of the source";
    shared.Assign(nullptr);
    EXPECT_EQ(shared.Count(), 0);
    EXPECT_TRUE(icon.isNull());

    // Declared outside the block so that it outlives the list it was made from.
    QIcon orphan;
    {
        TImageList gone(16, nullptr);
        gone.Add(Square("#0000ff"));
        orphan = ImageListIcon(&gone, 0);
    }
    EXPECT_TRUE(orphan.isNull()) << "the list's end leaves an empty icon, not a dangling one";
}

TEST(ThemeIcon, RecolourSwapsTheThemesInks)
{
    // The input mixes inks of both themes and both letter cases. Either theme's ink becomes the
    // one ink of the wanted variant, the result is in lower case, and a colour that belongs to no
    // theme (#123456) passes through.
    const QByteArray svg
        = "fill:#232629;stroke:#EFF0F1;color:#3daee9;x:#1D99F3;y:#fcfcfc;z:#123456";
    EXPECT_EQ(RecolourSvg(svg, false),
              "fill:#333333;stroke:#333333;color:#0078d4;x:#0078d4;y:#333333;z:#123456");
    EXPECT_EQ(RecolourSvg(svg, true),
              "fill:#ffffff;stroke:#ffffff;color:#71afe5;x:#71afe5;y:#ffffff;z:#123456");
}

TEST(ThemeIcon, SvgIconsDrawAtAnySize)
{
    const QIcon icon = Square("#00ff00");
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    // Larger than the 16 by 16 view box, so the picture has to be scaled up rather than returned
    // at its own size.
    EXPECT_EQ(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
    EXPECT_TRUE(SameInk(MainInk(icon, 40), QColor("#00ff00")));
    EXPECT_FALSE(icon.pixmap(QSize(16, 16), QIcon::Disabled).isNull());
    EXPECT_TRUE(SvgIcon(QByteArray()).isNull());
    // Bad data draws nothing and does not fail.
    EXPECT_FALSE(MainInk(SvgIcon("not svg")).isValid());
}

} // namespace
