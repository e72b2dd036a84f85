// Who owns a file or folder and whom its access list lets change it: what
// decides whether a library may be loaded into this elevated program.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct FileSecurity {
    // GetNamedSecurityInfoW for a file or folder (SE_FILE_OBJECT); the
    // descriptor it gives is freed with LocalFree.
    std::function<DWORD(LPCWSTR path, SECURITY_INFORMATION what, PSID* owner, PACL* dacl,
                        PSECURITY_DESCRIPTOR* descriptor)>
        GetNamedSecurityInfoW;
    std::function<HLOCAL(HLOCAL)> LocalFree;

    static FileSecurity Real();
    static FileSecurity& Current();
};

inline FileSecurity& Security() {
    return FileSecurity::Current();
}

} // namespace seam
