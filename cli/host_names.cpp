/*
 * Resolves host names to IPv4 addresses. Each lookup runs on its own detached thread, at most
 * kNameLookupsAtOnce at a time, while the calling thread polls every 20 ms. A lookup still
 * unanswered after kNameLookupLimitMs is given up and reported as silent, but its thread keeps
 * running against the Pending it shares. Results come back in the order of the names.
 */
#include "cli/host_names.h"

#include "seam/clock.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstring>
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

// Takes only the first IPv4 address getaddrinfo returns; on failure, Result keeps its default and
// Resolved stays false.
void Resolve(const std::shared_ptr<Pending>& pending) {
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(pending->Name.c_str(), nullptr, &hints, &found) == 0 && found &&
        found->ai_addr) {
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        std::memcpy(pending->Result.Address, &in->sin_addr, 4); // network order: a.b.c.d
        pending->Result.Resolved = true;
    }
    if (found)
        freeaddrinfo(found);
    // Set only after Result is complete, so a caller that sees Done reads a finished Result.
    pending->Done = true;
}

} // namespace

std::vector<NameLookup> LookUpNames(const std::vector<std::string>& names) {
    std::vector<NameLookup> results(names.size());
    if (names.empty())
        return results;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    std::vector<std::shared_ptr<Pending>> underway(names.size());
    size_t next = 0, running = 0, answered = 0;
    while (answered < names.size()) {
        // Starts new lookups while fewer than kNameLookupsAtOnce are running; next only grows, so
        // each name is started once.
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
        // Slots already answered are null and skipped; reset drops only the caller's share, and a
        // late thread keeps its own.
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
