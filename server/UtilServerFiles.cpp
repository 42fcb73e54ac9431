/*
 * Carries out file operations on the tree below one root folder, for paths whose segments are
 * separated by "/" or "\". Each operation takes FLock, shared for reading and exclusive for
 * changes, has ResolveUnlocked turn the path into a local one, and then works on that local path
 * only. SetRoot has to come first, since paths are refused while the canonical root is empty.
 * Failures return false with a message that quotes the path as the caller gave it or as names
 * below the root. CopyFolder stands apart: it takes plain local folders and uses neither the root
 * nor the lock.
 */
#include "server/UtilServerFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <mutex>

namespace MorvexServer {

namespace {

bool IsSeparator(QChar iChar)
{
    return iChar == QLatin1Char('/') || iChar == QLatin1Char('\\');
}

QString Quoted(const QString &iKind, const QString &iPath, const char *iWhat)
{
    // One arg call fills in all three texts, so a "%2" inside a path stays as it is instead of
    // being replaced.
    return QStringLiteral("%1 \"%2\" %3").arg(iKind, iPath, QLatin1String(iWhat));
}

QString InvalidPath(const QString &iPath)
{
    return QStringLiteral("Invalid path \"%1\".").arg(iPath);
}

} // namespace

// Works on the text alone, without touching the disk. Repeated and trailing separators vanish, so
// "a//b\" gives "a" and "b"; an empty path or a single "/" succeeds with no segments, which
// callers take as the root. After a refusal oSegments may hold a part of the path.
bool SplitServerPath(const QString &iPath, QStringList &oSegments)
{
    oSegments.clear();
    if (iPath.size() >= 2 && IsSeparator(iPath.at(0)) && IsSeparator(iPath.at(1)))
        return false; // "\\server\share"
    QString current;
    const auto flush = [&]() {
        if (!current.isEmpty())
            oSegments.append(current);
        current.clear();
    };
    for (const QChar c : iPath) {
        if (IsSeparator(c)) {
            flush();
            continue;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char(':'))
            return false; // control characters; "C:" and alternate streams
        current.append(c);
    }
    // The last segment has no separator after it to flush it.
    flush();
    // Only whole segments count: "a..b" passes, "a/../b" is refused rather than shortened to "b".
    for (const QString &segment : std::as_const(oSegments)) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

// Takes the lock exclusively, so no operation sees the new root with the old canonical one.
void TServerFiles::SetRoot(const QString &iRoot)
{
    std::unique_lock lock(FLock);
    FRoot = QFileInfo(iRoot).absoluteFilePath();
    // Empty when the folder does not exist; ResolveUnlocked then refuses every path until SetRoot
    // is called again with an existing folder.
    FCanonicalRoot = QFileInfo(FRoot).canonicalFilePath();
}

// Walks the path down from the root one segment at a time; the caller must already hold FLock. A
// missing entry is no error: its name is kept as given, so that Write and CreateDirectory can
// create it, and callers test for existence themselves. oSegments receives the names as found on
// disk, and iLastLink tells whether a link in the last place is replaced by its target or kept as
// the link.
bool TServerFiles::ResolveUnlocked(const QString &iPath,
                                   TLastLink iLastLink,
                                   QString &oLocal,
                                   QStringList &oSegments,
                                   QString &oError) const
{
    QStringList segments;
    if (FCanonicalRoot.isEmpty() || !SplitServerPath(iPath, segments)) {
        oError = InvalidPath(iPath);
        return false;
    }
    // The added "/" keeps a sibling out: with the root "/srv/data", "/srv/data2" is not inside.
    const auto inside = [this](const QString &iCanonical) {
        return iCanonical == FCanonicalRoot
            || iCanonical.startsWith(FCanonicalRoot + QLatin1Char('/'));
    };
    // Built from resolved names only, so that no later file operation resolves a link its
    // own way (QSaveFile, for one, follows a link's text lexically).
    QString current = FCanonicalRoot;
    oSegments.clear();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments.at(i);
        QString name = segment;
        const QFileInfo exact(current + QLatin1Char('/') + segment);
        // An exact match wins; only without one is the folder searched regardless of case. A
        // dangling link does not count as existing, hence the separate link test, which keeps it
        // from being passed over for another entry.
        if (!exact.exists() && !exact.isSymLink() && QFileInfo(current).isDir()) {
            // Sorted by name, so that among entries differing only in case the same one is picked
            // each time.
            const QStringList entries = QDir(current).entryList(
                QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString &entry : entries) {
                if (entry.compare(segment, Qt::CaseInsensitive) == 0) {
                    name = entry;
                    break;
                }
            }
        }
        const QString path = current + QLatin1Char('/') + name;
        const QFileInfo info(path);
        current = path;
        if (info.isSymLink()) {
            // A link is followed only when it ends inside the root; a dangling link is refused
            // because writing through it would create its target wherever it points.
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty() || !inside(canonical)) {
                oError = InvalidPath(iPath);
                return false;
            }
            const bool last = i == segments.size() - 1;
            // A link in the middle is always replaced by its target, so that the next segment is
            // looked up in the real folder. With TLastLink::Itself the last one stays, and a
            // rename or delete then acts on the link, not on what it points to.
            if (!last || iLastLink == TLastLink::Target)
                current = canonical;
        }
        // Records the link's own name even when the walk goes on from its target.
        oSegments.append(name);
    }
    oLocal = current;
    return true;
}

