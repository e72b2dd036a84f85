#include "porthandler/library_trust.h"

#include "seam/file_security.h"

#include <windows.h>

namespace port_handler {

namespace {

// What changes the file or what its folder holds.
constexpr DWORD kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE |
                                WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// What replaces or re-points an existing entry of a folder further up;
// adding entries (FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY) does not.
constexpr DWORD kReplaceRights =
    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

// Administrators, SYSTEM, and the TrustedInstaller service's account
// (S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464).
bool IsTrustedAccount(PSID sid) {
    if (!sid || !IsValidSid(sid))
        return false;
    if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid))
        return true;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID installer = nullptr;
    if (!AllocateAndInitializeSid(&nt, 6, 80, 956008885u, 3418522649u, 1831038044u, 1853292631u,
                                  2271478464u, 0, 0, &installer))
        return false;
    bool same = EqualSid(sid, installer) != FALSE;
    FreeSid(installer);
    return same;
}

// Whether an entry of the access list lets an untrusted account use one
// of the rights. Entries only inherited by children do not apply here;
// deny entries are not weighed against allow entries.
bool GrantsOthers(const ACE_HEADER* header, DWORD rights) {
    if (header->AceFlags & INHERIT_ONLY_ACE)
        return false;
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        auto ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        return (ace->Mask & rights) != 0 &&
               !IsTrustedAccount(const_cast<DWORD*>(&ace->SidStart));
    }
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        // Their account is not read here: taken as someone else's.
        return (reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(header)->Mask & rights) != 0;
    default:
        return false;
    }
}

bool OnlyTrustedMayUse(const std::wstring& path, DWORD rights) {
    auto& security = seam::Security();
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (security.GetNamedSecurityInfoW(path.c_str(),
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, &dacl, &descriptor) != ERROR_SUCCESS)
        return false;
    // No access list at all lets everyone do everything.
    bool trusted = IsTrustedAccount(owner) && dacl != nullptr;
    for (DWORD i = 0; trusted && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        trusted = GetAce(dacl, i, &ace) && !GrantsOthers(static_cast<ACE_HEADER*>(ace), rights);
    }
    if (descriptor)
        security.LocalFree(descriptor);
    return trusted;
}

} // namespace

bool OnlyAdministratorsCanChange(const std::wstring& file) {
    if (!OnlyTrustedMayUse(file, kChangeRights))
        return false;
    // Up to the drive's root ("X:\"): the library's own folder as strictly
    // as the file, since the loader looks beside the library for its own
    // imports.
    std::wstring path = file;
    DWORD rights = kChangeRights;
    for (;;) {
        size_t slash = path.find_last_of(L"\\/");
        if (slash == std::wstring::npos)
            return false;
        bool root = slash <= 2;
        path.erase(root ? slash + 1 : slash);
        if (!OnlyTrustedMayUse(path, rights))
            return false;
        if (root)
            return true;
        rights = kReplaceRights;
    }
}

} // namespace port_handler
