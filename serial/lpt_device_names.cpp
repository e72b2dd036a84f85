#include "serial/lpt_device_names.h"

#include "serial/spooler_redirect.h"

#include <cstdio>

void BuildLptPath(int code, char* path, size_t size) {
    if (code < 9) {
        char dosName[16];
        std::snprintf(dosName, sizeof(dosName), "LPT%d", code + 1);
        BuildPortPath(dosName, "LptPortName", path, size);
    } else if (code <= 18) {
        // The first two codes of each maker family name the same device 1.
        std::snprintf(path, size, "\\\\.\\KVLPT%d", code == 9 ? 1 : code - 9);
    } else {
        std::snprintf(path, size, "\\\\.\\QRN_LPT%d", code == 19 ? 1 : code - 19);
    }
}
