#include "inspector/InspectorHooks.h"

#include "inspector/InspectorView.h"
#include "workspace/UtilWorkspaceHooks.h"

bool FillInspectorHooks()
{
    WorkspaceHooks().CreateInspectorRegistry = [] { return new TInspectorView; };
    WorkspaceHooks().FreeInspectorRegistry = [](TInspectorView *iRegistry) { delete iRegistry; };
    return true;
}

namespace {

// The add-in library links this folder whole: its load fills the entries.
const bool InspectorHooksFilled = FillInspectorHooks();

} // namespace
