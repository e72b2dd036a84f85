#include "porthandler/port_handler_library.h"

#include "seam/registry.h"

#include <cwchar>
#include <string>
#include <vector>

namespace port_handler {

namespace {

// "ProgramFilesDir" is read into at most 260 bytes: 130 UTF-16 units with
// the ending zero.
constexpr DWORD kFolderBytes = 260;

// Dependencies of the library are searched without the current directory
// too, where the system can be told so. The process's setting is put back
// afterwards.
class NoCurrentDirectorySearch {
  public:
    NoCurrentDirectorySearch() {
        HMODULE kernel = GetModuleHandleW(L"KERNEL32.DLL");
        set_ = kernel ? reinterpret_cast<SetFn>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")))
                      : nullptr;
        auto get = kernel ? reinterpret_cast<GetFn>(
                                reinterpret_cast<void*>(GetProcAddress(kernel, "GetDllDirectoryW")))
                          : nullptr;
        if (!set_)
            return;
        DWORD length = get ? get(MAX_PATH, saved_) : 0;
        hadSaved_ = length > 0 && length < MAX_PATH;
        active_ = set_(L"") != FALSE;
    }
    ~NoCurrentDirectorySearch() {
        if (active_)
            set_(hadSaved_ ? saved_ : nullptr);
    }

  private:
    typedef BOOL(WINAPI* SetFn)(LPCWSTR);
    typedef DWORD(WINAPI* GetFn)(DWORD, LPWSTR);
    SetFn set_ = nullptr;
    wchar_t saved_[MAX_PATH] = {};
    bool hadSaved_ = false;
    bool active_ = false;
};

bool IsAbsolute(const std::wstring& folder) {
    return (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
           (folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\');
}

// The folders of the normal library search in their order (the program's
// folder, the system folders, then PATH), without the current directory and
// without relative PATH entries, which would resolve against it. Searching
// these explicitly works the same on every system, including those where
// SetDllDirectoryW("") does not take the current directory out.
std::vector<std::wstring> SearchFolders() {
    std::vector<std::wstring> folders;
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        std::wstring program(path, length);
        size_t slash = program.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            folders.push_back(program.substr(0, slash));
    }
    length = GetSystemDirectoryW(path, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        folders.emplace_back(path, length);
    length = GetWindowsDirectoryW(path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        folders.push_back(std::wstring(path, length) + L"\\System");
        folders.emplace_back(path, length);
    }
    DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size > 0) {
        std::vector<wchar_t> variable(size + 1, L'\0');
        DWORD got = GetEnvironmentVariableW(L"PATH", variable.data(), size);
        std::wstring all(variable.data(), got < size ? got : size);
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find(L';', start);
            if (end == std::wstring::npos)
                end = all.size();
            std::wstring folder = all.substr(start, end - start);
            if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
                folder = folder.substr(1, folder.size() - 2);
            if (IsAbsolute(folder))
                folders.push_back(folder);
            start = end + 1;
        }
    }
    return folders;
}

HMODULE LoadFromFolder(const std::wstring& folder, const wchar_t* name) {
    std::wstring file = folder;
    if (!file.empty() && file.back() != L'\\' && file.back() != L'/')
        file += L'\\';
    file += name;
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    // By full path, so no other folder is searched for the library itself.
    return ::LoadLibraryW(file.c_str());
}

// The folder the library's software is installed under. False when there is
// no usable folder: a path built from nothing would be relative to the
// current drive.
bool InstallFolder(wchar_t* folder, size_t size) {
    auto& reg = seam::Reg();
    HKEY key = nullptr;
    // Read access only: nothing here changes the key.
    if (reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                          KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        std::wcsncpy(folder, L"C:\\Program Files", size - 1);
        folder[size - 1] = L'\0';
        return true;
    }
    wchar_t value[kFolderBytes / sizeof(wchar_t) + 1] = {};
    DWORD type = 0;
    DWORD bytes = kFolderBytes;
    LONG result = reg.RegQueryValueExW(key, L"ProgramFilesDir", nullptr, &type,
                                       reinterpret_cast<BYTE*>(value), &bytes);
    reg.RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // A registry string need not end in a zero: end it at what was stored.
    if (bytes > kFolderBytes)
        bytes = kFolderBytes;
    value[bytes / sizeof(wchar_t)] = L'\0';
    size_t length = std::wcslen(value);
    if (length == 0 || length + 1 > size)
        return false;
    std::wmemcpy(folder, value, length + 1);
    return true;
}

} // namespace

HMODULE LoadPortHandlerLibrary() {
    NoCurrentDirectorySearch safeSearch;
    for (const std::wstring& folder : SearchFolders())
        if (HMODULE library = LoadFromFolder(folder, kLibraryName))
            return library;
    wchar_t folder[kFolderBytes / sizeof(wchar_t) + 1] = {};
    if (!InstallFolder(folder, sizeof folder / sizeof folder[0]))
        return nullptr;
    wchar_t path[MAX_PATH + 64] = {};
    if (std::wcslen(folder) + std::wcslen(kInstalledPath) + 1 > sizeof path / sizeof path[0])
        return nullptr;
    std::wcscpy(path, folder);
    std::wcscat(path, kInstalledPath);
    return ::LoadLibraryW(path);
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
