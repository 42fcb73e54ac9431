#pragma once

#include <QList>
#include <QString>

class TWorkspace;

// The open workspaces hashed by file name: the look-up of every worksheet function that names
// a workspace. The key is the name upper-cased, then trimmed of blanks and control characters
// (TNameHashList::NameKey), the bucket its hash (TNameHashList::NameHash) modulo the bucket
// count; each bucket keeps its entries in order of addition, each with its key, so that a
// look-up upper-cases only the name it is given. A workspace's FileName must not change while
// it is in the list.

class TWorkspaceHashList
{
public:
    struct TEntry
    {
        QString Key;
        TWorkspace *Workspace; // Not owned.
    };
    using TBucket = QList<TEntry>;

    explicit TWorkspaceHashList(qint32 iSize);
    ~TWorkspaceHashList();
    TWorkspaceHashList(const TWorkspaceHashList &) = delete;
    TWorkspaceHashList &operator=(const TWorkspaceHashList &) = delete;

    // Init(Size); Init(iSize, 1024); the bucket count is the larger of iSize and iMin (at least
    // one), every bucket emptied.
    void Init();
    void Init(qint32 iSize);
    void Init(qint32 iSize, qint32 iMin);
    void Clear();

    qint32 Size() const { return FSize; }
    qint32 BucketCount() const { return FBucketCount; }
    qint32 WorkspaceCount() const { return FWorkspaceCount; }
    qint32 BucketOf(const QString &iFile) const;

    // The first workspace, in order of addition, whose key equals iFile's; null when none.
    TWorkspace *FindWorkspace(const QString &iFile) const;
    // The same in bucket iBucket; oIndex its position there or -1.
    TWorkspace *FindWorkspace(const QString &iFile, qint32 iBucket, qint32 &oIndex) const;
    // Appends iWorkspace to the bucket of its FileName (no check for doubles).
    void AddWorkspace(TWorkspace *iWorkspace);
    // Removes that very object, searching its bucket from the end; false when it is not there.
    bool DeleteWorkspace(TWorkspace *iWorkspace);

private:
    qint32 FSize = 0;
    qint32 FBucketCount = 0;
    qint32 FWorkspaceCount = 0;
    QList<TBucket> FList;
};
