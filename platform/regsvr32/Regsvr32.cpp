/*
 * Reads a command line into options and carries out one registration run on a shared library.
 * ParseRegsvr32Arguments has to succeed before RunRegsvr32, which relies on the single library
 * name it stores. The run makes the path absolute, loads the library, looks up one entry point by
 * name, calls it and unloads. A step that fails ends the run with its own exit code and a text for
 * the user.
 */
#include "platform/regsvr32/Regsvr32.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>

namespace {

using TEntryPoint = std::int32_t (*)();

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string iText)
{
    for (char &c : iText)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return iText;
}

// The unsigned cast gives the bit pattern: -2147467259 becomes 0x80004005. Ten characters and the
// terminator fit the buffer.
std::string HResultText(std::int32_t iResult)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<std::uint32_t>(iResult));
    return text;
}

} // namespace

bool ParseRegsvr32Arguments(const std::vector<std::string> &iArguments,
                            TRegsvr32Options &oOptions,
                            std::string &oError)
{
    // Clears what an earlier call left in the options. oError is not cleared and must come in
    // empty, because any text in it counts as a failure below.
    oOptions = TRegsvr32Options();
    std::vector<std::string> libraries;
    for (const std::string &argument : iArguments) {
        // "/s" is a switch, "/opt/addin/MorvexAddin.dll" a library by its absolute path.
        const bool isSwitch = argument.size() > 1
            && (argument[0] == '-'
                || (argument[0] == '/' && argument.find('/', 1) == std::string::npos));
        if (isSwitch) {
            // An unknown switch does not end the loop, so a later "/s" is still seen and can
            // silence the error.
            const std::string name = Lower(argument.substr(1));
            if (name == "s")
                oOptions.Silent = true;
            else if (name == "u")
                oOptions.Unregister = true;
            else
                oError = "Unknown switch \"" + argument + "\".";
        } else if (!argument.empty()) {
            libraries.push_back(argument);
        }
    }
    if (oError.empty() && libraries.size() != 1)
        oError = libraries.empty() ? "No library given." : "More than one library given.";
    if (!oError.empty())
        return false;
    oOptions.Library = libraries.front();
    return true;
}

TRegsvr32Exit RunRegsvr32(const TRegsvr32Options &iOptions, std::string &oMessage)
{
    const char *entry = iOptions.Unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // dlopen looks for a name without "/" on the loader's path alone, never in the working
    // folder, so the name is made absolute first.
    std::error_code error;
    // On failure the path is empty and error is set, which skips dlopen; the message then comes
    // from error, as dlerror has nothing to report.
    const std::string path = std::filesystem::absolute(iOptions.Library, error).string();
    // RTLD_NOW resolves all functions here, so a missing dependency shows as a load failure and
    // not in the middle of the call.
    void *handle = error ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        oMessage = "Unable to load \"" + path + "\": " + (why ? why : error.message()) + ".";
        return Regsvr32NotLoadable;
    }
    const auto function = reinterpret_cast<TEntryPoint>(dlsym(handle, entry));
    if (!function) {
        dlclose(handle);
        oMessage = "\"" + path + "\" has no entry point " + entry + ".";
        return Regsvr32NoExport;
    }
    const std::int32_t result = function();
    dlclose(handle);
    oMessage = std::string(entry) + " in \"" + path + "\" returned " + HResultText(result) + ".";
    // The sign bit marks failure, so 0x80004005 gives exit code 5, while a positive result such as
    // 1 counts as success.
    return result < 0 ? Regsvr32ExportFailed : Regsvr32Success;
}
