/*
 * Keeps the open sessions in one hash, with the mutex held in each method. Open stores a session
 * under its id, Find and Close look it up by that id, and Find hands out a copy that outlives a
 * later Close.
 */
#include "server/TypeServerSession.h"

#include <QUuid>

namespace MorvexServer {

QString TServerSessions::Open(const TDbUser &iUser)
{
    std::lock_guard lock(FMutex);
    QString uid;
    do {
        // In sequential mode the number fills 12 digits, so 12 becomes 000000000012. The loop
        // repeats while an open session has the id, which matters once SetSequentialIds restarts
        // at 1.
        uid = FSequential
            ? QStringLiteral("{00000000-0000-0000-0000-%1}").arg(FNext++, 12, 10, QLatin1Char('0'))
            : QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    } while (FSessions.contains(uid));
    TServerSession session;
    session.Uid = uid;
    // Name and rights are copied at login; later changes to the user do not reach this session.
    session.User = iUser.Name;
    session.Sys = iUser.Sys;
    session.Admin = iUser.Admin;
    session.Designer = iUser.Designer;
    session.Domain = iUser.Domain;
    FSessions.insert(uid, session);
    return uid;
}

bool TServerSessions::Find(const QString &iUid, TServerSession &oSession) const
{
    std::lock_guard lock(FMutex);
    const auto it = FSessions.constFind(iUid.trimmed().toUpper());
    if (it == FSessions.constEnd())
        return false;
    oSession = it.value();
    return true;
}

bool TServerSessions::Close(const QString &iUid)
{
    std::lock_guard lock(FMutex);
    return FSessions.remove(iUid.trimmed().toUpper()) > 0;
}

void TServerSessions::CloseAll()
{
    std::lock_guard lock(FMutex);
    FSessions.clear();
}

qsizetype TServerSessions::Count() const
{
    std::lock_guard lock(FMutex);
    return FSessions.size();
}

void TServerSessions::SetSequentialIds(bool iOn)
{
    std::lock_guard lock(FMutex);
    FSequential = iOn;
    FNext = 1;
}

} // namespace MorvexServer
