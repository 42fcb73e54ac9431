// What the add-in sets at its start, done once for every core test program: the core reports
// its failures in the message dialog.

#include "core/forms/WinMessage.h"

namespace {

const bool AddinProgram = [] {
    static TDialogMessageSink sink;
    SetMessageSink(&sink);
    return true;
}();

} // namespace
