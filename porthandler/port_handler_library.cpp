#include "porthandler/port_handler_library.h"

#include "porthandler/library_trust.h"
#include "seam/known_folders.h"
#include "seam/process_rights.h"

#include <cwctype>
#include <string>

namespace port_handler {

namespace {

// LOAD_LIBRARY_SEARCH_* are understood where the loader has
// SetDefaultDllDirectories; older systems take LOAD_WITH_ALTERED_SEARCH_PATH,
// which looks for the library's own imports beside it first.
DWORD LoadFlags() {
    HMODULE kernel = GetModuleHandleW(L"KERNEL32.DLL");
    bool searchFlags =
        kernel && GetProcAddress(kernel, "SetDefaultDllDirectories") != nullptr;
    return searchFlags ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                       : LOAD_WITH_ALTERED_SEARCH_PATH;
}

// A full path only: a bare name would be searched for, and a relative path
// resolved against the current directory.
HMODULE LoadByFullPath(const std::wstring& file) {
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    return ::LoadLibraryExW(file.c_str(), nullptr, LoadFlags());
}

HMODULE LoadFromSystemFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    return LoadByFullPath(std::wstring(folder, length) + L"\\" + kLibraryName);
}

// Whether the folder can only be the Program Files folder of a local drive:
// "X:\" and on, no step up out of it, no second colon (a stream name), no
// share or device path. Anything else, an empty or relative value in the
// first place, would let whoever controls the current drive or a share
// choose the code this elevated program runs.
bool IsLocalAbsoluteFolder(const std::wstring& folder) {
    if (folder.size() < 3 || !iswalpha(folder[0]) || folder[1] != L':' ||
        (folder[2] != L'\\' && folder[2] != L'/'))
        return false;
    if (folder.find(L':', 2) != std::wstring::npos)
        return false;
    size_t start = 3;
    while (start <= folder.size()) {
        size_t end = folder.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = folder.size();
        if (folder.compare(start, end - start, L"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The Program Files folder as the system names it; empty when it names
// none.
std::wstring ProgramFilesFolder() {
    auto& folders = seam::Folders();
    PWSTR path = nullptr;
    HRESULT result = folders.SHGetKnownFolderPath(seam::kProgramFilesFolder, 0, nullptr, &path);
    std::wstring folder = SUCCEEDED(result) && path ? path : L"";
    if (path)
        folders.CoTaskMemFree(path);
    return folder;
}

} // namespace

// Only places an administrator controls: the system folder, then the
// maker's install folder under Program Files, and that only while no one
// else can change it. Never the program's folder, the current directory or
// PATH, which a user may be able to write.
//
// Under Wine every file and folder belongs to the one Unix user who runs
// every program of the prefix, the system folder included, so the check
// could never pass and would guard no boundary: there the Program Files
// copy is loaded as the system folder's is.
HMODULE LoadPortHandlerLibrary() {
    if (HMODULE library = LoadFromSystemFolder())
        return library;
    std::wstring folder = ProgramFilesFolder();
    if (!IsLocalAbsoluteFolder(folder))
        return nullptr;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    const std::wstring file = folder + kInstalledPath;
    if (!seam::Rights().RunsUnderWine() && !OnlyAdministratorsCanChange(file))
        return nullptr;
    return LoadByFullPath(file);
}

EntryPoints TakeEntryPoints(HMODULE library) {
    EntryPoints entries;
    if (!library)
        return entries;
    auto take = [library](const char* name) {
        return reinterpret_cast<void*>(::GetProcAddress(library, name));
    };
    entries.Open = reinterpret_cast<OpenFn>(take("Open"));
    entries.Close = reinterpret_cast<CloseFn>(take("Close"));
    entries.Lock = reinterpret_cast<LockFn>(take("Lock"));
    entries.Unlock = reinterpret_cast<UnlockFn>(take("Unlock"));
    entries.SendReceive = reinterpret_cast<SendReceiveFn>(take("SendReceive"));
    entries.Ioctl = reinterpret_cast<IoctlFn>(take("Ioctl"));
    entries.RegisterCallback = reinterpret_cast<RegisterCallbackFn>(take("RegisterCallback"));
    entries.UnRegisterCallback = reinterpret_cast<UnRegisterCallbackFn>(take("UnRegisterCallback"));
    return entries;
}

} // namespace port_handler
