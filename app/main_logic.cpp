#include "app/main_logic.h"

#include "app/install_transports.h"
#include "app/port_service.h"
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

void MainLogic::Construct() {
    if (ControlServices) {
        for (const char* name : kPortServices)
            ControlPortService(ServiceStop, name);
    }

    Ports.CurrentPort = PortList::DefaultPort();
    if (InstallMakers)
        InstallMakers();
    PortInitialize(GetModuleHandleA("didezir.exe"));
    for (int type = 0; type < kPortTypeCount; ++type)
        PortCreate(type);
    for (int handle = 0; handle < kPortTypeCount; ++handle) {
        SetStartupTimeouts(Ports.CurrentPort, handle);
        PortSetConfig(handle, &Ports.CurrentPort);
    }

    Ports.AddUsbDriverPorts();
    Ports.PortComboBoxChange();
    constructed_ = true;
}

void MainLogic::Destroy() {
    if (!constructed_)
        return;
    constructed_ = false;
    for (int handle = kPortTypeCount - 1; handle >= 0; --handle)
        PortDestroy(handle);
    PortFinalize();

    if (ControlServices) {
        for (int i = 4; i >= 0; --i)
            ControlPortService(ServiceStart, kPortServices[i]);
    }
}
