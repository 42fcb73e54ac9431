/*
 * Keeps two trees of keys and values, one per root, each in its own text file that processes
 * share. Reads go through Snapshot, which returns an immutable tree, taken from a process-wide
 * cache while the file's stamp still matches. Writes go through Modify, which holds the root's
 * lock while it gets the current tree, applies a caller's change and replaces the file. A TRegKey
 * holds just a root, a path and the last error, never a node, so each call looks the path up again
 * and sees what other processes wrote. A key must be opened before use: on a closed one, reads
 * give defaults and writes fail.
 */
#include "platform/registry/Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What identifies one version of a root file: a write replaces the file, so the inode changes
// along with the size and times.
struct TFileStamp
{
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    qint64 ModifiedNs = 0;
    // The change time also moves on a rename or a permission change, and so catches an edit whose
    // modification time was set back.
    qint64 ChangedNs = 0;

    static TFileStamp Of(const struct stat &iStat)
    {
        return { iStat.st_dev,
                 iStat.st_ino,
                 iStat.st_size,
                 qint64(iStat.st_mtim.tv_sec) * 1000000000 + iStat.st_mtim.tv_nsec,
                 qint64(iStat.st_ctim.tv_sec) * 1000000000 + iStat.st_ctim.tv_nsec };
    }
    bool operator==(const TFileStamp &) const = default;
};

// A parsed tree with the stamp of the file it came from. The tree is const and shared, so a reader
// can go on using it after the entry has been replaced.
struct TCacheEntry
{
    TFileStamp Stamp;
    std::shared_ptr<const TRegNode> Tree;
};

// Guards Cache. It is held for a lookup or an insert, not during file access or parsing.
QMutex CacheMutex;
QHash<QString, TCacheEntry> Cache; // by file path

QMutex ReportMutex;
TRegistryReportHandler ReportHandler;

void Report(const QString &iMessage)
{
    // The handler is copied under the mutex and called after its release, so a handler may itself
    // call SetRegistryReportHandler without deadlock.
    TRegistryReportHandler handler;
    {
        QMutexLocker locker(&ReportMutex);
        handler = ReportHandler;
    }
    if (handler)
        handler(iMessage);
    else
        qWarning().noquote() << iMessage;
}

// Reads errno at the moment of the call, so it has to run before another system call can overwrite
// the value.
QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One shared empty tree per root, built on first use, so a missing or unreadable file costs no
// allocation and callers never get a null tree.
std::shared_ptr<const TRegNode> EmptyTree(TRegRoot iRoot)
{
    static const auto user = std::make_shared<const TRegNode>(RegRootName(TRegRoot::CurrentUser));
    static const auto machine
        = std::make_shared<const TRegNode>(RegRootName(TRegRoot::LocalMachine));
    return iRoot == TRegRoot::LocalMachine ? machine : user;
}

void RememberTree(const QString &iPath,
                  const TFileStamp &iStamp,
                  std::shared_ptr<const TRegNode> iTree)
{
    QMutexLocker locker(&CacheMutex);
    Cache.insert(iPath, { iStamp, std::move(iTree) });
}

// Reads the whole file; a missing file gives true with oExists false.
bool ReadRootFile(
    const QString &iPath, QByteArray &oBytes, TFileStamp &oStamp, bool &oExists, QString &oError)
{
    oBytes.clear();
    oExists = false;
    const int fd = ::open(QFile::encodeName(iPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        oError = QStringLiteral("Cannot read the registry file \"%1\": %2").arg(iPath, ErrnoText());
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        // The stamp is taken before the bytes: if the file is altered in place during the read,
        // the stamp is the older one, and a later comparison fails and leads to a fresh read.
        oStamp = TFileStamp::Of(st);
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            // Zero means end of file and success; a negative count is a real error, since EINTR
            // was handled above. A 70000-byte file may arrive as 65536, then 4464, then 0.
            if (count <= 0) {
                ok = count == 0;
                break;
            }
            oBytes.append(buffer, count);
        }
    }
    // The message is built before close, which could change errno.
    if (!ok)
        oError = QStringLiteral("Cannot read the registry file \"%1\": %2").arg(iPath, ErrnoText());
    ::close(fd);
    oExists = ok;
    return ok;
}

