#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <shared_mutex>

// The server files: a folder tree under one root folder. Every path a request names is
// resolved inside the root: "\" and "/" are one separator, a leading separator is the top
// folder, names compare without regard to case. "." and "..", drive letters, UNC paths,
// control characters and links that lead out of the root are refused. Reads share a lock,
// changes take it alone, and every file is written atomically.
namespace MorvexServer {

struct TFileEntry
{
    bool Directory = false;
    QString Name; // bare name, or the relative path with "\" in a recursive listing
    qint64 Size = 0;
};

class TServerFiles
{
public:
    void SetRoot(const QString &iRoot);

    // Error texts are the reply's message without the "Error: " prefix.
    bool
    List(const QString &iPath, bool iRecursive, QList<TFileEntry> &oEntries, QString &oError) const;
    // True only for an existing file; a missing folder on the way is no error.
    bool Exists(const QString &iPath, bool &oExists, QString &oError) const;
    bool Read(const QString &iPath, QByteArray &oData, QString &oError) const;
    bool Write(const QString &iPath,
               const QByteArray &iData,
               bool iOverwrite,
               bool iCreateDirectories,
               QString &oError);
    // oName: the bare name of the new folder.
    bool CreateDirectory(const QString &iPath, QString &oName, QString &oError);
    // Renames a file or folder in its folder; oName: the bare new name.
    bool Rename(const QString &iPath, const QString &iNewName, QString &oName, QString &oError);
    // Deletes every file or none.
    bool Delete(const QStringList &iPaths, QString &oError);
    bool DeleteDirectory(const QString &iPath, QString &oError);

    std::shared_mutex &Lock() const { return FLock; }

private:
    // What a link as the last name of a path stands for.
    enum class TLastLink {
        Target, // reads and writes go to its target
        Itself // renames and deletes act on the link
    };
    // Resolves a request path to a local path inside the root in which no name is a link
    // (but the last one with TLastLink::Itself): every link on the way is replaced by its
    // target, which must lie inside the root. What is checked here is what is written to.
    // oSegments holds the names as found on disk, or as given where nothing exists yet.
    bool ResolveUnlocked(const QString &iPath,
                         TLastLink iLastLink,
                         QString &oLocal,
                         QStringList &oSegments,
                         QString &oError) const;

    QString FRoot; // absolute
    QString FCanonicalRoot; // links resolved
    mutable std::shared_mutex FLock;
};

// Splits a request path into its names; false for ".", "..", drive letters, UNC paths and
// control characters. An empty list is the top folder.
bool SplitServerPath(const QString &iPath, QStringList &oSegments);

// Copies a folder tree; links are not followed or copied.
bool CopyFolder(const QString &iFrom, const QString &iTo, QString &oError);

} // namespace MorvexServer
