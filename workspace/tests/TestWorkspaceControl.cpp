// The object model: owner order against child order, the Parent rules, teardown, notices, the
// finds and the id form.

#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Owner and parent are given separately, so a test can hang an object under one control while the
// workspace owns it. With a null owner and a null parent the object stands alone and the test has
// to free it. A refused name is reported as a failure, but the object still comes back, so the
// caller's next lines have a pointer to work on.
TProbeObject *Probe(TComponent *iOwner, const char *iName, TWorkspaceControl *iParent)
{
    auto *probe = new TProbeObject(iOwner);
    QString error;
    EXPECT_TRUE(probe->SetName(QString::fromLatin1(iName), error)) << qPrintable(error);
    probe->SetParent(iParent);
    return probe;
}

// Keeps the order of the list, so comparing the result checks the child order as well as the
// membership.
QStringList Names(const QList<TWorkspaceControl *> &iControls)
{
    QStringList names;
    for (const TWorkspaceControl *control : iControls)
        names.append(control->Name());
    return names;
}

class WorkspaceControl : public ::testing::Test
{
protected:
    // The log is shared by the tests, so lines left by an earlier one would break the exact
    // comparisons. FWorkspace is built before SetUp runs, so the clearing also drops whatever its
    // construction logged.
    void SetUp() override { ProbeLog().clear(); }
    TOwned<TWorkspace> FWorkspace { new TWorkspace };
};

} // namespace

TEST_F(WorkspaceControl, OwnerOrderAndChildOrderAreApart)
{
    TWorkspace *ws = FWorkspace.get();
    TProbeObject *a = Probe(ws, "A", ws);
    TProbeObject *b = Probe(ws, "B", ws);
    TProbeObject *c = Probe(ws, "C", a);

    // C starts under A. The move appends it after A and B, the children the workspace already has.
    c->SetParent(ws); // another parent takes it at the end
    EXPECT_EQ(Names(ws->ControlList()), QStringList({ "A", "B", "C" }));
    a->SetParent(ws); // the current parent: nothing moves
    EXPECT_EQ(Names(ws->ControlList()), QStringList({ "A", "B", "C" }));
    // The workspace now shows B, C and B shows A, which sets up the difference from owner order
    // checked below.
    a->SetParent(b);
    EXPECT_EQ(Names(ws->ControlList()), QStringList({ "B", "C" }));
    EXPECT_EQ(Names(b->ControlList()), QStringList({ "A" }));
    // Owner order stays insertion order whatever the tree does.
    ASSERT_EQ(ws->ComponentCount(), 3);
    // Index 0 is still A although A is no longer a direct child of the workspace.
    EXPECT_EQ(ws->Components(0), a);
    EXPECT_EQ(ws->Components(2), c);

    // A ring is refused: a parent may not become its own descendant.
    EXPECT_FALSE(b->SetParent(a));
    // A hangs under B here, so putting B under A would close the ring A-B-A, and A under itself is
    // the shortest ring. A refused call returns false and must leave both old parents in place, as
    // the next two lines check.
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->Parent(), b);
    EXPECT_EQ(b->Parent(), ws);
}

TEST_F(WorkspaceControl, FreeingTakesChildrenFirstAndKeepsSiblingOrder)
{
    TWorkspace *ws = FWorkspace.get();
    TProbeObject *a = Probe(ws, "A", ws);
    Probe(ws, "B", ws);
    Probe(ws, "C", ws);
    TProbeObject *child = Probe(ws, "Child", a);
    Probe(ws, "Grandchild", child);

    // Child and Grandchild are owned by the workspace, not by A, so they can go with A only
    // through the parent link. Five owned objects shrink to two.
    TComponent::Free(a);
    // The parent's step runs first (whole, children in place); then its children and
    // grandchildren go before the parent's destructor; each notice of a live workspace reaches
    // the other objects.
    const QStringList log = ProbeLog().filter(QRegularExpression("^(destroy|delete)"));
    EXPECT_EQ(log,
              QStringList({ "destroy A owner-live parent= children=1", // the workspace: no name
                            "destroy Child owner-live parent=A children=1",
                            "destroy Grandchild owner-live parent=Child children=0",
                            "delete Grandchild",
                            "delete Child",
                            "delete A" }));
    EXPECT_EQ(Names(ws->ControlList()), QStringList({ "B", "C" }));
    EXPECT_EQ(ws->ComponentCount(), 2);
    EXPECT_TRUE(ProbeLog().contains("notice B nkFilterDelete A ProbeObject_Destroy"));
    // C is neither above nor below Grandchild in the tree; the notice reaches it because both
    // belong to the same workspace.
    EXPECT_TRUE(ProbeLog().contains("notice C nkFilterDelete Grandchild ProbeObject_Destroy"));
}

