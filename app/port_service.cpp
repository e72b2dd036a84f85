#include "app/port_service.h"

#include "seam/clock.h"
#include "seam/services.h"

const char* const kPortServices[5] = {
    "spooler",
    "DraxoPOSPort",
    "DraxoLumet",
    "DRAXO_Port_Communication_Service",
    "DRAXO_Port_Communication_Service_KVS",
};

namespace {

constexpr DWORD kPollMs = 500;

bool Query(SC_HANDLE service, DWORD* state) {
    SERVICE_STATUS status{};
    if (!seam::Scm().QueryServiceStatus(service, &status))
        return false;
    *state = status.dwCurrentState;
    return true;
}

bool SendStop(SC_HANDLE service) {
    SERVICE_STATUS status{};
    return seam::Scm().ControlService(service, SERVICE_CONTROL_STOP, &status) != 0;
}

bool SendStart(SC_HANDLE service) {
    return seam::Scm().StartServiceA(service, 0, nullptr) != 0;
}

// Drives the service from `from` to `to`, passing through `pending`;
// `nudge` is sent again whenever it is still at `from`. A service found in
// any other state (stopping, starting, paused) is someone else's work and
// is left alone at once, neither waited for nor nudged.
int Drive(SC_HANDLE service, DWORD from, DWORD pending, DWORD to, bool (*nudge)(SC_HANDLE),
          DWORD limitMs) {
    DWORD state = 0;
    if (!Query(service, &state))
        return 0;
    if (state == to)
        return 1;
    if (state != from || !nudge(service))
        return 0;
    // The tick count: a clock set back or forward meanwhile neither holds
    // start-up for an hour nor gives up at once.
    const DWORD started = seam::TickCount();
    for (;;) {
        if (!Query(service, &state))
            return 0;
        if (state == to)
            return 1;
        if (state == from) {
            if (!nudge(service))
                return 0;
        } else if (state != pending) {
            return 0;
        }
        if (seam::TicksSince(started) >= limitMs)
            return 0;
        seam::SleepMs(kPollMs);
    }
}

// Each action asks only for the rights it uses.
DWORD AccessFor(ServiceAction action) {
    return SERVICE_QUERY_STATUS | (action == ServiceStop ? SERVICE_STOP : SERVICE_START);
}

} // namespace

SC_HANDLE ConnectServiceManager() {
    // Connecting is all the manager handle is used for.
    return seam::Scm().OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
}

void DisconnectServiceManager(SC_HANDLE manager) {
    if (manager)
        seam::Scm().CloseServiceHandle(manager);
}

int ControlPortService(ServiceAction action, const char* name, DWORD limitMs) {
    SC_HANDLE manager = ConnectServiceManager();
    if (!manager)
        return 0;
    int result = ControlPortService(manager, action, name, limitMs);
    DisconnectServiceManager(manager);
    return result;
}

int ControlPortService(SC_HANDLE manager, ServiceAction action, const char* name, DWORD limitMs) {
    if (!manager)
        return 0;
    auto& scm = seam::Scm();
    SC_HANDLE service = scm.OpenServiceA(manager, name, AccessFor(action));
    if (!service)
        return 0;
    int result = action == ServiceStop ? Drive(service, SERVICE_RUNNING, SERVICE_STOP_PENDING,
                                               SERVICE_STOPPED, SendStop, limitMs)
                                       : Drive(service, SERVICE_STOPPED, SERVICE_START_PENDING,
                                               SERVICE_RUNNING, SendStart, limitMs);
    scm.CloseServiceHandle(service);
    return result;
}
