#include "cli/target_files.h"

#include "cli/code_pages.h"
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

bool ReadList(const std::string& name, std::string* bytes, std::string* why) {
    if (name == "-")
        return ReadAll(GetStdHandle(STD_INPUT_HANDLE), bytes, why);
    HANDLE file = CreateFileW(Utf8ToWide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = "cannot be opened (error " + std::to_string(GetLastError()) + ")";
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
