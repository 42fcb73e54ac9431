// Filters: the twelve operations of both kinds, the setters and the notices they send, the
// workspace text of filters and table filters, the table filter's lines, FindFilter and the
// shared filter routines.

#include "workspace/InputFilter.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/UtilFilter.h"
#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"
#include "workspace/tests/support/WorkspaceFixture.h"

#include "core/forms/StyleModule.h"
#include "tests/support/PrintQt.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

// How GoogleTest shows a display record.
void PrintTo(const TFilterItemRecord &iRecord, std::ostream *iStream)
{
    *iStream << '{' << iRecord.Text.toStdString() << ", " << FilterItemKindNames[iRecord.Kind]
             << '}';
}

namespace {

// Filters and probes of one workspace, with a notice probe in NoticeReceivers.
class FilterTest : public WorkspaceFixture
{
protected:
    QStringList Notices() const { return FProbe->Notices; }
};

QString SaveText(const TWorkspace *iWorkspace)
{
    // Records a failure without stopping the test, since a function with a return value can't use
    // ASSERT.
    QString text;
    QString error;
    EXPECT_TRUE(SaveWorkspaceToText(iWorkspace, text, error)) << qPrintable(error);
    return text;
}

QString Lines(const QStringList &iLines)
{
    // The join puts line ends between the lines only; the last line needs its own, as the
    // workspace text ends with one.
    return iLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Lines "a".."z" as items ("a=A") or tree lines ("Item:a=A"), and what 26 of them show.
QStringList Alphabet(const QString &iPrefix)
{
    QStringList lines;
    for (char c = 'a'; c <= 'z'; ++c)
        lines.append(iPrefix + QChar(c) + u'=' + QChar(c).toUpper());
    return lines;
}

QString AlphabetText()
{
    QStringList shown;
    // Stops before 'z', which leaves 25 letters. The dots follow the last one without a comma, so
    // the result ends in "x, y...".
    for (char c = 'a'; c < 'z'; ++c)
        shown.append(QString(QChar(c)));
    return shown.join(QStringLiteral(", ")) + QStringLiteral("...");
}

} // namespace

TEST_F(FilterTest, TheTwelveOperationsOfBothKinds)
{
    // The first members describe the filter, the later ones hold the expected result of each
    // operation. A case may end early: Caption, ShowCaptionInCell and CellText then keep the
    // defaults given here.
    struct TCase
    {
        const char *Name;
        bool Tree;
        QStringList Items;
        TFilterFormat Format = ffName;
        bool UseFactor = false;
        // All selected entries in one comma-separated string. In a tree filter a sum is written
        // with its tree, [Region].[Geo].[EU], and an item without it, [Region].[DE].
        QString QueryLine;
        // One command line per entry, duplicates included. Here tree items carry the tree name as
        // well, unlike in QueryLine.
        QStringList Query;
        // Sums are dropped from these lines: of "Sum:EU" and "Item:DE" only ITEM=[Region].[DE]
        // remains.
        QStringList Set;
        // Like Query, but UseFactor has no influence: the lines stay FILTERTREE where Query gives
        // FILTERTREEFACTOR.
        QStringList Spread;
        // The part before "=" of each line, type word included and joined without blanks, as in
        // "Sum:EU,Item:DE".
        QString ItemsText;
        QString Text;
        QStringList Input; // the input filter's spread lines after LoadInputFilter
        TFilterItemArray LoadItems;
        QString Caption = QString();
        bool ShowCaptionInCell = true;
        QString CellText = QString(); // empty: the text
    };
    QStringList alphabetQuery, alphabetSet, alphabetTree, alphabetInput;
    QStringList alphabetNames, alphabetTreeNames, alphabetRefs, alphabetTreeRefs;
    TFilterItemArray alphabetItems;
    // Builds the expected results for 26 entries. They go into every list in full, because the
    // limit of 25 applies to the displayed text and not to the queries.
    for (char c = 'a'; c <= 'z'; ++c) {
        const QString n(QChar { c });
        alphabetRefs.append("[Region].[" + n + "]");
        alphabetQuery.append("FILTER=[Region].[" + n + "]");
        alphabetSet.append("ITEM=[Region].[" + n + "]");
        alphabetTree.append("FILTERTREE=[Region].[Geo].[" + n + "]");
        alphabetNames.append(n);
        alphabetTreeNames.append("Item:" + n);
        alphabetItems.append({ n, fkItem });
    }
    // Each line is split at "=": "N=North" queries with N and shows N, North or both, depending on
    // the format. A line without "=" has no name, so "X" queries as [Region].[] and yet is shown
    // as X. For ffNameCaption, "B01= Berlin " gives "B01 (Berlin)" with the blanks trimmed, while
    // "Berlin=Berlin city" shows the caption alone.
    const QList<TCase> cases = {
        { "items: the example in ffName",
          false,
          { "N=North", "S=South" },
          ffName,
          false,
          "[Region].[N],[Region].[S]",
          { "FILTER=[Region].[N]", "FILTER=[Region].[S]" },
          { "ITEM=[Region].[N]", "ITEM=[Region].[S]" },
          { "FILTER=[Region].[N]", "FILTER=[Region].[S]" },
          "N,S",
          "N, S",
          { "FILTER=[Region].[N]", "FILTER=[Region].[S]" },
          { { "N", fkItem }, { "S", fkItem } },
          "Region",
          true,
          "Region: N, S" },
        { "items: ffCaption, the caption not shown in cells",
          false,
          { "N=North", "S=South" },
          ffCaption,
          false,
          "[Region].[N],[Region].[S]",
          { "FILTER=[Region].[N]", "FILTER=[Region].[S]" },
          { "ITEM=[Region].[N]", "ITEM=[Region].[S]" },
          { "FILTER=[Region].[N]", "FILTER=[Region].[S]" },
          "N,S",
          "North, South",
          { "FILTER=[Region].[N]", "FILTER=[Region].[S]" },
          { { "North", fkItem }, { "South", fkItem } },
          "Region",
          false },
        { "items: ffNameCaption, a caption that begins with the name shows alone",
          false,
          { "N=North", "Berlin=Berlin city", "B01= Berlin " },
          ffNameCaption,
          false,
          "[Region].[N],[Region].[Berlin],[Region].[B01]",
          { "FILTER=[Region].[N]", "FILTER=[Region].[Berlin]", "FILTER=[Region].[B01]" },
          { "ITEM=[Region].[N]", "ITEM=[Region].[Berlin]", "ITEM=[Region].[B01]" },
          { "FILTER=[Region].[N]", "FILTER=[Region].[Berlin]", "FILTER=[Region].[B01]" },
          "N,Berlin,B01",
          "North, Berlin city, B01 (Berlin)",
          { "FILTER=[Region].[N]", "FILTER=[Region].[Berlin]", "FILTER=[Region].[B01]" },
          { { "North", fkItem }, { "Berlin city", fkItem }, { "B01 (Berlin)", fkItem } } },
        { "items: a line without \"=\" has an empty name part, a duplicate one input pair",
          false,
          { "X", "N=Region North", "N=Nord" },
          ffCaptionName,
          false,
          "[Region].[],[Region].[N],[Region].[N]",
          { "FILTER=[Region].[]", "FILTER=[Region].[N]", "FILTER=[Region].[N]" },
          { "ITEM=[Region].[]", "ITEM=[Region].[N]", "ITEM=[Region].[N]" },
          { "FILTER=[Region].[]", "FILTER=[Region].[N]", "FILTER=[Region].[N]" },
          ",N,N",
          "X, Region North (N), Nord",
          { "FILTER=[Region].[]", "FILTER=[Region].[N]" },
          { { "X", fkItem }, { "Region North (N)", fkItem }, { "Nord", fkItem } } },
        { "items: the empty selection",
          false,
          {},
          ffCaption,
          false,
          "",
          {},
          {},
          {},
          "",
          "(All)",
          {},
          {},
          "Region",
          true,
          "Region: (All)" },
        { "items: 26 entries show 25 and \"...\"",
          false,
          Alphabet(""),
          ffName,
          false,
          alphabetRefs.join(u','),
          alphabetQuery,
          alphabetSet,
          alphabetQuery,
          alphabetNames.join(u','),
          AlphabetText(),
          alphabetQuery,
          alphabetItems },
        { "tree: the example",
          true,
          { "Sum:EU=Europe", "Item:DE=Germany" },
          ffCaption,
          false,
          "[Region].[Geo].[EU],[Region].[DE]",
          { "FILTERTREE=[Region].[Geo].[EU]", "FILTERTREE=[Region].[Geo].[DE]" },
          { "ITEM=[Region].[DE]" },
          { "FILTERTREE=[Region].[Geo].[EU]", "FILTERTREE=[Region].[Geo].[DE]" },
          "Sum:EU,Item:DE",
          "Europe, Germany",
          { "FILTERTREE=[Region].[Geo].[EU]", "FILTERTREE=[Region].[Geo].[DE]" },
          { { "Europe", fkSum }, { "Germany", fkItem } } },
        { "tree: UseFactor changes the consolidation lines only",
          true,
          { "Sum:EU=Europe", "Item:DE=Germany" },
          ffName,
          true,
          "[Region].[Geo].[EU],[Region].[DE]",
          { "FILTERTREEFACTOR=[Region].[Geo].[EU]", "FILTERTREEFACTOR=[Region].[Geo].[DE]" },
          { "ITEM=[Region].[DE]" },
          { "FILTERTREE=[Region].[Geo].[EU]", "FILTERTREE=[Region].[Geo].[DE]" },
          "Sum:EU,Item:DE",
          "EU, DE",
          { "FILTERTREE=[Region].[Geo].[EU]", "FILTERTREE=[Region].[Geo].[DE]" },
          { { "EU", fkSum }, { "DE", fkItem } } },
        // The command lines read the type word trimmed and upper-cased, and take a key-figure
        // sum for an item; LoadItems compares the word exactly.
        { "tree: lower-case type words and a key-figure sum",
          true,
          { "Sum/Kpi:K1=Margin", " sum :S=Total", "item:B=b" },
          ffNameCaption,
          false,
          "[Region].[K1],[Region].[Geo].[S],[Region].[B]",
          { "FILTERTREE=[Region].[Geo].[K1]",
            "FILTERTREE=[Region].[Geo].[S]",
            "FILTERTREE=[Region].[Geo].[B]" },
          { "ITEM=[Region].[K1]", "ITEM=[Region].[B]" },
          { "FILTERTREE=[Region].[Geo].[K1]",
            "FILTERTREE=[Region].[Geo].[S]",
            "FILTERTREE=[Region].[Geo].[B]" },
          "Sum/Kpi:K1, sum :S,item:B",
          "K1 (Margin), S (Total), b",
          { "FILTERTREE=[Region].[Geo].[K1]",
            "FILTERTREE=[Region].[Geo].[S]",
            "FILTERTREE=[Region].[Geo].[B]" },
          { { "K1 (Margin)", fkSumKpi }, { "S (Total)", fkItem }, { "b", fkItem } } },
        { "tree: ffCaptionName",
          true,
          { "Item:DE=Germany", "Item:DE=de - Germany" },
          ffCaptionName,
          false,
          "[Region].[DE],[Region].[DE]",
          { "FILTERTREE=[Region].[Geo].[DE]", "FILTERTREE=[Region].[Geo].[DE]" },
          { "ITEM=[Region].[DE]", "ITEM=[Region].[DE]" },
          { "FILTERTREE=[Region].[Geo].[DE]", "FILTERTREE=[Region].[Geo].[DE]" },
          "Item:DE,Item:DE",
          "Germany (DE), de - Germany",
          { "FILTERTREE=[Region].[Geo].[DE]" },
          { { "Germany (DE)", fkItem }, { "de - Germany", fkItem } },
          "Region",
          true,
          "Region: Germany (DE), de - Germany" },
        { "tree: the empty selection",
          true,
          {},
          ffName,
          true,
          "",
          {},
          {},
          {},
          "",
          "(All)",
          {},
          {} },
        { "tree: 26 entries show 25 and \"...\"",
          true,
          Alphabet("Item:"),
          ffName,
          false,
          alphabetRefs.join(u','),
          alphabetTree,
          alphabetSet,
          alphabetTree,
          alphabetTreeNames.join(u','),
          AlphabetText(),
          alphabetTree,
          alphabetItems },
    };
    int number = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFilter *filter = nullptr;
        // All filters of the loop live in one workspace, where a name can be used once, so they
        // are numbered F1, F2 and so on.
        const QString name = QStringLiteral("F%1").arg(++number);
        // Tree and UseFactor exist in the tree kind only, so the setup needs the concrete type.
        // Everything after it goes through the common base.
        if (c.Tree) {
            auto *tree = Make<TTreeFilter>(name);
            tree->SetDimension("Region");
            tree->SetTree("Geo");
            tree->SetFormat(c.Format);
            tree->SetUseFactor(c.UseFactor);
            filter = tree;
        } else {
            auto *items = Make<TItemsFilter>(name);
            items->SetDimension("Region");
            items->SetFormat(c.Format);
            filter = items;
        }
        // Items() gives access to the stored list itself, so this assignment fills the filter
        // directly and without a setter.
        filter->Items() = c.Items;
        // An empty caption must not be passed on: the setter would replace it with the filter's
        // name, and CellText would then begin with "F3: " instead of the plain text.
        if (!c.Caption.isEmpty())
            filter->SetCaption(c.Caption);
        filter->SetShowCaptionInCell(c.ShowCaptionInCell);

        EXPECT_EQ(filter->QueryLine(), c.QueryLine);
        // The entry put in beforehand shows that the method appends to the caller's list and
        // doesn't replace it. The next two operations are tested in the same way.
        QStringList list = { "FIRST" };
        filter->Query(list);
        EXPECT_EQ(list, QStringList { "FIRST" } + c.Query);
        list = { "FIRST" };
        filter->QueryInputSet(list);
        EXPECT_EQ(list, QStringList { "FIRST" } + c.Set);
        list = { "FIRST" };
        filter->QueryInputSpread(list);
        EXPECT_EQ(list, QStringList { "FIRST" } + c.Spread);
        EXPECT_EQ(filter->ItemsText(), c.ItemsText);
        EXPECT_EQ(filter->Text(), c.Text);
        // The caption goes in front only if there is one and ShowCaptionInCell is on: "Region: N,
        // S" in the first case, plain "North, South" in the second.
        EXPECT_EQ(filter->CellText(), c.CellText.isEmpty() ? c.Text : c.CellText);

        TInputFilter input;
        filter->LoadInputFilter(&input);
        filter->LoadInputFilter(&input); // a second load adds nothing
        QStringList lines;
        bool dates = false, times = false;
        // The input filter keeps each pair of dimension and name once. That is why the two lines
        // for N give one FILTER line here but two in Query, and why loading twice changes nothing.
        input.LoadFilter(false, lines, {}, dates, times);
        EXPECT_EQ(lines, c.Input);

        // The stale entry must be gone afterwards: LoadItems replaces the array, where the query
        // methods above append.
        TFilterItemArray items = { { "stale", fkSum } };
        filter->LoadItems(items);
        EXPECT_EQ(items, c.LoadItems);
    }
}

