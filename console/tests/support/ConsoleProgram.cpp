// What the console's main sets before anything else, done once for every console test
// program: the core runs under the console's policy and reports through the console's sink.

#include "console/UtilDialog.h"
#include "core/logic/UtilVersion.h"
#include "console/UtilVariable.h"
#include "core/logic/UtilClientPolicy.h"

namespace {

const bool ConsoleProgram = [] {
    SetClientPolicy({ TClientVariant::Console, &ConsoleConnection, GetExeVersion() });
    static TConsoleMessageSink sink;
    SetMessageSink(&sink);
    return true;
}();

} // namespace
