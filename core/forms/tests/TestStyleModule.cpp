// Style module: image lists and their variants, skins, main colours, styles, AssignImages and
// the touch-mode adjustment. With MORVEX_SCREENSHOT_DIR set, Screenshot writes pictures of the
// message dialogs and a small form, light and dark, into that folder (by hand, under Xvfb).

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilTranslate.h"
#include "platform/style/ThemeIcon.h"
#include "tests/support/IconInk.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTemporaryDir>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Loads skins, languages and touch mode into a style module and reads the effect back from image
// lists, controls, styles and free functions. Pictures are judged by their main ink, which
// separates the light variants from the dark ones without reference images. The fixture builds a
// new module for each test, but a load also changes state outside the module, such as SkinName and
// Qt's icon theme. TearDown therefore loads the empty skin, the empty language and touch mode off
// while the module still exists, so that the next test starts from the same state.
class StyleModuleTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FModule.LoadSkin(QString());
        FModule.LoadLanguage(QString());
        FModule.LoadTouch(false);
    }
    TStyleModuleForm FModule;
};

// Named after the variant and not the brightness: LightInk is the dark grey of the light lists,
// DarkInk the white of the dark lists.
const QColor LightInk(0x33, 0x33, 0x33);
const QColor DarkInk(0xFF, 0xFF, 0xFF);

TEST_F(StyleModuleTest, ListsKeepTheirSizeAndEveryNamedPositionHasAPicture)
{
    // Controls refer to a picture by its position, so a picture added or dropped in the middle
    // would shift the ones behind it. The light and dark lists need equal counts because a skin
    // change swaps them under the same positions.
    EXPECT_EQ(FModule.SmallLight->Count(), 391);
    EXPECT_EQ(FModule.SmallDark->Count(), 391);
    EXPECT_EQ(FModule.LargeLight->Count(), 52);
    EXPECT_EQ(FModule.LargeDark->Count(), 52);
    EXPECT_EQ(FModule.SmallLight->ImageSize(), 16);
    EXPECT_EQ(FModule.LargeLight->ImageSize(), 32);
    EXPECT_FALSE(FModule.FormIcon->Icon(0).isNull());

    // A misspelt theme name or a missing drawing leaves a hole in one of the variants.
    for (const TImageName &entry : ImageNames()) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(entry.Large ? "large" : "small")
                         .arg(entry.Index)
                         .arg(QLatin1String(entry.Name))
                         .toStdString());
        const TImageList *light = entry.Large ? FModule.LargeLight : FModule.SmallLight;
        const TImageList *dark = entry.Large ? FModule.LargeDark : FModule.SmallDark;
        // A position past the end stops the test here, before the two lists are read with it.
        ASSERT_LT(entry.Index, light->Count());
        // A valid ink colour is taken as the sign that something was drawn at this position.
        EXPECT_TRUE(MainInk(light->Icon(entry.Index), light->ImageSize()).isValid());
        EXPECT_TRUE(MainInk(dark->Icon(entry.Index), dark->ImageSize()).isValid());
    }
    // Outside the list there is no picture and no failure.
    EXPECT_TRUE(FModule.SmallLight->Icon(-1).isNull());
    // With 391 pictures the last position is 390, so this is the first one past the end.
    EXPECT_TRUE(FModule.SmallLight->Icon(391).isNull());
}

TEST_F(StyleModuleTest, VariantsDrawInTheirOwnInk)
{
    // Theme pictures are recoloured: dark grey or white.
    for (int index : { 7, 46, 178, 252, 324 }) {
        EXPECT_TRUE(SameInk(MainInk(FModule.SmallLight->Icon(index)), LightInk)) << index;
        EXPECT_TRUE(SameInk(MainInk(FModule.SmallDark->Icon(index)), DarkInk)) << index;
    }
    // The colour marks show their colours in both variants.
    EXPECT_TRUE(SameInk(MainInk(FModule.SmallLight->Icon(146)), QColor("#E81123")));
    // Positions 146 and 149 are the ones MainColorToImageIndex gives for red and blue, and their
    // inks equal the text colours of those two main styles.
    EXPECT_TRUE(SameInk(MainInk(FModule.SmallDark->Icon(149)), QColor("#0078D4")));
}

