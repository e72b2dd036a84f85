#include "usb/device_info_reader.h"

#include "usb/driver_request.h"
#include "usb/maker_driver.h"

#include <cstdio>

namespace {

// A descriptor holds at most 255 bytes, so at most 126 characters.
constexpr size_t kTextSize = 256;
// The device descriptor's bcdDevice is bytes 12 and 13.
constexpr DWORD kReleaseEnd = 14;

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

void ReadVersions(HANDLE channel, DEVINFO& info) {
    BYTE device[18] = {};
    DWORD length = 0;
    if (UsbDriverRequest(channel, maker_driver::kGetDeviceDescriptor, nullptr, 0, device,
                         sizeof device, &length) &&
        length >= kReleaseEnd)
        VersionText(info.DeviceRelease, device[13], device[12]);
    else
        info.DeviceRelease.Assign("");

    DWORD version = 0;
    if (UsbDriverRequest(channel, maker_driver::kGetDriverVersion, nullptr, 0, &version,
                         sizeof version))
        VersionText(info.DriverVersion, version >> 8, version & 0xFF);
    else
        info.DriverVersion.Assign("");
}

// The second and third descriptors of the run go to the two texts; the
// leading entry and the first descriptor are skipped. Every read stays
// inside the bytes the driver returned.
void ReadDescriptorRun(const BYTE* run, DWORD length, bool signedLead, DEVINFO& info) {
    // A leading entry that is negative or longer than the reply leaves
    // nothing to read.
    int lead = length == 0 ? 0 : signedLead ? static_cast<signed char>(run[0]) : run[0];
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
}

// A failed run request leaves all three texts empty: the single descriptor
// is not asked for then.
void ReadDescriptorTexts(HANDLE channel, const DeviceInfoRules& rules, DEVINFO& info) {
    info.DescriptorText1.Assign("");
    info.DescriptorText2.Assign("");
    info.DescriptorText3.Assign("");
    BYTE run[maker_driver::kStringDescriptorsSize] = {};
    DWORD size = rules.RunSize < sizeof run ? rules.RunSize : sizeof run;
    DWORD length = 0;
    if (!UsbDriverRequest(channel, maker_driver::kGetStringDescriptors, nullptr, 0, run, size,
                          &length))
        return;
    ReadDescriptorRun(run, length, rules.SignedLead, info);

    BYTE single[maker_driver::kStringDescriptorSize] = {};
    DWORD singleLength = 0;
    if (UsbDriverRequest(channel, maker_driver::kGetStringDescriptor, nullptr, 0, single,
                         sizeof single, &singleLength))
        DescriptorText(info.DescriptorText3, single, static_cast<int>(singleLength));
}

void ReadStatus(HANDLE channel, int (*statusCode)(BYTE), DEVINFO& info) {
    info.StatusFlag = 0;
    BYTE flags[4] = {};
    if (!UsbDriverRequest(channel, maker_driver::kGetStatusFlags, nullptr, 0, flags, sizeof flags))
        return; // the caller's StatusCode stays as it was
    info.StatusFlag = (flags[0] & 0x02) ? 1 : 0;
    info.StatusCode = statusCode(flags[0]);
}

} // namespace

void ReadDeviceInfo(HANDLE channel, DEVINFO& info, const DeviceInfoRules& rules) {
    ReadVersions(channel, info);
    ReadDescriptorTexts(channel, rules, info);
    ReadStatus(channel, rules.StatusCode, info);
}
