// Where a host name may come from: the hosts file and DNS, never a
// multicast name service or NetBIOS, where any device on the LAN may
// answer for a name DNS does not know.
#include "fleet/host_names.h"
#include "seam/name_service.h"
#include "seam/override.h"

#include <windns.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

enum class Source { Dns, Multicast, NetBios };

// The name services as DnsQuery reaches them: DNS always, LLMNR and mDNS
// unless told DNS_QUERY_NO_MULTICAST, NetBIOS unless DNS_QUERY_NO_NETBT.
class FakeNameServices {
  public:
    FakeNameServices(std::string hosts, std::map<std::wstring, std::pair<Source, uint32_t>> known)
        : known_(std::move(known)) {
        names_->HostsFile = [hosts] { return hosts; };
        names_->QueryA = [this](const std::wstring& name, DWORD options, uint8_t address[4]) {
            auto found = known_.find(name);
            if (found == known_.end())
                return false;
            const Source source = found->second.first;
            if ((source == Source::Multicast && (options & DNS_QUERY_NO_MULTICAST)) ||
                (source == Source::NetBios && (options & DNS_QUERY_NO_NETBT)))
                return false;
            const uint32_t a = found->second.second;
            const uint8_t bytes[4] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8),
                                      uint8_t(a)};
            std::copy(bytes, bytes + 4, address);
            return true;
        };
    }

  private:
    std::map<std::wstring, std::pair<Source, uint32_t>> known_;
    seam::Override<seam::NameService> names_;
};

std::string Dotted(const NameLookup& lookup) {
    if (!lookup.Resolved)
        return "-";
    return std::to_string(lookup.Address[0]) + "." + std::to_string(lookup.Address[1]) + "." +
           std::to_string(lookup.Address[2]) + "." + std::to_string(lookup.Address[3]);
}

TEST(HostNames, OnlyTheHostsFileAndDnsAnswer) {
    const std::string hosts = "# the shop's printers\r\n"
                              "127.0.0.1\tlocalhost\r\n"
                              "10.1.1.7   printer7.shop.local  front  # at the counter\r\n"
                              "::1 printer6\n"
                              "10.1.1.300 broken\n"
                              "10.1.1.11 PRINTER11\n";
    FakeNameServices services(hosts, {{L"dns-printer", {Source::Dns, 0x0A010203}},
                                      {L"printer8", {Source::Multicast, 0x0A010208}},
                                      {L"printer9.local", {Source::Multicast, 0x0A010209}},
                                      {L"printer10", {Source::NetBios, 0x0A01020A}},
                                      {L"printer11", {Source::Multicast, 0x0A01020B}},
                                      {L"printer6", {Source::NetBios, 0x0A010206}}});
    struct Row {
        const char* name;
        const char* address; // "-": does not resolve
    };
    // the name, the address it resolves to
    const Row rows[] = {
        {"printer7.shop.local", "10.1.1.7"},
        {"FRONT", "10.1.1.7"},           // an alias, in another case
        {"printer11", "10.1.1.11"},      // the hosts file before anything else
        {"dns-printer", "10.1.2.3"},
        {"printer8", "-"},               // LLMNR only
        {"printer9.local", "-"},         // mDNS only
        {"printer10", "-"},              // NetBIOS only
        {"printer6", "-"},               // an IPv6 line, and NetBIOS
        {"broken", "-"},                 // no address on its line
        {"at", "-"},                     // a word of a comment
    };
    std::vector<std::string> names;
    for (const Row& row : rows)
        names.push_back(row.name);
    const std::vector<NameLookup> lookups = LookUpNames(names);
    ASSERT_EQ(names.size(), lookups.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(rows[i].address, Dotted(lookups[i])) << rows[i].name;
}

} // namespace
