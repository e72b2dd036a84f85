/*
 * Registers the two USB transport makers, so the USB driver port type builds a TKVUSB and the USB
 * printer type builds a TKVUSBPRN.
 */
#include "usb/install.h"

#include "port/transport_makers.h"
#include "usb/kvusb.h"
#include "usb/kvusbprn.h"

namespace {

TKVCCC* MakeUsbDriverTransport(int handle) {
    return new TKVUSB(handle);
}
TKVCCC* MakeUsbPrinterTransport(int handle) {
    return new TKVUSBPRN(handle);
}

} // namespace

void InstallUsbTransports() {
    SetTransportMaker(PORT_USB_DRIVER, MakeUsbDriverTransport);
    SetTransportMaker(PORT_USB_PRINTER, MakeUsbPrinterTransport);
}
