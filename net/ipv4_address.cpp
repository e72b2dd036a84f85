/*
 * Converts an IPv4 address between its four octets, an s_addr value and dotted text, and parses
 * dotted text. ParseIpv4 walks the text once: for each of four parts it takes a dot (after the
 * first) and then ReadPart's digits. Only after the whole text has been read does it check the
 * ranges and then the leading zeros. So the refusal returned is the first of those checks that
 * fails.
 */
#include "net/ipv4_address.h"

#include <cstdio>
#include <cstring>

namespace {

// Any run of digits is read, however long: a value past 255 only needs to
// stay past it, so it stops growing there.
constexpr unsigned kPastAnyOctet = 256;

struct Part {
    unsigned Value = 0;
    bool LeadingZero = false;
};

// Returns false when no digit is found, as in "1..2.3", so an empty part is refused. The value
// stays clamped: for "99999" it runs 9, 99, 999→256, and each later digit clamps back to 256, so
// it can never wrap round into a valid octet.
bool ReadPart(const std::string& text, size_t* at, Part* part) {
    const size_t start = *at;
    unsigned value = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[*at] - '0');
        if (value > kPastAnyOctet)
            value = kPastAnyOctet;
        ++*at;
    }
    part->Value = value;
    // Only a part of two or more digits starting with '0' counts: "0" is not a leading zero, but
    // "010" and "00" are.
    part->LeadingZero = *at - start > 1 && text[start] == '0';
    return *at > start;
}

} // namespace

Ipv4Address Ipv4Address::FromOctets(const uint8_t octets[4]) {
    return Ipv4Address(octets[0], octets[1], octets[2], octets[3]);
}

Ipv4Address Ipv4Address::FromNetworkOrder(uint32_t sAddr) {
    uint8_t octets[4];
    // The bytes are copied in memory order, so octets[0] is s_addr's first byte whatever the
    // host's byte order.
    std::memcpy(octets, &sAddr, sizeof octets);
    return FromOctets(octets);
}

void Ipv4Address::CopyTo(uint8_t octets[4]) const {
    std::memcpy(octets, octets_, sizeof octets_);
}

uint32_t Ipv4Address::NetworkOrder() const {
    uint32_t sAddr;
    std::memcpy(&sAddr, octets_, sizeof sAddr);
    return sAddr;
}

std::string Ipv4Address::Dotted() const {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets_[0], octets_[1], octets_[2], octets_[3]);
    return text;
}

AddressRefusal ParseIpv4(const std::string& text, LeadingZeros rule, Ipv4Address* address) {
    Part parts[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The dot is consumed here (at++), so ReadPart starts on the part's first digit.
        if (i > 0 && (at >= text.size() || text[at++] != '.'))
            return AddressRefusal::NotDotted;
        if (!ReadPart(text, &at, &parts[i]))
            return AddressRefusal::NotDotted;
    }
    if (at != text.size())
        return AddressRefusal::NotDotted;
    for (const Part& part : parts) {
        if (part.Value > 255)
            return AddressRefusal::PartAbove255;
    }
    for (const Part& part : parts) {
        if (part.LeadingZero && rule == LeadingZeros::Refused)
            return AddressRefusal::LeadingZeros;
    }
    *address =
        Ipv4Address(static_cast<uint8_t>(parts[0].Value), static_cast<uint8_t>(parts[1].Value),
                    static_cast<uint8_t>(parts[2].Value), static_cast<uint8_t>(parts[3].Value));
    return AddressRefusal::None;
}
