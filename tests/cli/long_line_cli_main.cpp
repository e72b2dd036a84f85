// The fleet tool whose workers go wrong: each writes one line longer than
// 64 KiB, without its end, and then hangs, as a worker whose output went
// astray might. The tool itself is the real one.
#include "cli/fleet_tool.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--worker") == 0) {
            const std::string line(65 * 1024 + 1, 'x');
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
            Sleep(INFINITE);
        }
    }
    return FleetToolMain(argc, argv);
}
