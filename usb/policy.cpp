/*
 * Registers the port policies of the two USB types. The USB driver type gets a startup read
 * timeout of 0, a fixed read timeout of 10 in conversation, and a removal check that asks the
 * device; the printer type keeps the default policy.
 */
#include "usb/policy.h"

#include "port/port_policy.h"
#include "usb/kvusb.h"

namespace {

PortTimeouts UsbDriverTimeouts(const PORTCONFIG&) {
    return PortTimeouts::FixedRead(10);
}

// Any other transport in the slot (a test's) counts as gone.
int UsbDriverStillAnswers(TKVCCC* transport) {
    auto* usb = dynamic_cast<TKVUSB*>(transport);
    return usb ? usb->ProbeRemoval() : 0;
}

PortPolicy UsbDriverPolicy() {
    PortPolicy policy;
    policy.StartupTimeouts = PortTimeouts::FixedRead(0);
    policy.ConversationTimeouts = UsbDriverTimeouts;
    policy.StillAnswers = UsbDriverStillAnswers;
    return policy;
}

} // namespace

void RegisterUsbPolicies() {
    SetPortPolicy(PORT_USB_DRIVER, UsbDriverPolicy());
    SetPortPolicy(PORT_USB_PRINTER, PortPolicy());
}