// Lists depth first: each folder, followed by its contents if iRecursive, and then the files of
// that level. Names are relative to the listed folder and joined with "\": a folder "A" holding
// "x.txt" beside a file "b.txt" gives "A", "A\x.txt", "b.txt".
bool TServerFiles::List(const QString &iPath,
                        bool iRecursive,
                        QList<TFileEntry> &oEntries,
                        QString &oError) const
{
    std::shared_lock lock(FLock);
    oEntries.clear();
    QString local;
    QStringList segments;
    if (!ResolveUnlocked(iPath, TLastLink::Target, local, segments, oError))
        return false;
    if (!QFileInfo(local).isDir()) {
        oError = Quoted(QStringLiteral("Directory"), iPath, "not found.");
        return false;
    }
    // Leaves out links that dangle or end outside the root, the same links that ResolveUnlocked
    // refuses.
    const auto inside = [this](const QFileInfo &iInfo) {
        if (!iInfo.isSymLink())
            return true;
        const QString canonical = iInfo.canonicalFilePath();
        return !canonical.isEmpty()
            && (canonical == FCanonicalRoot
                || canonical.startsWith(FCanonicalRoot + QLatin1Char('/')));
    };
    // The lambda receives itself as iSelf because it cannot name itself while its own type is
    // still being deduced.
    const auto collect
        = [&](const auto &iSelf, const QString &iFolder, const QString &iPrefix) -> void {
        QList<TFileEntry> folders;
        QList<TFileEntry> files;
        const QFileInfoList infos = QDir(iFolder).entryInfoList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &info : infos) {
            if (!inside(info))
                continue;
            TFileEntry entry;
            entry.Directory = info.isDir();
            entry.Name = iPrefix + info.fileName();
            entry.Size = entry.Directory ? 0 : info.size();
            (entry.Directory ? folders : files).append(entry);
        }
        // All names of one level share iPrefix, so comparing the full names orders them by their
        // own part.
        const auto byName = [](const TFileEntry &iA, const TFileEntry &iB) {
            return iA.Name.compare(iB.Name, Qt::CaseInsensitive) < 0;
        };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        for (const TFileEntry &folder : std::as_const(folders)) {
            oEntries.append(folder);
            // Cuts the prefix off again to get the local name: "A\B" with the prefix "A\" gives
            // "B".
            const QString child = iFolder + QLatin1Char('/') + folder.Name.mid(iPrefix.size());
            // A linked folder is listed but not entered, so a link to a folder above it cannot
            // make the recursion endless.
            if (iRecursive && !QFileInfo(child).isSymLink()) {
                iSelf(iSelf, child, folder.Name + QLatin1Char('\\'));
            }
        }
        oEntries.append(files);
    };
    collect(collect, local, QString());
    return true;
}

// The return value tells only whether the path was valid; a missing file returns true with oExists
// false.
bool TServerFiles::Exists(const QString &iPath, bool &oExists, QString &oError) const
{
    std::shared_lock lock(FLock);
    QString local;
    QStringList segments;
    if (!ResolveUnlocked(iPath, TLastLink::Target, local, segments, oError))
        return false;
    // Only files count: a folder, the root included, gives false.
    oExists = !segments.isEmpty() && QFileInfo(local).isFile();
    return true;
}

