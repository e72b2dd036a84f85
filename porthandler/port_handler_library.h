// The maker's port-handler library: how it is found and loaded, and its
// eight entry points as this system calls them. Every result is 0 for
// success where the transport looks at it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace port_handler {

typedef int32_t(WINAPI* ReceiveCallback)(int32_t event, int32_t port, const BYTE* data,
                                         int32_t count);

typedef int32_t(WINAPI* OpenFn)(const wchar_t* uri, int32_t* port);
typedef int32_t(WINAPI* CloseFn)(int32_t port);
typedef int32_t(WINAPI* LockFn)(int32_t port, int32_t timeoutMs);
typedef int32_t(WINAPI* UnlockFn)(int32_t port);
typedef int32_t(WINAPI* SendReceiveFn)(int32_t port, const BYTE* data, int32_t length,
                                       int32_t* sent, int32_t reserved, int32_t timeoutMs,
                                       BYTE* answer, int32_t answerLength, int32_t* answerCount);
typedef int32_t(WINAPI* IoctlFn)(int32_t port, int32_t code, const void* in, int32_t inLength,
                                 void* out, int32_t outLength, int32_t* returned);
typedef int32_t(WINAPI* RegisterCallbackFn)(int32_t port, int32_t event, ReceiveCallback callback,
                                            void* context);
typedef int32_t(WINAPI* UnRegisterCallbackFn)(int32_t port, int32_t event);

struct EntryPoints {
    OpenFn Open = nullptr;
    CloseFn Close = nullptr;
    LockFn Lock = nullptr;
    UnlockFn Unlock = nullptr;
    SendReceiveFn SendReceive = nullptr;
    IoctlFn Ioctl = nullptr;
    RegisterCallbackFn RegisterCallback = nullptr;
    UnRegisterCallbackFn UnRegisterCallback = nullptr;
};

constexpr wchar_t kLibraryName[] = L"DraxoPH.dll";
constexpr wchar_t kInstalledPath[] = L"\\DRAXO\\DLumet\\DLumet.dll";

constexpr int32_t kReceiveEvent = 0x60002;
constexpr int32_t kSetReceiveMode = 0x60050002; // input: the 32-bit value 2
constexpr int32_t kListPorts = 0x40070002;      // output: names, empty name ends
constexpr int32_t kGetProperty = 0x4007000B;    // input: property name
constexpr int32_t kLockTimeoutMs = 2000;
constexpr int32_t kListSize = 1024;

// Loads the library from the system folder, else from the maker's folder
// under the system's Program Files folder when only administrators can
// change it there, each by its full path. Null when neither loads.
HMODULE LoadPortHandlerLibrary();
EntryPoints TakeEntryPoints(HMODULE library);

} // namespace port_handler