// This test does without the fixture, whose module would already be built before the search paths
// are changed.
TEST(StyleModulePictures, ComeFromTheResourcesWithTheIconFoldersHidden)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    QIcon::setThemeSearchPaths({ empty.path() });
    {
        // The inner block builds the module after the paths are hidden and destroys it before they
        // come back.
        TStyleModuleForm module;
        for (const TImageName &entry : ImageNames()) {
            // A name that starts with a colon is a Qt resource path and not a theme name, so there
            // is no theme file to look for.
            if (entry.Name[0] == ':')
                continue;
            for (bool dark : { false, true }) {
                // The file has to exist at the size of the list that shows it, 32 for large and 16
                // for small pictures, and in both variants.
                EXPECT_TRUE(QFile::exists(
                    ThemeImagePath(QLatin1String(entry.Name), entry.Large ? 32 : 16, dark)))
                    << entry.Name << (dark ? " dark" : " light");
            }
        }
        for (int index : { 7, 10, 178, 252 }) {
            EXPECT_TRUE(SameInk(MainInk(module.SmallLight->Icon(index)), LightInk)) << index;
            EXPECT_TRUE(SameInk(MainInk(module.SmallDark->Icon(index)), DarkInk)) << index;
        }
        for (int index : { 1, 7, 51 }) {
            EXPECT_TRUE(SameInk(MainInk(module.LargeLight->Icon(index), 32), LightInk)) << index;
            EXPECT_TRUE(SameInk(MainInk(module.LargeDark->Icon(index), 32), DarkInk)) << index;
        }
        EXPECT_TRUE(SameInk(MainInk(module.FormIcon->Icon(0), 32), LightInk));
    }
    // The search paths belong to the whole process, so later tests need the old ones back. A
    // failed EXPECT above does not leave the test, so this line is still reached.
    QIcon::setThemeSearchPaths(searchPaths);
}

TEST_F(StyleModuleTest, LoadSkin)
{
    struct TCase
    {
        const char *Skin;
        const char *PlatformSkin;
        bool NativeStyle;
        bool DarkImages;
    };
    // The rows run on one module, so each load also has to undo the one before: "black" right
    // after "Black" must bring the light images back. An unknown word such as "Pink" falls back to
    // the colourful skin. "Default" and the empty word both give an empty skin name, but just the
    // empty word turns the native style on.
    const TCase cases[] = {
        { "Black", "Office2019Black", false, true },
        { "black", "Office2019Black", false, false }, // only the exact word is dark
        { " Black ", "Office2019Black", false, false }, // trimmed for the skin, not the images
        { "White", "Office2019White", false, false },
        { "COLORFUL", "Office2019Colorful", false, false },
        { "Gray", "Office2019DarkGray", false, false },
        { "Default", "", false, false },
        { "Pink", "Office2019Colorful", false, false },
        { "", "", true, false },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Skin);
        FModule.LoadSkin(QLatin1String(c.Skin));
        EXPECT_EQ(FModule.SkinController->SkinName(), QLatin1String(c.PlatformSkin));
        EXPECT_EQ(FModule.SkinController->NativeStyle(), c.NativeStyle);
        // The global keeps the word as it was given, so " Black " still has its spaces here
        // although the skin was found without them.
        EXPECT_EQ(SkinName, QLatin1String(c.Skin));
        const QColor ink = c.DarkImages ? DarkInk : LightInk;
        // Small and Large give the variant in use, so the same position changes its ink with the
        // skin.
        EXPECT_TRUE(SameInk(MainInk(FModule.Small->Icon(7)), ink));
        EXPECT_TRUE(SameInk(MainInk(FModule.Large->Icon(7), 32), ink));
        EXPECT_EQ(FModule.Small->Count(), 391);
        // Qt's icon theme is switched together with the lists, so icons looked up by theme name
        // match them.
        EXPECT_EQ(QIcon::themeName(), c.DarkImages ? "breeze-dark" : "breeze");
        // With the native style the name depends on the platform, so there is nothing fixed to
        // compare.
        if (!c.NativeStyle) {
            EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
        }
    }
}

