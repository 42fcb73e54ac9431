/*
 * Holds the running program's one policy and reads the connection through it at each call, with
 * AddinConnection for a policy without a pointer.
 */
#include "core/logic/UtilClientPolicy.h"

#include "core/logic/UtilConnection.h"

TConnection *AddinConnection = nullptr;

namespace {
TClientPolicy &Policy()
{
    // Built at the first call, so use during static initialisation finds it ready.
    static TClientPolicy policy;
    return policy;
}
} // namespace

void SetClientPolicy(const TClientPolicy &iPolicy)
{
    Policy() = iPolicy;
}

const TClientPolicy &ClientPolicy()
{
    return Policy();
}

TConnection *ClientConnection()
{
    // A set pointer that holds null gives null, not AddinConnection.
    TConnection **connection = Policy().Connection;
    return connection ? *connection : AddinConnection;
}