TEST_F(FilterTest, KindReferenceDimensionAndField)
{
    auto *items = Make<TItemsFilter>("Items1");
    items->SetDimension("Region");
    auto *tree = Make<TTreeFilter>("Tree1");
    tree->SetDimension("Product");
    tree->SetTree("Brands");
    // The casts give the list one element type, which the loop needs to deduce it. Neither kind
    // has a field, so LoadField has to return false and also empty the caller's string.
    for (TFilter *filter : { static_cast<TFilter *>(items), static_cast<TFilter *>(tree) }) {
        QString field = "stale";
        EXPECT_FALSE(filter->LoadField(field));
        EXPECT_EQ(field, "");
    }
    QString dimension;
    EXPECT_EQ(items->Kind(), "Items");
    EXPECT_EQ(items->Reference(), "Region");
    EXPECT_TRUE(items->LoadDimension(dimension));
    EXPECT_EQ(dimension, "Region");
    EXPECT_EQ(tree->Kind(), "Tree");
    // Reference joins dimension and tree with a slash, whereas the DimensionTree property uses
    // "=".
    EXPECT_EQ(tree->Reference(), "Product/Brands");
    EXPECT_TRUE(tree->LoadDimension(dimension));
    EXPECT_EQ(dimension, "Product");
    // The design name is the class name without its leading T, and the caption separates its words
    // with a blank.
    EXPECT_EQ(items->DesignName(), "ItemsFilter");
    EXPECT_EQ(items->DesignCaption(), "Items Filter");
    EXPECT_EQ(tree->DesignName(), "TreeFilter");
    EXPECT_EQ(tree->DesignCaption(), "Tree Filter");
    EXPECT_EQ(TWorkspaceControl::DesignName(&TFilter::staticMetaObject), ""); // abstract
    // The static form takes the class's meta-object, so a name can be had without creating an
    // object.
    EXPECT_EQ(TWorkspaceControl::DesignName(&TTableFilter::staticMetaObject), "TableFilter");
    EXPECT_EQ(TWorkspaceControl::DesignCaption(&TTableFilter::staticMetaObject), "Table Filter");

    // A new filter shows its caption in cells and has none.
    EXPECT_TRUE(items->ShowCaptionInCell());
    EXPECT_EQ(items->Caption(), "");
    // Showing the caption is on, but with no caption there is no "Region: " style prefix, just the
    // text of the empty selection.
    EXPECT_EQ(items->CellText(), "(All)");
    EXPECT_FALSE(items->IsTableFilter());
}

