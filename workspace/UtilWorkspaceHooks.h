#pragma once

#include <functional>

class TInspectorView;

// What the workspace model's start and end ask of the add-in's later folders, which it must not
// depend on: the inspector fills its entries when its library loads (FillInspectorHooks).
// Unset entries do nothing.
struct TWorkspaceHooks
{
    // Makes the inspector's row registry (InspectorRegistry).
    std::function<TInspectorView *()> CreateInspectorRegistry;
    // Frees it.
    std::function<void(TInspectorView *iRegistry)> FreeInspectorRegistry;
};
TWorkspaceHooks &WorkspaceHooks();
