// The attribute list that names the inherited handles came with Vista; it is
// looked up at run time so the tool still starts on older systems.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include "fleet/worker_process.h"

#include "fleet/code_pages.h"
#include "fleet/restricted_token.h"
#include "porthandler/library_trust.h"
#include "seam/process_rights.h"

#include <ntsecapi.h>

#include <cstdio>
#include <cstring>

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
                PROCESS_INFORMATION* process, DWORD flags, HANDLE input, HANDLE token) {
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
    BOOL started = seam::Rights().CreateProcess(token, &command[0], TRUE, flags,
                                                &startup.StartupInfo, process);
    if (startup.lpAttributeList)
        calls.Delete(startup.lpAttributeList);
    return started != FALSE;
}

const char kWorkerNotStarted[] = "The worker for this printer could not be started.";
const char kWorkerOutsideJob[] =
    "The worker for this printer could not be put into the tool's job, so it was ended.";

namespace {

constexpr DWORD kPipeBuffer = 4096;
// How long the read end waits for bytes written to it before it began.
constexpr DWORD kOwnBytesMs = 1000;

// The tool's end of a worker's output. Overlapped, so a read can be given
// up once the worker is gone: a process the worker started (a console
// host, say) may inherit the other end and keep the pipe open long after
// the worker itself has ended.
HANDLE CreateReadEnd(const wchar_t* name, DWORD remote, SECURITY_ATTRIBUTES* onlyUs) {
    // First instance and a single one: nobody else can create the name
    // before us or connect to it after the worker's end is open.
    return CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                      FILE_FLAG_FIRST_PIPE_INSTANCE,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | remote, 1, 0,
                            kPipeBuffer, 0, onlyUs);
}

// A descriptor whose list admits the tool's own user and nobody else.
struct OnlyOwnUser {
    std::vector<BYTE> User, List;
    SECURITY_DESCRIPTOR Descriptor;
    SECURITY_ATTRIBUTES Attributes = {sizeof Attributes, &Descriptor, FALSE};

    bool Make() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return false;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        User.resize(size);
        const bool got = size && GetTokenInformation(token, TokenUser, User.data(), size, &size);
        CloseHandle(token);
        if (!got)
            return false;
        PSID sid = reinterpret_cast<TOKEN_USER*>(User.data())->User.Sid;
        List.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(List.data());
        return InitializeAcl(acl, static_cast<DWORD>(List.size()), ACL_REVISION) &&
               AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) &&
               InitializeSecurityDescriptor(&Descriptor, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&Descriptor, TRUE, acl, FALSE);
    }
};

// True when what the write end sends arrives at the read end, and not at
// another server under the same name that got it first.
bool ReachesItself(HANDLE read, HANDLE write) {
    unsigned char sent[16] = {}, got[sizeof sent] = {};
    RtlGenRandom(sent, sizeof sent);
    DWORD put = 0, came = 0;
    if (!WriteFile(write, sent, sizeof sent, &put, nullptr) || put != sizeof sent)
        return false;
    OVERLAPPED io = {};
    io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!io.hEvent)
        return false;
    if (!ReadFile(read, got, sizeof got, nullptr, &io) && GetLastError() != ERROR_IO_PENDING) {
        CloseHandle(io.hEvent);
        return false;
    }
    // Written before the read began: it is there at once, or never.
    if (WaitForSingleObject(io.hEvent, kOwnBytesMs) != WAIT_OBJECT_0)
        CancelIo(read);
    const bool read_ = GetOverlappedResult(read, &io, &came, TRUE) != FALSE;
    CloseHandle(io.hEvent);
    return read_ && came == sizeof sent && std::memcmp(sent, got, sizeof sent) == 0;
}

// Tries so many names before giving up: a taken one is a squatter or, once
// in 2^128, chance.
constexpr int kPipeNameTries = 8;

} // namespace