bool EnsureFolder(const QString &iDir, QString &oError)
{
    if (QFileInfo(iDir).isDir())
        return true;
    const QString parent = QFileInfo(iDir).absolutePath();
    // Parents are made with default permissions, but the last folder is made by mkdir so that it
    // is open to its owner alone from the start. The second isDir check accepts a folder that
    // another process created in between. A folder that already exists keeps its permissions.
    if ((QDir().mkpath(parent) && ::mkdir(QFile::encodeName(iDir).constData(), 0700) == 0)
        || QFileInfo(iDir).isDir())
        return true;
    oError = QStringLiteral("Cannot create the registry folder \"%1\": %2").arg(iDir, ErrnoText());
    return false;
}

// The exclusive lock of one root across processes (and threads: each holder opens its own
// descriptor). Released when the descriptor closes.
class TRootLock
{
public:
    ~TRootLock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    // Call it once per object, with the folder already in place. It blocks until the lock is free.
    // After a failure the destructor still closes a descriptor that was opened.
    bool Acquire(const QString &iFilePath, QString &oError)
    {
        // The lock is on a separate file because a write replaces the registry file: a lock on
        // that file would stay with the old inode, and the next process would lock the new one at
        // the same time.
        const QString lockPath = iFilePath + QStringLiteral(".lock");
        FFd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0) {
            oError = QStringLiteral("Cannot open the registry lock \"%1\": %2")
                         .arg(lockPath, ErrnoText());
            return false;
        }
        // A signal can interrupt the wait, which is then started again.
        while (::flock(FFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                oError = QStringLiteral("Cannot lock the registry lock \"%1\": %2")
                             .arg(lockPath, ErrnoText());
                return false;
            }
        }
        return true;
    }

private:
    int FFd = -1;
};

// Moves a file that does not parse out of the way, never over another file.
bool SetAside(const QString &iPath, QString &oAsideName)
{
    const QString stem = iPath + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int i = 0; i < 1000; ++i) {
        // The first try is the bare stem, then "-1", "-2" and so on up to "-999", for files set
        // aside within the same second.
        oAsideName = i == 0 ? stem : stem + QStringLiteral("-%1").arg(i);
        if (QFileInfo::exists(oAsideName))
            continue;
        // The first free name decides: a failed rename is not tried again under another name.
        return ::rename(QFile::encodeName(iPath).constData(),
                        QFile::encodeName(oAsideName).constData())
            == 0;
    }
    // All 1000 names are taken; errno is set by hand because the caller puts it in its message.
    errno = EEXIST;
    return false;
}

// Reads the root while holding its lock. A file that does not parse is kept aside under
// another name and the root starts empty; when it cannot be moved the load fails, so that
// nothing overwrites it.
bool LoadLocked(TRegRoot iRoot, const QString &iPath, TRegNode &oTree, QString &oError)
{
    QByteArray bytes;
    TFileStamp stamp;
    bool exists = false;
    oTree = TRegNode(RegRootName(iRoot));
    if (!ReadRootFile(iPath, bytes, stamp, exists, oError))
        return false;
    // A root that was never written is a valid empty tree, not an error.
    if (!exists)
        return true;
    QString parseError;
    if (ParseRegistryFile(bytes, iRoot, oTree, parseError))
        return true;
    // Start again from a clean root, so that nothing a failed parse put into the tree is kept.
    oTree = TRegNode(RegRootName(iRoot));
    QString aside;
    if (!SetAside(iPath, aside)) {
        oError = QStringLiteral("The registry file \"%1\" cannot be read (%2) and cannot be "
                                "moved aside: %3. It is left as it is; settings are not saved.")
                     .arg(iPath, parseError, ErrnoText());
        Report(oError);
        return false;
    }
    Report(QStringLiteral("The registry file \"%1\" cannot be read (%2). It was kept as \"%3\"; "
                          "the settings start empty.")
               .arg(iPath, parseError, aside));
    return true;
}

