// Every console test program starts the core as the console's main does, through the same
// start.

#include "console/UtilProgramStart.h"

namespace {

const bool ConsoleProgram = [] {
    StartConsoleCore();
    return true;
}();

} // namespace