TEST_F(FilterTest, SettersSendTheirNoticesOnlyOnChangeAndNeverWhileLoading)
{
    struct TCase
    {
        const char *Name;
        QStringList Items;
        std::function<void(TItemsFilter *, TTreeFilter *)> Change;
        // One string per notice, in the order sent: its kind, the filter's name and the setter
        // that sent it.
        QStringList Notices;
        // Left null where the notices say enough; the loop tests for that before the call.
        std::function<void(TItemsFilter *, TTreeFilter *)> Check = nullptr;
        bool Loading = false;
    };
    const QStringList abc = { "A=a", "B=b", "C=c" };
    const QList<TCase> cases = {
        { "a blank caption becomes the name",
          {},
          [](TItemsFilter *f, TTreeFilter *) { f->SetCaption("  \t"); },
          { "nkFilterCaption I Filter_SetCaption" },
          [](TItemsFilter *f, TTreeFilter *) { EXPECT_EQ(f->Caption(), "I"); } },
        { "a caption is stored with its blanks; the same again sends nothing",
          {},
          [](TItemsFilter *f, TTreeFilter *t) {
              // The blanks are kept in the stored value, so the second call finds an equal caption
              // and stays silent. Only a caption made up of blanks alone is replaced by the name.
              f->SetCaption(" North ");
              f->SetCaption(" North ");
              t->SetCaption("T");
          },
          { "nkFilterCaption I Filter_SetCaption", "nkFilterCaption T Filter_SetCaption" },
          [](TItemsFilter *f, TTreeFilter *) { EXPECT_EQ(f->Caption(), " North "); } },
        { "Day and Format of the items filter, each once",
          {},
          [](TItemsFilter *f, TTreeFilter *) {
              // Each setter is called twice with one value; the second call finds nothing changed,
              // so two notices are expected from four calls.
              f->SetDay(true);
              f->SetDay(true);
              f->SetFormat(ffCaption);
              f->SetFormat(ffCaption);
          },
          { "nkFilterChange I ItemsFilter_SetDay", "nkFilterChange I ItemsFilter_SetFormat" } },
        { "Format and UseFactor of the tree filter, each once",
          {},
          [](TItemsFilter *, TTreeFilter *t) {
              t->SetFormat(ffNameCaption);
              t->SetFormat(ffNameCaption);
              // Of these three calls the middle one changes nothing, which leaves two notices: one
              // for switching on and one for switching off.
              t->SetUseFactor(true);
              t->SetUseFactor(true);
              t->SetUseFactor(false);
          },
          { "nkFilterChange T TreeFilter_SetFormat",
            "nkFilterChange T TreeFilter_SetUseFactor",
            "nkFilterChange T TreeFilter_SetUseFactor" } },
        { "MultiSelect off keeps the first line, once; again off sends nothing",
          abc,
          [](TItemsFilter *f, TTreeFilter *t) {
              // Switching off cuts A, B, C down to A. The notice depends on lines being deleted,
              // so the second call, which finds a single line, sends none.
              f->SetMultiSelect(false);
              f->SetMultiSelect(false);
              t->SetMultiSelect(false);
          },
          { "nkFilterChange I ItemsFilter_SetMultiSelect",
            "nkFilterChange T TreeFilter_SetMultiSelect" },
          [](TItemsFilter *f, TTreeFilter *t) {
              EXPECT_EQ(f->Items(), QStringList { "A=a" });
              EXPECT_EQ(t->Items(), QStringList { "A=a" });
              EXPECT_FALSE(f->MultiSelect());
          } },
        { "MultiSelect with nothing to delete, or switched on, sends nothing",
          { "A=a" },
          [](TItemsFilter *f, TTreeFilter *t) {
              // With one line there is nothing to cut. The flag is still stored, but the selection
              // is unchanged and no notice goes out.
              f->SetMultiSelect(false);
              f->SetMultiSelect(true);
              // Clearing the list directly sends no notice, and the setter must then cope with a
              // list that has no first line to keep.
              t->Items().clear();
              t->SetMultiSelect(false);
          },
          {},
          [](TItemsFilter *f, TTreeFilter *t) {
              EXPECT_EQ(f->Items(), QStringList { "A=a" });
              EXPECT_TRUE(f->MultiSelect());
              EXPECT_FALSE(t->MultiSelect());
          } },
        { "SumsOnly on deletes the item lines, once",
          { "Item:A=a", "Sum:S=s", "item:B=b", "Sum/Kpi:K=k" },
          [](TItemsFilter *, TTreeFilter *t) {
              // Deletes "Item:A=a" and also "item:B=b", so the type word is compared without
              // regard to case. The key-figure sum stays, although the command lines treat it as
              // an item. On the third call no item is left, so the flag changes without a notice.
              t->SetSumsOnly(true);
              t->SetSumsOnly(false);
              t->SetSumsOnly(true); // nothing left to delete
          },
          { "nkFilterChange T TreeFilter_SetSumsOnly" },
          [](TItemsFilter *, TTreeFilter *t) {
              EXPECT_EQ(t->Items(), QStringList({ "Sum:S=s", "Sum/Kpi:K=k" }));
              EXPECT_TRUE(t->SumsOnly());
          } },
        { "Level clamps, DimensionTree splits; plain stores send nothing",
          {},
          [](TItemsFilter *f, TTreeFilter *t) {
              // Values below 0 become 0 and values above 10 become 10, but only outside loading,
              // as the last case shows with 25.
              t->SetLevel(-3);
              EXPECT_EQ(t->Level(), 0);
              t->SetLevel(25);
              EXPECT_EQ(t->Level(), 10);
              // Split at the first "=" only: the dimension is Product and the rest, "Brands=Old",
              // is the tree with its own equals sign.
              t->SetDimensionTree("Product=Brands=Old");
              EXPECT_EQ(t->Dimension(), "Product");
              EXPECT_EQ(t->Tree(), "Brands=Old");
              EXPECT_EQ(t->DimensionTree(), "Product=Brands=Old");
              // Without "=" the whole text is the dimension, and the old tree must be emptied and
              // not kept.
              t->SetDimensionTree("Product");
              EXPECT_EQ(t->Tree(), "");
              // The expected notice list of this case is empty, so neither these setters nor those
              // above announce their change.
              t->SetSubtree("S");
              t->SetFixed(true);
              t->SetInvisibles(true);
              t->SetImages(false);
              t->SetNotEmpty(true);
              t->SetFormatCaption(fcCaption4);
              f->SetDimension("Region");
              f->SetFixed(true);
              f->SetNotEmpty(true);
              f->SetFormatCaption(fcCaption2);
              f->SetShowCaptionInCell(false);
          },
          {} },
        { "while loading every setter stores and sends nothing",
          abc,
          [](TItemsFilter *f, TTreeFilter *t) {
              // Loading takes the values as they come: the blank caption isn't replaced by the
              // name, the lists keep all three lines although MultiSelect goes off and SumsOnly
              // on, and Level stays at 25.
              f->SetCaption("  ");
              f->SetDay(true);
              f->SetFormat(ffCaption);
              f->SetMultiSelect(false);
              t->SetSumsOnly(true);
              t->SetUseFactor(true);
              t->SetFormat(ffCaption);
              t->SetLevel(25);
              // Has no effect while loading; the check below finds the dimension still empty.
              // Dimension and Tree have lines of their own in the workspace text.
              t->SetDimensionTree("Product=Brands");
              QString error;
              // A rename in this state succeeds too, but without the nkFilterName notice it would
              // send otherwise.
              EXPECT_TRUE(f->SetName("Renamed", error));
          },
          {},
          [](TItemsFilter *f, TTreeFilter *t) {
              EXPECT_EQ(f->Caption(), "  ");
              EXPECT_EQ(f->Items(), QStringList({ "A=a", "B=b", "C=c" }));
              EXPECT_EQ(t->Items(), QStringList({ "A=a", "B=b", "C=c" }));
              EXPECT_EQ(t->Level(), 25);
              EXPECT_EQ(t->Dimension(), "");
              EXPECT_EQ(f->Name(), "Renamed");
          },
          true },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *items = Make<TItemsFilter>("I");
        auto *tree = Make<TTreeFilter>("T");
        // The lines are put into the stored lists before the loading flag is set, so each case
        // starts from the same selection in both kinds.
        items->Items() = c.Items;
        tree->Items() = c.Items;
        items->SetLoading(c.Loading);
        tree->SetLoading(c.Loading);
        c.Change(items, tree);
        EXPECT_EQ(Notices(), c.Notices);
        if (c.Check)
            c.Check(items, tree);
        items->SetLoading(false);
        tree->SetLoading(false);
        TComponent::Free(items);
        TComponent::Free(tree);
    }
}

