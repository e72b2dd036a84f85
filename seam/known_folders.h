// Where the system keeps its shared folders: where the port-handler
// library is installed.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct KnownFolders {
    // SHGetKnownFolderPath, looked up in the shell at run time (it came
    // with Vista); E_NOTIMPL where the system has none. A path it gives is
    // freed with CoTaskMemFree.
    std::function<HRESULT(const GUID& folder, DWORD flags, HANDLE token, PWSTR* path)>
        SHGetKnownFolderPath;
    std::function<void(void*)> CoTaskMemFree;

    static KnownFolders Real();
    static KnownFolders& Current();
};

inline KnownFolders& Folders() {
    return KnownFolders::Current();
}

// FOLDERID_ProgramFiles: the Program Files folder of this program's own
// bitness, as the system names it, never from the user's environment.
extern const GUID kProgramFilesFolder;

} // namespace seam
