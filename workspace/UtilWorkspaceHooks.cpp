/*
 * Keeps one shared hook set, created at the first call.
 */
#include "workspace/UtilWorkspaceHooks.h"

TWorkspaceHooks &WorkspaceHooks()
{
    static TWorkspaceHooks hooks;
    return hooks;
}
