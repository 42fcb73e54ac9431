// The add-in's start and end of its globals: the objects, the settings flags, the working
// folder, the session's end and the silence while the workspaces are freed.

#include "workspace/ItemsFilter.h"
#include "workspace/UtilGlobalState.h"
#include "workspace/UtilGlobalStubs.h"
#include "workspace/UtilWorkspaceHooks.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"
#include "workspace/tests/support/TestObjects.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/StyleModule.h"
#include "core/logic/UtilRegistry.h"
#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"

#include <QDir>
#include <QFile>
#include <QIcon>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records, when it is freed, whether the session had been ended by then.
class TSessionWatch : public TWorkspaceControl
{
public:
    explicit TSessionWatch(TComponent *iOwner, TServerFixture *iServer)
        : TWorkspaceControl(iOwner)
        , FServer(iServer)
    {
    }
    // Static, because the test reads it after the watch is gone. -1 means that no watch was
    // destroyed, 0 that one went with no DISCONNECT logged, 1 that the session had ended before
    // it.
    static inline int DisconnectsSeen = -1;

protected:
    ~TSessionWatch() override = default;
    void BeforeDestruction() override
    {
        // The server's log is counted at the moment of destruction, so a DISCONNECT sent later is
        // not included and the number proves the order.
        DisconnectsSeen = int(FServer->RequestLog("DISCONNECT").size());
        TWorkspaceControl::BeforeDestruction();
    }

private:
    TServerFixture *FServer; // Not owned.
};

// The tests call InitializeGlobals and FinalizeGlobals themselves, some of them several times. The
// set-up therefore removes the connection the base fixture made, and the tear-down ends only what
// a failed test left running.
class GlobalState : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The start makes the add-in's own connection.
        delete LogonConnection();
        // The connection object has just been deleted, so the global reference to it must be
        // cleared before the start sets its own.
        SetConnection(nullptr);
        TProbeObject::Register();
        // The log is shared by the whole process; entries of an earlier test would spoil the
        // counts.
        ProbeLog().clear();
    }

    void TearDown() override
    {
        // The pointer is set by the start and null after the end, so it tells whether the globals
        // still exist and keeps a finished test from ending them twice.
        if (OpenWorkspaces) // a test that failed half-way
            FinalizeGlobals();
        TLogonServerTest::TearDown();
    }

    // Reads the setting through a registry object of its own, so the answer comes from the store
    // and not from the global flag. "<absent>" tells a missing key from an empty value.
    static QString Stored(const char *iKey)
    {
        TRegistry store("Settings");
        return store.ReadString(QString(), QLatin1StringView(iKey), "<absent>");
    }

    // Uses lstat so that a link reports its own type and not that of its target; 0 means the path
    // could not be read.
    static mode_t Mode(const QString &iPath)
    {
        struct stat info;
        return ::lstat(QFile::encodeName(iPath).constData(), &info) == 0 ? info.st_mode : 0;
    }

    // A member, so it exists from before SetUp until after TearDown and thus during each start and
    // end.
    TStyleModuleForm FStyle;
};

} // namespace

