/*
 * Keeps one program-wide client policy and finds the current connection through it, with
 * AddinConnection as the fallback.
 */
#include "core/UtilClientPolicy.h"

#include "core/UtilConnection.h"

namespace {
TClientPolicy &Policy()
{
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
    TConnection **connection = Policy().Connection;
    // The fallback applies only without a pointer; a pointer to a null connection gives null.
    return connection ? *connection : AddinConnection;
}