// Never returns null: when the file is missing or cannot be read, the result is an empty tree. The
// usual path takes no file lock, because writers replace the file whole. Don't call it while
// holding the lock of the same root: a broken file makes it take that lock through a second
// descriptor, and it would wait for itself.
std::shared_ptr<const TRegNode> Snapshot(TRegRoot iRoot)
{
    const QString path = RegistryFilePath(iRoot);
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return EmptyTree(iRoot);
    {
        QMutexLocker locker(&CacheMutex);
        const auto found = Cache.constFind(path);
        if (found != Cache.cend() && found->Stamp == TFileStamp::Of(st))
            return found->Tree;
    }
    QByteArray bytes;
    TFileStamp stamp;
    bool exists = false;
    QString error;
    if (!ReadRootFile(path, bytes, stamp, exists, error)) {
        Report(error);
        return EmptyTree(iRoot);
    }
    if (!exists)
        return EmptyTree(iRoot);
    auto tree = std::make_shared<TRegNode>();
    if (ParseRegistryFile(bytes, iRoot, *tree, error)) {
        // Stored with the stamp from the read, not the one from the stat above, as the file may
        // have been replaced between the two.
        RememberTree(path, stamp, tree);
        return tree;
    }
    // Broken: deal with it under the lock, as a writer would.
    TRootLock lock;
    if (!lock.Acquire(path, error)) {
        Report(error);
        return EmptyTree(iRoot);
    }
    // The file is read again under the lock, because another process may have set it aside or
    // written a good one while this one waited. This result is not cached; the next call does that
    // if the file is there.
    if (!LoadLocked(iRoot, path, *tree, error))
        return EmptyTree(iRoot);
    return tree;
}

// One write: lock the root, read it afresh, let iChange alter it (it tells whether it did),
// and replace the file.
bool Modify(TRegRoot iRoot, const std::function<bool(TRegNode &)> &iChange, QString &oError)
{
    const QString dir = RegistryDir();
    const QString path = RegistryFilePath(iRoot);
    if (!EnsureFolder(dir, oError))
        return false;
    TRootLock lock;
    if (!lock.Acquire(path, oError))
        return false;
    auto tree = std::make_shared<TRegNode>();
    // The file as this process last read or wrote it needs no parsing: a copy of that tree
    // is changed, and only the keys that change are formatted again.
    std::shared_ptr<const TRegNode> cached;
    struct stat current;
    // The stamp is compared after the lock is taken, so no other writer that uses the lock can
    // make the cached tree stale before the commit.
    if (::stat(QFile::encodeName(path).constData(), &current) == 0) {
        QMutexLocker locker(&CacheMutex);
        const auto found = Cache.constFind(path);
        if (found != Cache.cend() && found->Stamp == TFileStamp::Of(current))
            cached = found->Tree;
    }
    if (cached)
        *tree = *cached;
    else if (!LoadLocked(iRoot, path, *tree, oError))
        return false;
    // Nothing changed, so the file and its stamp stay as they are and other processes need not
    // read it again.
    if (!iChange(*tree))
        return true;

    // QSaveFile writes to a temporary file and renames it over the path on commit. Readers see the
    // old content or the new, and a failure leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        oError = QStringLiteral("Cannot write the registry file \"%1\": %2")
                     .arg(path, file.errorString());
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no check here: QSaveFile remembers a write error and commit then fails.
    file.write(FormatRegistryFile(*tree, iRoot));
    if (!file.commit()) {
        oError = QStringLiteral("Cannot write the registry file \"%1\": %2")
                     .arg(path, file.errorString());
        return false;
    }
    struct stat st;
    // Still under the lock, so the stamp is that of the file just committed, and the next read or
    // write can use this tree without parsing.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        RememberTree(path, TFileStamp::Of(st), std::move(tree));
    return true;
}

// Stops at the first bad name and puts it in oError. An empty path, which is the root, passes.
bool ValidPath(const QStringList &iPath, QString &oError)
{
    for (const QString &name : iPath) {
        if (!IsValidRegKeyName(name)) {
            oError = QStringLiteral("The key name \"%1\" holds control characters.").arg(name);
            return false;
        }
    }
    return true;
}

} // namespace

// The environment is read on each call. The override variable is used as the whole path; otherwise
// a fixed subfolder is added to the configuration folder.
QString RegistryDir()
{
    const QString dir = qEnvironmentVariable("MORVEX_REGISTRY_DIR");
    if (!dir.isEmpty())
        return QDir::cleanPath(dir);
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, like an unset one, since it would depend on the
    // working directory.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/morvex/registry"));
}

