#pragma once

#include "server/TypeDatabase.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace MorvexServer {

struct TServerSession
{
    QString Uid;
    QString User;
    bool Sys = false;
    bool Admin = false;
    bool Designer = false;
    QString Domain;

    bool MayChange() const { return Sys || Admin || Designer; }
};

// The open sessions, keyed by their id ("{GUID}" in upper case).
class TServerSessions
{
public:
    QString Open(const TDbUser &iUser);
    bool Find(const QString &iUid, TServerSession &oSession) const;
    bool Close(const QString &iUid);
    void CloseAll();
    qsizetype Count() const;
    // Ids "{00000000-0000-0000-0000-000000000001}", "...02", ... instead of random GUIDs.
    void SetSequentialIds(bool iOn);

private:
    mutable std::mutex FMutex;
    QHash<QString, TServerSession> FSessions;
    bool FSequential = false;
    quint64 FNext = 1;
};

} // namespace MorvexServer
