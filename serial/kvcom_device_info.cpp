// What the serial transport can learn about a port whose driver answers the
// maker's USB driver requests; other ports simply fail them.
#include "serial/kvcom.h"

#include "seam/device_files.h"
#include "usb/maker_driver.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kDescriptorBufferSize = 512;

// A request without input; the bytes returned, or -1 when it failed.
int Request(HANDLE device, DWORD code, BYTE* out, DWORD size) {
    std::memset(out, 0, size);
    DWORD returned = 0;
    if (!seam::Files().DeviceIoControl(device, code, nullptr, 0, out, size, &returned, nullptr))
        return -1;
    return static_cast<int>(returned < size ? returned : size);
}

void AssignVersion(TString& text, unsigned high, unsigned low) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%X.%02X", high, low);
    text.Assign(buffer);
}

// The second and third descriptors of the run go to the two texts; the
// leading entry and the first descriptor are skipped. Every read stays
// inside the bytes the driver returned.
void ReadDescriptorRun(const BYTE* run, int returned, TString& text1, TString& text2) {
    if (returned < 1)
        return;
    int pos = run[0];
    int remaining = returned - pos;
    TString* targets[] = {nullptr, &text1, &text2};
    for (TString* target : targets) {
        if (pos >= returned)
            break;
        int d = run[pos];
        remaining -= d;
        if (remaining < 0)
            break;
        if (target) {
            char text[kDescriptorBufferSize / 2];
            maker_driver::NarrowStringDescriptor(run + pos, d, text, sizeof(text));
            target->Assign(text);
        }
        pos += d;
        if (remaining == 0)
            break;
    }
}

int StatusCodeOf(DWORD s) {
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
        FillDeviceInfo(*static_cast<DEVINFO*>(info));
    return 0;
}

void TKVCOM::FillDeviceInfo(DEVINFO& info) {
    bool open = IsOpen() != 0;
    BYTE buffer[kDescriptorBufferSize];

    info.DeviceRelease.Assign("");
    if (open && Request(Device, maker_driver::kGetDeviceDescriptor, buffer, 18) >= 14)
        AssignVersion(info.DeviceRelease, buffer[13], buffer[12]);

    info.DriverVersion.Assign("");
    if (open && Request(Device, maker_driver::kGetDriverVersion, buffer, 4) >= 0) {
        DWORD word;
        std::memcpy(&word, buffer, sizeof(word));
        AssignVersion(info.DriverVersion, word >> 8, word & 0xFF);
    }

    info.DescriptorText1.Assign("");
    info.DescriptorText2.Assign("");
    int returned =
        open ? Request(Device, maker_driver::kGetStringDescriptors, buffer, sizeof(buffer)) : -1;
    if (returned >= 0)
        ReadDescriptorRun(buffer, returned, info.DescriptorText1, info.DescriptorText2);

    info.DescriptorText3.Assign("");
    returned =
        open ? Request(Device, maker_driver::kGetStringDescriptor, buffer, sizeof(buffer)) : -1;
    if (returned > 0) {
        char text[kDescriptorBufferSize / 2];
        maker_driver::NarrowStringDescriptor(buffer, returned, text, sizeof(text));
        info.DescriptorText3.Assign(text);
    }

    info.StatusFlag = 0;
    if (open && Request(Device, maker_driver::kGetStatusFlags, buffer, 4) >= 0) {
        DWORD s = buffer[0];
        info.StatusFlag = (s & 0x02) ? 1 : 0;
        info.StatusCode = StatusCodeOf(s);
    }
}