// The result is also the key into Cache, so a changed folder setting gets its own entries.
QString RegistryFilePath(TRegRoot iRoot)
{
    return RegistryDir() + u'/' + RegRootName(iRoot) + QStringLiteral(".reg");
}

// An empty handler brings back the output through qWarning.
void SetRegistryReportHandler(TRegistryReportHandler iHandler)
{
    QMutexLocker locker(&ReportMutex);
    ReportHandler = std::move(iHandler);
}

// TRegKey

bool TRegKey::Open(TRegRoot iRoot, const QString &iPath, bool iCanCreate)
{
    Close();
    FError.clear();
    const QStringList path = SplitRegPath(iPath);
    if (!ValidPath(path, FError))
        return false;
    const bool exists = Snapshot(iRoot)->FindPath(path);
    if (!exists && iCanCreate) {
        if (!Modify(
                iRoot,
                [&path](TRegNode &ioTree) {
                    bool created = false;
                    ioTree.MakePath(path, &created);
                    // False when another process made the key after the snapshot was taken: Modify
                    // then writes nothing and still succeeds.
                    return created;
                },
                FError))
            return false;
    } else if (!exists) {
        FError = QStringLiteral("The key \"%1\\%2\" does not exist.")
                     .arg(RegRootName(iRoot), path.join(u'\\'));
        return false;
    }
    FRoot = iRoot;
    FPath = path;
    FOpen = true;
    return true;
}

void TRegKey::Close()
{
    FOpen = false;
    FPath.clear();
}

// Touches no file and checks neither that the key exists nor that its names are valid; CheckOpen
// tests the names before a write. The copy is open only if this key is.
TRegKey TRegKey::SubKey(const QString &iPath) const
{
    TRegKey key = *this;
    key.FPath += SplitRegPath(iPath);
    key.FError.clear();
    return key;
}

// An open key can stop existing when it is deleted through another object or process.
bool TRegKey::Exists() const
{
    return FOpen && Snapshot(FRoot)->FindPath(FPath);
}

bool TRegKey::KeyExists(const QString &iSubPath) const
{
    return FOpen && Snapshot(FRoot)->FindPath(FPath + SplitRegPath(iSubPath));
}

QStringList TRegKey::KeyNames() const
{
    QStringList names;
    if (!FOpen)
        return names;
    // The local pointer keeps the tree alive while node and the names are read; node points into
    // it.
    const auto tree = Snapshot(FRoot);
    if (const TRegNode *node = tree->FindPath(FPath))
        for (const auto &key : node->Keys())
            names += key->Name();
    return names;
}

QStringList TRegKey::ValueNames() const
{
    QStringList names;
    if (!FOpen)
        return names;
    const auto tree = Snapshot(FRoot);
    if (const TRegNode *node = tree->FindPath(FPath))
        for (const TRegValue &value : node->Values())
            names += value.Name;
    return names;
}

// Absence is told by REG_NONE, so a value stored with that type counts as absent too.
bool TRegKey::ValueExists(const QString &iName) const
{
    return DataType(iName) != REG_NONE;
}

quint32 TRegKey::DataType(const QString &iName) const
{
    if (!FOpen)
        return REG_NONE;
    const auto tree = Snapshot(FRoot);
    const TRegNode *node = tree->FindPath(FPath);
    const TRegValue *value = node ? node->FindValue(iName) : nullptr;
    return value ? value->Type : quint32(REG_NONE);
}

// There is no conversion between types: a number 5 stored as REG_DWORD gives iDefault here. A
// stored empty string is returned as it is.
QString TRegKey::ReadString(const QString &iName, const QString &iDefault) const
{
    if (!FOpen)
        return iDefault;
    const auto tree = Snapshot(FRoot);
    const TRegNode *node = tree->FindPath(FPath);
    const TRegValue *value = node ? node->FindValue(iName) : nullptr;
    return value && value->Type == REG_SZ ? value->Text : iDefault;
}

