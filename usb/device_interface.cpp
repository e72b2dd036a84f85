#include "usb/device_interface.h"

#include "seam/setup_api.h"

#include <cstring>
#include <vector>

namespace {

// The sizes 32-bit SETUPAPI checks: 28 for the interface record and 5 for
// the packed detail header.
static_assert(sizeof(void*) != 4 || sizeof(SP_DEVICE_INTERFACE_DATA) == 28, "interface record");
static_assert(sizeof(void*) != 4 || sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5,
              "detail header");

// A detail larger than this is not a path this system can use.
constexpr DWORD kMaxDetailSize = 4096;

InterfaceLookup ReadDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data, char* out, size_t size) {
    auto& setup = seam::Setup();
    DWORD required = 0;
    setup.SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
    const DWORD pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    if (required <= pathOffset || required > kMaxDetailSize)
        return InterfaceLookup::NoPath;

    // Zero-filled and one byte longer, so a path the call left unterminated
    // still ends inside the buffer.
    std::vector<BYTE> buffer(required + 1, 0);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
    // 5 on 32-bit Windows, where the structure is packed; 8 on 64-bit.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!setup.SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr))
        return InterfaceLookup::NoPath;

    const char* path = detail->DevicePath;
    size_t length = strnlen(path, required - pathOffset);
    if (length + 1 > size)
        return InterfaceLookup::NoPath;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return InterfaceLookup::Found;
}

} // namespace

InterfaceLookup FindInterfacePath(const GUID& interfaceClass, DWORD memberIndex, char* out,
                                  size_t size) {
    if (out && size)
        out[0] = '\0';
    auto& setup = seam::Setup();
    HDEVINFO set = setup.SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr,
                                              DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    InterfaceLookup result = InterfaceLookup::NoMember;
    if (set != INVALID_HANDLE_VALUE && set != nullptr) {
        SP_DEVICE_INTERFACE_DATA data = {};
        data.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA); // 28 on 32-bit Windows
        if (setup.SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, memberIndex, &data))
            result = out && size ? ReadDetail(set, data, out, size) : InterfaceLookup::NoPath;
    }
    // Also for a failed class-devices call: the destroy call is what frees
    // the run-time loaded library again.
    setup.SetupDiDestroyDeviceInfoList(set);
    return result;
}
