/*
 * Maps file names to open workspaces through an array of buckets, without owning them. Adding,
 * finding and deleting all turn the name into the same key and take its hash modulo the bucket
 * count, so that count may change only together with an emptied list, as Init does it. The entry
 * counter moves with each add and delete and lets a look-up in an empty list return before it
 * builds a key.
 */
#include "workspace/WorkspaceHashList.h"

#include "core/logic/UtilNames.h"
#include "workspace/Workspace.h"

TWorkspaceHashList::TWorkspaceHashList(qint32 iSize)
    : FSize(iSize)
{
    Init(iSize);
}

TWorkspaceHashList::~TWorkspaceHashList()
{
    Clear();
}

void TWorkspaceHashList::Init()
{
    Init(FSize);
}

void TWorkspaceHashList::Init(qint32 iSize)
{
    Init(iSize, 1024);
}

void TWorkspaceHashList::Init(qint32 iSize, qint32 iMin)
{
    // At least one bucket, so that no size makes the modulo divide by zero.
    const qint32 count = qMax(qMax(iSize, iMin), 1);
    // Fresh buckets, since entries placed under the old count could sit in the wrong bucket under
    // a new one. FSize stays as constructed, so a later Init() goes back to that size.
    FList = QList<TBucket>(count);
    FBucketCount = count;
    FWorkspaceCount = 0;
}

void TWorkspaceHashList::Clear()
{
    for (TBucket &bucket : FList)
        bucket.clear();
    FWorkspaceCount = 0;
}

qint32 TWorkspaceHashList::BucketOf(const QString &iFile) const
{
    return qint32(TNameHashList::NameHash(TNameHashList::NameKey(iFile)) % quint32(FBucketCount));
}

TWorkspace *TWorkspaceHashList::FindWorkspace(const QString &iFile) const
{
    if (FWorkspaceCount == 0)
        return nullptr;
    const QString key = TNameHashList::NameKey(iFile);
    const TBucket &bucket
        = FList.at(qsizetype(TNameHashList::NameHash(key) % quint32(FBucketCount)));
    for (const TEntry &entry : bucket) {
        if (entry.Key == key)
            return entry.Workspace;
    }
    return nullptr;
}

TWorkspace *
TWorkspaceHashList::FindWorkspace(const QString &iFile, qint32 iBucket, qint32 &oIndex) const
{
    oIndex = -1;
    if (iBucket < 0 || iBucket >= FList.size())
        return nullptr;
    const QString key = TNameHashList::NameKey(iFile);
    const TBucket &bucket = FList.at(iBucket);
    for (qsizetype i = 0; i < bucket.size(); ++i) {
        if (bucket.at(i).Key == key) {
            oIndex = qint32(i);
            return bucket.at(i).Workspace;
        }
    }
    return nullptr;
}

void TWorkspaceHashList::AddWorkspace(TWorkspace *iWorkspace)
{
    if (!iWorkspace)
        return;
    QString key = TNameHashList::NameKey(iWorkspace->FileName());
    TBucket &bucket = FList[qsizetype(TNameHashList::NameHash(key) % quint32(FBucketCount))];
    // The hash was taken above because the key is moved into the entry here and must not be read
    // afterwards.
    bucket.append({ std::move(key), iWorkspace });
    ++FWorkspaceCount;
}

bool TWorkspaceHashList::DeleteWorkspace(TWorkspace *iWorkspace)
{
    if (!iWorkspace)
        return false;
    TBucket &bucket = FList[BucketOf(iWorkspace->FileName())];
    // Several entries may share a key, so the pointer decides. Removal keeps the order of the
    // others, on which the first-match look-up depends.
    for (qsizetype i = bucket.size() - 1; i >= 0; --i) {
        if (bucket.at(i).Workspace == iWorkspace) {
            bucket.removeAt(i);
            --FWorkspaceCount;
            return true;
        }
    }
    return false;
}
