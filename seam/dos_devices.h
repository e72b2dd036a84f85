// DOS device names: the COM and LPT lists of the Add Port dialog and the
// spooler-redirect aliases of the serial and parallel transports.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct DosDevices {
    std::function<DWORD(LPCSTR, LPSTR, DWORD)> QueryDosDeviceA;
    std::function<BOOL(DWORD, LPCSTR, LPCSTR)> DefineDosDeviceA;
    std::function<BOOL(LPOSVERSIONINFOA)> GetVersionExA;
    // True when the process runs under Wine, whose DefineDosDevice must not
    // be called: 32-bit Wine 8 overruns its own stack with any alias name
    // longer than two characters. Told by ntdll's wine_get_version export,
    // looked up once.
    std::function<bool()> RunsUnderWine;

    static DosDevices Real();
    static DosDevices& Current();
};

inline DosDevices& Dos() {
    return DosDevices::Current();
}

} // namespace seam
