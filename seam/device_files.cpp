/*
 * Binds the device-file seam to the real Win32 calls and keeps one shared instance, built on first
 * use, that Files() hands out.
 */
#include "seam/device_files.h"

namespace seam {

namespace {

BOOL PipeServerProcessId(HANDLE pipe, PULONG process) {
    using Fn = BOOL(WINAPI*)(HANDLE, PULONG);
    // Looked up once, on the first call; the static keeps a null result too, so a system without
    // the export fails the same way on every call.
    static const Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetNamedPipeServerProcessId")));
    if (!fn) {
        ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return fn(pipe, process);
}

} // namespace

DeviceFiles DeviceFiles::Real() {
    DeviceFiles f;
    f.CreateFileA = ::CreateFileA;
    f.ReadFile = ::ReadFile;
    f.WriteFile = ::WriteFile;
    f.DeviceIoControl = ::DeviceIoControl;
    f.GetOverlappedResult = ::GetOverlappedResult;
    f.CancelIo = ::CancelIo;
    f.CloseHandle = ::CloseHandle;
    f.CreateEventA = ::CreateEventA;
    f.GetFileType = ::GetFileType;
    f.GetNamedPipeServerProcessId = PipeServerProcessId;
    return f;
}

DeviceFiles& DeviceFiles::Current() {
    static DeviceFiles current = Real();
    return current;
}

} // namespace seam
