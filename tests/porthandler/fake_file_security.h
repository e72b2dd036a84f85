// The security query answered from access lists written as SDDL, one per
// path; a path without its own gets the default. Every path asked about
// is kept.
#pragma once

#include "seam/file_security.h"
#include "seam/override.h"

#include <windows.h>

#include <sddl.h>

#include <map>
#include <string>
#include <vector>

// Owned by Administrators; SYSTEM and Administrators may do anything,
// Users read and run: a folder an administrator's installer made.
constexpr wchar_t kAdministratorsOnly[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";

class FakeFileSecurity {
  public:
    explicit FakeFileSecurity(std::wstring fallback = kAdministratorsOnly)
        : Default(std::move(fallback)) {
        security_->GetNamedSecurityInfoW = [this](LPCWSTR path, SECURITY_INFORMATION, PSID* owner,
                                                  PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
            Asked.push_back(path);
            auto found = ByPath.find(path);
            const std::wstring& sddl = found == ByPath.end() ? Default : found->second;
            if (sddl.empty())
                return static_cast<DWORD>(ERROR_ACCESS_DENIED);
            if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                      descriptor, nullptr))
                return GetLastError();
            BOOL present = FALSE, defaulted = FALSE;
            GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
            GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
            // "No access list at all": Wine's parser makes an empty list
            // of it, which would deny everyone instead.
            if (!present || sddl.find(L"NO_ACCESS_CONTROL") != std::wstring::npos)
                *dacl = nullptr;
            return static_cast<DWORD>(ERROR_SUCCESS);
        };
    }

    std::wstring Default;                       // empty: the query fails
    std::map<std::wstring, std::wstring> ByPath; // exact paths
    std::vector<std::wstring> Asked;

  private:
    seam::Override<seam::FileSecurity> security_;
};
