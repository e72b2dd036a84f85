#include "app/exclusive_access.h"

#include "app/services_as_found.h"
#include "port/flat_port.h"

void ExclusiveAccess::StopServices() {
    // Marked first: a stop that throws still has the services started
    // again.
    servicesStopped_ = true;
    services_as_found::StopAll();
}

void ExclusiveAccess::InitializePorts(HINSTANCE instance) {
    portsInitialized_ = true;
    PortInitialize(instance);
}

int ExclusiveAccess::CreateNextTransport() {
    // Counted before the call: the library counts a create that throws.
    int type = creates_++;
    return PortCreate(type);
}

void ExclusiveAccess::Release() {
    while (creates_ > 0)
        PortDestroy(--creates_);
    if (portsInitialized_)
        PortFinalize();
    portsInitialized_ = false;
    if (servicesStopped_) {
        servicesStopped_ = false;
        services_as_found::StartStopped();
    }
}
