/*
 * Parses a comma-separated list of CIDR ranges into AddressRange records (network, prefix, first
 * and last host, all in host byte order), then counts the addresses they span and tests whether an
 * address is one of their hosts. ParseAddressRanges splits the text at commas and hands each part
 * to ParseOne, which reads the address through ParseIpv4 and the prefix through ReadPrefix.
 */
#include "net/address_ranges.h"

#include "net/ipv4_address.h"

namespace {

// A prefix length: up to three decimal digits, 0 to 32.
bool ReadPrefix(const std::string& text, unsigned* prefix) {
    // Only digits are allowed, so a sign or a space is refused, and at most three of them keeps
    // stoi far from overflow.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *prefix = static_cast<unsigned>(std::stoi(text));
    return *prefix <= 32;
}

bool ParseOne(const std::string& text, AddressRange* range) {
    const size_t slash = text.find('/');
    // A range's address follows a target's rule: "010.0.0.0/8" is refused,
    // as the target "010.0.0.1" is, rather than read one way here and
    // another way there.
    Ipv4Address address;
    if (ParseIpv4(text.substr(0, slash), LeadingZeros::Refused, &address) != AddressRefusal::None)
        return false;
    unsigned prefix = 32;
    if (slash != std::string::npos && !ReadPrefix(text.substr(slash + 1), &prefix))
        return false;
    const uint32_t mask = prefix == 0 ? 0 : ~uint32_t(0) << (32 - prefix);
    range->PrefixLength = static_cast<int>(prefix);
    range->Network = address.HostOrder() & mask;
    const uint32_t last = range->Network | ~mask;
    const bool hasEdges = prefix < 31;
    range->FirstHost = hasEdges ? range->Network + 1 : range->Network;
    range->LastHost = hasEdges ? last - 1 : last;
    return true;
}

} // namespace

bool ParseAddressRanges(const std::string& text, std::vector<AddressRange>* ranges,
                        std::string* error) {
    ranges->clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // With no comma left, npos as the count takes the rest of the text.
        std::string part = text.substr(start, comma == std::string::npos ? comma : comma - start);
        AddressRange range;
        // On failure *ranges still holds the ranges read before the bad part.
        if (!ParseOne(part, &range)) {
            *error = "'" + part + "' is no address range (A.B.C.D/N)";
            return false;
        }
        ranges->push_back(range);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

uint64_t AddressesCovered(const std::vector<AddressRange>& ranges) {
    uint64_t total = 0;
    for (const AddressRange& range : ranges)
        total += range.Size();
    return total;
}

bool AmongHosts(const std::vector<AddressRange>& ranges, uint32_t address) {
    for (const AddressRange& range : ranges)
        if (range.Contains(address))
            return true;
    return false;
}
