/*
 * Binds the file-security seam to the real calls; one shared instance, built on first use, serves
 * Security().
 */
#include "seam/file_security.h"

#include <aclapi.h>

namespace seam {

FileSecurity FileSecurity::Real() {
    FileSecurity s;
    s.GetNamedSecurityInfoW = [](LPCWSTR path, SECURITY_INFORMATION what, PSID* owner, PACL* dacl,
                                 PSECURITY_DESCRIPTOR* descriptor) {
        // Group and system access list are not asked for, so their pointers stay null.
        return ::GetNamedSecurityInfoW(path, SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr,
                                       descriptor);
    };
    s.LocalFree = ::LocalFree;
    return s;
}

FileSecurity& FileSecurity::Current() {
    static FileSecurity current = Real();
    return current;
}

} // namespace seam
