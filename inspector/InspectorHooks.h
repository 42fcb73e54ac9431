#pragma once

// Fills the entries of the workspace model's hook table that this folder serves (the row
// registry's creation and freeing). The add-in library calls it when it loads; tests call it in
// their set-up. True, so that a namespace-scope registration can call it.
bool FillInspectorHooks();
