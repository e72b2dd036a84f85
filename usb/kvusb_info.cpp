// The information record of the USB driver transport.
#include "usb/device_info_reader.h"
#include "usb/kvusb.h"

namespace {

// The status class of the first flags byte: only these exact patterns of
// bits 0x04 to 0x20 name a state.
int StatusCodeFromFlags(BYTE f) {
    switch (f & 0x3C) {
    case 0x04:
        return 1;
    case 0x08:
        return 2;
    case 0x10:
        return 3;
    case 0x24:
        return 4;
    default:
        return 0;
    }
}

} // namespace

int TKVUSB::GetDeviceInfo(void* record) {
    if (record)
        ReadDeviceInfo(active_, *static_cast<DEVINFO*>(record),
                       {maker_driver::kStringDescriptorsSize, true, StatusCodeFromFlags});
    return 0;
}
