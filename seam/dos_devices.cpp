/*
 * Binds the DOS-device seam: QueryDosDeviceA and DefineDosDeviceA go through a KERNEL32 lookup on
 * each call, the version and Wine checks call their functions directly, and one shared instance is
 * built on first use.
 */
#include "seam/dos_devices.h"
#include "seam/under_wine.h"

#include "seam/library_search.h"

#include <utility>

namespace seam {

namespace {

// These two are looked up in KERNEL32 around every single call rather than
// linked, so a system without them degrades to a failed call.
template <class Fn, class... Args> auto CallKernel32(const char* name, Args... args) {
    using Result = decltype(std::declval<Fn>()(args...));
    // Loaded by full path from the system folder; the reference LoadLibraryEx adds is dropped by
    // FreeLibrary after the call.
    HMODULE kernel = LoadSystemLibrary("KERNEL32.DLL");
    if (!kernel)
        return Result{};
    // Value-initialized, so a missing library or export yields 0 or FALSE, the same as a failed
    // call.
    Result result{};
    if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(kernel, name))))
        result = fn(args...);
    ::FreeLibrary(kernel);
    return result;
}

} // namespace

DosDevices DosDevices::Real() {
    DosDevices d;
    d.QueryDosDeviceA = [](LPCSTR name, LPSTR target, DWORD size) -> DWORD {
        return CallKernel32<DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD)>("QueryDosDeviceA", name, target,
                                                                  size);
    };
    d.DefineDosDeviceA = [](DWORD flags, LPCSTR name, LPCSTR target) -> BOOL {
        return CallKernel32<BOOL(WINAPI*)(DWORD, LPCSTR, LPCSTR)>("DefineDosDeviceA", flags, name,
                                                                  target);
    };
    d.GetVersionExA = [](LPOSVERSIONINFOA info) { return ::GetVersionExA(info); };
    d.RunsUnderWine = [] { return ProcessRunsUnderWine(); };
    return d;
}

DosDevices& DosDevices::Current() {
    static DosDevices current = Real();
    return current;
}

} // namespace seam