TEST_F(StyleModuleTest, ControlsFollowTheSkinsImages)
{
    QWidget form;
    auto *button = new QPushButton(&form);
    // The button gets its position through SetImageIndex and the action below through the
    // property; AssignImages has to find both.
    SetImageIndex(button, 7);
    auto *bar = new QToolBar(&form);
    // Starts at the wrong size on purpose, so that the change to 16 by AssignImages shows.
    bar->setIconSize(QSize(32, 32));
    auto *action = bar->addAction("Refresh");
    action->setProperty(ImageIndexProperty, 252);
    // Has no position. A missing property reads as 0 when converted to a number, which would
    // wrongly give this button the first picture.
    auto *plain = new QPushButton(&form);
    AssignImages(&form);

    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    EXPECT_TRUE(plain->icon().isNull());
    EXPECT_TRUE(SameInk(MainInk(button->icon()), LightInk));
    EXPECT_TRUE(SameInk(MainInk(action->icon()), LightInk));
    // AssignImages is not called again: loading the skin alone has to renew the icons of a form
    // that was assigned before.
    FModule.LoadSkin("Black");
    EXPECT_TRUE(SameInk(MainInk(button->icon()), DarkInk));
    EXPECT_TRUE(SameInk(MainInk(action->icon()), DarkInk));
    FModule.LoadSkin("White");
    EXPECT_TRUE(SameInk(MainInk(button->icon()), LightInk));
}

TEST_F(StyleModuleTest, MainColours)
{
    struct TCase
    {
        TMainColor Color;
        const char *Word;
        int Value;
        int Image;
        const TContentStyle *Style;
        const char *TextColor;
    };
    // A null style means that the colour has no style of its own and the caller's fallback is
    // expected.
    const TCase cases[] = {
        { mcDefault, "Default", 41181, 145, nullptr, "" },
        { mcBlue, "Blue", 13924352, 149, FModule.StyleMainBlue, "#0078D4" },
        { mcGreen, "Green", 1080336, 148, FModule.StyleMainGreen, "#107C10" },
        { mcMagenta, "Magenta", 10354868, 176, FModule.StyleMainMagenta, "#B4009E" },
        { mcOrange, "Orange", 80856, 175, FModule.StyleMainOrange, "#D83B01" },
        { mcPurple, "Purple", 9514332, 150, FModule.StyleMainPurple, "#5C2D91" },
        { mcRed, "Red", 2298344, 146, FModule.StyleMainRed, "#E81123" },
        { mcTeal, "Teal", 7504384, 177, FModule.StyleMainTeal, "#008272" },
        // Yellow's colour value is Default's; its style's text is a brighter yellow.
        { mcYellow, "Yellow", 41181, 147, FModule.StyleMainYellow, "#FFB900" },
    };
    TContentStyle fallback;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(MainColorToText(c.Color), QLatin1String(c.Word));
        EXPECT_EQ(TextToMainColor(QLatin1String(c.Word)), c.Color);
        EXPECT_EQ(MainColorToColor(c.Color), c.Value);
        EXPECT_EQ(MainColorToImageIndex(c.Color), c.Image);
        const TContentStyle *style = MainColorToStyle(c.Color, &fallback);
        // Addresses are compared, not contents, so a copy of the style would fail.
        EXPECT_EQ(style, c.Style ? c.Style : &fallback);
        // The way through the word has to end at the same style object as the way through the enum
        // value.
        EXPECT_EQ(MainColorTextToStyle(QLatin1String(c.Word), &fallback), style);
        if (c.Style) {
            EXPECT_EQ(style->TextColor, QColor(QLatin1String(c.TextColor)));
        }
    }
    // The number holds red in its lowest byte: 41181 is 0x00A0DD, so red is DD, green A0 and blue
    // 00, which gives #DDA000.
    EXPECT_EQ(ColorNumberToColor(MainColorToColor(mcDefault)), QColor("#DDA000"));
    // Words compare exactly.
    for (const char *word : { "blue", " Blue", "BLUE", "", "Cyan" })
        EXPECT_EQ(TextToMainColor(QLatin1String(word)), mcDefault) << word;
}

TEST_F(StyleModuleTest, LoadMainColorItems)
{
    QComboBox combo;
    // An entry that has to vanish; if the items were appended to it, the count would be 10 instead
    // of 9.
    combo.addItem("stale");
    // Under German the shown text and the stored word differ, so a mix-up of the two would be
    // noticed.
    FModule.LoadLanguage("German");
    LoadMainColorItems(&combo);
    // This is the order in the box, which differs from the order of the table in MainColours.
    const QStringList words
        = { "Default", "Red", "Orange", "Yellow", "Green", "Teal", "Blue", "Purple", "Magenta" };
    ASSERT_EQ(combo.count(), words.size());
    for (int i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words.at(i).toStdString());
        // The item data keeps the English word, which TextToMainColor understands in whatever
        // language the text is shown.
        EXPECT_EQ(combo.itemData(i).toString(), words.at(i));
        EXPECT_EQ(combo.itemText(i), TranslateText(words.at(i)));
        // The expected picture is found from the word through the main colour to its position in
        // the list in use.
        EXPECT_TRUE(SameInk(
            MainInk(combo.itemIcon(i)),
            MainInk(FModule.Small->Icon(MainColorToImageIndex(TextToMainColor(words.at(i)))))));
    }
    // A fixed word is needed as well, because the comparison with TranslateText would also hold if
    // nothing were translated.
    EXPECT_EQ(combo.itemText(1), "Rot");
}

