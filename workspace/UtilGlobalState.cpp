/*
 * Creates the add-in's global objects at the start and frees them at the end. InitializeGlobals
 * sets the defaults, creates a private working folder, reads the stored settings over the defaults
 * and connects the logon hooks; FinalizeGlobals detaches those hooks, saves the settings, ends the
 * session and then frees the objects. The globals are plain pointers, so the two routines must run
 * in pairs: a second start without an end would overwrite them without freeing the objects. The
 * order of the steps matters in both.
 */
#include "workspace/UtilGlobalState.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/WinServerFile.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilRegistry.h"
#include "core/logic/UtilString.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/UtilGlobalStubs.h"
#include "workspace/UtilWorkspaceHooks.h"
#include "workspace/WorkspaceList.h"

#include <QDir>
#include <QIcon>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These texts name the stored entries. ReadSettings and WriteSettings share them; after a change,
// values saved under the old text are no longer found.
const char *const SettingsSection = "Settings";
const char *const AutomaticRefreshKey = "AutomaticRefresh";
const char *const SaveInputImmediatelyKey = "SaveInputImmediately";
const char *const SaveToCommentKey = "SaveToComment";
// Set to a true word ("1", "True", ...) on the developers' machines.
const char *const DeveloperVariable = "MORVEX_DEVELOPER";

// While this is null, InitializeGlobals creates a TNoticeRecorder instead.
TNoticeReceiverFactory NoticeReceiverFactory = nullptr;

template<typename T> void DeleteGlobal(T *&ioGlobal)
{
    // The global is set to null before the destructor runs, so code called from the destructor
    // already sees null. A global that is null from the start is left alone.
    delete std::exchange(ioGlobal, nullptr);
}

// Each variable's present value is passed along as the fallback, so the defaults must be assigned
// before this runs.
void ReadSettings()
{
    TRegistry store(QString::fromLatin1(SettingsSection));
    const QString section;
    AutomaticRefresh
        = store.ReadBool(section, QString::fromLatin1(AutomaticRefreshKey), AutomaticRefresh);
    SaveInputImmediately = store.ReadBool(
        section, QString::fromLatin1(SaveInputImmediatelyKey), SaveInputImmediately);
    SaveToComment = store.ReadBool(section, QString::fromLatin1(SaveToCommentKey), SaveToComment);
}

// Must cover the same entries as ReadSettings. A further setting needs a line in both and a
// default in InitializeGlobals.
void WriteSettings()
{
    TRegistry store(QString::fromLatin1(SettingsSection));
    const QString section;
    store.WriteBool(section, QString::fromLatin1(AutomaticRefreshKey), AutomaticRefresh);
    store.WriteBool(section, QString::fromLatin1(SaveInputImmediatelyKey), SaveInputImmediately);
    store.WriteBool(section, QString::fromLatin1(SaveToCommentKey), SaveToComment);
}

} // namespace

quint32 LocaleToLcid(const QLocale &iLocale)
{
    struct TLcid
    {
        QLocale::Language Language;
        QLocale::Territory Territory; // AnyTerritory: the language's default
        quint32 Lcid;
    };
    // The first matching row wins, so a language's rows with a territory must stand before its
    // AnyTerritory row. German in Austria stops at 3079; German in Germany passes the Austrian and
    // Swiss rows and gets 1031.
    static const TLcid table[] = {
        { QLocale::German, QLocale::Austria, 3079 },
        { QLocale::German, QLocale::Switzerland, 2055 },
        { QLocale::German, QLocale::AnyTerritory, 1031 },
        { QLocale::English, QLocale::UnitedKingdom, 2057 },
        { QLocale::English, QLocale::AnyTerritory, 1033 },
        { QLocale::French, QLocale::Switzerland, 4108 },
        { QLocale::French, QLocale::AnyTerritory, 1036 },
        { QLocale::Italian, QLocale::AnyTerritory, 1040 },
        { QLocale::Spanish, QLocale::AnyTerritory, 3082 },
        { QLocale::Dutch, QLocale::AnyTerritory, 1043 },
        { QLocale::Portuguese, QLocale::Brazil, 1046 },
        { QLocale::Portuguese, QLocale::AnyTerritory, 2070 },
        { QLocale::Polish, QLocale::AnyTerritory, 1045 },
        { QLocale::Czech, QLocale::AnyTerritory, 1029 },
        { QLocale::Danish, QLocale::AnyTerritory, 1030 },
        { QLocale::Swedish, QLocale::AnyTerritory, 1053 },
        { QLocale::Finnish, QLocale::AnyTerritory, 1035 },
        { QLocale::NorwegianBokmal, QLocale::AnyTerritory, 1044 },
        { QLocale::Japanese, QLocale::AnyTerritory, 1041 },
        { QLocale::Chinese, QLocale::AnyTerritory, 2052 },
        { QLocale::Russian, QLocale::AnyTerritory, 1049 },
        { QLocale::Turkish, QLocale::AnyTerritory, 1055 },
    };
    for (const TLcid &entry : table) {
        if (entry.Language == iLocale.language()
            && (entry.Territory == QLocale::AnyTerritory || entry.Territory == iLocale.territory()))
            return entry.Lcid;
    }
    // A language without a row gets the same number as English outside the United Kingdom.
    return 1033;
}

// Only builds the path and creates nothing. A relative XDG_RUNTIME_DIR is ignored, because it
// would depend on the current directory.
QString WorkingFolderPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir(runtime).filePath(QStringLiteral("MorvexAddin"));
    // The temporary folder is usually shared by all users, so the name carries the effective user
    // id: user 1000 gets a folder ending in "-1000".
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("MorvexAddin-") + QString::number(::geteuid()));
}

