/*
 * Binds the known-folder seam: each member finds its shell or COM function in the system folder on
 * its first call and keeps it; one shared instance serves Folders().
 */
#include "seam/known_folders.h"

#include "seam/library_search.h"

namespace seam {

const GUID kProgramFilesFolder = {
    0x905e63b6, 0xc1bf, 0x494e, {0xb2, 0x9c, 0x65, 0xb7, 0x32, 0xd3, 0xd2, 0x1a}};

namespace {

typedef HRESULT(WINAPI* GetKnownFolderPathFn)(const GUID&, DWORD, HANDLE, PWSTR*);
typedef void(WINAPI* TaskMemFreeFn)(void*);

// Both from the system folder, only when first asked for.
template <class Fn> Fn FromSystemLibrary(const char* library, const char* name) {
    // The module is never freed, so a function pointer kept in a static stays valid for the whole
    // run.
    HMODULE module = LoadSystemLibrary(library);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace

KnownFolders KnownFolders::Real() {
    KnownFolders k;
    k.SHGetKnownFolderPath = [](const GUID& folder, DWORD flags, HANDLE token, PWSTR* path) {
        static const auto get =
            FromSystemLibrary<GetKnownFolderPathFn>("SHELL32.DLL", "SHGetKnownFolderPath");
        *path = nullptr;
        return get ? get(folder, flags, token, path) : E_NOTIMPL;
    };
    k.CoTaskMemFree = [](void* memory) {
        static const auto release = FromSystemLibrary<TaskMemFreeFn>("OLE32.DLL", "CoTaskMemFree");
        if (release)
            release(memory);
    };
    return k;
}

KnownFolders& KnownFolders::Current() {
    static KnownFolders current = Real();
    return current;
}

} // namespace seam
