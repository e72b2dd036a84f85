// The one registry read of the system: where the port-handler library is
// installed.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct Registry {
    std::function<LONG(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY)> RegOpenKeyExW;
    std::function<LONG(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)> RegQueryValueExW;
    std::function<LONG(HKEY)> RegCloseKey;

    static Registry Real();
    static Registry& Current();
};

inline Registry& Reg() {
    return Registry::Current();
}

} // namespace seam
