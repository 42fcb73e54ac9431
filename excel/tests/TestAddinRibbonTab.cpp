// The "Morvex" tab as the add-in builds it: Ids, the places where names do not follow the usual
// pattern, pictures from the real image lists, the two fixed labels and a German entry for
// every caption that is translated.

#include "excel/AddinRibbonTab.h"

#include "core/forms/StyleModule.h"
#include "core/logic/UtilTranslate.h"
#include "excel/UtilRibbon.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using K = TRibbonKind;

// Every control of the tab, depth first, with its parent (null for a group).
void Walk(const std::vector<TRibbonControlPtr> &iControls,
          const TRibbonControl *iParent,
          const std::function<void(const TRibbonControl &, const TRibbonControl *)> &iVisit)
{
    // A control is visited before its descendants, and its Children before its Items; both are
    // handed the same control as parent. The order matters to callers that collect Ids into a list
    // and compare it.
    for (const TRibbonControlPtr &control : iControls) {
        iVisit(*control, iParent);
        Walk(control->Children, control.get(), iVisit);
        Walk(control->Items, control.get(), iVisit);
    }
}

// Builds the add-in's tab anew for each test, so glyphs loaded or captions translated in one test
// do not reach the next. Style supplies the image lists and the translation table that the tests
// compare the tab with.
class TAddinRibbonTabTest : public ::testing::Test
{
protected:
    TStyleModuleForm Style;
    TAddinRibbon Ribbon;

    TAddinRibbonTabTest() { AddAddinRibbonControls(*Ribbon.Tab); }

    // The lookup's result is dropped and the pointer starts as null, so callers that cannot be
    // sure of the Id must test what they get. The control still belongs to Ribbon.
    const TRibbonControl *Find(const char *iId)
    {
        TRibbonControl *control = nullptr;
        FindRibbonControl(Ribbon, QString::fromLatin1(iId), control);
        return control;
    }
};

TEST_F(TAddinRibbonTabTest, IdsAreUniqueAndSplitButtonsHoldTheirMenu)
{
    QStringList groups;
    for (const TRibbonControlPtr &group : Ribbon.Tab->Controls) {
        EXPECT_EQ(group->Kind, K::Group);
        groups << group->Id;
    }
    // The order counts as well as the names, since the groups are collected in the order the tab
    // holds them.
    EXPECT_EQ(groups,
              QStringList({ "GroupDatabase",
                            "GroupWorkspace",
                            "GroupFile",
                            "GroupFunction",
                            "GroupCells",
                            "GroupUpdate",
                            "GroupSettings" }));

    QSet<QString> ids;
    int splits = 0;
    Walk(
        Ribbon.Tab->Controls, nullptr, [&](const TRibbonControl &iControl, const TRibbonControl *) {
            // The check has to come before the insert, or every Id would count as its own
            // duplicate.
            EXPECT_FALSE(ids.contains(iControl.Id)) << qPrintable(iControl.Id);
            ids.insert(iControl.Id);
            // Everything can be reached by its Id.
            TRibbonControl *found = nullptr;
            EXPECT_TRUE(FindRibbonControl(Ribbon, iControl.Id, found)) << qPrintable(iControl.Id);
            // This return ends only the visit of this control; the walk goes on with its children.
            if (iControl.Kind != K::SplitButton)
                return;
            ++splits;
            EXPECT_TRUE(iControl.OnAction.isEmpty());
            // Stops this visit when the count is wrong, so that front() is not called on an empty
            // vector.
            ASSERT_EQ(iControl.Children.size(), 1u);
            EXPECT_EQ(iControl.Children.front()->Kind, K::Menu);
        });
    // The count keeps the checks above from passing unnoticed on a tab where no split button was
    // visited.
    EXPECT_EQ(splits, 2);
}

TEST_F(TAddinRibbonTabTest, NamesThatBreakThePatternStayAsTheyAre)
{
    struct TCase
    {
        const char *Id;
        K Kind;
        TRibbonSize Size;
        const char *Handler;
        const char *Parent;
    };
    // Each row pins a name that cannot be derived from the others: ButtonCellsStyle is a menu
    // despite its prefix, and ButtonCellsStyleNavigationWeb runs the handler
    // ButtonCellsStyleNavigationBlue. An empty handler means that the control has no OnAction.
    const TCase cases[] = {
        { "SeperatorFunctionReplaceActiveSelection",
          K::Separator,
          TRibbonSize::Regular,
          "",
          "MenuFunctionReplace" },
        { "ButtonCellsStyle", K::Menu, TRibbonSize::Large, "", "GroupCells" },
        { "ButtonCellsStyleNavigationWeb",
          K::Button,
          TRibbonSize::Regular,
          "ButtonCellsStyleNavigationBlue",
          "ButtonCellsStyle" },
        { "ButtonCellsStyleNavigationGray",
          K::Button,
          TRibbonSize::Regular,
          "ButtonCellsStyleNavigationGray",
          "ButtonCellsStyle" },
        { "ButtonWorkspaceInsertConsolidation",
          K::Button,
          TRibbonSize::Regular,
          "ButtonWorkspaceInsertConsolidateClick",
          "MenuWorkspaceInsert" },
        { "ButtonFunctionRestoreWorkbook",
          K::Button,
          TRibbonSize::Regular,
          "ButtonFunctionRestoreActiveWorkbookClick",
          "MenuFunctionRestore" },
        { "MenuSettings", K::Menu, TRibbonSize::Regular, "", "GroupSettings" },
        { "ButtonFunctionReplace",
          K::SplitButton,
          TRibbonSize::Regular,
          "",
          "MenuFunctionExchange" },
        { "CheckFunctionReplaceSaveToComment",
          K::CheckBox,
          TRibbonSize::Regular,
          "CheckFunctionReplaceSaveToCommentClick",
          "MenuFunctionReplace" },
        { "ButtonFunctionRestoreSelection",
          K::Button,
          TRibbonSize::Regular,
          "ButtonFunctionRestoreActiveSelectionClick",
          "MenuFunctionRestore" },
    };
    // Find gives a control without its parent, so one walk records the parents by Id for all rows.
    QHash<QString, const TRibbonControl *> parents;
    Walk(Ribbon.Tab->Controls,
         nullptr,
         [&](const TRibbonControl &iControl, const TRibbonControl *iParent) {
             parents.insert(iControl.Id, iParent);
         });
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Id);
        const TRibbonControl *control = Find(row.Id);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->Kind, row.Kind);
        EXPECT_EQ(control->Size, row.Size);
        EXPECT_EQ(control->OnAction, QLatin1String(row.Handler));
        // Null stands for a top-level group as well as for an unknown Id; either would make the
        // next line dereference null.
        ASSERT_TRUE(parents.value(control->Id));
        EXPECT_EQ(parents.value(control->Id)->Id, QLatin1String(row.Parent));
    }
}

