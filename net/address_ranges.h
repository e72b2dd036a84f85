// Address ranges in CIDR form ("10.20.0.0/22,10.30.1.0/24") for the sweep
// of subnets that a broadcast cannot reach. Plain C++: it reads text from a
// command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One range, addresses in host byte order. The hosts to ask run from
// FirstHost to LastHost: the network and broadcast addresses are left out,
// except in a /31 or /32, which have none.
struct AddressRange {
    uint32_t Network = 0;
    int PrefixLength = 32;
    uint32_t FirstHost = 0;
    uint32_t LastHost = 0;

    uint64_t Size() const { return uint64_t(1) << (32 - PrefixLength); }
    uint64_t HostCount() const { return uint64_t(LastHost) - FirstHost + 1; }
    bool Contains(uint32_t address) const { return address >= FirstHost && address <= LastHost; }
};

// A comma-separated list of A.B.C.D/P (a bare address is a /32), each
// address written as a target's is, without leading zeros. Host bits
// in an address are dropped: 10.0.1.7/24 is 10.0.1.0/24. False with a
// reason in *error for anything else.
bool ParseAddressRanges(const std::string& text, std::vector<AddressRange>* ranges,
                        std::string* error);

// Every address the ranges cover, network and broadcast addresses included.
uint64_t AddressesCovered(const std::vector<AddressRange>& ranges);

// True when address (host byte order) is a host address of one of them.
bool AmongHosts(const std::vector<AddressRange>& ranges, uint32_t address);
