/*
 * Builds a primary token for a worker process out of the current process's own token. In that
 * token the Administrators group is deny-only, every privilege but change-notify is removed, and
 * the integrity level is lowered to medium where possible. CreateWorkerToken opens its own token
 * and gathers the privileges to drop with PrivilegesBeyondChangeNotify. It then makes the
 * restricted token and finally tries LowerToMediumIntegrity on it. The caller gets the new handle,
 * or null with the failing call's error.
 */
#include "cli/restricted_token.h"

#include <vector>

namespace {

bool LowerToMediumIntegrity(HANDLE token) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinMediumLabelSid, nullptr, sid, &size))
        return false;
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Sid = sid;
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    // The length counts the SID the label points to as well as the structure itself.
    return SetTokenInformation(token, TokenIntegrityLevel, &label,
                               sizeof label + GetLengthSid(sid)) != FALSE;
}

// Every privilege of the token but change-notify, named as well as asked
// for with DISABLE_MAX_PRIVILEGE: some systems (Wine) take only the list.
std::vector<LUID_AND_ATTRIBUTES> PrivilegesBeyondChangeNotify(HANDLE token) {
    std::vector<LUID_AND_ATTRIBUTES> beyond;
    DWORD size = 0;
    // This call has no buffer, so it fails and only reports the size needed.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> bytes(size);
    // A zero size or a failed read gives an empty list, and then DISABLE_MAX_PRIVILEGE alone
    // removes the privileges.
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
    // Listed among the SIDs to disable, Administrators stays in the token as deny-only: it can
    // still deny access but never grants it.
    SID_AND_ATTRIBUTES denyOnly = {admins, 0};
    std::vector<LUID_AND_ATTRIBUTES> dropped = PrivilegesBeyondChangeNotify(own);
    const bool made =
        CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size) &&
        CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &denyOnly,
                              static_cast<DWORD>(dropped.size()),
                              dropped.empty() ? nullptr : dropped.data(), 0, nullptr,
                              &restricted);
    *error = made ? ERROR_SUCCESS : GetLastError();
    CloseHandle(own);
    if (!made)
        return nullptr;
    // A token already at medium or below cannot be raised, and need not be
    // lowered: that refusal is no reason to go without the rest.
    LowerToMediumIntegrity(restricted);
    return restricted;
}
