#pragma once

#include <string>
#include <vector>

// The COM registration tool: regsvr32 [/s] [/u] <library>. It loads the library, calls its
// DllRegisterServer (or with /u DllUnregisterServer) and unloads it.

enum TRegsvr32Exit {
    Regsvr32Success = 0,
    Regsvr32BadArguments = 1,
    Regsvr32NotLoadable = 3,
    Regsvr32NoExport = 4,
    Regsvr32ExportFailed = 5,
};

struct TRegsvr32Options
{
    bool Silent = false;
    bool Unregister = false;
    std::string Library;
};

// Switches in any letter case and order, "/" or "-" and a name without "/"; exactly one
// library. False with oError
// otherwise (oOptions.Silent is still set when /s was seen).
bool ParseRegsvr32Arguments(const std::vector<std::string> &iArguments,
                            TRegsvr32Options &oOptions,
                            std::string &oError);

// Carries out one run; oMessage is the line to show (empty when there is none).
TRegsvr32Exit RunRegsvr32(const TRegsvr32Options &iOptions, std::string &oMessage);
