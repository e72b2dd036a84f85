// The interfaces one broadcast search lists: each once, however often it
// answers, so that repeated or spoofed copies of one answer never crowd
// other printers out of the list's fixed room. Plain C++: it keeps records
// built from network bytes.
#pragma once

#include "net/discovery_records.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class NicListing {
  public:
    // Appends to *list, which it expects empty, at most limit records.
    NicListing(std::vector<ONENIC>* list, size_t limit) : list_(list), limit_(limit) {}

    // Lists nic unless an interface with its address and MAC address is
    // listed already or the list is full; true when listed.
    bool Add(const ONENIC& nic);

  private:
    std::vector<ONENIC>* list_;
    size_t limit_;
    std::set<std::pair<uint32_t, uint64_t>> listed_;
};
