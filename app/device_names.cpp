/*
 * Lists the port names present on this machine: DOS device names probed by number, and USB names
 * numbered by the maker's driver interfaces found.
 */
#include "app/device_names.h"

#include "seam/dos_devices.h"
#include "usb/device_interface.h"
#include "usb/maker_driver.h"

#include <cstdio>

std::vector<std::string> DosDeviceNames(const char* prefix) {
    std::vector<std::string> names;
    std::vector<char> target(4096);
    // Probing 1..255 in turn keeps the names ascending; a name the query does not resolve is
    // skipped.
    for (int n = 1; n <= 255; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", prefix, n);
        if (seam::Dos().QueryDosDeviceA(name, target.data(), static_cast<DWORD>(target.size())))
            names.push_back(name);
    }
    return names;
}

std::vector<int> UsbDriverDeviceNumbers() {
    constexpr DWORD kMaxMembers = 127;
    std::vector<int> numbers;
    // A member whose path cannot be read is no port; the ports are numbered
    // in the order found.
    ForEachInterfacePath(maker_driver::kInterfaceClass, kMaxMembers,
                         [&](DWORD, InterfaceLookup found, const char*) {
                             if (found == InterfaceLookup::Found)
                                 numbers.push_back(static_cast<int>(numbers.size()));
                         });
    return numbers;
}

std::string UsbPortName(int number) {
    char name[16];
    // %03d pads to three digits, so 7 gives "USB-007".
    std::snprintf(name, sizeof name, "USB-%03d", number);
    return name;
}

std::vector<std::string> UsbDriverDeviceNames() {
    std::vector<std::string> names;
    for (int number : UsbDriverDeviceNumbers())
        names.push_back(UsbPortName(number));
    return names;
}
