// The published properties listed, found, read and written by name, and the guarded pointer
// that tells when an object of the model goes.

#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/UtilReflection.h"
#include "workspace/UtilStorage.h"
#include "workspace/tests/support/WorkspaceFixture.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilVariant.h"

#include <gtest/gtest.h>

namespace {

// Checks the by-name property layer and the guarded pointer against live objects. Values go
// through a lookup that yields a TPropertyInfo, and that entry is then handed to the read, write,
// detail, identifier and count functions. The later tests compare this view with the saved text
// and free objects in a set order, to see when guards report them gone. The cases on the probe
// need its Register call first.
class Reflection : public WorkspaceFixture
{
protected:
    // gtest runs this before each test, so Register is called several times in one process and
    // must bear repetition.
    void SetUp() override { TProbeObject::Register(); }
};

// Each row gets its own object, so a write in one row cannot disturb the next, and rows may be
// reordered or added freely.
TEST_F(Reflection, ReadsAndWritesThroughTheTables)
{
    auto *probe = Make<TProbeObject>("P");
    probe->SetStyles(0b101);
    probe->SetLines({ "a", "b" });

    const struct
    {
        const char *Name;
        // An invalid variant here skips the comparison before the write.
        QVariant Before;
        QVariant Write; // Empty: no write
        // The result expected from the write call. A refused write must also leave the value
        // alone: Styles starts at 5, takes 10, but refuses 16 and still reads 5, because its four
        // elements fill only bits 0 to 3.
        bool Written;
        QVariant After;
    } cases[] = {
        { "Count", 0, "12", true, 12 },
        { "count", 0, "twelve", false, 0 },
        { "Active", "False", "true", true, "True" },
        { "Active", "False", 1, true, "True" },
        { "Active", "False", "maybe", false, "False" },
        { "Position", "spTop", "SPBOTTOM", true, "spBottom" },
        { "Position", "spTop", 1, true, "spBottom" },
        { "Position", "spTop", "spMiddle", false, "spTop" },
        { "Position", "spTop", 2, false, "spTop" },
        { "Styles", qint64(5), qint64(10), true, qint64(10) },
        { "Styles", qint64(5), qint64(16), false, qint64(5) },
        { "Shade", 0, 255, true, 255 },
        { "Ratio", 0.0, "2.5", true, 2.5 },
        { "Caption", "", 42, true, "42" },
        { "Caption", "", VarNull(), false, "" },
        { "Lines", QStringList({ "a", "b" }), QStringList({ "c" }), true, QStringList({ "c" }) },
        { "Total", 0, 4, false, 0 },
        { "Name", "P", "Q", true, "Q" },
        { "Name", "P", "1x", false, "P" },
        { "Layout", VarEmpty(), 1, false, VarEmpty() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TOwned<TProbeObject> object(new TProbeObject(nullptr));
        QString error;
        // The Name rows expect P before the write, so the name has to be set on each new object.
        ASSERT_TRUE(object->SetName("P", error));
        object->SetStyles(5);
        object->SetLines({ "a", "b" });
        // The lookup ignores letter case: the row with "count" must find the same property as
        // "Count".
        const TPropertyInfo *info = FindPublishedProperty(object.get(), QString(c.Name));
        ASSERT_NE(info, nullptr);
        if (c.Before.isValid()) {
            EXPECT_EQ(ReadPropertyValue(object.get(), *info), c.Before);
        }
        // The write is tried for every row, read-only properties such as Total and Layout
        // included; those must answer false.
        EXPECT_EQ(WritePropertyValue(object.get(), *info, c.Write), c.Written);
        const QVariant after = ReadPropertyValue(object.get(), *info);
        if (c.After.isValid()) {
            EXPECT_EQ(after, c.After);
        } else if (info->Kind == pkObject) {
            // An object property has no plain value to compare, so the test checks identity: after
            // the refused write of 1, the property must still yield the same Layout pointer.
            EXPECT_EQ(after.value<TPersistent *>(), object->Layout());
        }
    }
    EXPECT_EQ(FindPublishedProperty(probe, u"Nothing"), nullptr);
    // A null object gives a null result, just as an unknown name does.
    EXPECT_EQ(FindPublishedProperty(nullptr, u"Name"), nullptr);
}

TEST_F(Reflection, KindsIdentifiersCountsAndPaths)
{
    auto *tree = Make<TConsolidateTree>("Tree");
    const struct
    {
        // Steps are parted by slashes; all but the last must lead to an object that has published
        // properties of its own.
        const char *Path;
        TTypeKind Kind;
        const char *TypeName;
        bool Writable;
    } paths[] = {
        { "Name", tkUString, "TComponentName", true },
        { "Tag", tkInteger, "Integer", true },
        { "Color", tkEnumeration, "TMainColor", true },
        { "Layout/Indent", tkEnumeration, "Boolean", true },
        { "Layout/HeaderFillColor", tkInteger, "TColor", true },
        { "Fields", tkClass, "TFieldCollection", false },
        { "VisualScript", tkClass, "TStrings", true },
        { "Command/Output", tkClass, "TStrings", false },
        { "Layout", tkClass, "TConsolidateLayout", false },
        { "Command", tkClass, "TCommand", false },
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.Path);
        TPersistent *holder = nullptr;
        const TPropertyInfo *info = nullptr;
        // On success holder is the object that carries the last step and info its entry. For
        // "Layout/Indent" the split gives two steps, and info describes Indent.
        ASSERT_TRUE(ResolvePropertyPath(tree, QString(p.Path).split(u'/'), holder, info));
        QString name;
        TTypeKind kind = tkUnknown;
        QString typeName;
        const TPropertyInfo *entry = nullptr;
        GetPropInfoDetails(*info, name, kind, typeName, entry);
        EXPECT_EQ(name, QString(p.Path).section(u'/', -1));
        EXPECT_EQ(kind, p.Kind);
        EXPECT_EQ(typeName, p.TypeName);
        // The details hand back the very entry passed in, not a copy, so entries can be compared
        // by address.
        EXPECT_EQ(entry, info);
        EXPECT_EQ(IsPropertyWritable(*info), p.Writable);
    }
    TPersistent *holder = nullptr;
    const TPropertyInfo *info = nullptr;
    // Resolving must fail on an unknown last step, on an empty path and on a step below Table.
    EXPECT_FALSE(ResolvePropertyPath(tree, { "Layout", "Nothing" }, holder, info));
    EXPECT_FALSE(ResolvePropertyPath(tree, {}, holder, info));
    EXPECT_FALSE(ResolvePropertyPath(tree, { "Table", "Length" }, holder, info));

    // Identifiers per property and per type name; a set's those of its elements.
    auto *probe = Make<TProbeObject>("P");
    EXPECT_EQ(EnumerationIdentifiers(*FindPublishedProperty(probe, u"Active")),
              QStringList({ "False", "True" }));
    EXPECT_EQ(EnumerationIdentifiers(*FindPublishedProperty(probe, u"Styles")),
              QStringList({ "tsNone", "tsBold", "tsBoldItalic", "tsItalic" }));
    EXPECT_EQ(EnumerationIdentifiers(u"TSumPosition"), QStringList({ "spTop", "spBottom" }));
    EXPECT_EQ(EnumerationIdentifiers(u"Boolean"), QStringList({ "False", "True" }));
    EXPECT_EQ(EnumerationIdentifiers(u"TInputPart").size(), 4);
    // An unknown type name and a property without identifiers, such as the integer Count, both
    // give an empty list.
    EXPECT_TRUE(EnumerationIdentifiers(u"TNothing").isEmpty());
    EXPECT_TRUE(EnumerationIdentifiers(*FindPublishedProperty(probe, u"Count")).isEmpty());

    // Counts of the class-valued properties that hold lists.
    tree->Fields()->Add();
    tree->SetVisualScript({ "x", "y", "z" });
    // Starts at -1, a value no list can have, so the 1 expected below must come from the call.
    int count = -1;
    EXPECT_TRUE(PropertyObjectCount(tree, *FindPublishedProperty(tree, u"Fields"), count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(PropertyObjectCount(tree, *FindPublishedProperty(tree, u"VisualScript"), count));
    EXPECT_EQ(count, 3);
    // Layout is class-valued too but holds no list, so the answer is false rather than a count of
    // zero.
    EXPECT_FALSE(PropertyObjectCount(tree, *FindPublishedProperty(tree, u"Layout"), count));

    // The walk's list: every level, sorted by name.
    const QList<const TPropertyInfo *> list = ListPublishedProperties(probe);
    QStringList names;
    for (const TPropertyInfo *entry : list)
        names.append(QString::fromLatin1(entry->Name));
    QStringList sorted = names;
    // The expected order ignores letter case; a plain sort would put all capitals before small
    // letters.
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.contains("Name") && names.contains("Uid") && names.contains("Spare"));
}

// The name and the command are published without changing a byte of the text, and the text
// sets neither.
TEST_F(Reflection, NameAndCommandStayOutOfTheText)
{
    auto *records = Make<TConsolidateRecords>("Records");
    // Gives the command some content, so that its absence from the text below means it was left
    // out, not that it was empty.
    records->Command()->Input() = QStringList({ "SHOW TABLES" });
    QString text;
    QString error;
    ASSERT_TRUE(SaveWorkspaceToText(FWorkspace.get(), text, error)) << qPrintable(error);
    EXPECT_FALSE(text.contains("Name ="));
    EXPECT_FALSE(text.contains("Command"));
    // The same input that the text omits is still readable through the command's published view.
    EXPECT_EQ(ReadPropertyValue(records->CommandView(),
                                *FindPublishedProperty(records->CommandView(), u"Input")),
              QStringList({ "SHOW TABLES" }));

    // The pattern must match the written header exactly, CRLF included, since replace leaves the
    // text as it is when nothing matches.
    text.replace("object Records: TConsolidateRecords\r\n",
                 "object Records: TConsolidateRecords\r\n    Name = 'Other'\r\n"
                 "    Command.Input.Strings = (\r\n      'X')\r\n");
    TOwned<TWorkspace> copy(new TWorkspace);
    ASSERT_TRUE(LoadWorkspaceFromText(copy.get(), text, error)) << qPrintable(error);
    // Finding the object under Records shows that the inserted name Other was passed over without
    // failing the load.
    auto *read = dynamic_cast<TConsolidateRecords *>(copy->FindComponent("Records"));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Command()->Input().isEmpty());
}

TEST_F(Reflection, AGuardedPointerKnowsWhenItsObjectGoes)
{
    auto *tree = Make<TConsolidateTree>("Tree");
    TFieldItem *first = tree->Fields()->Add();
    TFieldItem *second = tree->Fields()->Add();
    TGuarded<TPersistent> control(tree);
    TGuarded<TPersistent> layout(tree->Layout());
    TGuarded<TPersistent> command(tree->CommandView());
    TGuarded<TPersistent> field(first);
    TGuarded<TPersistent> other(second);
    TGuarded<TPersistent> group(second->Groups()->Add());
    TGuarded<TPersistent> none;
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(layout.Get(), tree->Layout());

    // A collection item freed alone.
    tree->Fields()->Delete(0);
    // Deleting index 0 frees only the first item. The second moves from index 1 to 0, yet its
    // guard still yields the same object.
    EXPECT_TRUE(field.IsGone());
    EXPECT_EQ(other.Get(), second);

    // A teardown: from its start on, what it frees is gone, a guard taken then included. The
    // watch is freed first and looks at its elder sibling, which still stands.
    struct TWatch : TWorkspaceControl
    {
        using TWorkspaceControl::TWorkspaceControl;
        // Both pointers must be set before the workspace is freed, as BeforeDestruction follows
        // them unchecked.
        const TGuarded<TPersistent> *Sibling = nullptr;
        QList<bool> *Seen = nullptr;

    protected:
        ~TWatch() override = default;
        // Runs while the object is still whole, so it can record two answers: whether the
        // sibling's layout counts as gone, and whether a new guard on the dying object itself
        // does.
        void BeforeDestruction() override
        {
            *Seen = { Sibling->IsGone(), TGuarded<TPersistent>(this).IsGone() };
            TWorkspaceControl::BeforeDestruction();
        }
    };
    TWorkspace *workspace = new TWorkspace;
    // Must be created before the watch, so that it is the elder sibling and not yet freed when the
    // watch looks.
    auto *inner = new TConsolidateRecords(workspace);
    auto *watch = new TWatch(workspace);
    TGuarded<TPersistent> innerLayout(inner->Layout());
    TGuarded<TPersistent> watchGuard(watch);
    QList<bool> seen;
    watch->Sibling = &innerLayout;
    watch->Seen = &seen;
    EXPECT_FALSE(innerLayout.IsGone());
    TComponent::Free(workspace);
    // The first true is the telling one: the layout already counts as gone although its owner has
    // not been freed yet.
    EXPECT_EQ(seen, QList<bool>({ true, true }));
    EXPECT_TRUE(innerLayout.IsGone());
    EXPECT_TRUE(watchGuard.IsGone());

    TComponent::Free(tree);
    // Freeing the tree takes its layout, command, remaining field and that field's group with it.
    // The first field's guard is left out, having been checked after the deletion.
    for (const TGuarded<TPersistent> *guard : { &control, &layout, &command, &other, &group })
        EXPECT_TRUE(guard->IsGone());
}

} // namespace
