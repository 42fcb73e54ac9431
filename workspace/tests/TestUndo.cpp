// Undo and redo: twenty slots with slot 0 the newest, one redo snapshot, the limit of
// 10,000,000 characters, and a failed conversion shown without a change.

#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include "core/forms/UtilModal.h"

#include <gtest/gtest.h>

namespace {

class Undo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TProbeObject::Register();
        FWorkspace->SetInfo("0");
    }

    void SetState(int iState) { FWorkspace->SetInfo(QString::number(iState)); }
    QString State() const { return FWorkspace->Info(); }
    int Filled() const
    {
        int count = 0;
        for (int i = 0; i < TWorkspace::UndoCount; ++i)
            count += FWorkspace->UndoText(i).isEmpty() ? 0 : 1;
        return count;
    }

    TOwned<TWorkspace> FWorkspace { new TWorkspace };
};

} // namespace

TEST_F(Undo, TwentyOneSnapshotsKeepTheLastTwenty)
{
    for (int i = 1; i <= 21; ++i) {
        FWorkspace->AddUndo();
        SetState(i);
    }
    EXPECT_EQ(Filled(), 20);
    EXPECT_TRUE(FWorkspace->UndoText(0).contains("Info = '20'"));
    EXPECT_TRUE(FWorkspace->UndoText(19).contains("Info = '1'")); // '0' was dropped
    for (int i = 20; i >= 1; --i) {
        ASSERT_TRUE(FWorkspace->LoadUndo());
        EXPECT_EQ(State(), QString::number(i));
    }
    EXPECT_FALSE(FWorkspace->LoadUndo());
    EXPECT_EQ(State(), "1");
}

TEST_F(Undo, UndoThenRedoAndOnlyOneStepOfRedo)
{
    EXPECT_FALSE(FWorkspace->LoadUndo()); // a fresh workspace
    EXPECT_FALSE(FWorkspace->LoadRedo());
    EXPECT_EQ(State(), "0");

    auto *probe = new TProbeObject(FWorkspace.get());
    probe->SetParent(FWorkspace.get());
    FWorkspace->AddUndo(); // state 0 with the probe
    SetState(1);
    FWorkspace->AddUndo();
    EXPECT_FALSE(FWorkspace->LoadRedo()); // AddUndo left no redo
    SetState(2);
    FWorkspace->SetModified(true);

    ASSERT_TRUE(FWorkspace->LoadUndo());
    EXPECT_EQ(State(), "1");
    ASSERT_TRUE(FWorkspace->LoadUndo());
    EXPECT_EQ(State(), "0");
    EXPECT_EQ(FWorkspace->ComponentCount(), 1);
    ASSERT_TRUE(FWorkspace->LoadRedo()); // only the state before the second undo
    EXPECT_EQ(State(), "1");
    EXPECT_TRUE(FWorkspace->Modified()); // undo and redo leave Modified alone
    EXPECT_TRUE(FWorkspace->RedoText().isEmpty()); // LoadRedo's own AddUndo emptied it
    EXPECT_FALSE(FWorkspace->LoadRedo());
    ASSERT_TRUE(FWorkspace->LoadUndo()); // the redo itself can be undone
    EXPECT_EQ(State(), "0");
}

TEST_F(Undo, ASnapshotAboveTheLimitEmptiesEverySlot)
{
    FWorkspace->AddUndo();
    FWorkspace->AddUndo();
    FWorkspace->SetInfo(QString(TWorkspace::UndoTextLimit, u'x'));
    FWorkspace->AddUndo();
    EXPECT_EQ(Filled(), 1);
    EXPECT_GT(FWorkspace->UndoText(0).size(), TWorkspace::UndoTextLimit);
    FWorkspace->SetInfo("small");
    FWorkspace->AddUndo();
    EXPECT_EQ(Filled(), 2);
}

TEST_F(Undo, AFailedConversionIsShownAndChangesNothing)
{
    // An enumeration value without an identifier has no written form.
    FWorkspace->AddUndo();
    const QString slot = FWorkspace->UndoText(0);
    FWorkspace->SetColor(TMainColor(200));
    TModalResponderGuard guard(ModalDone(0));
    FWorkspace->AddUndo();
    FWorkspace->AddRedo();
    ASSERT_EQ(guard.Shown().size(), 2);
    EXPECT_EQ(guard.Shown().at(0).Text, "Error saving components.");
    EXPECT_EQ(FWorkspace->UndoText(0), slot);
    EXPECT_EQ(FWorkspace->UndoText(1), "");
    EXPECT_EQ(FWorkspace->RedoText(), "");
}
