#pragma once

#include <QString>

// Finds a top-level window of any program by its exact title; when found, restores it from
// minimised, raises and activates it. True when found. X11 only; false elsewhere.
bool ActivateTopLevelWindow(const QString &iTitle);