TEST_F(WorkspaceControl, AFreedWorkspaceIsSilentAndAClearedOneIsNot)
{
    TWorkspace *ws = FWorkspace.get();
    TProbeObject *a = Probe(ws, "A", ws);
    Probe(ws, "B", a);
    Probe(ws, "C", ws);
    TProbeObject *receiver = Probe(nullptr, "Receiver", nullptr);
    // Receiver has no owner, so it is not among the workspace's own objects; the guard is what
    // makes notices reach it.
    TReceiverGuard guard({ receiver });

    ws->Clear(); // a live workspace: the notices of the objects it frees go out
    EXPECT_EQ(ws->ControlCount(), 0);
    EXPECT_EQ(ws->ComponentCount(), 0);
    // C is itself freed by the same Clear, so this line also shows that A goes while C is still
    // there to hear it.
    EXPECT_TRUE(ProbeLog().contains("notice C nkFilterDelete A ProbeObject_Destroy"));
    EXPECT_TRUE(ProbeLog().contains("notice Receiver nkFilterDelete B ProbeObject_Destroy"));

    Probe(ws, "D", ws);
    Probe(ws, "E", ws);
    // Without this the notices of the Clear above would still be in the log and the search for
    // "notice" below would find them.
    ProbeLog().clear();
    FWorkspace.reset(); // being freed: destroying first, so nothing is delivered
    EXPECT_TRUE(ProbeLog().filter("notice").isEmpty()) << qPrintable(ProbeLog().join('\n'));
    EXPECT_TRUE(ProbeLog().contains("destroy D owner-destroying parent= children=0"));
    // Being ownerless, Receiver outlives the workspace and is freed by hand.
    TComponent::Free(receiver);
}

TEST_F(WorkspaceControl, NoticesGoInOwnerOrderThenToReceiversNotToTheSender)
{
    TWorkspace *ws = FWorkspace.get();
    TProbeObject *a = Probe(ws, "A", ws);
    Probe(ws, "B", a);
    Probe(ws, "C", ws);
    TProbeObject *first = Probe(nullptr, "First", nullptr);
    TProbeObject *second = Probe(nullptr, "Second", nullptr);
    TReceiverGuard guard({ first, second });

    // The whole log is compared, so the missing line for A shows that the sender is skipped. It
    // also means that creating and parenting the probes may not log anything, since the log was
    // last cleared in SetUp.
    a->SendWorkspaceNotice(nkFilterChange, "x", "Probe_Set");
    EXPECT_EQ(ProbeLog(),
              QStringList({ "notice B nkFilterChange A Probe_Set",
                            "notice C nkFilterChange A Probe_Set",
                            "notice First nkFilterChange A Probe_Set",
                            "notice Second nkFilterChange A Probe_Set" }));

    ProbeLog().clear();
    ws->SendNotice(nkWorkspaceLoad, "WorkspaceList_Load"); // no sender: every object
    // Five lines: A, B and C from the workspace, then First and Second from the guard. With no
    // sender nobody is skipped, and the log shows "-" in the sender's place.
    EXPECT_EQ(ProbeLog().size(), 5);
    EXPECT_EQ(ProbeLog().first(), "notice A nkWorkspaceLoad - WorkspaceList_Load");

    ProbeLog().clear();
    first->SendWorkspaceNotice(nkFilterChange, "Probe_Set"); // no workspace: nothing
    EXPECT_TRUE(ProbeLog().isEmpty());
    TComponent::Free(first);
    TComponent::Free(second);
}

TEST_F(WorkspaceControl, FindsByNameAndUidAmongDirectChildren)
{
    TWorkspace *ws = FWorkspace.get();
    TProbeObject *sales = Probe(ws, "Sales", ws);
    Probe(ws, "Deep", sales);

    TWorkspaceControl *found = nullptr;
    // The name matches in spite of the blanks around it and the other letter case.
    EXPECT_TRUE(ws->FindControlByName("  sALES ", found));
    EXPECT_EQ(found, sales);
    EXPECT_FALSE(ws->FindControlByName("Deep", found)); // grandchildren are not looked at
    // The id gets the same treatment: one leading blank and lower-case letters still match.
    EXPECT_TRUE(ws->FindControlByUid(" " + sales->Uid().toLower(), found));
    EXPECT_EQ(found, sales);

    // FindComponent ignores case but does not trim.
    EXPECT_TRUE(ws->FindWorkspaceControl("deep"));
    EXPECT_FALSE(ws->FindWorkspaceControl(" deep"));
    // The class searches return the first match in owner order, and Sales was created before Deep.
    // A base class matches its descendants, so TWorkspaceControl finds Sales too. The workspace
    // does not count itself, hence the null for TWorkspace.
    EXPECT_EQ(ws->FindComponentByClass(&TProbeObject::staticMetaObject), sales);
    EXPECT_EQ(ws->FindComponentByClass(&TWorkspaceControl::staticMetaObject), sales);
    EXPECT_EQ(ws->FindComponentByClass(&TWorkspace::staticMetaObject), nullptr);
    // Unlike FindWorkspaceControl, this search trims the name. Components(1) is Deep, the second
    // object created.
    EXPECT_EQ(ws->FindComponentByClassName(&TWorkspaceControl::staticMetaObject, " deep "),
              ws->Components(1));
}

