// The attribute list that names the inherited handles came with Vista; it is
// looked up at run time so the tool still starts on older systems.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include "cli/worker_process.h"

#include "cli/code_pages.h"

#include <cwchar>

#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

namespace {

using InitializeList = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD, PSIZE_T);
using UpdateList = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T,
                                 PVOID, PSIZE_T);
using DeleteList = VOID(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST);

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
    bool Present() const { return Initialize && Update && Delete; }
};

// Only inheritable handles may be named, and each only once.
std::vector<HANDLE> Inheritable(const std::vector<HANDLE>& handles) {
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

bool StartChild(const std::string& command, HANDLE output, HANDLE error,
                const std::vector<HANDLE>& extra, PROCESS_INFORMATION* process, DWORD flags,
                HANDLE input) {
    return StartChild(Utf8ToWide(command), output, error, extra, process, flags, input);
}

bool StartChild(std::wstring command, HANDLE output, HANDLE error, const std::vector<HANDLE>& extra,
                PROCESS_INFORMATION* process, DWORD flags, HANDLE input) {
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
        calls.Initialize(nullptr, 1, 0, &size);
        list.resize(size);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
        if (calls.Initialize(attributes, 1, 0, &size) &&
            calls.Update(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                         handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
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

namespace {

constexpr DWORD kPipeBuffer = 4096;

// The tool's end of a worker's output. Overlapped, so a read can be given
// up once the worker is gone: a process the worker started (a console
// host, say) may inherit the other end and keep the pipe open long after
// the worker itself has ended.
HANDLE CreateReadEnd(const wchar_t* name, DWORD remote) {
    SECURITY_ATTRIBUTES plain = {sizeof plain, nullptr, FALSE};
    // First instance and a single one: nobody else can create the name
    // before us or connect to it after the worker's end is open.
    return CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                      FILE_FLAG_FIRST_PIPE_INSTANCE,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | remote, 1, 0,
                            kPipeBuffer, 0, &plain);
}

// read: the tool's end, not inheritable; write: the worker's standard
// output, plain and not yet inheritable.
bool CreateOutputPipe(HANDLE* read, HANDLE* write) {
    static volatile LONG serial = 0;
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"\\\\.\\pipe\\didezir-cli-%lu-%ld-%lu",
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<long>(InterlockedIncrement(&serial)),
                  static_cast<unsigned long>(GetTickCount()));
    HANDLE server = CreateReadEnd(name, PIPE_REJECT_REMOTE_CLIENTS);
    if (server == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        server = CreateReadEnd(name, 0); // systems before Vista know no such flag
    if (server == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES plain = {sizeof plain, nullptr, FALSE};
    // Anonymous: the tool's own pipe has no reason to let its server act as
    // the worker.
    HANDLE client = CreateFileW(name, GENERIC_WRITE, 0, &plain, OPEN_EXISTING,
                                SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        CloseHandle(server);
        return false;
    }
    *read = server;
    *write = client;
    return true;
}

std::wstring OwnPath() {
    // Any length: a path under \\?\ may be longer than MAX_PATH.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring WorkerCommand(const WorkerOrders& orders) {
    std::wstring command = L"\"" + OwnPath() + L"\"";
    for (const std::string& arg : WorkerArguments(orders))
        command += L" " + Utf8ToWide(arg);
    return command;
}

// A worker's standard error. Not its output pipe: Wine hands the standard
// error of the first process that needs the desktop to the desktop process
// it starts then, which outlives the run and would keep the pipe open.
HANDLE NullDevice() {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    static HANDLE device = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr);
    return device;
}

} // namespace

HANDLE CreateWorkerJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    // Silent breakaway: what a worker starts is not a worker. Under Wine the
    // first process that needs the desktop starts the desktop process, which
    // serves every program of the session and must outlive the run.
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

bool StartWorker(const WorkerOrders& orders, HANDLE stopEvent, HANDLE job,
                 WorkerProcess* worker) {
    HANDLE outputRead = nullptr, outputWrite = nullptr;
    if (!CreateOutputPipe(&outputRead, &outputWrite))
        return false;
    SECURITY_ATTRIBUTES plain = {sizeof plain, nullptr, FALSE};
    HANDLE inputRead = nullptr, inputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, &plain, 0)) {
        CloseHandle(outputRead);
        CloseHandle(outputWrite);
        return false;
    }
    PROCESS_INFORMATION process = {};
    // Suspended until it is in the job, so nothing it does escapes it.
    // Detached: no console at all, so none opens for a tool started without
    // one, and none is made for each worker.
    bool started = StartChild(WorkerCommand(orders), outputWrite, NullDevice(), {stopEvent},
                              &process, CREATE_SUSPENDED | DETACHED_PROCESS, inputRead);
    CloseHandle(outputWrite);
    CloseHandle(inputRead);
    if (!started) {
        CloseHandle(outputRead);
        CloseHandle(inputWrite);
        return false;
    }
    if (job)
        AssignProcessToJobObject(job, process.hProcess);
    worker->Process = process.hProcess;
    worker->Thread = process.hThread;
    worker->Output = outputRead;
    worker->Input = inputWrite;
    return true;
}
