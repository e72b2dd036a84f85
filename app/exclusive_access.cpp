#include "app/exclusive_access.h"

#include "app/port_service.h"
#include "port/flat_port.h"

void ExclusiveAccess::StopServices() {
    // Marked first: a stop that throws still has every service started again.
    servicesStopped_ = true;
    for (const char* name : kPortServices)
        ControlPortService(ServiceStop, name);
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
        for (int i = 4; i >= 0; --i)
            ControlPortService(ServiceStart, kPortServices[i]);
    }
}
