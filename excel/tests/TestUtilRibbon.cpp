// The ribbon walks on a tab that holds every kind of control: which list each glyph comes from,
// which captions are translated, what the search sees, what enabling changes, and that each
// walk asks the host once to read the tab again.

#include "excel/UtilRibbon.h"

#include "core/forms/StyleModule.h"
#include "core/logic/UtilTranslate.h"

#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

using K = TRibbonKind;

// Every picture of the lists a solid colour that names its list and position.
QColor PictureColor(bool iLarge, int iIndex)
{
    // The index is split over two channels, since one holds only 0 to 255: index 300 of the large
    // list gives red 44, green 1, blue 255. Blue keeps equal positions of the two lists apart.
    return QColor(iIndex % 256, iIndex / 256, iLarge ? 255 : 0);
}

// Works through the lists' own Count and ImageSize, so a glyph taken later can be checked for its
// size as well as its colour. It needs a running QGuiApplication, because it makes QPixmaps.
void PaintLists(TStyleModuleForm &ioStyle)
{
    for (TImageList *list : { ioStyle.Small, ioStyle.Large }) {
        const bool large = list == ioStyle.Large;
        list->BeginUpdate();
        for (int index = 0; index < list->Count(); ++index) {
            QPixmap picture(list->ImageSize(), list->ImageSize());
            picture.fill(PictureColor(large, index));
            list->Replace(index, QIcon(picture));
        }
        list->EndUpdate();
    }
}

class TRibbonWalkTest : public ::testing::Test
{
protected:
    // The walks are handed only the ribbon, yet their glyphs and translations are expected from
    // this object, so it has to be alive while they run.
    TStyleModuleForm Style;
    TAddinRibbon Ribbon;
    // Compared exactly: a whole walk adds one however many controls it touches, while the setters
    // for a single control add nothing.
    int Invalidations = 0;

    TRibbonWalkTest()
    {
        PaintLists(Style);
        // The handler captures the fixture itself, which holds for as long as Ribbon is a member
        // of it.
        Ribbon.OnInvalidate = [this] { ++Invalidations; };
        TRibbonTab &tab = *Ribbon.Tab;
        tab.Id = QStringLiteral("Tab");
        tab.Caption = QStringLiteral("Text");

        // The picture numbers from here on differ from control to control, so a glyph's colour
        // also shows that it was taken by the right control's index. Group is added with the
        // regular size on purpose: its glyph is expected from the large list all the same.
        TRibbonControl &group = Add(tab.Controls, K::Group, "Group", 1);
        Add(group.Children, K::Button, "LargeButton", 2, TRibbonSize::Large);
        Add(group.Children, K::Button, "Button", 3);
        Add(group.Children, K::Button, "NoPicture", -1);
        // The count is the first index past the end, because positions run from 0 to count - 1.
        // This and the two controls around it test both ends of the range.
        Add(group.Children, K::Button, "PastSmall", TStyleModuleForm::SmallCount);
        Add(group.Children,
            K::Button,
            "PastLarge",
            TStyleModuleForm::LargeCount,
            TRibbonSize::Large);
        // Tags 1 and 3 exempt a control from translation and from enabling; tag 2 is the
        // counter-check that a tag as such does not.
        Add(group.Children, K::Button, "Tag1", 4).Tag = 1;
        Add(group.Children, K::Button, "Tag2", 5).Tag = 2;
        Add(group.Children, K::Button, "Tag3", 6).Tag = 3;
        TRibbonControl &box = Add(group.Children, K::Box, "Box", 7);
        Add(box.Children, K::Button, "InBox", 8);
        TRibbonControl &buttons = Add(group.Children, K::ButtonGroup, "ButtonGroup", 9);
        Add(buttons.Children, K::Button, "InButtonGroup", 10);
        Add(group.Children, K::CheckBox, "Check", 11);
        Add(group.Children, K::Label, "Label", 12);
        Add(group.Children, K::Label, "FixedLabel", 13).Tag = 1;
        // Disabled before any walk, so that enabling everything later can show that the tag
        // protects this state. The lookup works in the middle of the building because the label
        // was added on the line before.
        Control("FixedLabel").Enabled = false;

        TRibbonControl &menu = Add(group.Children, K::Menu, "Menu", 14, TRibbonSize::Large);
        Add(menu.Children, K::Button, "InMenu", 15);
        Add(menu.Children, K::Separator, "Separator", 16);
        Add(menu.Children, K::CheckBox, "CheckInMenu", 17);
        // Three levels below the group's menu: split button, its menu, its button. A walk that
        // goes down only one level misses InSplit. LargeSplit below holds its button directly,
        // without a menu between.
        TRibbonControl &split = Add(menu.Children, K::SplitButton, "SplitInMenu", 18);
        TRibbonControl &splitMenu = Add(split.Children, K::Menu, "SplitMenu", 19);
        Add(splitMenu.Children, K::Button, "InSplit", 20);
        TRibbonControl &largeSplit
            = Add(group.Children, K::SplitButton, "LargeSplit", 21, TRibbonSize::Large);
        Add(largeSplit.Children, K::Button, "InLargeSplit", 22);

        // Items and Children are separate lists. The combo box and the drop-down fill only Items,
        // while the gallery fills both, which lets the search test tell them apart.
        TRibbonControl &combo = Add(group.Children, K::ComboBox, "Combo", 23);
        Add(combo.Items, K::Item, "ComboItem", 24);
        Add(combo.Items, K::Item, "FixedComboItem", 25).Tag = 3;
        TRibbonControl &drop = Add(group.Children, K::DropDown, "DropDown", 26);
        Add(drop.Items, K::Item, "DropDownItem", 27);
        TRibbonControl &gallery
            = Add(group.Children, K::Gallery, "Gallery", 28, TRibbonSize::Large);
        Add(gallery.Items, K::Item, "GalleryItem", 29);
        Add(gallery.Children, K::Button, "GalleryButton", 30);
        Add(group.Children, K::EditBox, "EditBox", 31);
        Add(group.Children, K::DialogBoxLauncher, "Launcher", 32);

        // The vectors hold pointers, so growing tab.Controls here leaves the reference to the
        // first group valid, and it is used again just below.
        TRibbonControl &last
            = Add(tab.Controls, K::Group, "PastGroup", TStyleModuleForm::LargeCount);
        // The search ends at the first of two controls with one Id.
        Add(group.Children, K::Button, "Twin", 33).Caption = QStringLiteral("First");
        // Lies in the later group, so a search in tab order meets the other twin first.
        Add(last.Children, K::Button, "Twin", 34).Caption = QStringLiteral("Second");
    }

