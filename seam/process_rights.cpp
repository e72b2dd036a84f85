// TOKEN_ELEVATION came with Vista; the call is made where it exists.
#undef _WIN32_WINNT
// Raising the target to 0x0600 makes the headers declare TOKEN_ELEVATION and TokenElevation; the
// query itself still runs at run time, and a failure there falls back to the group check.
#define _WIN32_WINNT 0x0600
#include "seam/process_rights.h"
#include "seam/under_wine.h"

namespace seam {

namespace {

// Before Vista a token is never split: an administrator always holds every
// right of the group.
bool InAdministrators() {
    // SECURITY_MAX_SID_SIZE is the largest size a SID can take, so the well-known SID fits; size
    // goes in as the buffer's size.
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    BOOL member = FALSE;
    // A null token makes CheckTokenMembership ask about the calling thread's own token; any failed
    // step counts as not a member.
    return ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size) &&
           ::CheckTokenMembership(nullptr, admins, &member) && member;
}

// Elevated status comes from the token's TokenElevation record; if the token cannot be opened or
// the query fails, group membership decides instead.
bool Elevated() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return InAdministrators();
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const bool known = ::GetTokenInformation(token, TokenElevation, &elevation,
                                             sizeof elevation, &size) != FALSE;
    ::CloseHandle(token);
    // The token is closed before the fallback so no path leaks the handle.
    return known ? elevation.TokenIsElevated != 0 : InAdministrators();
}

} // namespace

ProcessRights ProcessRights::Real() {
    ProcessRights r;
    // Each entry is a lambda over the real call, so a test's Override can replace one member while
    // the rest stay real.
    r.RunsElevated = [] { return Elevated(); };
    r.RunsUnderWine = [] { return ProcessRunsUnderWine(); };
    r.CreateRestrictedToken = [](HANDLE existing, DWORD flags, DWORD disableCount,
                                 PSID_AND_ATTRIBUTES disable, DWORD deleteCount,
                                 PLUID_AND_ATTRIBUTES privileges, DWORD restrictCount,
                                 PSID_AND_ATTRIBUTES restricting, PHANDLE made) {
        return ::CreateRestrictedToken(existing, flags, disableCount, disable, deleteCount,
                                       privileges, restrictCount, restricting, made);
    };
    r.SetTokenInformation = [](HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID info,
                               DWORD size) {
        return ::SetTokenInformation(token, what, info, size);
    };
    r.GetTokenInformation = [](HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID info,
                               DWORD size, PDWORD needed) {
        return ::GetTokenInformation(token, what, info, size, needed);
    };
    // With a null token CreateProcessW runs the worker under this process's own token; neither
    // path passes an application name, security attributes, environment or directory, so the
    // command line's first token names the program.
    r.CreateProcess = [](HANDLE token, LPWSTR command, BOOL inherit, DWORD flags,
                         LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process) {
        return token ? ::CreateProcessAsUserW(token, nullptr, command, nullptr, nullptr, inherit,
                                              flags, nullptr, nullptr, startup, process)
                     : ::CreateProcessW(nullptr, command, nullptr, nullptr, inherit, flags,
                                        nullptr, nullptr, startup, process);
    };
    return r;
}

ProcessRights& ProcessRights::Current() {
    // Built from Real once, on first use; Override saves and restores this same object.
    static ProcessRights current = Real();
    return current;
}

} // namespace seam
