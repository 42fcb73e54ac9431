// The console's settings store and window placement.

#include "console/UtilRegistryIni.h"

#include "tests/support/TestSandbox.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks the settings store from both sides: what TRegistryIni writes is read back through a plain
// TRegKey, and values written by hand are loaded through TRegistryIni. SaveForm and LoadForm are
// called on separate temporary objects, so a placement has to pass through the store and cannot
// survive in memory. Each test has its own sandbox and starts without saved values.
const QString FormKey = "Software\\MorvexConsole\\Form\\WinStart\\Form";

// Also has to work for a path that does not exist yet, because one test writes values through it
// before a form was saved.
TRegKey Key(const QString &iPath)
{
    TRegKey key;
    key.Open(TRegRoot::CurrentUser, iPath, true);
    return key;
}

class RegistryIniTest : public ::testing::Test
{
protected:
    TTestSandbox FSandbox;
};

TEST_F(RegistryIniTest, OpeningCreatesTheSectionBelowTheRoot)
{
    TRegistryIni ini("Form\\WinStart");
    // Looks for the section from its parent key, because opening the full path through Key could
    // create the very key being checked.
    EXPECT_TRUE(Key("Software\\MorvexConsole").KeyExists("Form\\WinStart"));
    EXPECT_EQ(ini.FileName(), "Software\\MorvexConsole\\Form\\WinStart");
}

TEST_F(RegistryIniTest, NormalPlacementComesBack)
{
    QWidget saved;
    saved.move(40, 30);
    saved.resize(640, 480);
    TRegistryIni("Form\\WinStart").SaveForm(&saved);

    TRegKey key = Key(FormKey);
    EXPECT_EQ(key.ReadDword("Top"), 30u);
    EXPECT_EQ(key.ReadDword("Left"), 40u);
    EXPECT_EQ(key.ReadDword("Height"), 480u);
    EXPECT_EQ(key.ReadDword("Width"), 640u);
    // The flag is stored as text, while the four measures above are numbers.
    EXPECT_EQ(key.ReadString("Maximized"), "0");

    QWidget loaded;
    // Starts out maximized, so the stored "0" must actively bring the window back to normal before
    // position and size count.
    loaded.setWindowState(Qt::WindowMaximized);
    TRegistryIni("Form\\WinStart").LoadForm(&loaded);
    EXPECT_FALSE(loaded.isMaximized());
    EXPECT_EQ(loaded.pos(), QPoint(40, 30));
    EXPECT_EQ(loaded.size(), QSize(640, 480));
}

TEST_F(RegistryIniTest, MaximizedWindowReadsNothingElse)
{
    TRegKey key = Key(FormKey);
    // These four values differ from the form's own 50, 60, 200 and 100, so applying one of them by
    // mistake would show.
    key.WriteDword("Top", 1);
    key.WriteDword("Left", 2);
    key.WriteDword("Height", 300);
    key.WriteDword("Width", 400);
    // The flag must be understood in both value types. The second pass overwrites the text with a
    // number under the same name.
    for (const bool asText : { true, false }) {
        SCOPED_TRACE(asText ? "Maximized as text" : "Maximized as number");
        if (asText)
            key.WriteString("Maximized", "1");
        else
            key.WriteDword("Maximized", 1);
        QWidget form;
        form.move(50, 60);
        form.resize(200, 100);
        TRegistryIni("Form\\WinStart").LoadForm(&form);
        EXPECT_TRUE(form.isMaximized());
        EXPECT_EQ(form.pos(), QPoint(50, 60));
        EXPECT_EQ(form.size(), QSize(200, 100));
    }
}

TEST_F(RegistryIniTest, NeverSavedFormKeepsItsPlacementAndState)
{
    QWidget form;
    form.move(5, 6);
    form.resize(300, 200);
    TRegistryIni("Form\\Never").LoadForm(&form);
    EXPECT_FALSE(form.isMaximized());
    EXPECT_EQ(form.pos(), QPoint(5, 6));
    EXPECT_EQ(form.size(), QSize(300, 200));

    QWidget maximized;
    // A missing flag is not the same as a stored "0": with nothing saved, a maximized window stays
    // maximized.
    maximized.setWindowState(Qt::WindowMaximized);
    TRegistryIni("Form\\Never").LoadForm(&maximized);
    EXPECT_TRUE(maximized.isMaximized());
}

TEST_F(RegistryIniTest, SavedWhileMaximizedOpensMaximized)
{
    QWidget form;
    form.resize(300, 200);
    form.setWindowState(Qt::WindowMaximized);
    TRegistryIni("Form\\WinStart").SaveForm(&form);
    EXPECT_EQ(Key(FormKey).ReadString("Maximized"), "1");

    QWidget loaded;
    TRegistryIni("Form\\WinStart").LoadForm(&loaded);
    EXPECT_TRUE(loaded.isMaximized());
}

} // namespace
