// The rights this program and the processes it starts run with: whether it
// is elevated, whether it runs under Wine, and the token and process calls
// that give a worker fewer rights than the tool.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct ProcessRights {
    // An administrator's full rights: an elevated token from Vista on,
    // membership of Administrators before.
    std::function<bool()> RunsElevated;
    // Told by ntdll's wine_get_version export, looked up once.
    std::function<bool()> RunsUnderWine;
    std::function<BOOL(HANDLE existing, DWORD flags, DWORD disableCount,
                       PSID_AND_ATTRIBUTES disable, DWORD deleteCount,
                       PLUID_AND_ATTRIBUTES privileges, DWORD restrictCount,
                       PSID_AND_ATTRIBUTES restricting, PHANDLE made)>
        CreateRestrictedToken;
    std::function<BOOL(HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID info, DWORD size)>
        SetTokenInformation;
    std::function<BOOL(HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID info, DWORD size,
                       PDWORD needed)>
        GetTokenInformation;
    // CreateProcessAsUserW with a token, CreateProcessW without: the
    // command line, inheritance, flags, start-up record and result.
    std::function<BOOL(HANDLE token, LPWSTR command, BOOL inherit, DWORD flags,
                       LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process)>
        CreateProcess;

    static ProcessRights Real();
    static ProcessRights& Current();
};

inline ProcessRights& Rights() {
    return ProcessRights::Current();
}

} // namespace seam