bool IsPrivateFolder(const QString &iPath)
{
    struct stat info;
    // lstat describes a link itself and not its target, so a link to a folder fails the S_ISDIR
    // test below. The empty path is what FinalizeGlobals passes when no folder was made.
    if (iPath.isEmpty() || ::lstat(QFile::encodeName(iPath).constData(), &info) != 0)
        return false;
    // The mask keeps the set-id and sticky bits besides the permissions, and the match is exact:
    // 0700 passes, 0750 and 01700 do not.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

QString CreateWorkingFolder()
{
    const QString path = WorkingFolderPath();
    // mkdir never follows a link at the path: a link there makes it fail with EEXIST, and the
    // check below then refuses it.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // A folder left by an earlier run is used again if it passes the same test as a new one. An
    // empty result means that there is no working folder.
    return IsPrivateFolder(path) ? path : QString();
}

// Takes effect at the next InitializeGlobals; a receiver that already exists is not replaced.
void SetNoticeReceiverFactory(TNoticeReceiverFactory iFactory)
{
    NoticeReceiverFactory = iFactory;
}

void InitializeGlobals()
{
    // 1.
    DebugMode = false;
    // 2. The settings before the recent list.
    AddinConnection = new TConnection;
    AddinConnection->LoadRegistry();
    AddinConnection->LoadRecentRegistry();
    // 3. Without a consolidation its disconnecting setters do nothing.
    LayoutClipboard = new TConsolidateLayout(nullptr);
    // 4.
    DateDimensions = new QStringList;
    TimeDimensions = new QStringList;
    // 5.
    UserLcid = LocaleToLcid(QLocale::system());
    NoticeReceiver = NoticeReceiverFactory ? NoticeReceiverFactory() : new TNoticeRecorder;
    // The list holds the same pointer without owning it; the object is freed through
    // NoticeReceiver.
    NoticeReceivers = { NoticeReceiver };
    ExcelUpdater = new TExcelUpdate;
    // 6.
    DeveloperMode = TextToBoolDefault(qEnvironmentVariable(DeveloperVariable), false);
    // May be empty when the folder could not be made or was refused; the start goes on regardless.
    WorkingFolder = CreateWorkingFolder();
    // 7.
    InvariantFormatSettings = TFormatSettings();
    // Fixed patterns that do not follow the user's locale, with short and long forms alike.
    // Milliseconds come after a third colon, as in 09:05:07:030.
    InvariantFormatSettings.DecimalSeparator = u'.';
    InvariantFormatSettings.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    InvariantFormatSettings.LongDateFormat = QStringLiteral("yyyy-MM-dd");
    InvariantFormatSettings.ShortTimeFormat = QStringLiteral("HH:mm:ss:zzz");
    InvariantFormatSettings.LongTimeFormat = QStringLiteral("HH:mm:ss:zzz");
    // 8. Not the application's icon: that one is the host's.
    AddinIcon = StyleModuleForm ? ImageListIcon(StyleModuleForm->FormIcon, 0) : QIcon();
    // 9. Null without the inspector's entries (the model's own tests).
    if (WorkspaceHooks().CreateInspectorRegistry)
        InspectorRegistry = WorkspaceHooks().CreateInspectorRegistry();
    // 10.
    InputEditMode = 0;
    // Defaults for the first start; ReadSettings in step 13 relies on them.
    AutomaticRefresh = true;
    SaveInputImmediately = true;
    SaveToComment = true;
    // 11.
    VisualClipboard = new QStringList;
    // 12.
    OpenWorkspaces = new TWorkspaceList(1024);
    // 13.
    ReadSettings();

    LogonHooks().EmptyWorkspaces = [] {
        // The hook looks at the global when it is called, not when it is set, so it needs the null
        // test.
        if (OpenWorkspaces)
            OpenWorkspaces->Clear();
    };
    LogonHooks().SetDebugMode = [](bool iDebugMode) { DebugMode = iDebugMode; };
}

void FinalizeGlobals()
{
    // Comes first: a logon call during the steps below can no longer reach the workspace list
    // through the callbacks.
    LogonHooks() = TLogonHooks();
    // 1.
    WriteSettings();
    // 2. No notice reaches the host or the panes any more.
    NoticeReceivers.clear();
    // 3. "DISCONNECT" only with an open session.
    if (AddinConnection)
        Disconnect();
    // 4. Only the folder made at the start, and only while it is still a private folder.
    if (IsPrivateFolder(WorkingFolder))
        DeleteDirectory(WorkingFolder);
    // Emptied even when the folder was left in place, so a repeated call finds no path to delete.
    WorkingFolder.clear();
    // 5. Every freed global is null at once: a command tests AddinConnection before it sends.
    DeleteGlobal(AddinConnection);
    DeleteGlobal(LayoutClipboard);
    DeleteGlobal(DateDimensions);
    // The receiver is released through TComponent::Free and not by DeleteGlobal. NoticeReceivers
    // was emptied in step 2, so no pointer to it remains there.
    TComponent::Free(std::exchange(NoticeReceiver, nullptr));
    DeleteGlobal(ExcelUpdater);
    // The registry came from a hook and goes back through the matching one. The global is null
    // before that call, and without a registry the hook is not called.
    if (TInspectorView *registry = std::exchange(InspectorRegistry, nullptr);
        registry && WorkspaceHooks().FreeInspectorRegistry)
        WorkspaceHooks().FreeInspectorRegistry(registry);
    DeleteGlobal(TimeDimensions);
    DeleteGlobal(VisualClipboard);
    // The list's destructor runs when AddinConnection and NoticeReceiver are already null, so code
    // it reaches must test them before use.
    DeleteGlobal(OpenWorkspaces);
    // The icon is a value and not a pointer; assigning an empty one releases its images now
    // instead of when static objects are destroyed.
    AddinIcon = QIcon();
}