TEST_F(FilterTest, RenamingSendsTheOldNameAndARefusalNothing)
{
    auto *filter = Make<TItemsFilter>("F1");
    // Occupies a name, so that the last case can be refused.
    auto *other = Make<TTreeFilter>("Other");
    struct TCase
    {
        const char *Name;
        QString NewName;
        bool Accepted;
        QString Error;
        QStringList Notices;
    };
    // The cases depend on their order, as they rename one filter step by step: F1 becomes F2, then
    // f2. "The same name" is the same only because the case before it left f2 behind.
    const TCase cases[] = {
        { "renamed", "F2", true, "", { "nkFilterName F2 F1" } },
        { "only the letter case", "f2", true, "", { "nkFilterName f2 F2" } },
        { "the same name", "f2", true, "", {} },
        { "not an identifier", "2F", false, "''2F'' is not a valid component name", {} },
        { "another filter's name", "OTHER", false, "A component named OTHER already exists", {} },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared for each case, so that the list holds the notices of this rename alone.
        FProbe->Notices.clear();
        // An accepted name has to empty the error text, so leftovers from before are put in.
        QString error = "stale";
        EXPECT_EQ(filter->SetName(c.NewName, error), c.Accepted);
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(Notices(), c.Notices);
    }
    // Both refused names have left the filter as it was, and the filter that owns the wanted name
    // is untouched.
    EXPECT_EQ(filter->Name(), "f2");
    EXPECT_EQ(other->Name(), "Other");
    // The name check of the inspector and the wizards goes through the same setter.
    FProbe->Notices.clear();
    QString error;
    EXPECT_TRUE(SetComponentName(filter, "Region", error));
    EXPECT_EQ(Notices(), QStringList { "nkFilterName Region f2" });
}

