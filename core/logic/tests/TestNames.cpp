// Component names, the owner/name model, attribute texts and the name hash.

#include "core/logic/UtilNames.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives a fixed class name, because name creation falls back on it: without its leading T,
// "TItems" becomes the base name "Items".
class TItemsStub : public TComponent
{
public:
    using TComponent::TComponent;
    QString ClassName() const override { return QStringLiteral("TItems"); }
};

// An owner holding components of the given names.
TOwned<TComponent> MakeOwner(const QStringList &iNames)
{
    TOwned<TComponent> owner(new TComponent);
    for (const QString &name : iNames) {
        // The owner passed to the constructor takes the component over, so nothing here deletes
        // it; it goes when the returned TOwned frees the owner.
        auto *component = new TItemsStub(owner.get());
        QString error;
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(component->SetName(name, error)) << qPrintable(error);
    }
    return owner;
}

} // namespace

TEST(Names, CleanComponentName)
{
    // Digits are dropped only while they lead: "123abc" loses them, but in "_1x" the underscore
    // already starts the name and the 1 stays. "12 34" has nothing but leading digits and a blank,
    // so an empty name is a possible result that callers must handle.
    const struct
    {
        const char *Text;
        const char *Expected;
    } cases[] = {
        { "123abc", "abc" },
        { "Straße 1", "Strasse1" },
        { "Umsätze 2024", "Umsaetze2024" },
        { "ÄÖÜäöüß", "AeOeUeaeoeuess" },
        { "a-b c!", "abc" },
        { "_1x", "_1x" },
        { "12 34", "" },
        { "Café", "Caf" }, // letters outside ASCII are dropped, not spelled out
        { "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CleanComponentName(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected));
    }
}

TEST(Names, IsValidComponentNameTestsCharactersOnly)
{
    // An empty text holds no forbidden character and therefore passes; refusing empty names is
    // left to the setter.
    EXPECT_TRUE(IsValidComponentName(QString()));
    EXPECT_TRUE(IsValidComponentName(QStringLiteral("1abc"))); // the name setter refuses it
    EXPECT_TRUE(IsValidComponentName(QStringLiteral("Sales_Q1")));
    EXPECT_FALSE(IsValidComponentName(QStringLiteral("Sales Q1")));
    EXPECT_FALSE(IsValidComponentName(QString::fromUtf8("Straße")));
}

TEST(Names, CreateComponentNameIsUniqueInOwner)
{
    // "items1" is in lower case on purpose. For the text "2024" the trailing digits go and nothing
    // is left, so the class name gives "Items"; that is taken, "Items1" clashes with "items1" when
    // case is ignored, and "Items2" is the first free name.
    const auto owner = MakeOwner({ "Items", "items1", "ConsolidateTree", "Strasse" });
    const struct
    {
        const char *Name;
        const char *ClassName;
        const char *Text;
        bool WithOwner;
        const char *Expected;
    } cases[] = {
        { "trailing digits go", "TItems", "Umsätze 2024", true, "Umsaetze" },
        { "taken name gets a number", "TItems", "Straße 1", true, "Strasse1" },
        { "digits only give the class name", "TItems", "2024", true, "Items2" },
        { "numbered names compare without case", "TItems", "", true, "Items2" },
        { "empty text, class name taken", "TConsolidateTree", "", true, "ConsolidateTree1" },
        { "empty text, class name free", "TTreeItems", "", true, "TreeItems" },
        { "free name stays", "TItems", "Region", true, "Region" },
        { "no owner", "TItems", "", false, "Items" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Without an owner there is nothing to clash with, so the base name comes back unnumbered.
        EXPECT_EQ(CreateComponentName(QString::fromUtf8(c.ClassName),
                                      QString::fromUtf8(c.Text),
                                      c.WithOwner ? owner.get() : nullptr),
                  QString::fromUtf8(c.Expected));
    }
}

TEST(Names, CreateOwnedComponentNameUsesClassAndOwner)
{
    const auto owner = MakeOwner({ "Items" });
    // The new component is already in the owner's list but has no name yet, so it does not clash
    // with itself. Its class name gives "Items", which the first component holds, hence "Items1".
    auto *fresh = new TItemsStub(owner.get());
    EXPECT_EQ(CreateOwnedComponentName(fresh, QString()), QStringLiteral("Items1"));
}

TEST(Names, SetComponentNameRefusals)
{
    // "1abc" has valid characters and is refused for its leading digit, with a message of its own.
    // The clash message repeats the name as requested, "other", not the stored spelling "Other".
    const struct
    {
        const char *Name;
        const char *Expected; // the error; empty when the rename succeeds
        const char *NameAfter;
    } cases[] = {
        { "", "Name is empty.", "Sales" },
        { "Sales", "", "Sales" },
        { "SALES", "", "SALES" }, // differs from its own name only in case
        { "_Plan2", "", "_Plan2" },
        { "1abc", "''1abc'' is not a valid component name", "Sales" },
        { "Sales Q1", "Invalid name.", "Sales" },
        { "Straße", "Invalid name.", "Sales" },
        { "other", "A component named other already exists", "Sales" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each row, because a successful row renames the component and would change
        // the start of the next one.
        const auto owner = MakeOwner({ "Sales", "Other" });
        TComponent *sales = owner->Components(0);
        // The old text shows that a successful rename also clears the error, rather than leaving
        // it as it was.
        QString error = QStringLiteral("stale");
        const bool ok = SetComponentName(sales, QString::fromUtf8(c.Name), error);
        // An empty expected error stands for success: the test reads the first character of the C
        // string, which is then the terminator.
        EXPECT_EQ(ok, *c.Expected == 0);
        EXPECT_EQ(error, QString::fromUtf8(c.Expected));
        EXPECT_EQ(sales->Name(), QString::fromUtf8(c.NameAfter));
    }
}

TEST(Names, ValidateEditedNameAddsTheEscapeHint)
{
    const auto owner = MakeOwner({ "Sales", "Other" });
    TComponent *sales = owner->Components(0);
    bool error = false;
    QString text;
    // The return value and the error flag are opposites: false comes with error set. The text is
    // the refusal of SetComponentName plus a second line, joined by CR LF.
    EXPECT_FALSE(ValidateEditedName(sales, QStringLiteral("other"), error, text));
    EXPECT_TRUE(error);
    EXPECT_EQ(text,
              QStringLiteral(
                  "A component named other already exists\r\nUse escape key to abandon changes."));

    // Both outputs are reset so that the checks below are not answered by the failed call. An
    // accepted name is also applied, as the last check shows.
    error = false;
    text.clear();
    EXPECT_TRUE(ValidateEditedName(sales, QStringLiteral("Budget"), error, text));
    EXPECT_FALSE(error);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(sales->Name(), QStringLiteral("Budget"));
}

TEST(Names, RenameComponentChecked)
{
    const auto owner = MakeOwner({ "Sales", "Other", "Other1" });
    const TComponent *sales = owner->Components(0);
    // The result is a proposal; the component is reached through a pointer to const and keeps its
    // name. "OTHER" clashes with "Other" and "OTHER1" with "Other1", so the number rises to 2
    // while the requested spelling is kept.
    EXPECT_EQ(RenameComponentChecked(sales, QStringLiteral("OTHER")), QStringLiteral("OTHER2"));
    EXPECT_EQ(RenameComponentChecked(sales, QStringLiteral("Plan")), QStringLiteral("Plan"));
    // Only its own name in another case: no clash with itself.
    EXPECT_EQ(RenameComponentChecked(sales, QStringLiteral("SALES")), QStringLiteral("SALES"));
}

TEST(Components, OwnerFreesWhatItOwnsAndFindsByName)
{
    TOwned<TComponent> owner(new TComponent);
    auto *first = new TItemsStub(owner.get());
    auto *second = new TItemsStub(owner.get());
    QString error;
    ASSERT_TRUE(first->SetName(QStringLiteral("Alpha"), error));
    ASSERT_TRUE(second->SetName(QStringLiteral("Beta"), error));

    EXPECT_EQ(owner->FindComponent(QStringLiteral("bEtA")), second);
    // An empty name finds nothing, and an index past the end gives null instead of failing, so
    // callers can test the pointer.
    EXPECT_EQ(owner->FindComponent(QString()), nullptr);
    EXPECT_EQ(owner->Components(5), nullptr);

    TComponent::Free(first); // leaves the owner's list, the rest keeps its order
    // Fatal, because the next line relies on the remaining component having moved from index 1 to
    // 0.
    ASSERT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), second);

    // Unnamed components may be many; a name is refused only against another component.
    new TItemsStub(owner.get());
    new TItemsStub(owner.get());
    EXPECT_EQ(owner->ComponentCount(), 3);
}

TEST(Components, ChildrenSeeTheOwnerDestroying)
{
    // What each component saw when its pre-destroy step ran, in the order they ran.
    struct TSeen
    {
        QString Name;
        bool OwnerDestroying;
        int OwnerComponents;
    };
    // Writes down the state of its owner at the moment its own destruction begins. A probe without
    // an owner records false and -1, which keeps it apart from an owner with an empty list.
    struct TProbe : TComponent
    {
        TProbe(TComponent *iOwner, const char *iName, QList<TSeen> *iSeen)
            : TComponent(iOwner)
            , FSeen(iSeen)
        {
            QString error;
            SetName(QString::fromLatin1(iName), error);
        }
        void BeforeDestruction() override
        {
            // Appended before the base step is called, so the entry shows the state on arrival.
            FSeen->append({ Name(),
                            Owner() && Owner()->IsDestroying(),
                            Owner() ? Owner()->ComponentCount() : -1 });
            TComponent::BeforeDestruction();
        }
        // Not owned. It points to a list in the test body, which must outlive the probes; freeing
        // the root before the test ends ensures that.
        QList<TSeen> *FSeen;
    };
    QList<TSeen> seen;
    auto *owner = new TProbe(nullptr, "Owner", &seen);
    auto *first = new TProbe(owner, "First", &seen);
    new TProbe(first, "Grandchild", &seen);
    new TProbe(owner, "Second", &seen);
    // The root has no owner, so it must be freed by hand; this one call takes the other three
    // probes with it.
    TComponent::Free(owner);

    // The owner's step first, while it is whole; then what it owns, newest first, each still
    // in its owner's list and seeing the owner destroying.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].Name, "Owner");
    EXPECT_EQ(seen[1].Name, "Second");
    EXPECT_TRUE(seen[1].OwnerDestroying);
    // Both "First" and "Second" are still listed when "Second" goes, hence 2. "Grandchild" belongs
    // to "First" and comes after it, so the destroying flag it sees is that of "First", not of the
    // root.
    EXPECT_EQ(seen[1].OwnerComponents, 2);
    EXPECT_EQ(seen[2].Name, "First");
    EXPECT_EQ(seen[3].Name, "Grandchild");
    EXPECT_TRUE(seen[3].OwnerDestroying);
}

TEST(Components, InsertComponentMovesAndRefusesDuplicates)
{
    const auto left = MakeOwner({ "Sales" });
    const auto right = MakeOwner({ "Plan", "sales" });
    QString error;
    TComponent *sales = left->Components(0);
    // "sales" in the target differs only in case and blocks the move. The refusal must leave the
    // component with its old owner, or it would belong to nobody.
    EXPECT_FALSE(right->InsertComponent(sales, error));
    EXPECT_EQ(error, QStringLiteral("A component named Sales already exists"));
    EXPECT_EQ(sales->Owner(), left.get());

    TComponent *plan = right->Components(0);
    // One call does the whole move: the component leaves its old owner's list (2 to 1) and joins
    // the new one (1 to 2), so it is never freed twice.
    EXPECT_TRUE(left->InsertComponent(plan, error));
    EXPECT_EQ(plan->Owner(), left.get());
    EXPECT_EQ(right->ComponentCount(), 1);
    EXPECT_EQ(left->ComponentCount(), 2);
    EXPECT_FALSE(plan->InsertComponent(left.get(), error)); // would own its own owner
}

TEST(Attributes, ParseAndConvert)
{
    // Commas and dots separate only outside brackets, so "[Time zone, UTC]" and "[a.b]" stay
    // whole. Lines are joined by CR LF with none after the last.
    const struct
    {
        const char *Text;
        const char *Lines;
    } cases[] = {
        { "[Colour].[Red],[Size].[XL]", "Colour=Red\r\nSize=XL" },
        { "[Time zone, UTC].[-5]", "Time zone, UTC=-5" },
        { "[a.b].[c]", "a.b=c" },
        { "[lonely],[x].[1],[p].[q].[r]", "x=1" }, // only entries of exactly two parts
        { "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(AttributeTextToLines(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Lines));
    }
}

TEST(Attributes, LinesToText)
{
    // A line needs both a name and a value: "=2" lacks the first and "b=" the second, so both
    // vanish. The first '=' splits, which keeps "a=b" as a value. Input lines may end in LF or CR
    // LF, and blanks around either part are trimmed.
    const struct
    {
        const char *Lines;
        const char *Text;
    } cases[] = {
        { "a=1\r\n=2\r\nb=", "[a].[1]" },
        { " Colour = Red \nSize=XL\r\n", "[Colour].[Red],[Size].[XL]" },
        { "x=a=b", "[x].[a=b]" },
        { "no value", "" },
        { "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Lines);
        EXPECT_EQ(AttributeLinesToText(QString::fromUtf8(c.Lines)), QString::fromUtf8(c.Text));
    }
}

TEST(Attributes, FindAttributeValue)
{
    QString value = QStringLiteral("stale");
    // The name is matched trimmed and without case, while the value keeps its stored spelling.
    EXPECT_TRUE(
        FindAttributeValue(QStringLiteral("[colour].[red]"), QStringLiteral(" COLOUR "), value));
    EXPECT_EQ(value, QStringLiteral("red"));

    // The first entry of that name wins.
    EXPECT_EQ(GetAttributeValue(QStringLiteral("[Size].[S],[size].[XL]"), QStringLiteral("SIZE")),
              QStringLiteral("S"));

    // The value still holds "red" from the call above, so the check below proves that a miss
    // empties it.
    EXPECT_FALSE(
        FindAttributeValue(QStringLiteral("[Colour].[Red]"), QStringLiteral("Size"), value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(GetAttributeValue(QString(), QStringLiteral("Size")), QString());
}

TEST(NameHash, KeysIgnoreCaseAndBlanks)
{
    TNameHashList list(1024);
    EXPECT_FALSE(list.FindName(QStringLiteral("abc")));
    list.AddName(QStringLiteral("abc"));
    // Control characters at the ends are trimmed along with blanks, as the tab and \x01 show. A
    // blank inside a name stays part of the key, so "ab c" is a different name.
    for (const QString &name :
         { QStringLiteral(" ABC "), QStringLiteral("Abc"), QStringLiteral("\tabc\x01") }) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_TRUE(list.FindName(name));
    }
    EXPECT_FALSE(list.FindName(QStringLiteral("ab c")));

    // Matching "STRASSE" needs the key folded to upper case, where ß becomes SS; lower case would
    // keep the two apart.
    list.AddName(QString::fromUtf8("straße"));
    EXPECT_TRUE(list.FindName(QStringLiteral("STRASSE")));
}

TEST(NameHash, DuplicatesAndDelete)
{
    TNameHashList list(1024);
    list.AddName(QStringLiteral("x"));
    // Adding does not look for an existing entry, so the same key is stored twice and needs two
    // deletions.
    list.AddName(QStringLiteral("X"));
    EXPECT_EQ(list.NameCount(), 2);

    // The last match goes: "X" was added last, so "x" is what remains.
    EXPECT_TRUE(list.DeleteName(QStringLiteral(" x")));
    EXPECT_EQ(list.NameCount(), 1);
    int index = -1;
    // This form searches one given bucket and returns the position inside it, so the bucket must
    // come from BucketOf for the same name.
    ASSERT_TRUE(list.FindName(QStringLiteral("x"), list.BucketOf(QStringLiteral("x")), index));
    EXPECT_EQ(index, 0);

    EXPECT_TRUE(list.DeleteName(QStringLiteral("X")));
    EXPECT_FALSE(list.DeleteName(QStringLiteral("X")));
    EXPECT_FALSE(list.FindName(QStringLiteral("x")));
    EXPECT_EQ(list.NameCount(), 0);
}

TEST(NameHash, BucketsAndSizes)
{
    TNameHashList list(10);
    EXPECT_EQ(list.Size(), 10);
    EXPECT_EQ(list.BucketCount(), 1024); // raised to the minimum
    // 5381, then h * 33 + unit: "ABC" hashes to 193450027.
    EXPECT_EQ(list.BucketOf(QStringLiteral("abc")), 193450027 % 1024);

    // A hash with its top bit set is taken modulo as unsigned: 2796689361 % 1000.
    list.Init(1000, 1);
    EXPECT_EQ(list.BucketCount(), 1000);
    // Read as a signed number the same hash would be -1498277935, and its remainder -935 could not
    // index a bucket.
    EXPECT_EQ(list.BucketOf(QStringLiteral(" workbook_sales_2024 ")), 361);
    list.AddName(QStringLiteral("Workbook_Sales_2024"));
    int index = -1;
    EXPECT_TRUE(list.FindName(QStringLiteral("WORKBOOK_SALES_2024"), 361, index));
    EXPECT_EQ(index, 0);
    // With 1000 buckets the last is 999. A bucket out of range counts as not found, and index,
    // still 0 from the call above, is set to -1.
    EXPECT_FALSE(list.FindName(QStringLiteral("WORKBOOK_SALES_2024"), 1000, index));
    EXPECT_EQ(index, -1);

    // Drops the names but keeps the bucket count, so the list can be filled again without Init.
    list.Clear();
    EXPECT_EQ(list.NameCount(), 0);
    EXPECT_EQ(list.BucketCount(), 1000);
    EXPECT_FALSE(list.FindName(QStringLiteral("Workbook_Sales_2024")));

    list.Init(4000);
    EXPECT_EQ(list.BucketCount(), 4000);

    // A size and minimum of 0 would leave no bucket to divide by.
    list.Init(0, 0);
    EXPECT_EQ(list.BucketCount(), 1);
    // With a single bucket each hash modulo 1 is 0, so adding and finding must still work there.
    list.AddName(QStringLiteral("a"));
    EXPECT_TRUE(list.FindName(QStringLiteral("A")));
}