TEST_F(TAddinRibbonTabTest, EveryPictureComesFromItsListAndOnlyTheLabelsAreFixed)
{
    // Has to run before the walk, which compares each Glyph with the list it should come from.
    LoadRibbonGlyphs(Ribbon);
    QStringList fixed;
    Walk(
        Ribbon.Tab->Controls, nullptr, [&](const TRibbonControl &iControl, const TRibbonControl *) {
            SCOPED_TRACE(iControl.Id.toStdString());
            // A tag other than 0 is accepted only as 1, on a disabled label; everything else must
            // be enabled.
            if (iControl.Tag != 0) {
                EXPECT_EQ(iControl.Tag, 1);
                EXPECT_EQ(iControl.Kind, K::Label);
                EXPECT_FALSE(iControl.Enabled);
                fixed << iControl.Id;
            } else {
                EXPECT_TRUE(iControl.Enabled);
            }
            // A negative index means no picture, so the glyph must be null and there is no list to
            // check against.
            if (iControl.ImageIndex < 0) {
                EXPECT_TRUE(iControl.Glyph.isNull());
                return;
            }
            // A group takes its picture from the large list whatever its own Size says; other
            // controls do so only when they are Large.
            const bool large = iControl.Kind == K::Group || iControl.Size == TRibbonSize::Large;
            const TImageList *list = large ? Style.Large : Style.Small;
            // Indexes start at 0, so one equal to Count() is already out of range.
            EXPECT_LT(iControl.ImageIndex, list->Count());
            EXPECT_EQ(iControl.Glyph.size(), QSize(list->ImageSize(), list->ImageSize()));
        });
    EXPECT_EQ(fixed, QStringList({ "LabelDatabaseUser", "LabelDatabaseDatabase" }));
    // The split buttons in the Exchange menu take small pictures.
    EXPECT_EQ(Find("ButtonFunctionReplace")->ImageIndex, 37);
    EXPECT_EQ(Find("ButtonFunctionRestore")->ImageIndex, 29);
    // MenuSettings is of Regular size, so this index counts in the small list.
    EXPECT_EQ(Find("MenuSettings")->ImageIndex, 179);
}

TEST_F(TAddinRibbonTabTest, EveryTranslatedCaptionHasAGermanEntry)
{
    // The loop below looks up language 0, which exists only if the table holds at least one
    // language.
    ASSERT_TRUE(Style.Localizer->Table().LanguageCount() > 0);
    // These are put in by hand because the walk does not supply them: it starts below the tab, and
    // it skips the labels with tag 1.
    QStringList captions { QStringLiteral("Morvex"),
                           QStringLiteral("User"),
                           QStringLiteral("Database") };
    Walk(
        Ribbon.Tab->Controls, nullptr, [&](const TRibbonControl &iControl, const TRibbonControl *) {
            if (!iControl.Caption.isEmpty() && iControl.Tag != 1 && iControl.Tag != 3)
                captions << iControl.Caption;
        });
    for (const QString &caption : captions) {
        QString german;
        // The key is "cu" followed by the cleaned caption. Only the presence of an entry is
        // required here; the German wording is not compared.
        EXPECT_TRUE(Style.Localizer->Table().FindLanguage(
            0, QStringLiteral("cu") + CleanTranslationKey(caption), &german))
            << qPrintable(caption);
    }

    // The switch comes after the captions were collected, since the keys are built from the
    // English texts. The language must be loaded before LocalizeRibbon applies it to the controls.
    Style.LoadLanguage(QStringLiteral("German"));
    LocalizeRibbon(Ribbon);
    EXPECT_EQ(Find("CheckFunctionReplaceSaveToComment")->Caption,
              QStringLiteral("Funktion im Kommentar speichern"));
    // The group and the label below both concern "Database", but only the group's caption may turn
    // German.
    EXPECT_EQ(Find("GroupDatabase")->Caption, QStringLiteral("Datenbank"));
    // The labels keep their text for the logon to fill.
    EXPECT_EQ(Find("LabelDatabaseDatabase")->Caption, QStringLiteral("Database"));
}

} // namespace
