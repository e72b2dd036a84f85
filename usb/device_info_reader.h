// The device information record (DEVINFO) as the maker's USB driver gives
// it: release and driver version, the descriptor texts and the status
// flags, read over one channel handle. The serial transport reads the same
// requests from a port whose driver answers them; other ports fail them and
// leave the texts empty.
#pragma once

#include "port/devinfo.h"

#include <windows.h>

// Where the two transports read the same requests differently, on purpose.
struct DeviceInfoRules {
    // The descriptor run's buffer: 512 bytes for a serial port, the USB
    // driver's full 1024 for the USB transport.
    DWORD RunSize;
    // The USB driver marks a run without a leading entry with a negative
    // length byte; a serial port's driver has no such mark, so its length
    // byte is unsigned.
    bool SignedLead;
    // The status class of the first flags byte: the ports report
    // different bits.
    int (*StatusCode)(BYTE flags);
};

// Fills info over channel; an invalid handle makes no request and leaves
// the texts empty. StatusCode changes only when the flags could be read.
void ReadDeviceInfo(HANDLE channel, DEVINFO& info, const DeviceInfoRules& rules);