    // Appends a control and returns a reference to it that outlives later additions to the same
    // list. Each caption starts as "Text", so a single entry in the translation table serves the
    // whole tab.
    static TRibbonControl &Add(std::vector<TRibbonControlPtr> &ioControls,
                               K iKind,
                               const char *iId,
                               int iImage,
                               TRibbonSize iSize = TRibbonSize::Regular)
    {
        ioControls.push_back(
            TRibbonControl::Make(iKind, QString::fromLatin1(iId), QStringLiteral("Text"), iSize));
        ioControls.back()->ImageIndex = iImage;
        return *ioControls.back();
    }

    // Any control or item of that Id, wherever it is (the first of twins).
    TRibbonControl &Control(const char *iId)
    {
        // Depth first: the control itself, then its Children, then its Items. Unlike
        // FindRibbonControl it also enters button groups and the children of galleries, so the
        // tests can inspect controls which that search does not report. It is a std::function
        // because the lambda has to call itself by name.
        std::function<TRibbonControl *(const std::vector<TRibbonControlPtr> &)> find
            = [&](const std::vector<TRibbonControlPtr> &iControls) -> TRibbonControl * {
            for (const TRibbonControlPtr &control : iControls) {
                if (control->Id == QLatin1String(iId))
                    return control.get();
                for (const auto *inner : { &control->Children, &control->Items })
                    if (TRibbonControl *found = find(*inner))
                        return found;
            }
            return nullptr;
        };
        TRibbonControl *found = find(Ribbon.Tab->Controls);
        // A misspelt Id in a table ends the test with that Id as the message instead of
        // dereferencing null.
        if (!found)
            throw std::logic_error(iId);
        return *found;
    }
};

// None stands for an empty glyph, whether the kind takes no picture or the index lies outside the
// list.
enum TList { None, Small, Large };