bool TServerFiles::Read(const QString &iPath, QByteArray &oData, QString &oError) const
{
    std::shared_lock lock(FLock);
    QString local;
    QStringList segments;
    if (!ResolveUnlocked(iPath, TLastLink::Target, local, segments, oError))
        return false;
    QFile file(local);
    // A folder, a missing file and a file that cannot be opened all give the same message.
    if (segments.isEmpty() || !QFileInfo(local).isFile() || !file.open(QIODevice::ReadOnly)) {
        oError = Quoted(QStringLiteral("File"), iPath, "not found.");
        return false;
    }
    oData = file.readAll();
    return true;
}

// Replaces or creates one file as a whole. The checks run from the target to its parent folder,
// and nothing on disk changes before they pass, except that missing folders are created when
// iCreateDirectories is set; those stay even if the write then fails.
bool TServerFiles::Write(const QString &iPath,
                         const QByteArray &iData,
                         bool iOverwrite,
                         bool iCreateDirectories,
                         QString &oError)
{
    std::unique_lock lock(FLock);
    QString local;
    QStringList segments;
    if (!ResolveUnlocked(iPath, TLastLink::Target, local, segments, oError))
        return false;
    if (segments.isEmpty()) {
        oError = InvalidPath(iPath);
        return false;
    }
    const QFileInfo info(local);
    if (info.isDir()) {
        oError = Quoted(QStringLiteral("File"), iPath, "is a directory.");
        return false;
    }
    if (info.exists() && !iOverwrite) {
        oError = Quoted(QStringLiteral("File"), iPath, "already exists.");
        return false;
    }
    const QString folder = QFileInfo(local).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // The message names the folder by its segments below the root, not by its local path.
        const QString folderPath = segments.mid(0, segments.size() - 1).join(QLatin1Char('/'));
        if (!iCreateDirectories || !QDir().mkpath(folder)) {
            oError = Quoted(QStringLiteral("Directory"), folderPath, "not found.");
            return false;
        }
    }
    // The resolved path holds no link; one that appeared since is not written through.
    if (QFileInfo(local).isSymLink()) {
        oError = InvalidPath(iPath);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so an existing file
    // keeps its old contents when opening, writing or committing fails. A short write counts as a
    // failure too.
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write(iData) != iData.size() || !file.commit()) {
        oError = QStringLiteral("File \"%1\" could not be written: %2.")
                     .arg(iPath, file.errorString());
        return false;
    }
    return true;
}

// Creates one level only; the parent must exist. As names resolve regardless of case, "docs" is
// refused when "Docs" is there.
bool TServerFiles::CreateDirectory(const QString &iPath, QString &oName, QString &oError)
{
    std::unique_lock lock(FLock);
    QString local;
    QStringList segments;
    if (!ResolveUnlocked(iPath, TLastLink::Itself, local, segments, oError))
        return false;
    if (segments.isEmpty()) {
        oError = InvalidPath(iPath);
        return false;
    }
    const QFileInfo info(local);
    if (info.exists() || info.isSymLink()) {
        oError = Quoted(QStringLiteral("Directory"), iPath, "already exists.");
        return false;
    }
    if (!QFileInfo(info.absolutePath()).isDir()) {
        oError = Quoted(QStringLiteral("Directory"),
                        segments.mid(0, segments.size() - 1).join(QLatin1Char('/')),
                        "not found.");
        return false;
    }
    if (!QDir(info.absolutePath()).mkdir(info.fileName())) {
        oError = Quoted(QStringLiteral("Directory"), iPath, "could not be created.");
        return false;
    }
    oName = segments.last();
    return true;
}

// Renames a file, folder or link within its own folder; it cannot move anything, since the new
// name must be a single segment.
bool TServerFiles::Rename(const QString &iPath,
                          const QString &iNewName,
                          QString &oName,
                          QString &oError)
{
    std::unique_lock lock(FLock);
    QString local;
    QStringList segments;
    if (!ResolveUnlocked(iPath, TLastLink::Itself, local, segments, oError))
        return false;
    if (segments.isEmpty()) {
        oError = InvalidPath(iPath);
        return false;
    }
    const QFileInfo source(local);
    if (!source.exists() && !source.isSymLink()) {
        oError = Quoted(QStringLiteral("File"), iPath, "not found.");
        return false;
    }
    QStringList newSegments;
    // SplitServerPath drops empty segments and would accept "a/" or "/a" as one name, so
    // separators are ruled out first.
    const bool bare = std::none_of(iNewName.begin(), iNewName.end(), IsSeparator);
    if (!bare || !SplitServerPath(iNewName, newSegments) || newSegments.size() != 1) {
        oError = QStringLiteral("Invalid name \"%1\".").arg(iNewName);
        return false;
    }
    const QString folder = source.absolutePath();
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::System
                                                       | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Looks for a clash regardless of case, because path lookup ignores case as well. The
        // entry's own name is exempt, which allows changing only its case: "a.txt" may become
        // "A.txt" unless another entry already has that name.
        if (entry.compare(iNewName, Qt::CaseInsensitive) == 0 && entry != source.fileName()) {
            QStringList target = segments.mid(0, segments.size() - 1);
            target.append(iNewName);
            oError
                = Quoted(QStringLiteral("File"), target.join(QLatin1Char('/')), "already exists.");
            return false;
        }
    }
    if (!QDir(folder).rename(source.fileName(), iNewName)) {
        oError = Quoted(QStringLiteral("File"), iPath, "could not be renamed.");
        return false;
    }
    oName = iNewName;
    return true;
}