TEST_F(WorkspaceControl, IdsDesignNamesAndInspectorValues)
{
    TWorkspace *ws = FWorkspace.get();
    TProbeObject *a = Probe(ws, "A", ws);
    TProbeObject *b = Probe(ws, "B", ws);
    // Braces around upper-case hex digits in groups of 8-4-4-4-12; lower-case letters would fail
    // the match.
    const QRegularExpression form(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    EXPECT_TRUE(form.match(a->Uid()).hasMatch()) << qPrintable(a->Uid());
    EXPECT_NE(a->Uid(), b->Uid());

    // Asked of the class, without an instance, and of an object.
    EXPECT_EQ(TWorkspaceControl::DesignName(&TWorkspace::staticMetaObject), "Workspace");
    EXPECT_EQ(TWorkspaceControl::DesignCaption(&TProbeObject::staticMetaObject), "Probe Object");
    EXPECT_EQ(a->DesignName(), "ProbeObject");
    // The base class and a null class both give an empty name.
    EXPECT_EQ(TWorkspaceControl::DesignName(&TWorkspaceControl::staticMetaObject), "");
    EXPECT_EQ(TWorkspaceControl::DesignName(nullptr), "");

    a->SetColor(mcTeal);
    // Bits 0 and 2 are set, and the inspector must show them as the names tsNone and tsBoldItalic.
    a->SetStyles(0b0101);
    a->SetCount(3);
    EXPECT_EQ(a->InspectorValue("Color"), QVariant("mcTeal"));
    // Asked in lower case and not set by this test, so the lookup ignores case and spTop is the
    // starting value.
    EXPECT_EQ(a->InspectorValue("position"), QVariant("spTop"));
    EXPECT_EQ(a->InspectorValue("Styles"), QVariant("[tsNone, tsBoldItalic]"));
    EXPECT_EQ(a->InspectorValue("Total"), QVariant(6));
    EXPECT_EQ(a->InspectorValue("Tag"), QVariant(0));
    EXPECT_FALSE(a->InspectorValue("NoSuchProperty").isValid()); // Empty, no crash
    EXPECT_FALSE(a->InspectorValue("").isValid());

    EXPECT_EQ(a->Workspace(), ws);
    EXPECT_EQ(GetObjectWorkspace(a), ws);
    EXPECT_EQ(GetObjectWorkspace(ws), nullptr);
    EXPECT_TRUE(a->InheritsFrom(&TWorkspaceControl::staticMetaObject));
    EXPECT_FALSE(a->InheritsFrom(&TWorkspace::staticMetaObject));
}

TEST_F(WorkspaceControl, CategoriesTrimmedOnceInOwnerOrder)
{
    TWorkspace *ws = FWorkspace.get();
    Probe(ws, "A", ws)->SetCategory(" Sales ");
    Probe(ws, "B", ws)->SetCategory("");
    Probe(ws, "C", ws)->SetCategory("Plan");
    Probe(ws, "D", ws)->SetCategory("Sales");
    // The old entry must be gone afterwards, so the call replaces the list instead of adding to
    // it. " Sales " and "Sales" become one entry at the place of the first, and the empty category
    // of B is left out.
    QStringList categories { "stale" };
    ws->LoadCategories(categories);
    EXPECT_EQ(categories, QStringList({ "Sales", "Plan" }));
}

TEST_F(WorkspaceControl, CaptionShowsModified)
{
    FWorkspace->SetFileName("Sales");
    EXPECT_EQ(FWorkspace->Caption(), "Sales");
    EXPECT_EQ(FWorkspace->FullFile(), "Workspace/Sales");
    // The star belongs to the caption alone; it is not part of the name given to SetFileName.
    FWorkspace->SetModified(true);
    EXPECT_EQ(FWorkspace->Caption(), "Sales*");
}
