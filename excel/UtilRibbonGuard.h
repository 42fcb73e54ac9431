#pragma once

#include <initializer_list>

// The preconditions of the ribbon's buttons: an active workbook, an active connection, an
// open workspace.
enum class TRibbonGuard {
    Workbook,
    Connected,
    Workspace,
};

// Tests iGuards in the order given; the first that fails shows its translated message ("No
// workbook.", "Not connected.", "No workspace.") and gives false.
bool CheckRibbonGuards(std::initializer_list<TRibbonGuard> iGuards);
