// Device files and driver requests: the calls through which the transports
// reach COM, LPT and USB devices. Tests replace them with fakes that act as
// the maker's driver or the USB printer class would.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

// Flags every device open carries: whatever answers behind a device name
// (a driver, or a pipe another program put there) may identify this process,
// never act as it.
constexpr DWORD kIdentifyOnly = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

struct DeviceFiles {
    std::function<HANDLE(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)>
        CreateFileA;
    std::function<BOOL(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED)> ReadFile;
    std::function<BOOL(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)> WriteFile;
    std::function<BOOL(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED)>
        DeviceIoControl;
    std::function<BOOL(HANDLE, LPOVERLAPPED, LPDWORD, BOOL)> GetOverlappedResult;
    std::function<BOOL(HANDLE)> CancelIo;
    std::function<BOOL(HANDLE)> CloseHandle;
    std::function<HANDLE(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR)> CreateEventA;
    std::function<DWORD(HANDLE)> GetFileType;
    // Looked up at run time: systems before Vista lack it, and the call
    // then fails with ERROR_CALL_NOT_IMPLEMENTED.
    std::function<BOOL(HANDLE, PULONG)> GetNamedPipeServerProcessId;

    static DeviceFiles Real();
    static DeviceFiles& Current();
};

inline DeviceFiles& Files() {
    return DeviceFiles::Current();
}

} // namespace seam
