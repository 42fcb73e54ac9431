#pragma once

#include <QString>

// The add-in's globals. Only those that the units built so far need are declared here; the
// add-in's global state adds the rest.

// Answer of the last question dialog: 0 Yes, 1 No, 2 Cancel.
extern int AskDialogResult;

// The skin word applied last (empty: the platform's own style).
extern QString SkinName;