TEST_F(TRibbonWalkTest, GlyphsComeFromTheListOfTheirKindAndSize)
{
    struct TCase
    {
        const char *Id;
        TList List;
    };
    // Kind counts as well as index: Box has the valid index 7 and still expects nothing. Size
    // counts too: LargeSplit draws on the large list, but the button inside it on the small one.
    const TCase cases[] = {
        { "Group", Large },
        { "LargeButton", Large },
        { "Button", Small },
        { "Box", None },
        { "InBox", Small },
        { "ButtonGroup", None },
        { "InButtonGroup", Small },
        { "Check", None },
        { "Label", None },
        { "Menu", Large },
        { "InMenu", Small },
        { "Separator", None },
        { "CheckInMenu", None },
        { "SplitInMenu", Small },
        { "SplitMenu", Small },
        { "InSplit", Small },
        { "LargeSplit", Large },
        { "InLargeSplit", Small },
        { "Combo", Small },
        { "ComboItem", Small },
        { "DropDown", Small },
        { "DropDownItem", Small },
        { "Gallery", Large },
        { "GalleryItem", Small },
        { "GalleryButton", Small },
        { "EditBox", Small },
        { "Launcher", None },
        // Outside the list: an empty picture, never an error.
        { "NoPicture", None },
        { "PastSmall", None },
        { "PastLarge", None },
        { "PastGroup", None },
    };
    // One load serves all rows, so the single invalidation covers the whole tab, not one control.
    LoadRibbonGlyphs(Ribbon);
    EXPECT_EQ(Invalidations, 1);
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Id);
        const TRibbonControl &control = Control(row.Id);
        if (row.List == None) {
            EXPECT_TRUE(control.Glyph.isNull());
            EXPECT_EQ(control.Glyph.size(), QSize(0, 0));
            continue;
        }
        // The expected colour is computed from the control's own index: Menu with 14 in the large
        // list must show (14, 0, 255), InMenu with 15 in the small list (15, 0, 0).
        const TImageList *list = row.List == Large ? Style.Large : Style.Small;
        EXPECT_EQ(control.Glyph.size(), QSize(list->ImageSize(), list->ImageSize()));
        EXPECT_EQ(control.Glyph.pixelColor(0, 0),
                  PictureColor(row.List == Large, control.ImageIndex));
    }
}

TEST_F(TRibbonWalkTest, AGlyphIsACopyThatOnlyTheNextLoadRenews)
{
    LoadRibbonGlyphs(Ribbon);
    const QColor before = Control("Button").Glyph.pixelColor(0, 0);
    QPixmap red(Style.Small->ImageSize(), Style.Small->ImageSize());
    red.fill(Qt::red);
    // Position 3 is the picture of Button. Its glyph was loaded before this replacement, so it
    // must still show the old colour (3, 0, 0).
    Style.Small->Replace(3, QIcon(red));
    EXPECT_EQ(Control("Button").Glyph.pixelColor(0, 0), before);

    LoadRibbonGlyphs(Ribbon);
    EXPECT_EQ(Control("Button").Glyph.pixelColor(0, 0), QColor(Qt::red));
    // One for each of the two loads; replacing a picture in the list asks the host for nothing.
    EXPECT_EQ(Invalidations, 2);
}

TEST(RibbonGlyphs, WithoutAStyleModuleAGlyphIsEmpty)
{
    // A plain TEST without the fixture, so no style module is created here. One left alive by
    // another test would make the rest meaningless, hence ASSERT.
    ASSERT_EQ(StyleModuleForm, nullptr);
    for (const auto load : { &LoadSmallGlyph, &LoadLargeGlyph }) {
        // Starts as a real 4 x 4 image, so a null result proves that the loader emptied it and did
        // not merely leave it alone.
        QImage glyph(4, 4, QImage::Format_ARGB32);
        load(glyph, 1);
        EXPECT_TRUE(glyph.isNull());
    }
}

TEST_F(TRibbonWalkTest, CaptionsAreTranslatedExceptTags1And3)
{
    ASSERT_TRUE(Style.Localizer);
    // The table must be loaded before a language is chosen from it. The key is the caption with
    // "cu" in front, so "Text" is found under cuText.
    Style.Localizer->Table().Load(QByteArrayLiteral("[1031]\r\ncuText=\"Tekst\"\r\n"));
    Style.Localizer->SetLanguageIndex(0);

    struct TCase
    {
        const char *Id;
        bool Translated;
    };
    // Box and ButtonGroup keep their own captions, but the walk still goes through them: InBox and
    // InButtonGroup are translated.
    const TCase cases[] = {
        { "Group", true },         { "LargeButton", true },
        { "Tag1", false },         { "Tag2", true },
        { "Tag3", false },         { "Box", false },
        { "InBox", true },         { "ButtonGroup", false },
        { "InButtonGroup", true }, { "Check", true },
        { "Label", true },         { "FixedLabel", false },
        { "Menu", true },          { "InMenu", true },
        { "Separator", false },    { "CheckInMenu", true },
        { "SplitInMenu", true },   { "SplitMenu", true },
        { "InSplit", true },       { "Combo", true },
        { "ComboItem", true },     { "FixedComboItem", false },
        { "DropDown", true },      { "DropDownItem", true },
        { "Gallery", true },       { "GalleryItem", true },
        { "GalleryButton", true }, { "EditBox", true },
        { "Launcher", false },
    };
    LocalizeRibbon(Ribbon);
    EXPECT_EQ(Invalidations, 1);
    EXPECT_EQ(Ribbon.Tab->Caption, QStringLiteral("Tekst"));
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Id);
        EXPECT_EQ(Control(row.Id).Caption,
                  row.Translated ? QStringLiteral("Tekst") : QStringLiteral("Text"));
    }
}