TEST_F(FilterTest, TheExampleWorkspaceIsWrittenByteForByte)
{
    FWorkspace->SetUid("{00000000-0000-0000-0000-000000000001}");
    // An apostrophe can't stand inside a quoted string: the text closes the quotes, writes the
    // character as #39 and opens them again, giving 'Owner'#39's view'.
    FWorkspace->SetInfo("Owner's view");
    auto *region = Make<TItemsFilter>("Region");
    region->SetUid("{00000000-0000-0000-0000-000000000002}");
    region->SetColor(mcBlue);
    region->SetCaption("Region");
    region->SetShowCaptionInCell(false);
    region->SetDimension("Region");
    // Lines without "=" are allowed here; the writer takes each line as it stands.
    region->Items() = { "North", "South" };
    // Values at their default, such as Day or Format, have no line, but Color appears even as
    // mcDefault. In the item list the closing bracket follows the last entry on the same line.
    EXPECT_EQ(SaveText(FWorkspace.get()),
              Lines({ "object TWorkspace",
                      "  Uid = '{00000000-0000-0000-0000-000000000001}'",
                      "  Color = mcDefault",
                      "  Info = 'Owner'#39's view'",
                      "  object Region: TItemsFilter",
                      "    Uid = '{00000000-0000-0000-0000-000000000002}'",
                      "    Color = mcBlue",
                      "    Caption = 'Region'",
                      "    ShowCaptionInCell = False",
                      "    Dimension = 'Region'",
                      "    Items.Strings = (",
                      "      'North'",
                      "      'South')",
                      "  end",
                      "end" }));
}

