// The attribute list that names the inherited handles came with Vista; it is
// looked up at run time so the tool still starts on older systems.
#undef _WIN32_WINNT
// Makes the Vista declarations such as STARTUPINFOEXW and PROC_THREAD_ATTRIBUTE_HANDLE_LIST
// visible to the compiler, while the functions themselves are still looked up at run time.
#define _WIN32_WINNT 0x0600
#include "cli/child_process.h"

namespace {

using InitializeList = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD, PSIZE_T);
using UpdateList = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T,
                                 PVOID, PSIZE_T);
using DeleteList = VOID(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST);

// Holds the three attribute-list functions, each resolved by name from kernel32; any of them is
// null on a system that lacks it.
struct AttributeCalls {
    InitializeList Initialize = nullptr;
    UpdateList Update = nullptr;
    DeleteList Delete = nullptr;

    AttributeCalls() {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        Initialize = reinterpret_cast<InitializeList>(
            GetProcAddress(kernel, "InitializeProcThreadAttributeList"));
        Update = reinterpret_cast<UpdateList>(GetProcAddress(kernel, "UpdateProcThreadAttribute"));
        Delete =
            reinterpret_cast<DeleteList>(GetProcAddress(kernel, "DeleteProcThreadAttributeList"));
    }
    // All three are needed, because a list that is initialized must also be updated and then
    // deleted.
    bool Present() const { return Initialize && Update && Delete; }
};

// Only inheritable handles may be named, and each only once.
std::vector<HANDLE> Inheritable(const std::vector<HANDLE>& handles) {
    // Null and INVALID_HANDLE_VALUE entries are skipped, and duplicates are dropped by a linear
    // scan, so output and error on the same pipe give one entry. Callers need not make handles
    // inheritable beforehand, because this loop does it.
    std::vector<HANDLE> named;
    for (HANDLE h : handles) {
        if (!h || h == INVALID_HANDLE_VALUE)
            continue;
        bool seen = false;
        for (HANDLE n : named)
            seen = seen || n == h;
        if (seen)
            continue;
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        named.push_back(h);
    }
    return named;
}

} // namespace

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty())
        return std::wstring();
    int size = static_cast<int>(text.size());
    // The first call only measures the length in UTF-16 units and the second one fills the string.
    // The explicit size means no terminating NUL is counted.
    int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring utf16(wide, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &utf16[0], wide);
    return utf16;
}

bool StartChild(const std::string& command, HANDLE output, HANDLE error,
                const std::vector<HANDLE>& extra, PROCESS_INFORMATION* process, DWORD flags,
                HANDLE input) {
    return StartChild(Utf8ToWide(command), output, error, extra, process, flags, input);
}

bool StartChild(std::wstring command, HANDLE output, HANDLE error, const std::vector<HANDLE>& extra,
                PROCESS_INFORMATION* process, DWORD flags, HANDLE input) {
    // The lookup runs once per process, on the first call.
    static const AttributeCalls calls;
    std::vector<HANDLE> all = extra;
    all.push_back(output);
    all.push_back(error);
    all.push_back(input);
    std::vector<HANDLE> handles = Inheritable(all);

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.StartupInfo.hStdInput = input;
    std::vector<char> list;
    if (calls.Present() && !handles.empty()) {
        SIZE_T size = 0;
        // This call, made with a null list, only reports the size needed for one attribute, and
        // its result is ignored.
        calls.Initialize(nullptr, 1, 0, &size);
        list.resize(size);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
        if (calls.Initialize(attributes, 1, 0, &size) &&
            calls.Update(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                         handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            // When the extended flag is set, cb must be the size of the extended structure.
            startup.StartupInfo.cb = sizeof startup;
            startup.lpAttributeList = attributes;
            flags |= EXTENDED_STARTUPINFO_PRESENT;
        }
    }
    // CreateProcessW may write into the command line, so it gets a copy.
    BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, flags, nullptr,
                                  nullptr, &startup.StartupInfo, process);
    if (startup.lpAttributeList)
        calls.Delete(startup.lpAttributeList);
    return started != FALSE;
}