std::wstring WorkerPipeName() {
    unsigned char random[16] = {};
    RtlGenRandom(random, sizeof random);
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring name = L"\\\\.\\pipe\\didezir-cli-";
    for (unsigned char b : random) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name;
}

namespace {

// Both ends under name; the read end is the first instance where the system
// keeps to that (Wine does not, which ReachesItself finds out).
bool OpenPipeUnder(const std::wstring& name, OnlyOwnUser& onlyUs, HANDLE* read, HANDLE* write) {
    HANDLE server = CreateReadEnd(name.c_str(), PIPE_REJECT_REMOTE_CLIENTS, &onlyUs.Attributes);
    if (server == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        server = CreateReadEnd(name.c_str(), 0, &onlyUs.Attributes); // before Vista
    if (server == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES plain = {sizeof plain, nullptr, FALSE};
    // Anonymous: the tool's own pipe has no reason to let its server act as
    // the worker.
    HANDLE client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &plain, OPEN_EXISTING,
                                SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        CloseHandle(server);
        return false;
    }
    *read = server;
    *write = client;
    return true;
}

} // namespace

bool CreateOutputPipe(const std::function<std::wstring()>& nextName, HANDLE* read,
                      HANDLE* write) {
    OnlyOwnUser onlyUs;
    if (!onlyUs.Make())
        return false;
    for (int i = 0; i < kPipeNameTries; ++i) {
        if (!OpenPipeUnder(nextName(), onlyUs, read, write))
            continue;
        if (ReachesItself(*read, *write))
            return true;
        CloseHandle(*read);
        CloseHandle(*write);
    }
    return false;
}

namespace {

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

// Once a run: workers then run with the tool's own rights.
void NoteOwnRights(DWORD error) {
    static volatile LONG said = 0;
    if (InterlockedExchange(&said, 1) == 0)
        std::fprintf(stderr,
                     "didezir-cli: the system refused restricted rights for the workers "
                     "(error %lu); they run with this tool's rights\n",
                     static_cast<unsigned long>(error));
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

enum class Rights { Restricted, Own, Refused, NotStarted };

// Suspended until it is in the job, so nothing it does escapes it.
// Detached: no console at all, so none opens for a tool started without
// one, and none is made for each worker. Where the system refuses the
// restricted rights, an elevated tool starts no worker: its own token is
// an administrator's. A tool without that may go on with its own rights.
Rights StartRestricted(const std::wstring& command, HANDLE output, HANDLE stopEvent,
                       HANDLE input, PROCESS_INFORMATION* process) {
    const DWORD flags = CREATE_SUSPENDED | DETACHED_PROCESS;
    DWORD error = 0;
    HANDLE token = CreateWorkerToken(&error);
    if (token) {
        const bool started = StartChild(command, output, NullDevice(), {stopEvent}, process,
                                        flags, input, token);
        error = started ? ERROR_SUCCESS : GetLastError();
        CloseHandle(token);
        if (started)
            return Rights::Restricted;
    }
    if (seam::Rights().RunsElevated())
        return Rights::Refused;
    NoteOwnRights(error);
    return StartChild(command, output, NullDevice(), {stopEvent}, process, flags, input)
               ? Rights::Own
               : Rights::NotStarted;
}

using SameFiles = LONG(WINAPI*)(PVOID image, PVOID view);

// Whether file is the one this process's image was mapped from: the same
// file, not one that took its name. Both mapped as images, which is what
// Wine compares; Windows takes that too.
bool IsRunningImage(HANDLE file) {
    static const auto same = reinterpret_cast<SameFiles>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtAreMappedFilesTheSame")));
    if (!same)
        return false;
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr);
    if (!mapping)
        return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const bool itself = view && same(GetModuleHandleW(nullptr), view) == 0;
    if (view)
        UnmapViewOfFile(view);
    CloseHandle(mapping);
    return itself;
}

// Set once by HoldOwnProgram, before any worker starts.
volatile LONG ownProgramHeld = 0;

} // namespace

const char kOwnProgramNotHeld[] =
    "The worker for this printer was not started: this tool could not hold its own program "
    "file, or that file is no longer the program that runs.";
const char kOwnFolderChangeable[] =
    "The worker for this printer was not started: this tool runs elevated from a folder that "
    "others than administrators can change.";
const char kNoRestrictedRights[] =
    "The worker for this printer was not started: the system refused it restricted rights, "
    "and this tool runs elevated.";
const char kRanWithOwnRights[] =
    "the worker ran with this tool's rights: the system refused restricted ones";

bool HoldOwnProgram() {
    // Execute access too: mapping a file as an image asks for it.
    static const bool held = [] {
        HANDLE file = CreateFileW(OwnPath().c_str(), GENERIC_READ | GENERIC_EXECUTE,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        return file != INVALID_HANDLE_VALUE && IsRunningImage(file);
    }();
    InterlockedExchange(&ownProgramHeld, held ? 1 : 0);
    return held;
}

// Workers start from the tool's own path. Elevated, the tool hands them an
// administrator's session, so the folder must be one only administrators
// can change, as for the maker's library. Under Wine every file belongs to
// the one Unix user who runs every program of the prefix, elevated or not:
// there is no boundary the check could guard, and it could never pass.
const char* WhyNoWorkerMayStart() {
    if (InterlockedCompareExchange(&ownProgramHeld, 0, 0) == 0)
        return kOwnProgramNotHeld;
    auto& rights = seam::Rights();
    if (rights.RunsElevated() && !rights.RunsUnderWine() &&
        !port_handler::OnlyAdministratorsCanChange(OwnPath()))
        return kOwnFolderChangeable;
    return nullptr;
}

void NoteRanWithOwnRights(TargetResult* result) {
    result->Detail += (result->Detail.empty() ? "" : "; ") + std::string(kRanWithOwnRights);
}

HANDLE CreateWorkerJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // Under Wine the first process that needs the desktop starts the desktop
    // process, which serves every program of the session and must outlive
    // the run. Elsewhere whatever a worker starts stays in the job.
    if (seam::Rights().RunsUnderWine())
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

bool StartWorker(const WorkerOrders& orders, HANDLE stopEvent, HANDLE job,
                 WorkerProcess* worker, const char** why) {
    if (const char* refused = WhyNoWorkerMayStart()) {
        *why = refused;
        return false;
    }
    *why = kWorkerNotStarted;
    HANDLE outputRead = nullptr, outputWrite = nullptr;
    if (!CreateOutputPipe(WorkerPipeName, &outputRead, &outputWrite))
        return false;
    SECURITY_ATTRIBUTES plain = {sizeof plain, nullptr, FALSE};
    HANDLE inputRead = nullptr, inputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, &plain, 0)) {
        CloseHandle(outputRead);
        CloseHandle(outputWrite);
        return false;
    }
    PROCESS_INFORMATION process = {};
    const Rights rights =
        StartRestricted(WorkerCommand(orders), outputWrite, stopEvent, inputRead, &process);
    bool started = rights == Rights::Restricted || rights == Rights::Own;
    if (rights == Rights::Refused)
        *why = kNoRestrictedRights;
    CloseHandle(outputWrite);
    CloseHandle(inputRead);
    // A worker outside the job would outlive the tool: none runs.
    if (started && job && !AssignProcessToJobObject(job, process.hProcess)) {
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        started = false;
        *why = kWorkerOutsideJob;
    }
    if (!started) {
        CloseHandle(outputRead);
        CloseHandle(inputWrite);
        return false;
    }
    worker->Process = process.hProcess;
    worker->Thread = process.hThread;
    worker->Output = outputRead;
    worker->Input = inputWrite;
    worker->OwnRights = rights == Rights::Own;
    return true;
}