quint32 TRegKey::ReadDword(const QString &iName, quint32 iDefault) const
{
    if (!FOpen)
        return iDefault;
    const auto tree = Snapshot(FRoot);
    const TRegNode *node = tree->FindPath(FPath);
    const TRegValue *value = node ? node->FindValue(iName) : nullptr;
    return value && value->Type == REG_DWORD ? value->Number : iDefault;
}

QByteArray TRegKey::ReadBinary(const QString &iName, const QByteArray &iDefault) const
{
    if (!FOpen)
        return iDefault;
    const auto tree = Snapshot(FRoot);
    const TRegNode *node = tree->FindPath(FPath);
    const TRegValue *value = node ? node->FindValue(iName) : nullptr;
    return value && value->Type == REG_BINARY ? value->Data : iDefault;
}

// Fills just the member that belongs to the type; ReadString looks at Text only when the type is
// REG_SZ. The dword and binary forms work the same way.
bool TRegKey::WriteString(const QString &iName, const QString &iValue)
{
    TRegValue value;
    value.Name = iName;
    value.Type = REG_SZ;
    value.Text = iValue;
    return WriteValue(value);
}

bool TRegKey::WriteDword(const QString &iName, quint32 iValue)
{
    TRegValue value;
    value.Name = iName;
    value.Type = REG_DWORD;
    value.Number = iValue;
    return WriteValue(value);
}

bool TRegKey::WriteBinary(const QString &iName, const QByteArray &iValue)
{
    TRegValue value;
    value.Name = iName;
    value.Type = REG_BINARY;
    value.Data = iValue;
    return WriteValue(value);
}

// If the key was deleted since it was opened, it is created again together with the value.
bool TRegKey::WriteValue(const TRegValue &iValue)
{
    if (!CheckOpen())
        return false;
    if (!IsValidRegValueName(iValue.Name)) {
        FError = QStringLiteral("The value name \"%1\" holds control characters.").arg(iValue.Name);
        return false;
    }
    const QStringList path = FPath;
    return Modify(
        FRoot,
        [&path, &iValue](TRegNode &ioTree) {
            bool created = false;
            TRegNode &node = ioTree.MakePath(path, &created);
            // SetValue has to stand first: with created in front, a new key would end the test
            // early and the value would not be set.
            return node.SetValue(iValue) || created;
        },
        FError);
}

// A missing key or value counts as success and leaves the file alone. Unlike WriteValue, it does
// not bring a deleted key back.
bool TRegKey::DeleteValue(const QString &iName)
{
    if (!CheckOpen())
        return false;
    const QStringList path = FPath;
    return Modify(
        FRoot,
        [&path, &iName](TRegNode &ioTree) {
            TRegNode *node = ioTree.FindPath(path);
            return node && node->RemoveValue(iName);
        },
        FError);
}

// Succeeds without a write if the key is already there.
bool TRegKey::CreateKey(const QString &iSubPath)
{
    if (!CheckOpen())
        return false;
    const QStringList path = FPath + SplitRegPath(iSubPath);
    if (!ValidPath(path, FError))
        return false;
    return Modify(
        FRoot,
        [&path](TRegNode &ioTree) {
            bool created = false;
            ioTree.MakePath(path, &created);
            return created;
        },
        FError);
}

// When iSubPath adds no names, this key itself is deleted; the object stays open, and a later
// write creates the key again. A key that is not there counts as deleted.
bool TRegKey::DeleteKey(const QString &iSubPath)
{
    if (!CheckOpen())
        return false;
    QStringList path = FPath + SplitRegPath(iSubPath);
    if (path.isEmpty()) {
        FError = QStringLiteral("The root key cannot be deleted.");
        return false;
    }
    // Splits the path into parent and last name: A, B, C becomes A, B and C. The empty path was
    // refused above, as takeLast needs an element.
    const QString name = path.takeLast();
    return Modify(
        FRoot,
        [&path, &name](TRegNode &ioTree) {
            TRegNode *parent = ioTree.FindPath(path);
            return parent && parent->RemoveKey(name);
        },
        FError);
}

// The first step of each write method. It clears the last error, so FError afterwards speaks of
// the current call.
bool TRegKey::CheckOpen()
{
    FError.clear();
    if (!FOpen) {
        FError = QStringLiteral("The registry key is not open.");
        return false;
    }
    return ValidPath(FPath, FError);
}
