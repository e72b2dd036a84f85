// What the serial transport can learn about a port whose driver answers the
// maker's USB driver requests; other ports simply fail them.
#include "serial/kvcom.h"

#include "usb/device_info_reader.h"
#include "usb/maker_driver.h"

namespace {

constexpr DWORD kRunSize = 512;

// The serial port's status class: a bit alone names the state, 0x10 only
// while neither of the other two is set.
int StatusCodeOf(BYTE s) {
    bool b04 = s & 0x04, b08 = s & 0x08, b10 = s & 0x10;
    if (b04 && !b08)
        return 1;
    if (b08 && !b04)
        return 2;
    if (b10 && !b08 && !b04)
        return 3;
    return 0;
}

} // namespace

int TKVCOM::GetDeviceInfo(void* info) {
    if (info)
        ReadDeviceInfo(Device, *static_cast<DEVINFO*>(info), {kRunSize, false, StatusCodeOf});
    return 0;
}
