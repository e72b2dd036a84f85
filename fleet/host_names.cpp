#include "fleet/host_names.h"

#include "fleet/code_pages.h"
#include "fleet/hosts_file.h"
#include "seam/clock.h"
#include "seam/name_service.h"

#include <windns.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

const char kNameDoesNotResolve[] = "the name does not resolve";
const char kNameServiceSilent[] = "no answer from the name service within 10 s";

namespace {

// How often the caller's thread looks at the lookups under way.
constexpr DWORD kLookupPollMs = 20;

// Shared by the caller and the lookup's thread, which may outlive the
// caller's interest in it: Done is written last, by the lookup's thread.
struct Pending {
    std::string Name;
    NameLookup Result;
    std::atomic<bool> Done{false};
    DWORD Started = 0; // seam tick count
};

// Only the hosts file, then DNS. getaddrinfo would go on to the multicast
// name services (LLMNR, mDNS) and NetBIOS for a name DNS does not know,
// where any device on the LAN may answer for "printer7" and receive its Set.
// DnsQuery told so asks neither; it also reads the hosts file on Windows,
// not under Wine before 9, so the tool reads it itself first.
constexpr DWORD kUnicastDnsOnly = DNS_QUERY_NO_MULTICAST | DNS_QUERY_NO_NETBT;

void Resolve(const std::shared_ptr<Pending>& pending) {
    NameLookup& result = pending->Result;
    result.Resolved = FindInHostsFile(seam::Names().HostsFile(), pending->Name, result.Address) ||
                      seam::Names().QueryA(Utf8ToWide(pending->Name), kUnicastDnsOnly,
                                           result.Address);
    pending->Done = true;
}

} // namespace

std::vector<NameLookup> LookUpNames(const std::vector<std::string>& names) {
    std::vector<NameLookup> results(names.size());
    if (names.empty())
        return results;
    std::vector<std::shared_ptr<Pending>> underway(names.size());
    size_t next = 0, running = 0, answered = 0;
    while (answered < names.size()) {
        for (; running < kNameLookupsAtOnce && next < names.size(); ++next, ++running) {
            auto pending = std::make_shared<Pending>();
            pending->Name = names[next];
            pending->Started = seam::TickCount();
            underway[next] = pending;
            try {
                std::thread(Resolve, pending).detach();
            } catch (const std::system_error&) {
                pending->Done = true;
            }
        }
        for (size_t i = 0; i < next; ++i) {
            std::shared_ptr<Pending>& pending = underway[i];
            if (!pending)
                continue;
            if (pending->Done) {
                results[i] = pending->Result;
            } else if (seam::TicksSince(pending->Started) >= kNameLookupLimitMs) {
                results[i].Detail = kNameServiceSilent; // its thread is left to end alone
            } else {
                continue;
            }
            pending.reset();
            --running;
            ++answered;
        }
        if (answered < names.size())
            seam::SleepMs(kLookupPollMs);
    }
    return results;
}
