// Theme pictures built into the resources (tests/ThemeImages.txt): drawn from the resources in
// our inks, never looked up in the system's icon folders.

#include "platform/style/ImageList.h"
#include "platform/style/ThemeIcon.h"
#include "tests/support/IconInk.h"

#include <QFile>

#include <gtest/gtest.h>

// Outside any namespace, as the resource's initialiser is.
static void InitThemeResources()
{
    // Registers the resource data by hand: when it is linked from a static library, the linker can
    // drop an initialiser that nothing refers to.
    Q_INIT_RESOURCE(style_test_theme);
}

namespace {

// The inks that RecolourSvg puts in place of the theme's own: #333333 for the light variant, white
// for the dark one.
const QColor LightInk(0x33, 0x33, 0x33);
const QColor DarkInk(0xFF, 0xFF, 0xFF);

class ThemeImagesTest : public ::testing::Test
{
protected:
    // Runs once before the first test of this suite, so the resource paths exist for all of them.
    static void SetUpTestSuite() { InitThemeResources(); }
};

TEST_F(ThemeImagesTest, TheBuildPutsBothVariantsAtBothSizesIntoTheResources)
{
    for (bool dark : { false, true }) {
        EXPECT_TRUE(QFile::exists(ThemeImagePath("view-refresh", 16, dark)));
        EXPECT_TRUE(QFile::exists(ThemeImagePath("view-refresh", 32, dark)));
        EXPECT_TRUE(QFile::exists(ThemeImagePath("folder", 16, dark)));
        // Only the sizes the table asks for.
        EXPECT_FALSE(QFile::exists(ThemeImagePath("folder", 32, dark)));
    }
    // Pins the path's layout: theme name, then size, then picture name.
    EXPECT_EQ(ThemeImagePath("folder", 16, true), ":/theme/breeze-dark/16/folder.svg");
}

TEST_F(ThemeImagesTest, PicturesDrawInTheVariantsInk)
{
    struct TCase
    {
        const char *Name;
        int Size;
        bool Dark;
        QColor Ink;
    };
    // There is no row for the folder at 32 pixels, because the resources hold it at 16 only.
    const TCase cases[] = {
        { "view-refresh", 16, false, LightInk }, { "view-refresh", 16, true, DarkInk },
        { "view-refresh", 32, false, LightInk }, { "view-refresh", 32, true, DarkInk },
        { "folder", 16, false, LightInk },       { "folder", 16, true, DarkInk },
    };
    for (const TCase &c : cases) {
        // Names the failing row in the output, as all rows share the same assertions.
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.Name).arg(c.Size).arg(c.Dark).toStdString());
        const QIcon icon = LoadPicture(QLatin1String(c.Name), c.Size, c.Dark);
        // An assertion that ends the test, since an empty icon has no ink to compare.
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(SameInk(MainInk(icon, c.Size), c.Ink));
    }
}

TEST_F(ThemeImagesTest, NamesOutsideTheResourcesStayEmpty)
{
    // The system's theme has this picture, but the table does not name it: no run-time lookup.
    EXPECT_TRUE(LoadPicture("edit-copy", 16, false).isNull());
    EXPECT_TRUE(LoadPicture("no-such-picture", 16, false).isNull());
    EXPECT_TRUE(LoadPicture(":/no/such/own.svg", 16, false).isNull());
    EXPECT_TRUE(LoadPicture(QString(), 16, false).isNull());
}

TEST_F(ThemeImagesTest, FillImageListNumbersByPosition)
{
    // The first field is matched with FillImageList's third argument and the second is the
    // position. With false and a count of 4, positions 0 and 2 are filled, 1 belongs to the other
    // set, and 9 is dropped.
    const QList<TImageName> names = { { false, 0, "view-refresh" },
                                      { false, 2, "folder" },
                                      { true, 1, "view-refresh" },
                                      { false, 9, "view-refresh" } }; // beyond the count
    TImageList small(16, nullptr);
    // An icon from before the filling: a count of 4 and not 5 afterwards shows that the old
    // content is replaced.
    small.Add(SvgIcon("<svg/>"));
    FillImageList(&small, names, false, true, 4);
    ASSERT_EQ(small.Count(), 4);
    EXPECT_TRUE(SameInk(MainInk(small.Icon(0)), DarkInk));
    EXPECT_TRUE(small.Icon(1).isNull());
    EXPECT_TRUE(SameInk(MainInk(small.Icon(2)), DarkInk));
    EXPECT_TRUE(small.Icon(3).isNull());
    TImageList large(32, nullptr);
    // The other set, in the light variant: only position 1 has an entry, so position 0 stays
    // empty.
    FillImageList(&large, names, true, false, 2);
    EXPECT_TRUE(large.Icon(0).isNull());
    EXPECT_TRUE(SameInk(MainInk(large.Icon(1), 32), LightInk));
}

} // namespace