TEST_F(FilterTest, FiltersInsideATableFilterRoundTripWithDefaultsLeftOut)
{
    FWorkspace->SetUid("{W}");
    auto *table = Make<TTableFilter>("SalesFilter");
    table->SetUid("{T}");
    table->SetCaption("Sales");
    table->SetTable("Sales");
    table->SetSubtable("Q1");
    // The second argument makes the table filter the parent, so the object is written inside it
    // and two blanks deeper.
    auto *items = Make<TItemsFilter>("SalesRegion", table);
    items->SetUid("{I}");
    items->SetCaption("Region");
    items->SetDimension("Region");
    items->Items() = { "DE=Deutschland", "FR=Frankreich" };
    items->SetDay(true);
    items->SetFixed(true);
    items->SetFormat(ffNameCaption);
    items->SetFormatCaption(fcCaption3);
    items->SetNotEmpty(true);
    auto *tree = Make<TTreeFilter>("SalesProducts", table);
    tree->SetUid("{R}");
    tree->SetColor(mcGreen);
    tree->SetShowCaptionInCell(false);
    tree->SetDimension("Product");
    tree->SetTree("Groups");
    tree->SetSubtree("HardwareOnly");
    tree->Items() = { "Sum:Hardware=Hardware", "Item:A=Alpha" };
    tree->SetFixed(true);
    tree->SetFormat(ffCaptionName);
    tree->SetFormatCaption(fcCaption10);
    tree->SetLevel(3);
    tree->SetInvisibles(true);
    // Outside loading this deletes "Item:A=Alpha" at once, which is why the expected text has a
    // single line under Items.Strings.
    tree->SetMultiSelect(false); // keeps the first line
    tree->SetNotEmpty(true);
    // The remaining line is a sum, so this deletes nothing more and just stores the flag.
    tree->SetSumsOnly(true);
    tree->SetUseFactor(true);
    tree->SetImages(false);
    // A filter with nothing set but its Uid shows which lines are written in any case: Uid, Color
    // and ShowCaptionInCell.
    auto *plain = Make<TTreeFilter>("Plain", table);
    plain->SetUid("{P}");
    // Stands directly in the workspace, next to the table filter and after its nested objects in
    // the text.
    auto *outside = Make<TItemsFilter>("Outside");
    outside->SetUid("{O}");
    outside->SetMultiSelect(false);

    // The properties follow a fixed order and not the order of the calls above: Items comes before
    // Day although it was set first, and Tree and Subtree stand between Dimension and Items. An
    // empty caption is left out, as for SalesProducts.
    const QString expected = Lines({ "object TWorkspace",
                                     "  Uid = '{W}'",
                                     "  Color = mcDefault",
                                     "  object SalesFilter: TTableFilter",
                                     "    Uid = '{T}'",
                                     "    Color = mcDefault",
                                     "    Caption = 'Sales'",
                                     "    Table = 'Sales'",
                                     "    Subtable = 'Q1'",
                                     "    object SalesRegion: TItemsFilter",
                                     "      Uid = '{I}'",
                                     "      Color = mcDefault",
                                     "      Caption = 'Region'",
                                     "      ShowCaptionInCell = True",
                                     "      Dimension = 'Region'",
                                     "      Items.Strings = (",
                                     "        'DE=Deutschland'",
                                     "        'FR=Frankreich')",
                                     "      Day = True",
                                     "      Fixed = True",
                                     "      Format = ffNameCaption",
                                     "      FormatCaption = fcCaption3",
                                     "      NotEmpty = True",
                                     "    end",
                                     "    object SalesProducts: TTreeFilter",
                                     "      Uid = '{R}'",
                                     "      Color = mcGreen",
                                     "      ShowCaptionInCell = False",
                                     "      Dimension = 'Product'",
                                     "      Tree = 'Groups'",
                                     "      Subtree = 'HardwareOnly'",
                                     "      Items.Strings = (",
                                     "        'Sum:Hardware=Hardware')",
                                     "      Fixed = True",
                                     "      Format = ffCaptionName",
                                     "      FormatCaption = fcCaption10",
                                     "      Level = 3",
                                     "      Invisibles = True",
                                     "      MultiSelect = False",
                                     "      NotEmpty = True",
                                     "      SumsOnly = True",
                                     "      UseFactor = True",
                                     "      Images = False",
                                     "    end",
                                     "    object Plain: TTreeFilter",
                                     "      Uid = '{P}'",
                                     "      Color = mcDefault",
                                     "      ShowCaptionInCell = True",
                                     "    end",
                                     "  end",
                                     "  object Outside: TItemsFilter",
                                     "    Uid = '{O}'",
                                     "    Color = mcDefault",
                                     "    ShowCaptionInCell = True",
                                     "    MultiSelect = False",
                                     "  end",
                                     "end" });
    EXPECT_EQ(SaveText(FWorkspace.get()), expected);

    // Read back, loading sends nothing; the tree nests as written.
    TOwned<TWorkspace> read(new TWorkspace);
    QString error;
    // The setters above have sent notices of their own; without this they would be counted as
    // coming from the load.
    FProbe->Notices.clear();
    // Reads the expected text and not the saved one, so an error of the writer can't carry over
    // into the test of the reader.
    ASSERT_TRUE(LoadWorkspaceFromText(read.get(), expected, error)) << qPrintable(error);
    EXPECT_EQ(Notices(), QStringList());
    EXPECT_EQ(SaveText(read.get()), expected);
    TFilter *filter = nullptr;
    ASSERT_TRUE(read->FindFilter("salesproducts", filter));
    // Whether a filter is a table filter follows from its parent, so this shows that the nesting
    // was restored.
    EXPECT_TRUE(filter->IsTableFilter());
    EXPECT_EQ(filter->Parent()->Name(), "SalesFilter");
    EXPECT_FALSE(filter->IsLoading());
    // All three children are filters, so the count takes in the whole table filter.
    EXPECT_EQ(static_cast<TTableFilter *>(filter->Parent())->FilterCount(), 3);
    ASSERT_TRUE(read->FindFilter("Outside", filter));
    EXPECT_FALSE(filter->IsTableFilter());

    // A stored Level above 10 is read as it stands.
    QString level = expected;
    // "Level = 3" occurs once in the text, so the replacement touches the tree filter alone.
    level.replace("Level = 3", "Level = 25");
    TOwned<TWorkspace> unclamped(new TWorkspace);
    ASSERT_TRUE(LoadWorkspaceFromText(unclamped.get(), level, error));
    ASSERT_TRUE(unclamped->FindFilter("SalesProducts", filter));
    // SetLevel would have made this 10. The value read stays at 25 even after loading has ended,
    // so code that uses Level can meet values above the setter's limit.
    EXPECT_EQ(static_cast<TTreeFilter *>(filter)->Level(), 25);
}

TEST_F(FilterTest, TheDemosSalesWorkspaceReadsItsFilters)
{
    QFile file(qEnvironmentVariable("MORVEX_SOURCE_DIR") + "/server/demo/files/Workspace/Sales");
    // Stops here if the environment variable is missing, since the path then leads nowhere; the
    // message shows the path that was tried.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    QString error;
    // Loads into the fixture's own workspace, whose probe would record a notice sent by the
    // reader.
    ASSERT_TRUE(LoadWorkspaceFromText(FWorkspace.get(), QString::fromUtf8(file.readAll()), error))
        << qPrintable(error);
    EXPECT_EQ(Notices(), QStringList());

    TFilter *filter = nullptr;
    ASSERT_TRUE(FWorkspace->FindFilter("Region", filter));
    auto *region = static_cast<TItemsFilter *>(filter);
    EXPECT_EQ(region->Color(), mcBlue);
    EXPECT_EQ(region->Dimension(), "Region");
    EXPECT_EQ(region->Items(), QStringList({ "DE=Deutschland", "FR=Frankreich" }));
    EXPECT_FALSE(region->Day());
    // The items have captions, but the default format ffName shows the names, so the cell reads DE
    // and FR behind the filter's caption.
    EXPECT_EQ(region->CellText(), "Region: DE, FR");
    ASSERT_TRUE(FWorkspace->FindFilter("Period", filter));
    auto *period = static_cast<TItemsFilter *>(filter);
    EXPECT_TRUE(period->Day());
    EXPECT_EQ(period->Dimension(), "Day");
    // Three days, each in its own bracket pair and joined by commas. Day being on doesn't alter
    // the form of the reference.
    EXPECT_EQ(period->QueryLine(), "[Day].[2024-03-01],[Day].[2024-03-02],[Day].[2024-03-03]");
    ASSERT_TRUE(FWorkspace->FindFilter("Products", filter));
    auto *products = static_cast<TTreeFilter *>(filter);
    EXPECT_EQ(products->Color(), mcGreen);
    EXPECT_EQ(products->DimensionTree(), "Product=Groups");
    // The tree name is part of the reference, so the selected entry is a sum; an item would be
    // written as [Product].[Hardware].
    EXPECT_EQ(products->QueryLine(), "[Product].[Groups].[Hardware]");
    // No MultiSelect or Images line is needed for these: both are on by default, and the writer
    // leaves them out when they are.
    EXPECT_TRUE(products->MultiSelect());
    EXPECT_TRUE(products->Images());

    TWorkspaceControl *control = nullptr;
    // A table filter is looked up as a general control, because FindFilter doesn't accept it. The
    // class is asserted before the cast.
    ASSERT_TRUE(FWorkspace->FindWorkspaceControl("SalesFilter", control));
    ASSERT_TRUE(control->InheritsFrom(&TTableFilter::staticMetaObject));
    auto *sales = static_cast<TTableFilter *>(control);
    EXPECT_EQ(sales->Caption(), "Sales");
    EXPECT_EQ(sales->Table(), "Sales");
    EXPECT_EQ(sales->FilterCount(), 2);
    EXPECT_EQ(sales->Controls(0)->Name(), "SalesRegion");
    EXPECT_EQ(sales->Controls(1)->Name(), "SalesProducts");
    ASSERT_TRUE(FWorkspace->FindFilter("SalesRegion", filter));
    EXPECT_TRUE(filter->IsTableFilter());
    EXPECT_EQ(filter->Caption(), "");
    // The nested filter has neither a selection nor a caption, so the cell shows the bare "(All)".
    EXPECT_EQ(filter->CellText(), "(All)");
}

