#include "seam/library_search.h"

#include <string>

namespace seam {

namespace {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

} // namespace

void RestrictLibrarySearch() {
    // Both looked up at run time: the first came with later systems (or an
    // update), the second is missing only on the oldest.
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    if (!kernel)
        return;
    typedef BOOL(WINAPI * SetDefaultFn)(DWORD);
    typedef BOOL(WINAPI * SetDirectoryFn)(LPCWSTR);
    auto setDefault = reinterpret_cast<SetDefaultFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    auto setDirectory = reinterpret_cast<SetDirectoryFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));
    if (setDirectory)
        setDirectory(L""); // takes the current directory out of the search
}

HMODULE LoadSystemLibrary(const char* name) {
    char folder[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    std::string path = std::string(folder, length) + "\\" + name;
    return ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace seam
