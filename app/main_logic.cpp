/*
 * Start-up takes the services and transports and lists the USB ports; exit hands everything back.
 */
#include "app/main_logic.h"

#include "app/port_start.h"

void MainLogic::Construct() {
    Ports.CurrentPort = PortList::DefaultPort();
    StartPorts(access_, Ports.CurrentPort, ControlServices, InstallMakers);
    Ports.AddUsbDriverPorts();
    Ports.PortComboBoxChange();
}

void MainLogic::Destroy() {
    access_.Release();
}
