/*
 * Inspects other processes from outside, through Toolhelp snapshots and the native process query.
 * It can list a parent's children, read a process's command line or standard output handle from
 * its process environment block, suspend all of a process's threads, or poll for a child whose
 * command line holds some text. Both readers take the same path: get the block's address, read the
 * parameters pointer stored in it, then read one field of the parameters block. A failed step ends
 * the call with an empty string, nullptr or 0 instead of reporting an error.
 */
#include "tests/cli/process_tree.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>
#include <memory>

namespace {

using QueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

// Owns a Toolhelp snapshot handle and closes it at scope exit; a failed snapshot keeps
// INVALID_HANDLE_VALUE, so the First call on it fails and the scanning loops run zero times.
struct Snapshot {
    explicit Snapshot(DWORD kinds) : Handle(CreateToolhelp32Snapshot(kinds, 0)) {}
    ~Snapshot() {
        if (Handle != INVALID_HANDLE_VALUE)
            CloseHandle(Handle);
    }
    HANDLE Handle;
};

// A short read counts as failure: the call must succeed and copy exactly size bytes.
bool ReadRemote(HANDLE process, const void* at, void* into, size_t size) {
    SIZE_T got = 0;
    return ReadProcessMemory(process, at, into, size, &got) && got == size;
}

} // namespace

std::vector<DWORD> ChildProcessIds(DWORD parent) {
    std::vector<DWORD> children;
    Snapshot snapshot(TH32CS_SNAPPROCESS);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Handle, &entry); more;
         more = Process32NextW(snapshot.Handle, &entry)) {
        // An entry whose own id equals parent is skipped, so the parent is never listed as its own
        // child.
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent)
            children.push_back(entry.th32ProcessID);
    }
    return children;
}

std::wstring ProcessCommandLine(DWORD id) {
    // The ntdll entry point is looked up once per function and kept in a static; when it is
    // missing, every call returns empty.
    static const auto query = reinterpret_cast<QueryProcess>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess"));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!process || !query)
        return std::wstring();
    std::unique_ptr<void, decltype(&CloseHandle)> hold(process, &CloseHandle);
    // Both layouts are the system's own, so offsetof is right on either
    // architecture.
    PROCESS_BASIC_INFORMATION basic = {};
    // Any nonzero NTSTATUS is taken as failure.
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
        return std::wstring();
    PRTL_USER_PROCESS_PARAMETERS parameters = nullptr;
    UNICODE_STRING line = {};
    const char* peb = reinterpret_cast<const char*>(basic.PebBaseAddress);
    if (!ReadRemote(process, peb + offsetof(PEB, ProcessParameters), &parameters,
                    sizeof parameters) ||
        !ReadRemote(process,
                    reinterpret_cast<const char*>(parameters) +
                        offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine),
                    &line, sizeof line))
        return std::wstring();
    // UNICODE_STRING lengths are in bytes: a Length of 40 gives 20 wide characters; an empty line
    // skips the remote read.
    std::wstring text(line.Length / sizeof(wchar_t), L'\0');
    if (!text.empty() && !ReadRemote(process, line.Buffer, &text[0], line.Length))
        return std::wstring();
    return text;
}

DWORD ChildWithCommandLine(DWORD parent, const std::wstring& text) {
    for (DWORD child : ChildProcessIds(parent)) {
        // A plain substring match; the first matching child in snapshot order wins.
        if (ProcessCommandLine(child).find(text) != std::wstring::npos)
            return child;
    }
    return 0;
}

DWORD AwaitChildWithCommandLine(DWORD parent, const std::wstring& text) {
    DWORD child = 0;
    // 3000 polls with 10 ms sleeps set the 30 s bound, not counting the time each scan itself
    // takes.
    for (int i = 0; i < 3000 && !child; ++i) {
        child = ChildWithCommandLine(parent, text);
        if (!child)
            Sleep(10);
    }
    return child;
}

bool FreezeProcess(DWORD id) {
    Snapshot snapshot(TH32CS_SNAPTHREAD);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int frozen = 0;
    for (BOOL more = Thread32First(snapshot.Handle, &entry); more;
         more = Thread32Next(snapshot.Handle, &entry)) {
        if (entry.th32OwnerProcessID != id)
            continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        // A thread that opens but does not suspend is not counted; the result is true when at
        // least one thread was suspended.
        if (thread && SuspendThread(thread) != static_cast<DWORD>(-1))
            ++frozen;
        if (thread)
            CloseHandle(thread);
    }
    return frozen > 0;
}

HANDLE HoldStandardOutput(DWORD id) {
    static const auto query = reinterpret_cast<QueryProcess>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess"));
    HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, id);
    if (!process || !query)
        return nullptr;
    std::unique_ptr<void, decltype(&CloseHandle)> hold(process, &CloseHandle);
    PROCESS_BASIC_INFORMATION basic = {};
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
        return nullptr;
    PRTL_USER_PROCESS_PARAMETERS parameters = nullptr;
    HANDLE output = nullptr;
    const char* peb = reinterpret_cast<const char*>(basic.PebBaseAddress);
    // The standard handles follow the console's handle and flags, each in a
    // pointer-sized slot, on either architecture.
    const size_t outputSlot = offsetof(RTL_USER_PROCESS_PARAMETERS, Reserved2) + 3 * sizeof(PVOID);
    if (!ReadRemote(process, peb + offsetof(PEB, ProcessParameters), &parameters,
                    sizeof parameters) ||
        !ReadRemote(process, reinterpret_cast<const char*>(parameters) + outputSlot, &output,
                    sizeof output))
        return nullptr;
    HANDLE held = nullptr;
    // The value read is a handle number from the target's own handle table, so it is duplicated
    // into this process with the same access; the caller owns the returned handle.
    if (!DuplicateHandle(process, output, GetCurrentProcess(), &held, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return held;
}
