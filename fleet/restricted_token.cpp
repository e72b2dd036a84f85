#include "fleet/restricted_token.h"

#include "seam/process_rights.h"

#include <vector>

namespace {

// The token's integrity level, or -1 where the system has none (before
// Vista) or does not say.
long IntegrityLevel(HANDLE token) {
    DWORD size = 0;
    seam::Rights().GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    std::vector<BYTE> bytes(size);
    if (!size ||
        !seam::Rights().GetTokenInformation(token, TokenIntegrityLevel, bytes.data(), size, &size))
        return -1;
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(bytes.data())->Label.Sid;
    if (!sid || !IsValidSid(sid) || *GetSidSubAuthorityCount(sid) == 0)
        return -1;
    return static_cast<long>(*GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1));
}

// False, with the error, when the token stays above medium integrity.
bool LowerToMediumIntegrity(HANDLE token, DWORD* error) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinMediumLabelSid, nullptr, sid, &size)) {
        *error = GetLastError();
        return false;
    }
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Sid = sid;
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    if (seam::Rights().SetTokenInformation(token, TokenIntegrityLevel, &label,
                                           sizeof label + GetLengthSid(sid)))
        return true;
    *error = GetLastError();
    // A token already at medium or below cannot be raised and need not be
    // lowered; nor can a system without integrity levels lower one.
    const long level = IntegrityLevel(token);
    return level <= static_cast<long>(SECURITY_MANDATORY_MEDIUM_RID);
}

// Every privilege of the token but change-notify, named as well as asked
// for with DISABLE_MAX_PRIVILEGE: some systems (Wine) take only the list.
std::vector<LUID_AND_ATTRIBUTES> PrivilegesBeyondChangeNotify(HANDLE token) {
    std::vector<LUID_AND_ATTRIBUTES> beyond;
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> bytes(size);
    if (!size || !GetTokenInformation(token, TokenPrivileges, bytes.data(), size, &size))
        return beyond;
    LUID changeNotify = {};
    LookupPrivilegeValueW(nullptr, L"SeChangeNotifyPrivilege", &changeNotify);
    const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(bytes.data());
    for (DWORD i = 0; i < held->PrivilegeCount; ++i) {
        const LUID& luid = held->Privileges[i].Luid;
        if (luid.LowPart != changeNotify.LowPart || luid.HighPart != changeNotify.HighPart)
            beyond.push_back({luid, 0});
    }
    return beyond;
}

} // namespace

HANDLE CreateWorkerToken(DWORD* error) {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY |
                              TOKEN_ADJUST_DEFAULT,
                          &own)) {
        *error = GetLastError();
        return nullptr;
    }
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    HANDLE restricted = nullptr;
    SID_AND_ATTRIBUTES denyOnly = {admins, 0};
    std::vector<LUID_AND_ATTRIBUTES> dropped = PrivilegesBeyondChangeNotify(own);
    const bool made =
        CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size) &&
        seam::Rights().CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &denyOnly,
                                             static_cast<DWORD>(dropped.size()),
                                             dropped.empty() ? nullptr : dropped.data(), 0,
                                             nullptr, &restricted);
    *error = made ? ERROR_SUCCESS : GetLastError();
    CloseHandle(own);
    if (!made)
        return nullptr;
    // A worker left at high integrity could still touch what only an
    // elevated process may: that counts as a refusal.
    if (!LowerToMediumIntegrity(restricted, error)) {
        CloseHandle(restricted);
        return nullptr;
    }
    *error = ERROR_SUCCESS;
    return restricted;
}
