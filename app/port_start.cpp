#include "app/port_start.h"

#include "port/flat_port.h"

#include <windows.h>

namespace {

// Timeouts the transports hold from start-up until the first conversation
// puts its own in place.
void SetStartupTimeouts(PORTCONFIG& c, int handle) {
    bool direct = handle == PORT_SERIAL || handle == PORT_USB_DRIVER;
    c.ReadTotalMultiplier = direct ? 0 : 50;
    c.ReadTotalConstant = direct ? 0 : 100;
    c.WriteTotalMultiplier = 0;
    c.WriteTotalConstant = 2000;
}

} // namespace

void StartPorts(ExclusiveAccess& access, PORTCONFIG& working, bool controlServices,
                const std::function<void()>& installMakers) {
    // Without service control Release starts no service either.
    if (controlServices)
        access.StopServices();
    if (installMakers)
        installMakers();
    access.InitializePorts(GetModuleHandleA("didezir.exe"));
    for (int type = 0; type < kPortTypeCount; ++type)
        access.CreateNextTransport();
    for (int handle = 0; handle < kPortTypeCount; ++handle) {
        SetStartupTimeouts(working, handle);
        PortSetConfig(handle, &working);
    }
}
