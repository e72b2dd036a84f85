// didezir-cli.exe: the fleet tool's entry point.
#include "cli/fleet_tool.h"
#include "seam/library_search.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// The arguments as UTF-8, taken from the wide command line: the narrow argv
// holds only what the ANSI code page can write, so a target list in a folder
// named in another script would not open.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return args;
    for (int i = 0; i < count; ++i) {
        int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(length > 0 ? length - 1 : 0, '\0');
        if (length > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &arg[0], length, nullptr, nullptr);
        args.push_back(arg);
    }
    LocalFree(wide);
    return args;
}

} // namespace

int main(int argc, char** argv) {
    seam::RestrictLibrarySearch();
    std::vector<std::string> args = Utf8Arguments();
    if (args.empty())
        return FleetToolMain(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args)
        pointers.push_back(&arg[0]);
    pointers.push_back(nullptr);
    return FleetToolMain(static_cast<int>(args.size()), pointers.data());
}
