// SetupAPI as the maker's USB driver presents it: a list of interfaces, some
// of whose details cannot be read.
#pragma once

#include "seam/override.h"
#include "seam/setup_api.h"
#include "usb/maker_driver.h"

#include <cstring>
#include <vector>

class UsbEnumerationFake {
  public:
    // readable[i]: whether the detail of member i can be read.
    explicit UsbEnumerationFake(std::vector<bool> readable) : readable_(readable) {
        api_->SetupDiGetClassDevsA = [this](const GUID* guid, PCSTR, HWND, DWORD flags) {
            ClassAsked = *guid;
            FlagsAsked = flags;
            return reinterpret_cast<HDEVINFO>(static_cast<intptr_t>(0x5e7));
        };
        api_->SetupDiEnumDeviceInterfaces = [this](HDEVINFO, PSP_DEVINFO_DATA, const GUID*,
                                                   DWORD index, PSP_DEVICE_INTERFACE_DATA data) {
            ++Enumerated;
            if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || index >= readable_.size()) {
                SetLastError(ERROR_NO_MORE_ITEMS);
                return FALSE;
            }
            data->Reserved = index;
            return TRUE;
        };
        api_->SetupDiGetDeviceInterfaceDetailA =
            [this](HDEVINFO, PSP_DEVICE_INTERFACE_DATA data, PSP_DEVICE_INTERFACE_DETAIL_DATA_A d,
                   DWORD size, PDWORD required, PSP_DEVINFO_DATA) -> BOOL {
            const char path[] = "\\\\?\\usb#vid_0000&pid_0000#1#{5dd901c0}";
            DWORD need = static_cast<DWORD>(
                offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + sizeof path);
            if (required)
                *required = need;
            if (!d || size < need) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
            if (d->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) ||
                !readable_[data->Reserved])
                return FALSE;
            std::memcpy(d->DevicePath, path, sizeof path);
            return TRUE;
        };
        api_->SetupDiDestroyDeviceInfoList = [this](HDEVINFO) {
            ++Destroyed;
            return TRUE;
        };
    }

    GUID ClassAsked{};
    DWORD FlagsAsked = 0;
    int Enumerated = 0;
    int Destroyed = 0;

  private:
    std::vector<bool> readable_;
    seam::Override<seam::SetupApi> api_;
};
