// The names of the ports present on this machine, shared by the start-up port
// list and the Add Port dialog.
#pragma once

#include <string>
#include <vector>

// "COM1".."COM255" (prefix "COM") or "LPT1".."LPT255" (prefix "LPT") that the
// system knows as DOS device names, in increasing order of the number.
std::vector<std::string> DosDeviceNames(const char* prefix);

// Device numbers of the maker's USB driver: 0, 1, 2 ... one per present
// interface whose detail could be read, in enumeration order.
std::vector<int> UsbDriverDeviceNumbers();

// "USB-" and the device number as three digits: "USB-000".
std::string UsbPortName(int number);

// UsbPortName of every device that UsbDriverDeviceNumbers finds.
std::vector<std::string> UsbDriverDeviceNames();
