/*
 * Forwards four SetupAPI device-interface calls to SETUPAPI.DLL, which is loaded on demand. The
 * class-devices call loads the library into a shared handle under a mutex, once; every call then
 * looks its function up by name through Entry, which yields null while nothing is loaded. An
 * enumeration therefore has to begin with SetupDiGetClassDevsA: before that, the other calls fail,
 * and the interface enumeration also reports ERROR_NO_MORE_ITEMS, so a walk loop ends as if the
 * list were empty.
 */
#include "seam/setup_api.h"

#include "seam/library_search.h"

#include <mutex>

namespace seam {

namespace {

// Guards library, so a load in one thread and a lookup in another never race on the handle.
std::mutex libraryLock;
HMODULE library = nullptr;

template <class Fn> Fn Entry(const char* name) {
    std::lock_guard<std::mutex> hold(libraryLock);
    if (!library)
        return nullptr;
    // The cast through void* turns the FARPROC into the exact signature; a name the library lacks
    // gives null.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

} // namespace

SetupApi SetupApi::Real() {
    SetupApi s;
    s.SetupDiGetClassDevsA = [](const GUID* guid, PCSTR enumerator, HWND parent,
                                DWORD flags) -> HDEVINFO {
        {
            std::lock_guard<std::mutex> hold(libraryLock);
            // From the system folder by its full path: never whatever a
            // search by name might find first.
            if (!library)
                library = LoadSystemLibrary("SETUPAPI.DLL");
        }
        // Entry takes the lock again on its own, so the load above must release it first;
        // std::mutex is not recursive.
        auto fn = Entry<HDEVINFO(WINAPI*)(const GUID*, PCSTR, HWND, DWORD)>("SetupDiGetClassDevsA");
        // A failed load or lookup gives a null set handle, not INVALID_HANDLE_VALUE.
        return fn ? fn(guid, enumerator, parent, flags) : nullptr;
    };
    s.SetupDiEnumDeviceInterfaces = [](HDEVINFO set, PSP_DEVINFO_DATA info, const GUID* guid,
                                       DWORD index, PSP_DEVICE_INTERFACE_DATA data) -> BOOL {
        auto fn = Entry<BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD,
                                      PSP_DEVICE_INTERFACE_DATA)>("SetupDiEnumDeviceInterfaces");
        if (!fn) {
            ::SetLastError(ERROR_NO_MORE_ITEMS);
            return FALSE;
        }
        return fn(set, info, guid, index, data);
    };
    s.SetupDiGetDeviceInterfaceDetailA = [](HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                            PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size,
                                            PDWORD required, PSP_DEVINFO_DATA info) -> BOOL {
        auto fn = Entry<BOOL(WINAPI*)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A, DWORD, PDWORD,
                                      PSP_DEVINFO_DATA)>("SetupDiGetDeviceInterfaceDetailA");
        return fn ? fn(set, data, detail, size, required, info) : FALSE;
    };
    s.SetupDiDestroyDeviceInfoList = [](HDEVINFO set) -> BOOL {
        // The library stays loaded for the next walk: loading it again costs
        // more than the walk itself.
        auto fn = Entry<BOOL(WINAPI*)(HDEVINFO)>("SetupDiDestroyDeviceInfoList");
        return fn ? fn(set) : FALSE;
    };
    return s;
}

SetupApi& SetupApi::Current() {
    static SetupApi current = Real();
    return current;
}

} // namespace seam
