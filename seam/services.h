// The service control manager calls that stop and start the spooler and the
// maker's port services around a run, and that tell the spooler's process.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct Services {
    std::function<SC_HANDLE(LPCSTR, LPCSTR, DWORD)> OpenSCManagerA;
    std::function<SC_HANDLE(SC_HANDLE, LPCSTR, DWORD)> OpenServiceA;
    std::function<BOOL(SC_HANDLE, LPSERVICE_STATUS)> QueryServiceStatus;
    std::function<BOOL(SC_HANDLE, SC_STATUS_TYPE, LPBYTE, DWORD, LPDWORD)> QueryServiceStatusEx;
    std::function<BOOL(SC_HANDLE, DWORD, LPSERVICE_STATUS)> ControlService;
    std::function<BOOL(SC_HANDLE, DWORD, LPCSTR*)> StartServiceA;
    std::function<BOOL(SC_HANDLE)> CloseServiceHandle;

    static Services Real();
    static Services& Current();
};

inline Services& Scm() {
    return Services::Current();
}

} // namespace seam
