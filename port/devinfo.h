// The device information record that the serial and USB driver transports
// fill in GetDeviceInfo.
#pragma once

#include "port/tstring.h"

#include <cstdint>

struct DEVINFO {
    TString DeviceRelease;
    TString DriverVersion;
    TString DescriptorText1;
    TString DescriptorText2;
    TString DescriptorText3;
    int32_t StatusFlag = 0;
    int32_t StatusCode = 0;
};
