#pragma once

// One stand-in server for a whole test suite: started before the suite's first test, stopped
// after its last. Each test calls ResetServer first (through ASSERT_NO_FATAL_FAILURE).

#include "tests/support/ServerFixture.h"

#include <QString>

#include <gtest/gtest.h>

template<typename TBase = ::testing::Test> class TSuiteServerTest : public TBase
{
protected:
    static void SetUpTestSuite()
    {
        FServer = new TServerFixture;
        FStarted = FServer->Start(FStartError);
    }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }

    // Fails the test when the server did not start; otherwise gives it a fresh state.
    static void ResetServer()
    {
        ASSERT_TRUE(FStarted) << qPrintable(FStartError);
        ASSERT_TRUE(FServer->Reset());
    }

    static inline TServerFixture *FServer = nullptr;
    static inline bool FStarted = false;
    static inline QString FStartError;
};
