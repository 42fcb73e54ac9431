#pragma once

#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QString>

#include <gtest/gtest.h>

// The open workspace of that file name, loaded from the server when it is not open; a failed
// load fails the test and gives null.
inline TWorkspace *ServerWorkspace(const QString &iFile)
{
    TWorkspace *workspace = OpenWorkspaces->FindWorkspace(iFile);
    if (!workspace) {
        QString error;
        EXPECT_TRUE(OpenWorkspaces->Load(iFile, workspace, error)) << qPrintable(error);
    }
    return workspace;
}