TEST_F(StyleModuleTest, StyleRepository)
{
    // The font may be unset, and the lines below dereference it, so the test stops here without
    // one.
    ASSERT_TRUE(FModule.StyleBold->Font);
    EXPECT_TRUE(FModule.StyleBold->Font->bold());
    EXPECT_EQ(FModule.StyleBold->Font->pixelSize(), 11);
    EXPECT_TRUE(FModule.StyleItalic->Font->italic());
    EXPECT_EQ(FModule.StyleBoldItalic->Font->pixelSize(), 12);
    EXPECT_TRUE(FModule.StyleBoldItalic->Font->bold() && FModule.StyleBoldItalic->Font->italic());
    EXPECT_TRUE(FModule.StyleStrikeOut->Font->strikeOut());
    EXPECT_EQ(FModule.StyleBold->Data(Qt::FontRole).value<QFont>().family(), "Segoe UI");
    // A role the style does not set gives an invalid value, the usual sign in Qt that a view
    // should use its own default.
    EXPECT_FALSE(FModule.StyleBold->Data(Qt::BackgroundRole).isValid());

    EXPECT_EQ(FModule.StyleGrayWhite->Data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor("#808080"));
    EXPECT_EQ(FModule.StyleGrayWhite->Data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::white));
    // This background comes from the application's palette, so the expected colour is read at run
    // time and not written down.
    EXPECT_EQ(FModule.StyleBtnFace->BackgroundColor(),
              QApplication::palette().color(QPalette::Button));

    const struct
    {
        const char *Name;
        const char *Color;
    } backgrounds[] = { { "StyleOffice1", "#4472C4" },      { "StyleOffice4", "#FFC000" },
                        { "StyleOffice32", "#843C0C" },     { "StyleOfficeGreen", "#00B050" },
                        { "StyleOfficeYellow", "#FFC100" }, { "StyleOfficeRed", "#C00000" },
                        { "StyleMaroon", "#800000" },       { "StyleNavy", "#000080" },
                        { "StyleMoneyGreen", "#C0DCC0" },   { "StyleSkyBlue", "#A6CAF0" },
                        { "StyleCream", "#FFFBF0" },        { "StyleMedGray", "#A0A0A4" } };
    for (const auto &b : backgrounds) {
        const TContentStyle *style = FModule.FindStyle(QLatin1String(b.Name));
        // The style is dereferenced on the next line, so an unknown name has to end the test here.
        ASSERT_NE(style, nullptr) << b.Name;
        EXPECT_EQ(style->Color, QColor(QLatin1String(b.Color))) << b.Name;
    }
    // The number and the name lead to the same object.
    EXPECT_EQ(FModule.StyleOffice(1), FModule.FindStyle("StyleOffice1"));
    // A number without a style gives null, as does an unknown name.
    EXPECT_EQ(FModule.StyleOffice(33), nullptr);
    EXPECT_EQ(FModule.FindStyle("StyleNothing"), nullptr);
}

TEST_F(StyleModuleTest, LinkLabelsKeepTheirLook)
{
    struct TCase
    {
        const char *Name;
        QColor Color;
        bool Underline, Bold;
        bool UseSkin;
    };
    // A label keeps its own look when its text is exactly pure blue, underlined and not bold. Each
    // of the other rows breaks one of these conditions; in the last one a blue of 254 instead of
    // 255 is enough to get the skin.
    const TCase cases[] = {
        { "blue and underlined", QColor(0, 0, 255), true, false, false },
        { "blue, underlined and bold", QColor(0, 0, 255), true, true, true },
        { "blue, not underlined", QColor(0, 0, 255), false, false, true },
        { "nearly blue and underlined", QColor(0, 0, 254), true, false, true },
    };
    for (const TCase &c : cases) {
        QLabel label("link");
        QPalette palette = label.palette();
        palette.setColor(QPalette::WindowText, c.Color);
        label.setPalette(palette);
        QFont font = label.font();
        font.setUnderline(c.Underline);
        font.setBold(c.Bold);
        label.setFont(font);
        // The flag goes in as true and the handler may clear it. It is set anew for each row,
        // since the false of the first row would otherwise carry over to the second.
        bool useSkin = true;
        FModule.SkinControllerSkinControl(FModule.SkinController, &label, useSkin);
        EXPECT_EQ(useSkin, c.UseSkin) << c.Name;
    }
    QPushButton button;
    bool useSkin = true;
    FModule.SkinControllerSkinControl(FModule.SkinController, &button, useSkin);
    // For a control that is not a label the handler leaves the flag as it was.
    EXPECT_TRUE(useSkin);
}