TEST_F(FilterTest, ATableFiltersQueryLeavesOutItsSenderAndEmptySelections)
{
    auto *table = Make<TTableFilter>("Table");
    EXPECT_EQ(table->FilterCount(), 0);
    QStringList list;
    // A table filter without children has to add nothing, and a null sender is allowed.
    table->Query(nullptr, list);
    EXPECT_TRUE(list.isEmpty());

    auto *f1 = Make<TItemsFilter>("F1", table);
    f1->SetDimension("Region");
    f1->Items() = { "N=North" };
    auto *f2 = Make<TTreeFilter>("F2", table);
    f2->SetDimension("Product");
    f2->SetTree("Groups");
    f2->Items() = { "Sum:Hardware=Hardware" };
    auto *f3 = Make<TItemsFilter>("F3", table);
    // F3 gets a dimension but no entries, so it must add no line to any of the queries below.
    f3->SetDimension("Day");
    // Placed between F3 and F4 on purpose: Query has to pass over a child that is no filter and go
    // on to F4, while FilterCount stops at it.
    auto *probe = Make<TProbeObject>("Probe", table);
    auto *f4 = Make<TItemsFilter>("F4", table);
    f4->SetDimension("Year");
    // No "=" in this line, so its name part is empty and the query line becomes FILTER=[Year].[].
    f4->Items() = { "2024" };

    // The sender is the child being edited. Its own selection is left out, so F2 as the sender
    // leaves the lines of F1 and F4; a sender that isn't a filter leaves out nothing.
    const struct
    {
        const char *Name;
        TWorkspaceControl *Sender;
        QStringList Lines;
    } cases[] = {
        { "the edited tree filter left out", f2, { "FILTER=[Region].[N]", "FILTER=[Year].[]" } },
        { "no sender: every child filter",
          nullptr,
          { "FILTER=[Region].[N]",
            "FILTERTREE=[Product].[Groups].[Hardware]",
            "FILTER=[Year].[]" } },
        { "a sender that is no filter",
          probe,
          { "FILTER=[Region].[N]",
            "FILTERTREE=[Product].[Groups].[Hardware]",
            "FILTER=[Year].[]" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Query appends, so the entry already in the list must still come first.
        QStringList lines = { "FIRST" };
        table->Query(c.Sender, lines);
        EXPECT_EQ(lines, QStringList { "FIRST" } + c.Lines);
    }
    // Counted up to the first child that is not a filter.
    EXPECT_EQ(table->FilterCount(), 3);
    TComponent::Free(probe);
    // With the probe gone F4 follows F3 directly, and the count takes in all four.
    EXPECT_EQ(table->FilterCount(), 4);
    EXPECT_TRUE(f4->IsTableFilter());
    // Moving the filter to the workspace changes both answers at once: it is no longer a table
    // filter, and its former parent counts one less.
    f1->SetParent(FWorkspace.get());
    EXPECT_FALSE(f1->IsTableFilter());
    EXPECT_EQ(table->FilterCount(), 3);
    (void)f3;
}

TEST_F(FilterTest, FindFilterTellsMissingFromOtherClasses)
{
    auto *filter = Make<TTreeFilter>("Products");
    Make<TProbeObject>("Probe");
    Make<TTableFilter>("Table");
    struct TCase
    {
        const char *Name;
        QString Find;
        // Null means that the search has to fail; the loop derives the expected return value from
        // it.
        TFilter *Found;
        QString Error;
    };
    // The messages repeat the name as it was asked for, "table" and not "Table". The "%s%d" case
    // makes sure that the name isn't read as a format string.
    const TCase cases[] = {
        { "found, letter case ignored", "PRODUCTS", filter, "" },
        { "another class", "Probe", nullptr, "\"Probe\" is not a filter." },
        { "a table filter is no filter", "table", nullptr, "\"table\" is not a filter." },
        { "missing", "Missing", nullptr, "Filter \"Missing\" not found." },
        { "a name with a placeholder stays as given",
          "%s%d",
          nullptr,
          "Filter \"%s%d\" not found." },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFilter *found = nullptr;
        // A successful search must empty the error text, so it starts out filled.
        QString error = "stale";
        EXPECT_EQ(FWorkspace->FindFilter(c.Find, found, error), c.Found != nullptr);
        EXPECT_EQ(error, c.Error);
        // The pointer is compared after success only; what a failed search leaves in it is not
        // laid down here.
        if (c.Found) {
            EXPECT_EQ(found, c.Found);
        }
        // The overload without an error text has to give the same answer.
        EXPECT_EQ(FWorkspace->FindFilter(c.Find, found), c.Found != nullptr);
    }
}

TEST(FilterRoutines, TextsKindsImagesAndCaptions)
{
    EXPECT_EQ(FilterFormatToText(ffName), "Name");
    EXPECT_EQ(FilterFormatToText(ffCaption), "Caption");
    EXPECT_EQ(FilterFormatToText(ffNameCaption), "NameCaption");
    EXPECT_EQ(FilterFormatToText(ffCaptionName), "CaptionName");
    // A number outside the enumeration falls back to "Name" instead of failing.
    EXPECT_EQ(FilterFormatToText(TFilterFormat(9)), "Name");
    EXPECT_EQ(FilterCaptionToText(fcCaption1), "Caption1");
    EXPECT_EQ(FilterCaptionToText(fcCaption10), "Caption10");

    // Two ways of reading the type word, which disagree in both directions. "Sum/Kpi" is a
    // key-figure sum when compared exactly, but an item for the command lines; "sum" and " SUM "
    // are items when compared exactly, but sums for the command lines.
    const struct
    {
        const char *Word;
        TFilterItemKind Exact; // TextToFilterItemKind
        TFilterItemKind Parsed; // ParseFilterItemText
        int Image;
    } words[] = {
        { "Sum/Kpi", fkSumKpi, fkItem, 332 }, { "Sum", fkSum, fkSum, 178 },
        { "sum", fkItem, fkSum, 211 },        { " SUM ", fkItem, fkSum, 211 },
        { "Item", fkItem, fkItem, 211 },      { "", fkItem, fkItem, 211 },
    };
    for (const auto &w : words) {
        SCOPED_TRACE(w.Word);
        EXPECT_EQ(TextToFilterItemKind(w.Word), w.Exact);
        // The picture follows the exact reading, so "sum" gets the item picture although it is
        // queried as a sum.
        EXPECT_EQ(TreeItemTypeToImageIndex(w.Word), w.Image);
        TFilterItemKind kind;
        QString name;
        ParseFilterItemKind(QString(w.Word) + ":N=n", kind, name);
        EXPECT_EQ(kind, w.Parsed);
        EXPECT_EQ(name, "N");
    }
    EXPECT_EQ(FilterItemKindToImageIndex(fkItem), 211);
    EXPECT_EQ(FilterItemKindToImageIndex(fkSum), 178);
    EXPECT_EQ(FilterItemKindToImageIndex(fkSumKpi), 332);
    // The three pictures are places of the style module's small list.
    for (int index : { FilterImageItem, FilterImageSum, FilterImageSumKpi }) {
        // Searches the image table for a small picture with this index; a wrong constant is
        // reported with its number.
        bool found = false;
        for (const TImageName &image : ImageNames())
            found = found || (!image.Large && image.Index == index);
        EXPECT_TRUE(found) << index;
    }

    // The first colon before the "=" ends the type word and the first "=" ends the name, so
    // "Item:A:B=x=y" gives A:B and x=y. A colon behind the "=" belongs to the caption:
    // "Sum=Europe:x" is a sum with an empty name.
    const struct
    {
        const char *Text;
        TFilterItemKind Kind;
        const char *Name;
        const char *Caption;
    } parsed[] = {
        { "Sum:EU=Europe", fkSum, "EU", "Europe" }, { "Sum/Kpi:K1=Margin", fkItem, "K1", "Margin" },
        { "Item:A:B=x=y", fkItem, "A:B", "x=y" },   { "Sum", fkSum, "", "" },
        { "Sum=Europe:x", fkSum, "", "Europe:x" },
    };
    for (const auto &p : parsed) {
        SCOPED_TRACE(p.Text);
        TFilterItemKind kind;
        // Both strings start out filled, as the routine must empty them when the text has no such
        // part, as with the bare "Sum".
        QString name = "stale", caption = "stale";
        ParseFilterItemText(p.Text, kind, name, caption);
        EXPECT_EQ(kind, p.Kind);
        EXPECT_EQ(name, p.Name);
        EXPECT_EQ(caption, p.Caption);
    }

    // The combined formats drop the second part when it would repeat the first. "de - Germany"
    // begins with DE and stands alone, and so does "germany", with which the name Germany East
    // begins; case and outer blanks don't count. An empty name isn't taken as such a beginning, so
    // " (Caption)" keeps its brackets. In ffCaption an empty caption falls back to the name.
    const struct
    {
        TFilterFormat Format;
        const char *Name;
        const char *Caption;
        const char *Text;
    } formats[] = {
        { ffNameCaption, "Berlin", "Berlin city", "Berlin city" },
        { ffNameCaption, "B01", "Berlin", "B01 (Berlin)" },
        { ffCaption, "B01", "", "B01" },
        { ffCaptionName, "DE", "Germany", "Germany (DE)" },
        { ffCaptionName, "DE", "de - Germany", "de - Germany" },
        { ffCaptionName, "Germany East", " germany ", "germany" },
        { ffNameCaption, "", "Caption", " (Caption)" },
        { ffName, " N ", "North", "N" },
        { ffCaption, " N ", " North ", "North" },
        { TFilterFormat(7), "N", "North", "N" },
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(int(f.Format)).arg(f.Name, f.Caption).toStdString());
        EXPECT_EQ(FormatNameCaption(f.Format, f.Name, f.Caption), f.Text);
        // The same pair as one stored line "name=caption" has to give the same text, so both
        // routines must trim and compare alike.
        EXPECT_EQ(FormatFilterItem(f.Format, QString(f.Name) + u'=' + f.Caption), f.Text);
    }
    // Without "=" the whole line serves as the text, although its name part counts as empty
    // elsewhere.
    EXPECT_EQ(FormatFilterItem(ffCaption, "X"), "X");
    // The caption starts after the first "=" and keeps the second one.
    EXPECT_EQ(FormatFilterItem(ffNameCaption, "A=b=c"), "A (b=c)");

    const QString c[] = { "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10" };
    // The enumeration starts at 0 while the captions count from 1, so index 0 picks "c1" and index
    // 9 picks "c10".
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(
            SelectCaption(
                TFilterCaption(i), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]),
            c[i]);
    // A value past the tenth caption falls back to the first.
    EXPECT_EQ(SelectCaption(
                  TFilterCaption(12), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]),
              "c1");
}

