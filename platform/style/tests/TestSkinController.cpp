// The skin controller: palettes of the platform skins, the update bracket and the way back to
// the application's own look.

#include "platform/style/SkinController.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with a fresh controller, and
// the end of the old one gives the application its look back.
class SkinControllerTest : public ::testing::Test
{
protected:
    void SetSkin(const char *iSkin)
    {
        // The bracket makes the name and the native flag take effect together, with no state in
        // between where only one of them is set.
        FController.BeginUpdate();
        FController.SetSkinName(QLatin1String(iSkin));
        FController.SetNativeStyle(false);
        FController.EndUpdate();
    }
    TSkinController FController { nullptr };
};

TEST_F(SkinControllerTest, SkinPalettesDifferInBrightness)
{
    SetSkin("Office2019White");
    const int white = QApplication::palette().color(QPalette::Window).lightness();
    SetSkin("Office2019DarkGray");
    const int gray = QApplication::palette().color(QPalette::Window).lightness();
    SetSkin("Office2019Black");
    const QPalette black = QApplication::palette();
    // Only the order of brightness is checked, white above dark gray above black, so the exact
    // colours of a skin may change without breaking this test.
    EXPECT_GT(white, gray);
    EXPECT_GT(gray, black.color(QPalette::Window).lightness());
    // On the dark skin the text has to be lighter than its background.
    EXPECT_GT(black.color(QPalette::WindowText).lightness(),
              black.color(QPalette::Window).lightness());
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

TEST_F(SkinControllerTest, ChangesApplyAtTheEndOfTheOutermostUpdate)
{
    const QColor before = QApplication::palette().color(QPalette::Window);
    FController.BeginUpdate();
    FController.BeginUpdate();
    FController.SetSkinName("Office2019Black");
    FController.SetNativeStyle(false);
    FController.EndUpdate();
    // The inner end has only closed the nested update, so the old palette must still be in place.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before);
    FController.EndUpdate();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              TSkinController::SkinPalette("Office2019Black").color(QPalette::Window));
    // An end without a begin changes nothing.
    FController.SetSkinName("Office2019White");
    FController.EndUpdate();
    // The name set outside an update is not applied either: the palette is still that of the black
    // skin.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              TSkinController::SkinPalette("Office2019Black").color(QPalette::Window));
}

// A plain TEST, because the fixture's controller would still be alive when the look is compared at
// the end.
TEST(SkinControllerEnd, TheApplicationGetsItsOwnLookBack)
{
    const QPalette original = QApplication::palette();
    // The name is kept and not the style pointer, since setting another style can delete the old
    // style object.
    const QString style = QApplication::style()->name();
    {
        TSkinController controller(nullptr);
        controller.BeginUpdate();
        controller.SetSkinName("Office2019Black");
        controller.SetNativeStyle(false);
        controller.EndUpdate();
        // Shows that the skin really changed the colour; without this the comparison after the
        // block could pass with nothing restored.
        EXPECT_NE(QApplication::palette().color(QPalette::Window),
                  original.color(QPalette::Window));
    }
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), original.color(QPalette::Window));
    EXPECT_EQ(QApplication::style()->name(), style);
}

TEST(SkinPalette, UnknownNamesGetFusionsPalette)
{
    // The empty name serves as the reference for the fallback. The comparison with a known skin
    // then rules out that every name gives the same palette.
    const QPalette unknown = TSkinController::SkinPalette("NoSuchSkin");
    EXPECT_EQ(unknown.color(QPalette::Window),
              TSkinController::SkinPalette("").color(QPalette::Window));
    EXPECT_NE(unknown.color(QPalette::Window),
              TSkinController::SkinPalette("Office2019Black").color(QPalette::Window));
}

} // namespace
