#include "app/device_names.h"

#include "seam/dos_devices.h"
#include "seam/setup_api.h"
#include "usb/maker_driver.h"

#include <cstdio>
#include <cstdlib>

std::vector<std::string> DosDeviceNames(const char* prefix) {
    std::vector<std::string> names;
    std::vector<char> target(4096);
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
    auto& setup = seam::Setup();
    std::vector<int> numbers;

    HDEVINFO set = setup.SetupDiGetClassDevsA(&maker_driver::kInterfaceClass, nullptr, nullptr,
                                              DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    for (DWORD member = 0; member < kMaxMembers; ++member) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!setup.SetupDiEnumDeviceInterfaces(set, nullptr, &maker_driver::kInterfaceClass, member,
                                               &data))
            break;

        DWORD required = 0;
        setup.SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
        // The detail's size field holds the size of its fixed part, which
        // differs between 32- and 64-bit programs; the buffer always has room
        // for at least that part.
        DWORD size = required > sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)
                         ? required
                         : static_cast<DWORD>(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
        auto* detail = static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(std::calloc(1, size));
        if (!detail)
            continue;
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (setup.SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, nullptr))
            numbers.push_back(static_cast<int>(numbers.size()));
        std::free(detail);
    }
    setup.SetupDiDestroyDeviceInfoList(set);
    return numbers;
}

std::string UsbPortName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "USB-%03d", number);
    return name;
}

std::vector<std::string> UsbDriverDeviceNames() {
    std::vector<std::string> names;
    for (int number : UsbDriverDeviceNumbers())
        names.push_back(UsbPortName(number));
    return names;
}
