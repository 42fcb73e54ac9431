#pragma once

#include "tests/support/ServerFixture.h"

#include <QString>

#include <gtest/gtest.h>

// The console's tests against the stand-in server: one server per test suite, the console's
// globals per test, and the connection pointed at the server as Sys on the database Demo.
class TConsoleFixture
{
public:
    // Starts the suite's server; a failure leaves Server null and says why in ServerError.
    static void StartServer();
    static void StopServer();
    // The connection's host, port, user, password and database for the server.
    static void PointConnection();
    // Fails the test without a server; else resets it, starts the console's globals, points
    // the connection at the server and, with iLogon, logs on. The request log starts empty.
    // Call through ASSERT_NO_FATAL_FAILURE.
    static void StartConsole(bool iLogon = true);
    // Ends the globals (and the session).
    static void StopConsole();

    inline static TServerFixture *Server = nullptr;
    inline static QString ServerError;
};

// A test suite with its own server.
class TConsoleServerTest : public ::testing::Test, public TConsoleFixture
{
protected:
    static void SetUpTestSuite() { StartServer(); }
    static void TearDownTestSuite() { StopServer(); }
};