TEST_F(FilterTest, WorkspaceFiltersSortedByNameWithoutRegardToCase)
{
    auto *b = Make<TTreeFilter>("beta");
    // Neither this object nor the table filter may appear in the list, although Aardvark would
    // sort first. The filter nested in the table filter must be there.
    Make<TProbeObject>("Alpha");
    auto *table = Make<TTableFilter>("Aardvark");
    auto *a = Make<TItemsFilter>("ALPHA2", table);
    auto *c = Make<TItemsFilter>("Gamma");
    // The old entry has to disappear, since the list is replaced and not extended.
    TFilterNameList list = { { "stale", nullptr } };
    LoadWorkspaceFilters(FWorkspace.get(), list);
    ASSERT_EQ(list.size(), 3);
    // The expected order is ALPHA2, beta, Gamma. Comparing character codes would put Gamma before
    // beta, as capitals come before small letters.
    EXPECT_EQ(list.at(0).Name, "ALPHA2");
    EXPECT_EQ(list.at(0).Filter, a);
    EXPECT_EQ(list.at(1).Filter, b);
    EXPECT_EQ(list.at(2).Filter, c);
    // No workspace gives an empty list; the three entries from the call before must not remain.
    LoadWorkspaceFilters(nullptr, list);
    EXPECT_TRUE(list.isEmpty());
}
