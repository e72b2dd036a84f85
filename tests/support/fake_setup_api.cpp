/*
 * Stands in for SetupAPI interface enumeration: the constructor installs four lambdas through
 * setup_, and all of them read members_, which AddInterface fills. Opening a list records its
 * flags and class and counts it. Enumerating hands out the members of the asked class by index and
 * leaves the member's address in the interface data's Reserved field, which the detail call reads
 * back. Every list handle sees every added member, and destroying a list only counts it.
 */
#include "tests/support/fake_setup_api.h"

#include <cstddef>
#include <cstring>

namespace {

// A list remembers its class in the handle's value: one fake list per class
// is all the tests need.
HDEVINFO ListFor(int made) {
    // Each call gets a distinct handle value, offset by the count of lists made so far.
    return reinterpret_cast<HDEVINFO>(static_cast<intptr_t>(0x7000 + made));
}

} // namespace

FakeSetupApi::FakeSetupApi() {
    setup_->SetupDiGetClassDevsA = [this](const GUID* interfaceClass, PCSTR, HWND, DWORD flags) {
        lastFlags_ = flags;
        lastClass_ = *interfaceClass;
        return ListFor(++made_);
    };
    setup_->SetupDiEnumDeviceInterfaces = [this](HDEVINFO, PSP_DEVINFO_DATA,
                                                 const GUID* interfaceClass, DWORD index,
                                                 PSP_DEVICE_INTERFACE_DATA data) -> BOOL {
        // Counts every call, failed ones included.
        ++enumerated_;
        if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
            SetLastError(ERROR_INVALID_USER_BUFFER);
            return FALSE;
        }
        const Member* member = Find(*interfaceClass, index);
        if (!member) {
            SetLastError(ERROR_NO_MORE_ITEMS);
            return FALSE;
        }
        data->InterfaceClassGuid = member->Class;
        // The detail call reads this address back, so it only works on interface data filled here.
        data->Reserved = reinterpret_cast<ULONG_PTR>(member);
        return TRUE;
    };
    setup_->SetupDiGetDeviceInterfaceDetailA =
        [](HDEVINFO, PSP_DEVICE_INTERFACE_DATA data, PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail,
           DWORD size, PDWORD required, PSP_DEVINFO_DATA) -> BOOL {
        const auto* member = reinterpret_cast<const Member*>(data->Reserved);
        if (!member->Readable) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The header up to DevicePath, then the path and its terminator: with DevicePath at offset
        // 4, a 10-character path needs 15.
        DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) +
                                          member->Path.size() + 1);
        if (required)
            *required = needed;
        // A size query with no buffer still gets the needed size, because the size check comes
        // before cbSize is looked at.
        if (!detail || size < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
            SetLastError(ERROR_INVALID_USER_BUFFER);
            return FALSE;
        }
        std::memcpy(detail->DevicePath, member->Path.c_str(), member->Path.size() + 1);
        return TRUE;
    };
    setup_->SetupDiDestroyDeviceInfoList = [this](HDEVINFO) -> BOOL {
        ++destroyed_;
        return TRUE;
    };
}

void FakeSetupApi::AddInterface(const GUID& interfaceClass, const std::string& path,
                                bool readable) {
    members_.reserve(256); // members are pointed at while enumerated
    members_.push_back({interfaceClass, path, readable});
}

const FakeSetupApi::Member* FakeSetupApi::Find(const GUID& interfaceClass, DWORD index) const {
    DWORD seen = 0;
    for (const Member& member : members_) {
        if (!IsEqualGUID(member.Class, interfaceClass))
            continue;
        // The index counts only members of the asked class: with members A, B, A, index 1 of class
        // A is the third member.
        if (seen++ == index)
            return &member;
    }
    return nullptr;
}