TEST_F(GlobalState, StartAndEnd)
{
    // Set to the opposite first, so the check below shows that the start resets the flag.
    DebugMode = true;
    InitializeGlobals();
    EXPECT_FALSE(DebugMode);
    ASSERT_NE(AddinConnection, nullptr);
    ASSERT_NE(OpenWorkspaces, nullptr);
    EXPECT_EQ(OpenWorkspaces->Count(), 0);
    EXPECT_EQ(OpenWorkspaces->Hash().BucketCount(), 1024);
    ASSERT_NE(NoticeReceiver, nullptr);
    EXPECT_EQ(NoticeReceivers, TWorkspaceControlArray { NoticeReceiver });
    EXPECT_EQ(NoticeReceiver->DesignName(), "ExcelNotice");
    EXPECT_EQ(NoticeReceiver->Workspace(), nullptr);
    ASSERT_NE(ExcelUpdater, nullptr);
    EXPECT_EQ(ExcelUpdater->UpdateCount(), 0);
    // Without the inspector's entries (this folder's tests) there is no row registry.
    EXPECT_EQ(InspectorRegistry, nullptr);
    ASSERT_NE(DateDimensions, nullptr);
    ASSERT_NE(TimeDimensions, nullptr);
    ASSERT_NE(VisualClipboard, nullptr);
    EXPECT_TRUE(DateDimensions->isEmpty() && VisualClipboard->isEmpty());
    EXPECT_NE(LayoutClipboard, nullptr);
    EXPECT_NE(UserLcid, 0u);
    EXPECT_EQ(InputEditMode, 0);
    EXPECT_EQ(InvariantFormatSettings.DecimalSeparator, u'.');
    EXPECT_EQ(InvariantFormatSettings.ShortDateFormat, "yyyy-MM-dd");
    EXPECT_EQ(InvariantFormatSettings.LongTimeFormat, "HH:mm:ss:zzz");
    EXPECT_FALSE(AddinIcon.isNull());
    EXPECT_TRUE(LogonHooks().EmptyWorkspaces != nullptr);

    // A workspace notice reaches the receiver.
    TWorkspace *workspace = new TWorkspace;
    workspace->SetFileName("W");
    // The list takes the workspace over; the test does not free it, FinalizeGlobals does.
    ASSERT_TRUE(OpenWorkspaces->InsertWorkspace(workspace));
    workspace->SendNotice(nkWorkspaceNew, "Test");
    // The cast succeeds only if the receiver made by the start is a recorder, whose notices can
    // then be read.
    auto *recorder = dynamic_cast<TNoticeRecorder *>(NoticeReceiver);
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(recorder->Notices().size(), 1);
    EXPECT_EQ(recorder->Notices().at(0).NoticeInfo, "Test");

    FinalizeGlobals();
    // The list copies the pointer values when the loop begins, so the loop has to follow
    // FinalizeGlobals. The casts give pointers of different classes one element type.
    for (const void *global : { (const void *)AddinConnection,
                                (const void *)OpenWorkspaces,
                                (const void *)NoticeReceiver,
                                (const void *)ExcelUpdater,
                                (const void *)InspectorRegistry,
                                (const void *)DateDimensions,
                                (const void *)TimeDimensions,
                                (const void *)VisualClipboard })
        EXPECT_EQ(global, nullptr);
    EXPECT_TRUE(NoticeReceivers.isEmpty());
    EXPECT_TRUE(LogonHooks().EmptyWorkspaces == nullptr && LogonHooks().SetDebugMode == nullptr);
}

// The inspector's entries make the registry at step 9 (after the icon, before the settings
// flags) and free it between the update guard and the time dimensions.
TEST_F(GlobalState, TheRowRegistryComesThroughTheHooks)
{
    auto *registry = reinterpret_cast<TInspectorView *>(&FStyle); // never dereferenced
    QStringList log;
    // The hooks must be in place before InitializeGlobals. Each call writes down which globals
    // exist at that moment, which turns the order of steps into text that can be compared.
    WorkspaceHooks().CreateInspectorRegistry = [&] {
        log.append(QStringLiteral("create icon=%1 open=%2")
                       .arg(!AddinIcon.isNull())
                       .arg(OpenWorkspaces != nullptr));
        return registry;
    };
    WorkspaceHooks().FreeInspectorRegistry = [&](TInspectorView *iRegistry) {
        log.append(QStringLiteral("free same=%1 updater=%2 time=%3")
                       .arg(iRegistry == registry)
                       .arg(ExcelUpdater != nullptr)
                       .arg(TimeDimensions != nullptr));
    };
    InitializeGlobals();
    EXPECT_EQ(InspectorRegistry, registry);
    FinalizeGlobals();
    EXPECT_EQ(InspectorRegistry, nullptr);
    // The hooks are shared by the process and their lambdas refer to locals of this test. Left in
    // place, they would be called with dead references by the next start.
    WorkspaceHooks() = TWorkspaceHooks();
    EXPECT_EQ(log, QStringList({ "create icon=1 open=0", "free same=1 updater=0 time=1" }));
}

