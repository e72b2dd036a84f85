#include "app/main_logic.h"

#include "app/exclusive_access.h"
#include "app/install_transports.h"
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
    // Without service control Release starts no service either.
    if (ControlServices)
        access_.StopServices();

    Ports.CurrentPort = PortList::DefaultPort();
    if (InstallMakers)
        InstallMakers();
    access_.InitializePorts(GetModuleHandleA("didezir.exe"));
    for (int type = 0; type < kPortTypeCount; ++type)
        access_.CreateNextTransport();
    for (int handle = 0; handle < kPortTypeCount; ++handle) {
        SetStartupTimeouts(Ports.CurrentPort, handle);
        PortSetConfig(handle, &Ports.CurrentPort);
    }

    if (ListUsbPorts)
        Ports.AddUsbDriverPorts();
    Ports.PortComboBoxChange();
}

void MainLogic::Destroy() {
    access_.Release();
}
