/*
 * Sets the client policy, then the message sink, which is static so its address outlives the call.
 */
#include "console/UtilProgramStart.h"

#include "console/UtilDialog.h"
#include "console/UtilVariable.h"
#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilVersion.h"

void StartConsoleCore()
{
    SetClientPolicy({ TClientVariant::Console, &ConsoleConnection, GetExeVersion() });
    static TConsoleMessageSink sink;
    SetMessageSink(&sink);
}
