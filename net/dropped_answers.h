// Answers to a search that paired with its request yet were left out by the
// acceptance rule (an interface name not beginning "NQ", a status other
// than 0x0000 and 0xE000, an extended answer without the interface-kind
// bit): how many, and from which addresses, so the caller can say so.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// A network that answers with thousands of foreign devices still costs a
// bounded list; the count goes on.
constexpr size_t kDroppedAddressLimit = 64;

struct DroppedAnswers {
    unsigned Count = 0;
    // Network byte order, each once, in the order first heard.
    std::vector<uint32_t> Addresses;
    bool MoreAddresses = false; // some did not fit the list

    void Add(uint32_t address) {
        ++Count;
        if (std::find(Addresses.begin(), Addresses.end(), address) != Addresses.end())
            return;
        if (Addresses.size() < kDroppedAddressLimit)
            Addresses.push_back(address);
        else
            MoreAddresses = true;
    }
};
