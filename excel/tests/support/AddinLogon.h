#pragma once

// The add-in's connection logged on to a stand-in server.

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "tests/support/ServerFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Points AddinConnection at iServer's database "Demo" and connects; a refusal or any message
// shown fails the test.
inline void LogonAddin(const TServerFixture &iServer,
                       const QString &iUser = QStringLiteral("Sys"),
                       const QString &iPassword = QString())
{
    ASSERT_TRUE(AddinConnection);
    AddinConnection->SetHost(iServer.Host());
    AddinConnection->SetPort(iServer.Port());
    AddinConnection->SetUser(iUser);
    AddinConnection->SetPassword(iPassword);
    AddinConnection->SetDatabase(QStringLiteral("Demo"));
    TModalResponderGuard guard(ModalDone(0));
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(guard.Shown().isEmpty());
}

// The requests in iServer's log, oldest first, each as its lines without the session line and
// without empty lines.
inline QList<QStringList> LoggedRequests(TServerFixture &iServer)
{
    QList<QStringList> requests;
    for (const QJsonValue &entry : iServer.RequestLog()) {
        const QByteArray body
            = QByteArray::fromBase64(entry.toObject().value("Body").toString().toLatin1());
        QStringList lines = QString::fromUtf8(body).split(QStringLiteral("\r\n"));
        lines.removeIf([](const QString &iLine) {
            return iLine.isEmpty() || iLine.startsWith(QStringLiteral("Uid="));
        });
        requests.append(lines);
    }
    return requests;
}

// The first line of each request in iServer's log, oldest first.
inline QStringList LoggedCommands(TServerFixture &iServer)
{
    QStringList commands;
    for (const QStringList &request : LoggedRequests(iServer))
        commands << request.value(0);
    return commands;
}
