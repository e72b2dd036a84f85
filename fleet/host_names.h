// Host names as targets: each name is resolved once, by the tool, to one
// IPv4 address before any printer is asked, so the workers and their
// retries all talk to the address the name had at the start of the run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct NameLookup {
    bool Resolved = false;
    uint8_t Address[4] = {}; // a.b.c.d
    std::string Detail;      // why not, when not
};

// What a target whose name does not resolve reports.
extern const char kNameDoesNotResolve[];
// A name service that does not answer within this long is given up on
// (measured on the seam clock).
constexpr DWORD kNameLookupLimitMs = 10000;
// Lookups under way at once.
constexpr size_t kNameLookupsAtOnce = 16;
extern const char kNameServiceSilent[];

// Looks up the names (each once, in order), several at a time, each on a
// thread of its own: a resolver that never returns costs that name its
// time limit and leaves its thread behind, never the run. The caller's
// thread sleeps through the seam meanwhile, so a stop request reaches it.
std::vector<NameLookup> LookUpNames(const std::vector<std::string>& names);
