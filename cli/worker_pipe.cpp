#include "cli/worker_pipe.h"

#include <cwchar>

#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

namespace {

constexpr DWORD kPipeBuffer = 4096;

HANDLE CreateReadEnd(const wchar_t* name, DWORD remote) {
    SECURITY_ATTRIBUTES plain = {sizeof plain, nullptr, FALSE};
    // First instance and a single one: nobody else can create the name
    // before us or connect to it after the worker's end is open.
    return CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                      FILE_FLAG_FIRST_PIPE_INSTANCE,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | remote, 1, 0,
                            kPipeBuffer, 0, &plain);
}

} // namespace

bool CreateWorkerPipe(WorkerPipe* pipe) {
    static volatile LONG serial = 0;
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"\\\\.\\pipe\\didezir-cli-%lu-%ld-%lu",
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<long>(InterlockedIncrement(&serial)),
                  static_cast<unsigned long>(GetTickCount()));
    HANDLE read = CreateReadEnd(name, PIPE_REJECT_REMOTE_CLIENTS);
    if (read == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        read = CreateReadEnd(name, 0); // systems before Vista know no such flag
    if (read == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES plain = {sizeof plain, nullptr, FALSE};
    // Anonymous: the tool's own pipe has no reason to let its server act as
    // the worker.
    HANDLE write = CreateFileW(name, GENERIC_WRITE, 0, &plain, OPEN_EXISTING,
                               SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr);
    if (write == INVALID_HANDLE_VALUE) {
        CloseHandle(read);
        return false;
    }
    pipe->Read = read;
    pipe->Write = write;
    return true;
}
