// The workspace's server file through the stand-in server: GET FILE and SET FILE as sent, the
// file they leave, and the failures that must leave the workspace as it was.

#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include "tests/support/LogonServerFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class WorkspaceServer : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        if (HasFatalFailure())
            return;
        Logon();
        TProbeObject::Register();
    }

    // A workspace of that file name with two objects, one inside the other.
    static TOwned<TWorkspace> Filled(const QString &iFileName)
    {
        TOwned<TWorkspace> workspace(new TWorkspace);
        workspace->SetFileName(iFileName);
        workspace->SetInfo("Owner's view\r\nsecond line");
        auto *outer = new TProbeObject(workspace.get());
        QString error;
        EXPECT_TRUE(outer->SetName("Outer", error));
        outer->SetParent(workspace.get());
        outer->SetLines({ "North", QString(70, u'x') });
        auto *inner = new TProbeObject(workspace.get());
        EXPECT_TRUE(inner->SetName("Inner", error));
        inner->SetParent(outer);
        return workspace;
    }

    static QString Text(const TWorkspace *iWorkspace)
    {
        QString text;
        QString error;
        EXPECT_TRUE(SaveWorkspaceToText(iWorkspace, text, error));
        return text;
    }

    static QString FileText(const QString &iName)
    {
        QFile file(FServer->FilesDir() + QStringLiteral("/Workspace/") + iName);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return QString::fromUtf8(file.readAll());
    }
};

} // namespace

TEST_F(WorkspaceServer, SaveThenLoadGivesTheSameText)
{
    const auto workspace = Filled("Round");
    workspace->SetModified(true);
    const QString text = Text(workspace.get());
    QString error;
    ASSERT_TRUE(workspace->Save(error)) << qPrintable(error);
    EXPECT_FALSE(workspace->Modified());

    // One "TEXT=" line per text line, unchanged; no empty last one for the final line break.
    QStringList lines { "SET FILE", "FILE=[Workspace/Round]" };
    for (const QString &line : text.split("\r\n", Qt::SkipEmptyParts))
        lines.append("TEXT=" + line);
    ASSERT_EQ(Bodies().size(), 1);
    EXPECT_EQ(Bodies().at(0), Request(lines));
    EXPECT_EQ(FileText("Round"), text);

    ASSERT_TRUE(FServer->ClearLog());
    TOwned<TWorkspace> loaded(new TWorkspace);
    loaded->SetFileName("Round");
    loaded->SetModified(true);
    ASSERT_TRUE(loaded->Reload(error)) << qPrintable(error);
    EXPECT_FALSE(loaded->Modified());
    EXPECT_EQ(Text(loaded.get()), text);
    EXPECT_EQ(Bodies(), QList<QByteArray>({ Request({ "GET FILE", "FILE=[Workspace/Round]" }) }));
    auto *inner = static_cast<TProbeObject *>(loaded->FindComponent("Inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Owner(), loaded.get());
    EXPECT_EQ(inner->Workspace(), loaded.get());
    EXPECT_EQ(inner->Parent()->Name(), "Outer");
    EXPECT_FALSE(inner->IsLoading());
}

TEST_F(WorkspaceServer, TheDemosEmptyFileLoadsAsAnEmptyWorkspace)
{
    const auto workspace = Filled("Empty");
    const QString uid = workspace->Uid();
    QString error;
    ASSERT_TRUE(workspace->LoadComponents(error)) << qPrintable(error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(workspace->ComponentCount(), 0);
    EXPECT_EQ(workspace->Uid(), uid);
}

TEST_F(WorkspaceServer, AReplyWithoutTextFailsWithAnEmptyErrorAndKeepsTheWorkspace)
{
    const auto workspace = Filled("Sales");
    const QString before = Text(workspace.get());
    ReplyWith("GET FILE", Reply({ { "Line", "String" } }, { { "object TWorkspace" } }));
    QString error = "stale";
    EXPECT_FALSE(workspace->LoadComponents(error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(Text(workspace.get()), before);
}

// A failed reload used to empty the workspace first; the next save then wrote the empty (or
// half-read) workspace over the server file.
TEST_F(WorkspaceServer, AFailedReloadLeavesTheWorkspaceAsItWas)
{
    {
        QFile broken(FServer->FilesDir() + "/Workspace/Broken");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("object TWorkspace\r\n  object A: TProbeObject\r\n  end\r\n"
                     "  object B: TProbeObject\r\n    Count = = 1\r\n  end\r\nend\r\n");
    }
    const struct
    {
        const char *Name;
        const char *FileName;
        const char *Error;
    } cases[] = {
        { "refused: no such file", "Missing", "Error: File \"Workspace/Missing\" not found." },
        { "a broken text", "Broken", "Error loading components." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto workspace = Filled(c.FileName);
        workspace->SetModified(true);
        TWorkspaceControl *outer = nullptr;
        ASSERT_TRUE(workspace->FindWorkspaceControl("Outer", outer));
        const QString before = Text(workspace.get());
        ProbeLog().clear();
        QString error;
        EXPECT_FALSE(workspace->Reload(error));
        // The server's refusal as the connection words it (its text, then the command).
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.Error))) << qPrintable(error);
        EXPECT_TRUE(workspace->Modified());
        EXPECT_EQ(Text(workspace.get()), before);
        TWorkspaceControl *after = nullptr;
        EXPECT_TRUE(workspace->FindWorkspaceControl("Outer", after));
        EXPECT_EQ(after, outer); // the same objects, not copies
        EXPECT_TRUE(ProbeLog().filter("notice").isEmpty()); // nothing was freed
    }
}

// Values go into command lines as they stand: a file name holding CR or LF would add
// parameter lines to the command.
TEST_F(WorkspaceServer, ALineBreakInAValueSendsNothing)
{
    const auto workspace = Filled("Sales\r\nTEXT=injected");
    QString error;
    EXPECT_FALSE(workspace->Save(error));
    EXPECT_EQ(error, "A value holds a line break; the command was not sent.");
    EXPECT_FALSE(workspace->Reload(error));
    EXPECT_EQ(error, "A value holds a line break; the command was not sent.");
    workspace->SetFileName("Sales\nx");
    EXPECT_FALSE(workspace->LoadComponents(error));
    EXPECT_TRUE(Bodies().isEmpty());
    EXPECT_EQ(workspace->ComponentCount(), 2);
}

TEST_F(WorkspaceServer, ServerErrorsOfSaveComeBackUnshown)
{
    const auto workspace = Filled("Sales");
    workspace->SetModified(true);
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SET FILE" }, { "Refuse", true } }));
    TModalResponderGuard guard(ModalDone(0));
    QString error;
    EXPECT_FALSE(workspace->Save(error));
    EXPECT_NE(error, "");
    EXPECT_TRUE(workspace->Modified());
    EXPECT_TRUE(guard.Shown().isEmpty());
}
