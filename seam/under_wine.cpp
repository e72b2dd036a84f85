/*
 * Reports whether ntdll exports wine_get_version, checked once per process and cached in a static.
 */
#include "seam/under_wine.h"

#include <windows.h>

namespace seam {

bool ProcessRunsUnderWine() {
    static const bool wine = [] {
        HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
        return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

} // namespace seam
