// Where host names are looked up: the hosts file and DNS.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace seam {

struct NameService {
    // The hosts file's text, empty when there is none: under Wine the Unix
    // system's /etc/hosts, which is what Wine's own resolvers read; else
    // the system folder's drivers\etc\hosts.
    std::function<std::string()> HostsFile;
    // DnsQuery_W for an IPv4 address with these options; the first address
    // the answer gives (CNAMEs followed), false when none.
    std::function<bool(const std::wstring& name, DWORD options, uint8_t address[4])> QueryA;

    static NameService Real();
    static NameService& Current();
};

inline NameService& Names() {
    return NameService::Current();
}

} // namespace seam
