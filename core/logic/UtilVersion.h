#pragma once

#include <QString>

// The running program's version: major, minor and release joined by "."; the build number is
// not shown. Both programs and the add-in take it from the project's version.
QString GetExeVersion();
