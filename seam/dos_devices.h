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

    static DosDevices Real();
    static DosDevices& Current();
};

inline DosDevices& Dos() {
    return DosDevices::Current();
}

} // namespace seam
