#pragma once

// The add-in's connection logged on to a stand-in server.

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "tests/support/ServerFixture.h"

#include <QString>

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
