/*
 * Finds the spooler's process id through the service control manager. It asks only for connect and
 * query rights and closes each handle it opens.
 */
#include "serial/spooler_process.h"

#include "seam/services.h"

namespace {

const char kSpoolerService[] = "spooler";

// Any failure, and a stopped service, both give 0, so callers read 0 as "no spooler process".
DWORD QueryProcessId(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    if (!seam::Scm().QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO,
                                          reinterpret_cast<LPBYTE>(&status), sizeof(status),
                                          &needed))
        return 0;
    return status.dwCurrentState == SERVICE_STOPPED ? 0 : status.dwProcessId;
}

} // namespace

DWORD SpoolerProcessId() {
    auto& scm = seam::Scm();
    // Reading the status is all this asks for, which every user may.
    SC_HANDLE manager = scm.OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return 0;
    DWORD process = 0;
    // If the service cannot be opened, the result stays 0 and only the manager handle is closed.
    if (SC_HANDLE service = scm.OpenServiceA(manager, kSpoolerService, SERVICE_QUERY_STATUS)) {
        process = QueryProcessId(service);
        scm.CloseServiceHandle(service);
    }
    scm.CloseServiceHandle(manager);
    return process;
}
