/*
 * Fills the registry table with the real calls; Current keeps one shared copy that tests may
 * override.
 */
#include "seam/registry.h"

namespace seam {

Registry Registry::Real() {
    Registry r;
    r.RegOpenKeyExW = ::RegOpenKeyExW;
    r.RegQueryValueExW = ::RegQueryValueExW;
    r.RegCloseKey = ::RegCloseKey;
    return r;
}

Registry& Registry::Current() {
    static Registry current = Real();
    return current;
}

} // namespace seam
