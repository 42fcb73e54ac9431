/*
 * Keeps one server for a suite and prepares the console around a test; StartServer has to run
 * before StartConsole.
 */
#include "tests/support/console/ConsoleFixture.h"

#include "console/UtilVariable.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"

void TConsoleFixture::StartServer()
{
    Server = new TServerFixture();
    QString error;
    if (!Server->Start(error)) {
        ServerError = error;
        delete Server;
        Server = nullptr;
    }
}

void TConsoleFixture::StopServer()
{
    delete Server;
    Server = nullptr;
}

void TConsoleFixture::PointConnection()
{
    ConsoleConnection->SetHost(Server->Host());
    ConsoleConnection->SetPort(Server->Port());
    ConsoleConnection->SetUser(QStringLiteral("Sys"));
    ConsoleConnection->SetPassword(QString());
    ConsoleConnection->SetDatabase(QStringLiteral("Demo"));
}

void TConsoleFixture::StartConsole(bool iLogon)
{
    // ASSERT_TRUE returns from this function only, hence the wrapper macro at the call.
    ASSERT_TRUE(Server) << ServerError.toStdString();
    Server->Reset();
    InitVariables();
    PointConnection();
    if (iLogon) {
        ASSERT_TRUE(Connect());
    }
    // Comes last, so that the requests of the logon are not in the log a test reads.
    Server->ClearLog();
}

void TConsoleFixture::StopConsole()
{
    FinalizeVariables();
}