TEST_F(GlobalState, TheSettingsFlags)
{
    // A first start: all three true, stored at the end as "1".
    InitializeGlobals();
    EXPECT_TRUE(AutomaticRefresh && SaveInputImmediately && SaveToComment);
    FinalizeGlobals();
    for (const char *key : { "AutomaticRefresh", "SaveInputImmediately", "SaveToComment" })
        EXPECT_EQ(Stored(key), "1") << key;

    // One switched off on the ribbon is off after the next start.
    InitializeGlobals();
    // Changed in memory only; the check after the end shows that the value is stored as "0".
    SaveInputImmediately = false;
    FinalizeGlobals();
    EXPECT_EQ(Stored("SaveInputImmediately"), "0");
    // Back to true in memory, so the false seen after the next start can only have come from the
    // store.
    SaveInputImmediately = true;
    InitializeGlobals();
    EXPECT_TRUE(AutomaticRefresh);
    EXPECT_FALSE(SaveInputImmediately);
    EXPECT_TRUE(SaveToComment);
    FinalizeGlobals();
}

TEST_F(GlobalState, TheWorkingFolderIsPrivateAndGoesAtTheEnd)
{
    const struct
    {
        const char *Name;
        bool Runtime; // XDG_RUNTIME_DIR set
    } cases[] = { { "runtime folder", true }, { "temporary folder", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The variable stays unset for the rest of the test, so the case without it has to come
        // last.
        if (!c.Runtime)
            qunsetenv("XDG_RUNTIME_DIR");
        // The temporary folder is shared between users, so the name there ends in the effective
        // user id: id 1000 gives MorvexAddin-1000. The runtime folder belongs to one user and
        // needs no suffix.
        const QString expected = c.Runtime
            ? FSandbox.RuntimeDir() + "/MorvexAddin"
            : FSandbox.TempDir() + "/MorvexAddin-" + QString::number(::geteuid());
        InitializeGlobals();
        EXPECT_EQ(WorkingFolder, expected);
        // Type and permission bits are compared together: a real folder, open to its owner alone.
        EXPECT_EQ(Mode(expected), mode_t(S_IFDIR | 0700));
        // A nested folder with a file in it, because removing only an empty folder would not be
        // enough at the end.
        ASSERT_TRUE(QDir(expected).mkpath("sub/deeper"));
        QFile file(expected + "/sub/Book.xlsx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        FinalizeGlobals();
        EXPECT_TRUE(WorkingFolder.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(expected));
    }
}

TEST_F(GlobalState, ALinkOrAnOpenFolderAtThePathIsNeitherUsedNorEmptied)
{
    const QString path = FSandbox.RuntimeDir() + "/MorvexAddin";
    // Lies in the folder the link points to; it would vanish if the end emptied the working folder
    // through the link.
    const QString kept = FSandbox.SacrificialDir() + "/kept.txt";
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Make puts something unsuitable at the path before the start. Survivor is the file that must
    // still exist after the end.
    const struct
    {
        const char *Name;
        std::function<void()> Make;
        QString Survivor;
    } cases[] = {
        { "link to a folder", [&] { QFile::link(FSandbox.SacrificialDir(), path); }, kept },
        { "folder of mode 0755",
          [&] {
              // The mode is set separately after creation, since the mode of a new folder depends
              // on the process's umask.
              QDir().mkpath(path);
              ::chmod(QFile::encodeName(path).constData(), 0755);
              QFile inner(path + "/inner.txt");
              inner.open(QIODevice::WriteOnly);
          },
          path + "/inner.txt" },
        { "a file", [&] { QFile(path).open(QIODevice::WriteOnly); }, path },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Make();
        InitializeGlobals();
        // Empty means that no working folder is in use: the start neither takes over what it finds
        // nor moves to another place.
        EXPECT_TRUE(WorkingFolder.isEmpty());
        FinalizeGlobals();
        EXPECT_TRUE(QFileInfo::exists(c.Survivor));
        // exists follows links and is false for one whose target is gone, so the link itself is
        // asked for as well.
        EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        // Frees the path for the next case. A link must be removed as a single entry: treated as a
        // folder, it would lead removeRecursively to the kept file.
        QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively()
                                                                : QFile::remove(path);
    }
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST_F(GlobalState, TheSessionEndsBeforeTheWorkspacesAreFreed)
{
    for (const bool logon : { false, true }) {
        SCOPED_TRACE(logon ? "logged on" : "not logged on");
        InitializeGlobals();
        // Each start makes a new connection, so the address is set in both rounds. Without a
        // logon, the missing DISCONNECT is then due to the missing session and not to a missing
        // address.
        AddinConnection->SetHost(FServer->Host());
        AddinConnection->SetPort(FServer->Port());
        if (logon)
            Logon();
        // Drops the requests of the logon, so that only those of the end are counted.
        ASSERT_TRUE(FServer->ClearLog());
        ProbeLog().clear();

        // A workspace whose objects would notice a notice, and a receiver beside the start's.
        auto *workspace = new TWorkspace;
        workspace->SetFileName("W");
        QString error;
        auto *filter = new TItemsFilter(workspace);
        filter->SetName("Region", error);
        filter->SetParent(workspace);
        (new TProbeObject(workspace))->SetName("Watcher", error);
        // Owned by the workspace and freed with it, which is when it reads the server's log.
        new TSessionWatch(workspace, FServer);
        ASSERT_TRUE(OpenWorkspaces->InsertWorkspace(workspace));
        // Has no owner and is only listed as a receiver, so it outlives FinalizeGlobals and can be
        // examined before the test frees it.
        auto *probe = new TNoticeProbe;
        NoticeReceivers.append(probe);
        TSessionWatch::DisconnectsSeen = -1;

        FinalizeGlobals();
        const QList<QByteArray> bodies = Bodies();
        if (logon) {
            ASSERT_EQ(bodies.size(), 1);
            // Only the command line is compared; the lines after it are left open.
            EXPECT_TRUE(bodies.at(0).startsWith("DISCONNECT\r\n"));
            EXPECT_EQ(TSessionWatch::DisconnectsSeen, 1);
        } else {
            EXPECT_TRUE(bodies.isEmpty());
            // 0 and not -1: the watch was destroyed, and nothing had been sent by then.
            EXPECT_EQ(TSessionWatch::DisconnectsSeen, 0);
        }
        EXPECT_TRUE(ProbeLog().filter("notice ").isEmpty()) << qPrintable(ProbeLog().join('\n'));
        EXPECT_EQ(ProbeLog().filter("destroy ").size(), 1); // the watcher was freed
        // Freeing a workspace with named objects in it must not reach the receivers either.
        EXPECT_TRUE(probe->Notices.isEmpty());
        TComponent::Free(probe);
    }
}

// A territory with a number of its own wins, as de_AT with 3079. One without falls back to its
// language, so de_LU gets 1031 like de_DE. The C locale and a language that is not covered, such
// as sw_KE, get 1033, the number of en_US.
TEST(GlobalStateMapping, LocaleIdentifiers)
{
    const struct
    {
        const char *Locale;
        quint32 Lcid;
    } cases[] = {
        { "de_DE", 1031 }, { "de_AT", 3079 }, { "de_CH", 2055 }, { "de_LU", 1031 },
        { "en_US", 1033 }, { "en_GB", 2057 }, { "en_IE", 1033 }, { "C", 1033 },
        { "fr_FR", 1036 }, { "sw_KE", 1033 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Locale);
        EXPECT_EQ(LocaleToLcid(QLocale(QString::fromLatin1(c.Locale))), c.Lcid);
    }
}

// Exactly "1" switches the mode on; an empty value or "no" does not. As "1" stands between the
// two, the last round also shows that a later start switches the mode off again.
TEST_F(GlobalState, DeveloperModeFollowsItsVariable)
{
    for (const char *value : { "", "1", "no" }) {
        SCOPED_TRACE(value);
        qputenv("MORVEX_DEVELOPER", value);
        InitializeGlobals();
        EXPECT_EQ(DeveloperMode, QByteArray(value) == "1");
        FinalizeGlobals();
    }
    // The environment belongs to the process, so the variable would reach later tests.
    qunsetenv("MORVEX_DEVELOPER");
}
