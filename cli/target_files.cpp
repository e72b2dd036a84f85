#include "cli/target_files.h"

#include "fleet/code_pages.h"
#include "fleet/stop_request.h"
#include "cli/target_lists.h"

#include <windows.h>

namespace {

// Far more than any shop's printers, written one a line.
constexpr size_t kMaxListBytes = 4 * 1024 * 1024;

// Reads to the end; false when the list is too long or reading failed.
bool ReadAll(HANDLE from, std::string* bytes, std::string* why) {
    char buffer[4096];
    DWORD got = 0;
    while (true) {
        if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) // the writing end closed
                return true;
            *why = "cannot be read (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
        if (got == 0)
            return true;
        if (bytes->size() + got > kMaxListBytes) {
            *why = "is longer than 4 MiB";
            return false;
        }
        bytes->append(buffer, got);
    }
}

// Standard input may never end; a stop request ends the wait for it. The
// reading thread is left behind, blocked, and ends with the process.
struct InputRead {
    std::string Bytes, Why;
    bool Read = false;
};

DWORD WINAPI ReadInput(void* context) {
    auto* read = static_cast<InputRead*>(context);
    read->Read = ReadAll(GetStdHandle(STD_INPUT_HANDLE), &read->Bytes, &read->Why);
    return 0;
}

bool ReadStandardInput(std::string* bytes, std::string* why) {
    auto* read = new InputRead;
    HANDLE thread = CreateThread(nullptr, 0, ReadInput, read, 0, nullptr);
    if (!thread) {
        delete read;
        *why = "cannot be read (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    HANDLE waits[] = {thread, stop_request::Event()};
    const DWORD count = waits[1] ? 2 : 1;
    const bool ended = WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!ended) {
        *why = "was still being read when the run was interrupted";
        return false; // read stays with the thread
    }
    *bytes = std::move(read->Bytes);
    *why = read->Why;
    const bool ok = read->Read;
    delete read;
    return ok;
}

bool ReadList(const std::string& name, std::string* bytes, std::string* why) {
    if (name == "-")
        return ReadStandardInput(bytes, why);
    // Identification only: a name that turns out to be a pipe gives its
    // server no way to act as this user. Only a file on disk is read.
    HANDLE file = CreateFileW(Utf8ToWide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT |
                                  SECURITY_IDENTIFICATION,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = "cannot be opened (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        *why = "is not a file";
        return false;
    }
    bool read = ReadAll(file, bytes, why);
    CloseHandle(file);
    return read;
}

} // namespace

bool ReadTargetFiles(const PORTCONFIG& base, CliRequest* request, std::string* error) {
    for (const std::string& name : request->TargetFiles) {
        const std::string source = name == "-" ? "standard input" : name;
        std::string bytes, why;
        if (!ReadList(name, &bytes, &why)) {
            *error = source + " " + why;
            return false;
        }
        if (!AddTargetList(bytes, source, base, &request->Targets, error))
            return false;
    }
    return CheckTargetCount(*request, error);
}
