// The information record of the USB driver transport: release and driver
// version, the descriptor texts and the status class.
#include "usb/kvusb.h"

#include <cstdio>

namespace {

// A descriptor holds at most 255 bytes, so at most 126 characters.
constexpr size_t kTextSize = 256;

void VersionText(TString& out, unsigned high, unsigned low) {
    char text[16];
    std::snprintf(text, sizeof text, "%X.%02X", high, low & 0xFF);
    out.Assign(text);
}

void DescriptorText(TString& out, const BYTE* descriptor, int available) {
    char text[kTextSize];
    maker_driver::NarrowStringDescriptor(descriptor, available, text, sizeof text);
    out.Assign(text);
}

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
    if (!record)
        return 0;
    DEVINFO& info = *static_cast<DEVINFO*>(record);

    BYTE device[18] = {};
    if (IsOpen() && UsbDriverRequest(active_, maker_driver::kGetDeviceDescriptor, nullptr, 0,
                                     device, sizeof device))
        VersionText(info.DeviceRelease, device[13], device[12]);
    else
        info.DeviceRelease.Assign("");

    DWORD version = 0;
    if (UsbDriverRequest(active_, maker_driver::kGetDriverVersion, nullptr, 0, &version,
                         sizeof version))
        VersionText(info.DriverVersion, version >> 8, version & 0xFF);
    else
        info.DriverVersion.Assign("");

    FillDescriptorTexts(info);
    FillStatus(info);
    return 0;
}

void TKVUSB::FillDescriptorTexts(DEVINFO& info) {
    info.DescriptorText1.Assign("");
    info.DescriptorText2.Assign("");
    info.DescriptorText3.Assign("");
    BYTE run[maker_driver::kStringDescriptorsSize] = {};
    DWORD length = 0;
    if (!UsbDriverRequest(active_, maker_driver::kGetStringDescriptors, nullptr, 0, run, sizeof run,
                          &length))
        return;

    // The leading entry is skipped. Its length is a signed byte; one that is
    // negative or longer than the reply leaves nothing to read.
    int lead = static_cast<signed char>(run[0]);
    int left = static_cast<int>(length) - lead;
    int position = lead;
    if (length == 0 || lead < 0 || left < 0)
        left = 0;
    TString* texts[3] = {nullptr, &info.DescriptorText1, &info.DescriptorText2};
    for (int i = 0; i < 3 && left > 0; ++i) {
        int size = run[position];
        left -= size;
        if (left < 0)
            break;
        if (texts[i])
            DescriptorText(*texts[i], run + position, size);
        position += size;
        if (size == 0)
            break; // an empty entry would be read again and again
    }

    BYTE single[maker_driver::kStringDescriptorSize] = {};
    DWORD singleLength = 0;
    if (UsbDriverRequest(active_, maker_driver::kGetStringDescriptor, nullptr, 0, single,
                         sizeof single, &singleLength))
        DescriptorText(info.DescriptorText3, single, static_cast<int>(singleLength));
}

void TKVUSB::FillStatus(DEVINFO& info) {
    info.StatusFlag = 0;
    BYTE flags[4] = {};
    if (!UsbDriverRequest(active_, maker_driver::kGetStatusFlags, nullptr, 0, flags, sizeof flags))
        return; // the caller's StatusCode stays as it was
    info.StatusFlag = (flags[0] & 0x02) ? 1 : 0;
    info.StatusCode = StatusCodeFromFlags(flags[0]);
}
