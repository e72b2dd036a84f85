#include "app/port_start.h"

#include "app/install_transports.h"
#include "app/port_policies.h"
#include "port/flat_port.h"

#include <windows.h>

void StartPorts(ExclusiveAccess& access, PORTCONFIG& working, bool controlServices,
                const std::function<void()>& installMakers) {
    // Without service control Release starts no service either.
    if (controlServices)
        access.StopServices();
    // The notification windows read the port types' policies from the port
    // core, whichever makers are installed.
    RegisterPortPolicies();
    if (installMakers)
        installMakers();
    access.InitializePorts(GetModuleHandleA("didezir.exe"));
    for (int type = 0; type < kPortTypeCount; ++type)
        access.CreateNextTransport();
    for (int handle = 0; handle < kPortTypeCount; ++handle) {
        // Held until the first conversation puts its own in place.
        PolicyOf(handle).StartupTimeouts.ApplyTo(working);
        PortSetConfig(handle, &working);
    }
}