TEST_F(TRibbonWalkTest, SearchSeesContainersAndItemsButNotGalleryControlsOrButtonGroups)
{
    struct TCase
    {
        const char *Id;
        bool Found;
    };
    // The last rows are misses: Ids are compared with case, so "inmenu" does not find InMenu, and
    // an empty Id matches nothing. ButtonGroup is found itself, its content is not.
    const TCase cases[] = {
        { "Group", true },       { "InBox", true },
        { "ButtonGroup", true }, { "InButtonGroup", false },
        { "InMenu", true },      { "SplitMenu", true },
        { "InSplit", true },     { "InLargeSplit", true },
        { "ComboItem", true },   { "DropDownItem", true },
        { "GalleryItem", true }, { "GalleryButton", false },
        { "Launcher", true },    { "inmenu", false },
        { "INSPLIT", false },    { "", false },
        { "Missing", false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Id);
        // Reset for each row, so that a miss can be seen to leave null behind and not the control
        // of the row before.
        TRibbonControl *control = nullptr;
        EXPECT_EQ(FindRibbonControl(Ribbon, QString::fromLatin1(row.Id), control), row.Found);
        if (row.Found)
            EXPECT_EQ(control, &Control(row.Id));
        else
            EXPECT_EQ(control, nullptr);
    }
    TRibbonControl *twin = nullptr;
    ASSERT_TRUE(FindRibbonControl(Ribbon, QStringLiteral("Twin"), twin));
    EXPECT_EQ(twin->Caption, QStringLiteral("First"));

    // The setters reach just what the search reaches and pass over a miss in silence:
    // GalleryButton exists but keeps "Text", and "Missing" raises no error.
    SetRibbonControlCaption(Ribbon, QStringLiteral("InSplit"), QStringLiteral("New"));
    SetRibbonControlVisible(Ribbon, QStringLiteral("ComboItem"), false);
    SetRibbonControlCaption(Ribbon, QStringLiteral("GalleryButton"), QStringLiteral("New"));
    SetRibbonControlVisible(Ribbon, QStringLiteral("Missing"), false);
    EXPECT_EQ(Control("InSplit").Caption, QStringLiteral("New"));
    EXPECT_FALSE(Control("ComboItem").Visible);
    EXPECT_EQ(Control("GalleryButton").Caption, QStringLiteral("Text"));
    EXPECT_EQ(Invalidations, 0);
}

TEST_F(TRibbonWalkTest, EnablingSetsControlsOfGroupsWholeAndLeavesTagsBoxesAndButtonGroups)
{
    struct TCase
    {
        const char *Id;
        bool Changes;
    };
    // Changes marks the controls that follow the flag. Menu and LargeSplit are switched as a
    // whole, so the controls inside them keep their own state.
    const TCase cases[] = {
        { "Group", false },         { "LargeButton", true },   { "Tag1", false },
        { "Tag2", true },           { "Tag3", false },         { "Box", false },
        { "InBox", false },         { "ButtonGroup", false },  { "InButtonGroup", false },
        { "Check", true },          { "Label", true },         { "Menu", true },
        { "InMenu", false },        { "CheckInMenu", false },  { "SplitInMenu", false },
        { "LargeSplit", true },     { "InLargeSplit", false }, { "Combo", true },
        { "ComboItem", false },     { "DropDown", true },      { "Gallery", true },
        { "GalleryButton", false }, { "EditBox", true },       { "Launcher", true },
        { "Twin", true },
    };
    EnableRibbonControls(Ribbon, false);
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Id);
        EXPECT_EQ(Control(row.Id).Enabled, !row.Changes);
    }
    // Checked apart from the table, whose rows all start enabled; this label starts disabled.
    EXPECT_FALSE(Control("FixedLabel").Enabled);

    EnableRibbonControls(Ribbon, true);
    // Also holds for the rows that were never switched off, so enabling must not disturb them.
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Id);
        EXPECT_TRUE(Control(row.Id).Enabled);
    }
    // A label kept disabled for good stays so.
    EXPECT_FALSE(Control("FixedLabel").Enabled);
    EXPECT_EQ(Invalidations, 2);
}

} // namespace
