// The serial line calls of the COM transport.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

// One std::function per comm call, with the Windows signature, so callers go through Serial() and
// a test can replace any single entry.
struct SerialLine {
    std::function<BOOL(HANDLE, LPDCB)> GetCommState;
    std::function<BOOL(HANDLE, LPDCB)> SetCommState;
    std::function<BOOL(HANDLE, LPCOMMTIMEOUTS)> GetCommTimeouts;
    std::function<BOOL(HANDLE, LPCOMMTIMEOUTS)> SetCommTimeouts;
    std::function<BOOL(HANDLE, DWORD, DWORD)> SetupComm;
    std::function<BOOL(HANDLE, DWORD)> PurgeComm;
    std::function<BOOL(HANDLE, DWORD)> EscapeCommFunction;
    std::function<BOOL(HANDLE, LPDWORD, LPCOMSTAT)> ClearCommError;
    std::function<BOOL(HANDLE, DWORD)> SetCommMask;
    std::function<BOOL(HANDLE, LPDWORD, LPOVERLAPPED)> WaitCommEvent;
    std::function<BOOL(HANDLE, LPDWORD)> GetCommMask;

    static SerialLine Real();
    static SerialLine& Current();
};

// Callers hold this by reference, so a replaced entry takes effect on their next call.
inline SerialLine& Serial() {
    return SerialLine::Current();
}

} // namespace seam
