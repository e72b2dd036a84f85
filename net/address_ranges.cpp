#include "net/address_ranges.h"

#include <cstdio>

namespace {

// Up to three decimal digits, no sign, no spaces; advances *at.
bool ReadNumber(const std::string& text, size_t* at, unsigned limit, unsigned* value) {
    size_t start = *at;
    unsigned number = 0;
    while (*at < text.size() && *at - start < 3 && text[*at] >= '0' && text[*at] <= '9')
        number = number * 10 + (text[(*at)++] - '0');
    if (*at == start || number > limit)
        return false;
    *value = number;
    return true;
}

bool ReadAddress(const std::string& text, size_t* at, uint32_t* address) {
    uint32_t value = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0 && (*at >= text.size() || text[(*at)++] != '.'))
            return false;
        unsigned part;
        if (!ReadNumber(text, at, 255, &part))
            return false;
        value = value << 8 | part;
    }
    *address = value;
    return true;
}

bool ParseOne(const std::string& text, AddressRange* range) {
    size_t at = 0;
    uint32_t address;
    if (!ReadAddress(text, &at, &address))
        return false;
    unsigned prefix = 32;
    if (at < text.size() && (text[at++] != '/' || !ReadNumber(text, &at, 32, &prefix)))
        return false;
    if (at != text.size())
        return false;
    const uint32_t mask = prefix == 0 ? 0 : ~uint32_t(0) << (32 - prefix);
    range->PrefixLength = static_cast<int>(prefix);
    range->Network = address & mask;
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
        std::string part = text.substr(start, comma == std::string::npos ? comma : comma - start);
        AddressRange range;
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

std::string DottedAddress(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

std::string DottedAddress(const uint8_t octets[4]) {
    return DottedAddress(static_cast<uint32_t>(octets[0]) << 24 |
                         static_cast<uint32_t>(octets[1]) << 16 |
                         static_cast<uint32_t>(octets[2]) << 8 | octets[3]);
}
