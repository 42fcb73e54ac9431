// regsvr32 [/s] [/u] <library>: exit code 0 success, 1 bad arguments, 3 library not loadable,
// 4 entry point missing, 5 the entry point returned a failure. With /s nothing is printed.

#include "platform/regsvr32/Regsvr32.h"

#include <cstdio>

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    TRegsvr32Options options;
    std::string message;
    if (!ParseRegsvr32Arguments(arguments, options, message)) {
        if (!options.Silent)
            std::fprintf(stderr, "%s\nUsage: regsvr32 [/s] [/u] <library>\n", message.c_str());
        return Regsvr32BadArguments;
    }
    const TRegsvr32Exit code = RunRegsvr32(options, message);
    if (!options.Silent)
        std::fprintf(code == Regsvr32Success ? stdout : stderr, "%s\n", message.c_str());
    return code;
}
