#include "serial/spooler_redirect.h"

#include "seam/device_files.h"
#include "seam/dos_devices.h"
#include "serial/spooler_process.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr DWORD kTargetListSize = 4160;
const char kPipes[] = "\\Device\\NamedPipe\\";
constexpr size_t kPipesLength = sizeof(kPipes) - 1;
const char kSpoolerPipes[] = "\\Device\\NamedPipe\\Spooler\\";
constexpr size_t kSpoolerPipesLength = sizeof(kSpoolerPipes) - 1;

// A target list as the system returns it, with two spare NULs so that a list
// cut off at the buffer's end still ends in a terminated, empty entry.
struct TargetList {
    char Text[kTargetListSize + 2] = {};
    DWORD Size = 0; // bytes the query returned; 0 when it failed
};

TargetList QueryTargets(const char* dosName) {
    TargetList list;
    DWORD n = seam::Dos().QueryDosDeviceA(dosName, list.Text, kTargetListSize);
    list.Size = n < kTargetListSize ? n : kTargetListSize;
    return list;
}

// A named pipe (the spooler's, or one anybody may create) is never a port.
bool IsPipe(const char* target) {
    return _strnicmp(target, kPipes, kPipesLength) == 0;
}

bool IsSpoolerPipe(const char* target) {
    return _strnicmp(target, kSpoolerPipes, kSpoolerPipesLength) == 0;
}

// The first entry that is not a pipe, or null when the list holds only
// those.
const char* FirstDeviceTarget(const TargetList& list) {
    const char* entry = list.Text;
    const char* end = list.Text + list.Size;
    while (entry < end && *entry) {
        if (!IsPipe(entry))
            return entry;
        entry += strnlen(entry, end - entry) + 1;
    }
    return nullptr;
}

// Targets this process gave each alias. The system cannot always list an
// alias's targets back (Wine does not), and removal must name one.
std::map<std::string, std::string>& DefinedTargets() {
    static std::map<std::string, std::string> targets;
    return targets;
}

// A pipe name belongs to whoever creates it first, and the window stops the
// spooler, which leaves its pipe names free for any local user to take. So
// a pipe is trusted by the process that serves it, never by its name: only
// the running spooler's own.
bool IsPipeOfAnotherThanTheSpooler(HANDLE device) {
    auto& files = seam::Files();
    if (files.GetFileType(device) != FILE_TYPE_PIPE)
        return false;
    ULONG server = 0;
    if (!files.GetNamedPipeServerProcessId(device, &server))
        return true;
    const DWORD spooler = SpoolerProcessId();
    return spooler == 0 || server != spooler;
}

HANDLE OpenDevice(const char* path, DWORD attributes) {
    HANDLE device =
        seam::Files().CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  attributes | seam::kIdentifyOnly, nullptr);
    if (device == INVALID_HANDLE_VALUE || !IsPipeOfAnotherThanTheSpooler(device))
        return device;
    seam::Files().CloseHandle(device);
    SetLastError(ERROR_FILE_NOT_FOUND); // no port behind the name
    return INVALID_HANDLE_VALUE;
}

// Whether the DOS name itself leads to a pipe that is not to be opened at
// all: its newest target. The spooler puts its own pipe on a port's name,
// and the port's own name then reaches the port through the spooler, while
// the spooler runs; a pipe of any other name there is another program's,
// squatting the name.
bool NameLeadsToUnservedPipe(const char* dosName) {
    if (!HasSpoolerRedirect())
        return false;
    TargetList list = QueryTargets(dosName);
    if (list.Size == 0 || !IsPipe(list.Text))
        return false;
    return !IsSpoolerPipe(list.Text) || SpoolerProcessId() == 0;
}

} // namespace

bool HasSpoolerRedirect() {
    // Wine has no spooler pipe on a port's name, and its DefineDosDevice
    // must not be called at all.
    if (seam::Dos().RunsUnderWine())
        return false;
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!seam::Dos().GetVersionExA(&version))
        return false;
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 3;
}

void RemovePortAlias(const char* alias) {
    if (!HasSpoolerRedirect())
        return;
    std::string target;
    TargetList current = QueryTargets(alias);
    if (current.Size > 0 && current.Text[0])
        target = current.Text;
    else if (DefinedTargets().count(alias))
        target = DefinedTargets()[alias];
    if (target.empty())
        return;
    // Removing with a null target drops whatever is newest and crashes some
    // emulated systems; naming the exact target is what Windows documents
    // for removing only one's own definition.
    seam::Dos().DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE |
                                     DDD_RAW_TARGET_PATH,
                                 alias, target.c_str());
    DefinedTargets().erase(alias);
}

bool BuildPortPath(const char* dosName, const char* alias, char* path, size_t size) {
    std::snprintf(path, size, "\\\\.\\%s", dosName);
    if (!HasSpoolerRedirect())
        return false;
    RemovePortAlias(alias);
    TargetList list = QueryTargets(dosName);
    const char* target = FirstDeviceTarget(list);
    if (!target)
        return false;
    // A refused definition leaves the alias unset, or set to whatever an
    // earlier run left behind, which may be another port.
    if (!seam::Dos().DefineDosDeviceA(DDD_RAW_TARGET_PATH, alias, target))
        return false;
    DefinedTargets()[alias] = target;
    std::snprintf(path, size, "\\\\.\\%s", alias);
    return true;
}

HANDLE OpenPortDevice(const char* dosName, const char* alias, DWORD attributes) {
    char path[64];
    // Once the alias is made it is the port, and an alias that does not open
    // is a port that does not open: the port's own name would be tried only
    // to reach the spooler's pipe, where the spooler runs.
    if (BuildPortPath(dosName, alias, path, sizeof(path)))
        return OpenDevice(path, attributes);
    if (NameLeadsToUnservedPipe(dosName)) {
        SetLastError(ERROR_FILE_NOT_FOUND); // no port behind the name
        return INVALID_HANDLE_VALUE;
    }
    return OpenDevice(path, attributes);
}