TEST_F(StyleModuleTest, TouchModeStopsAutomaticRowHeights)
{
    // The widgets and the model are children of the given form, so the returned pointers are good
    // for as long as that form lives.
    auto makeForm = [](QWidget &iForm) {
        auto *tree = new QTreeView(&iForm);
        auto *table = new QTableView(&iForm);
        auto *kept = new QTreeView(&iForm);
        // The rows give the vertical header a section 0, whose resize mode is read below.
        auto *model = new QStandardItemModel(3, 2, &iForm);
        table->setModel(model);
        // Starts with automatic heights so that the switch to Interactive can be seen; the trees
        // start without uniform row heights, which is Qt's default.
        table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        return std::make_tuple(tree, table, kept);
    };
    {
        // With touch mode off the same call has to leave the tree alone. The block has its own
        // form, so nothing carries over to the second half.
        QWidget form;
        auto [tree, table, kept] = makeForm(form);
        ApplyTouchModeExcept(&form, { kept });
        EXPECT_FALSE(tree->uniformRowHeights()) << "touch mode is off";
    }
    FModule.LoadTouch(true);
    EXPECT_EQ(FModule.SkinController->ScrollbarMode(), sbmTouch);
    QWidget form;
    auto [tree, table, kept] = makeForm(form);
    // The tree passed in the list is skipped and keeps its row heights, while the other tree and
    // the table are changed.
    ApplyTouchModeExcept(&form, { kept });
    EXPECT_TRUE(tree->uniformRowHeights());
    EXPECT_EQ(table->verticalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_FALSE(kept->uniformRowHeights());
    FModule.LoadTouch(false);
    EXPECT_EQ(FModule.SkinController->ScrollbarMode(), sbmClassic);
}

TEST(SkinWordTest, SkinWordToSkinName)
{
    // Case and outer spaces do not matter, and an unknown word such as "Grey" gives the colourful
    // skin. So does the empty word here, although LoadSkin turns that word into the native style
    // with no skin name; LoadSkin must not take its result for an empty word from this function.
    const struct
    {
        const char *Word;
        const char *Skin;
    } cases[] = { { "White", "Office2019White" },
                  { " white ", "Office2019White" },
                  { "Colorful", "Office2019Colorful" },
                  { "Gray", "Office2019DarkGray" },
                  { "BLACK", "Office2019Black" },
                  { "Default", "" },
                  { " default", "" },
                  { "Grey", "Office2019Colorful" },
                  { "", "Office2019Colorful" } };
    for (const auto &c : cases)
        EXPECT_EQ(SkinWordToSkinName(QLatin1String(c.Word)), QLatin1String(c.Skin)) << c.Word;
}

// ---- Pictures for a person to look at (not a check).

void Save(QWidget *iWidget, const QString &iFile)
{
    // Without the variable QDir would mean the current folder, so callers depend on the check at
    // the start of Screenshot. grab renders the widget itself, so other windows in front do not
    // matter.
    iWidget->grab().save(QDir(qEnvironmentVariable("MORVEX_SCREENSHOT_DIR")).filePath(iFile));
}

void SaveDialogs(const QString &iSuffix)
{
    int count = 0;
    // The dialogs are modal and would block the calls below. While the guard lives, this responder
    // takes each picture and closes the dialog, so it has to be set up before the first call.
    TModalResponderGuard guard([&iSuffix, &count](QDialog *iDialog) {
        // Lets pending layout and paint events run before the picture is taken.
        QCoreApplication::processEvents();
        // The running number keeps dialogs with the same object name from overwriting each other's
        // file.
        Save(iDialog,
             QStringLiteral("%1%2-%3.png").arg(iDialog->objectName(), iSuffix).arg(++count));
        iDialog->close();
        return iDialog->result();
    });
    ShowMessageDialog("The workspace \"Sales\" was saved on the server.\nIt holds 3 objects.",
                      true);
    AskTranslatedCancel("Name is empty.", true);
    AskText("Save the changes of \"Sales\"?");
    ShowMessageText("");
}

TEST_F(StyleModuleTest, Screenshot)
{
    // GTEST_SKIP returns from the test, so a normal run loads no skin here and writes no files.
    if (qEnvironmentVariableIsEmpty("MORVEX_SCREENSHOT_DIR"))
        GTEST_SKIP() << "set MORVEX_SCREENSHOT_DIR to take the pictures";
    for (const char *skin : { "White", "Black", "Gray", "Colorful" }) {
        // The skin comes before the form is built, because the tree icons and large pictures below
        // are fetched once from the lists then in use.
        FModule.LoadSkin(QLatin1String(skin));
        const QString suffix = QStringLiteral("-") + QLatin1String(skin);
        // The dark pictures are taken in German and the others with the empty language, so one run
        // shows both without doubling the number of files.
        FModule.LoadLanguage(skin == QLatin1String("Black") ? "German" : "");

        QWidget form;
        form.setObjectName("SampleForm");
        form.setWindowTitle("Shared images");
        auto *layout = new QVBoxLayout(&form);
        auto *bar = new QToolBar(&form);
        for (int index :
             { 7, 9, 153, 42, 36, 252, 312, 324, 170, 171, 270, 271, 172, 185, 341, 208 }) {
            QAction *action = bar->addAction(QString::number(index));
            // This just notes the position; the picture arrives with AssignImages further down.
            action->setProperty(ImageIndexProperty, index);
        }
        auto *tree = new QTreeWidget(&form);
        tree->setHeaderLabels({ "Name", "Kind" });
        auto *header = new QTreeWidgetItem(tree, { "Dimension", "Header" });
        header->setIcon(0, SmallImage(178));
        // The first pair is written with its type so that the compiler can work out the type of
        // the list.
        for (auto [name, image] :
             { std::pair { "Region", 44 }, { "Date", 180 }, { "Product", 44 } }) {
            auto *item = new QTreeWidgetItem(header, { name, "Dimension" });
            item->setIcon(0, SmallImage(image));
        }
        auto *sum = new QTreeWidgetItem(tree, { "Total", "Sum/Kpi" });
        sum->setIcon(0, SmallImage(332));
        new QTreeWidgetItem(sum, { "North", "Item" });
        sum->child(0)->setIcon(0, SmallImage(211));
        // Comes after the items are added, because items start collapsed and their children would
        // be missing from the picture.
        tree->expandAll();
        auto *combo = new QComboBox(&form);
        LoadMainColorItems(combo);
        auto *row = new QHBoxLayout;
        // The first nine positions are the main colours in the order of the colour box, from 145
        // for Default to 176 for Magenta.
        for (int index : { 145,
                           146,
                           175,
                           147,
                           148,
                           177,
                           149,
                           150,
                           176,
                           46,
                           178,
                           72,
                           157,
                           215,
                           335,
                           360,
                           377,
                           378 }) {
            auto *mark = new QPushButton(&form);
            mark->setFlat(true);
            SetImageIndex(mark, index);
            mark->setToolTip(QString::number(index));
            row->addWidget(mark);
        }
        layout->addWidget(bar);
        layout->addWidget(tree);
        layout->addLayout(row);
        layout->addWidget(combo);
        auto *large = new QHBoxLayout;
        for (int index : { 1, 2, 4, 7, 10, 11, 12, 15, 28, 31, 32, 36, 37, 50, 51 }) {
            auto *label = new QLabel(&form);
            // A label holds a finished pixmap and no position, so a later skin change would not
            // reach it; the form is built anew for each skin.
            label->setPixmap(LargeImage(index).pixmap(32, 32));
            large->addWidget(label);
        }
        layout->addLayout(large);
        // Runs once the controls exist, since it works on what it finds in the form; the
        // translation follows for the same reason.
        AssignImages(&form);
        TranslateForm(&form);
        form.resize(560, 330);
        form.show();
        // The layout settles while events are processed, so the picture is taken after this call.
        QCoreApplication::processEvents();
        Save(&form, "SampleForm" + suffix + ".png");
        // The dialogs are taken under the same skin and language as the form, and the suffix keeps
        // the files of the four skins apart.
        SaveDialogs(suffix);
    }
}

} // namespace
