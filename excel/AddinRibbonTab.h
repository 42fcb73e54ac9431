#pragma once

// The add-in's "Morvex" tab: groups and controls with their Ids, kinds, sizes, English
// captions, picture positions, tags and the names of the module's handlers their clicks run.

#include "platform/excel/HostRibbon.h"

// Adds the groups with their controls to iTab, every control visible and enabled except the two
// labels; no glyphs, no handlers bound yet.
void AddAddinRibbonControls(TRibbonTab &ioTab);
