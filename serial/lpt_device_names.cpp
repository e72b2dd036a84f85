/*
 * Maps a parallel port code to its device path and opens it. Codes below 9 are the system's LPT
 * ports, reached through the spooler redirect alias. Higher codes name the maker's two device
 * families directly, without the redirect.
 */
#include "serial/lpt_device_names.h"

#include "seam/device_files.h"
#include "serial/spooler_redirect.h"

#include <cstdio>

namespace {

constexpr int kFirstMakerCode = 9;

// Codes count from 0: code 0 gives "LPT1", code 8 gives "LPT9".
void LptDosName(int code, char* name, size_t size) {
    std::snprintf(name, size, "LPT%d", code + 1);
}

} // namespace

// For example, codes 9 and 10 both give KVLPT1, 11 gives KVLPT2 and 18 gives KVLPT9. Codes 19 and
// 20 give QRN_LPT1 and 21 gives QRN_LPT2.
void BuildLptPath(int code, char* path, size_t size) {
    if (code < kFirstMakerCode) {
        char dosName[16];
        LptDosName(code, dosName, sizeof(dosName));
        BuildPortPath(dosName, "LptPortName", path, size);
    } else if (code <= 18) {
        // The first two codes of each maker family name the same device 1.
        std::snprintf(path, size, "\\\\.\\KVLPT%d", code == 9 ? 1 : code - 9);
    } else {
        std::snprintf(path, size, "\\\\.\\QRN_LPT%d", code == 19 ? 1 : code - 19);
    }
}

HANDLE OpenLptDevice(int code, DWORD attributes) {
    if (code < kFirstMakerCode) {
        char dosName[16];
        LptDosName(code, dosName, sizeof(dosName));
        return OpenPortDevice(dosName, "LptPortName", attributes);
    }
    // The longest family name with its number fits easily in 64 bytes.
    char path[64];
    BuildLptPath(code, path, sizeof(path));
    return seam::Files().CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     attributes | seam::kIdentifyOnly, nullptr);
}
