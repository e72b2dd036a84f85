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

// One device information list of the class's present interfaces, destroyed
// on every way out, also after a failed class-devices call: the destroy
// call is what frees the run-time loaded library again.
class InterfaceList {
  public:
    explicit InterfaceList(const GUID& interfaceClass)
        : class_(interfaceClass),
          set_(seam::Setup().SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr,
                                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~InterfaceList() { seam::Setup().SetupDiDestroyDeviceInfoList(set_); }
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;

    InterfaceLookup Lookup(DWORD memberIndex, char* out, size_t size) {
        if (out && size)
            out[0] = '\0';
        if (set_ == INVALID_HANDLE_VALUE || set_ == nullptr)
            return InterfaceLookup::NoMember;
        SP_DEVICE_INTERFACE_DATA data = {};
        data.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA); // 28 on 32-bit Windows
        if (!seam::Setup().SetupDiEnumDeviceInterfaces(set_, nullptr, &class_, memberIndex, &data))
            return InterfaceLookup::NoMember;
        return out && size ? ReadDetail(set_, data, out, size) : InterfaceLookup::NoPath;
    }

  private:
    GUID class_;
    HDEVINFO set_;
};

// Longest interface path the walk hands on.
constexpr size_t kWalkPathSize = 512;

} // namespace

InterfaceLookup FindInterfacePath(const GUID& interfaceClass, DWORD memberIndex, char* out,
                                  size_t size) {
    InterfaceList list(interfaceClass);
    return list.Lookup(memberIndex, out, size);
}

void ForEachInterfacePath(const GUID& interfaceClass, DWORD maxMembers,
                          const std::function<void(DWORD, InterfaceLookup, const char*)>& visit) {
    InterfaceList list(interfaceClass);
    for (DWORD member = 0; member < maxMembers; ++member) {
        char path[kWalkPathSize];
        InterfaceLookup found = list.Lookup(member, path, sizeof path);
        if (found == InterfaceLookup::NoMember)
            return;
        visit(member, found, path);
    }
}
