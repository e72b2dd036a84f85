/*
 * Works out how long a pending overlapped read may run before it is cancelled, and detects the NT
 * family.
 */
#include "serial/read_limit.h"

#include "seam/dos_devices.h"

bool IsNtFamily() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return seam::Dos().GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

DWORD PendingReadLimitMs(const COMMTIMEOUTS& timeouts, DWORD length, bool ntFamily) {
    // The arithmetic is done in 64 bits, so it cannot wrap. For example, multiplier 5, constant 50
    // and 100 bytes give 550 ms, or 1050 ms on NT. Values above MAXDWORD are clamped.
    unsigned long long limit =
        1ull * timeouts.ReadTotalTimeoutMultiplier * length + timeouts.ReadTotalTimeoutConstant;
    if (ntFamily)
        limit += kStuckReadSlackMs;
    return limit == 0 ? 1 : limit > MAXDWORD ? MAXDWORD : static_cast<DWORD>(limit);
}