// Works in two passes: all paths are resolved and checked before the first removal, so one bad
// path leaves every file in place. A removal that fails in the second pass does not bring back the
// files already deleted.
bool TServerFiles::Delete(const QStringList &iPaths, QString &oError)
{
    std::unique_lock lock(FLock);
    QStringList locals;
    for (const QString &path : iPaths) {
        QString local;
        QStringList segments;
        if (!ResolveUnlocked(path, TLastLink::Itself, local, segments, oError))
            return false;
        // The test follows links, so a link to a file passes, but the path kept is the link's own
        // and only the link is removed.
        if (segments.isEmpty() || !QFileInfo(local).isFile()) {
            oError = Quoted(QStringLiteral("File"), path, "not found.");
            return false;
        }
        // Two spellings such as "a.txt" and "A.TXT" can resolve to one file; removing it a second
        // time would fail.
        if (!locals.contains(local))
            locals.append(local);
    }
    for (const QString &local : std::as_const(locals)) {
        if (!QFile::remove(local)) {
            oError = QStringLiteral("File \"%1\" could not be deleted.")
                         .arg(QFileInfo(local).fileName());
            return false;
        }
    }
    return true;
}

// Deletes a folder with everything in it; it need not be empty. The root itself is refused.
bool TServerFiles::DeleteDirectory(const QString &iPath, QString &oError)
{
    std::unique_lock lock(FLock);
    QString local;
    QStringList segments;
    if (!ResolveUnlocked(iPath, TLastLink::Itself, local, segments, oError))
        return false;
    if (segments.isEmpty()) {
        oError = QStringLiteral("The top folder cannot be deleted.");
        return false;
    }
    const QFileInfo info(local);
    if (!info.isDir()) {
        oError = Quoted(QStringLiteral("Directory"), iPath, "not found.");
        return false;
    }
    // A link is removed itself; removeRecursively does not follow links below.
    const bool removed = info.isSymLink() ? QFile::remove(local) : QDir(local).removeRecursively();
    // removeRecursively carries on past entries it cannot remove, so part of the contents may be
    // gone when this fails.
    if (!removed) {
        oError = Quoted(QStringLiteral("Directory"), iPath, "could not be deleted.");
        return false;
    }
    return true;
}

// Merges iFrom into iTo: files of the same name are replaced, others in iTo stay. The first
// failure ends the copy and leaves what was copied so far.
bool CopyFolder(const QString &iFrom, const QString &iTo, QString &oError)
{
    if (!QDir().mkpath(iTo)) {
        oError = QStringLiteral("Cannot create the folder \"%1\".").arg(iTo);
        return false;
    }
    const QDir from(iFrom);
    QDirIterator it(iFrom,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Links are left out of the copy, and the iterator does not descend into linked folders,
        // so nothing outside iFrom is brought in through them.
        if (info.isSymLink())
            continue;
        // The path relative to iFrom is rebuilt under iTo: "a/b.txt" below the one becomes
        // "a/b.txt" below the other.
        const QString target = QDir(iTo).filePath(from.relativeFilePath(info.filePath()));
        // QFile::copy does not overwrite, so an old target goes first. remove also returns false
        // when there was nothing to remove, which the exists test tells apart from a real failure.
        const bool ok = info.isDir() ? QDir().mkpath(target)
                                     : (QFile::remove(target) || !QFile::exists(target))
                && QFile::copy(info.filePath(), target);
        if (!ok) {
            oError = QStringLiteral("Cannot copy \"%1\" to \"%2\".").arg(info.filePath(), target);
            return false;
        }
        // QFile::copy takes over the source's permissions; setting them anew lets the owner write
        // to a copy of a read-only file.
        if (!info.isDir())
            QFile::setPermissions(
                target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

} // namespace MorvexServer
