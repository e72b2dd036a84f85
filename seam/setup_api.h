// SetupAPI device-interface enumeration, loaded from "SETUPAPI.DLL" at run
// time. Used to list the maker's USB driver devices and USB printer-class
// interfaces.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <functional>

namespace seam {

struct SetupApi {
    std::function<HDEVINFO(const GUID*, PCSTR, HWND, DWORD)> SetupDiGetClassDevsA;
    std::function<BOOL(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD, PSP_DEVICE_INTERFACE_DATA)>
        SetupDiEnumDeviceInterfaces;
    std::function<BOOL(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_A,
                       DWORD, PDWORD, PSP_DEVINFO_DATA)>
        SetupDiGetDeviceInterfaceDetailA;
    std::function<BOOL(HDEVINFO)> SetupDiDestroyDeviceInfoList;

    // The real table: each entry is taken from "SETUPAPI.DLL" by name. The
    // library is loaded by the first class-devices call and stays loaded for
    // the rest of the process. A missing library or function makes the
    // call yield 0; a failed interface enumeration then also sets the last
    // error to ERROR_NO_MORE_ITEMS.
    static SetupApi Real();
    static SetupApi& Current();
};

inline SetupApi& Setup() {
    return SetupApi::Current();
}

} // namespace seam
