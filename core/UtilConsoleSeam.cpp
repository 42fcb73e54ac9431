/*
 * Hands messages and connection updates to installed handlers, or records them while there are
 * none. One mutex guards the handlers and the records, and both calls copy the handler under the
 * lock and run the copy after releasing it. What was recorded earlier is not replayed when a
 * handler is installed; it stays until ClearConsoleRecords.
 */
#include "core/UtilConsoleSeam.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
struct TConsoleSeam
{
    QMutex Mutex;
    TShowConsoleMessageHandler ShowMessage;
    TUpdateConnectionHandler UpdateConnection;
    QStringList Messages;
    int Updates = 0;
};

TConsoleSeam &Seam()
{
    static TConsoleSeam seam;
    return seam;
}
} // namespace

void ShowConsoleMessage(const QString &iText)
{
    TShowConsoleMessageHandler handler;
    {
        QMutexLocker locker(&Seam().Mutex);
        if (!Seam().ShowMessage) {
            Seam().Messages.append(iText);
            return;
        }
        handler = Seam().ShowMessage;
    }
    // Called outside the mutex: the handler may show a modal box.
    handler(iText);
}

void UpdateConsoleConnection()
{
    TUpdateConnectionHandler handler;
    {
        QMutexLocker locker(&Seam().Mutex);
        if (!Seam().UpdateConnection) {
            ++Seam().Updates;
            return;
        }
        handler = Seam().UpdateConnection;
    }
    // The mutex is not recursive, so a handler that came back into these functions would block if
    // it were still held.
    handler();
}

void SetShowConsoleMessageHandler(TShowConsoleMessageHandler iHandler)
{
    QMutexLocker locker(&Seam().Mutex);
    Seam().ShowMessage = std::move(iHandler);
}

void SetUpdateConnectionHandler(TUpdateConnectionHandler iHandler)
{
    QMutexLocker locker(&Seam().Mutex);
    Seam().UpdateConnection = std::move(iHandler);
}

QStringList RecordedConsoleMessages()
{
    QMutexLocker locker(&Seam().Mutex);
    return Seam().Messages;
}

int RecordedConnectionUpdates()
{
    QMutexLocker locker(&Seam().Mutex);
    return Seam().Updates;
}

void ClearConsoleRecords()
{
    QMutexLocker locker(&Seam().Mutex);
    Seam().Messages.clear();
    Seam().Updates = 0;
}
