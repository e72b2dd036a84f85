// One IPv4 address as its four octets, the first one leftmost: the value an
// address is carried as, from the place that reads it (the Add Port
// dialog's fields, a fleet target, --address and --range, a hosts file, a
// discovery answer) down to the socket. Text is made from it only where a
// record, a wire or a message needs text. Plain C++: it reads text that
// comes from outside (command lines, worker records, files).
#pragma once

#include <cstdint>
#include <string>

class Ipv4Address {
  public:
    constexpr Ipv4Address() = default;
    constexpr Ipv4Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) : octets_{a, b, c, d} {}

    // From four bytes kept in order, as PORTCONFIG's IpAddress keeps them.
    static Ipv4Address FromOctets(const uint8_t octets[4]);
    // From an in_addr's s_addr, which holds the octets in the same order.
    static Ipv4Address FromNetworkOrder(uint32_t sAddr);
    // From a number whose top byte is the first octet (range arithmetic).
    static constexpr Ipv4Address FromHostOrder(uint32_t value) {
        return Ipv4Address(static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                           static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
    }

    constexpr uint8_t Octet(int index) const { return octets_[index]; }
    void CopyTo(uint8_t octets[4]) const;
    uint32_t NetworkOrder() const;
    constexpr uint32_t HostOrder() const {
        return uint32_t(octets_[0]) << 24 | uint32_t(octets_[1]) << 16 | uint32_t(octets_[2]) << 8 |
               octets_[3];
    }

    // Neither 0.0.0.0, which names no host, nor 255.255.255.255, which
    // names every host on the segment: an address that can be one printer's.
    constexpr bool NamesOneHost() const { return HostOrder() != 0 && HostOrder() != 0xFFFFFFFFu; }

    // "A.B.C.D" in decimal without leading zeros: the one text form.
    std::string Dotted() const;

    constexpr bool operator==(const Ipv4Address& other) const {
        return HostOrder() == other.HostOrder();
    }
    constexpr bool operator!=(const Ipv4Address& other) const { return !(*this == other); }

  private:
    uint8_t octets_[4] = {};
};

// How a part written with leading zeros ("010") is read. Each place that
// reads an address states its rule beside the call.
enum class LeadingZeros {
    // Refused: some readers take 010 as octal (8), others as decimal (10),
    // so the address meant cannot be known.
    Refused,
    // Read as decimal: "007" is 7.
    Decimal,
};

// Why a text is no address, in the order the checks are made: a text that
// is not four parts of digits is no address at all; then a part above 255;
// then, where the rule refuses them, leading zeros.
enum class AddressRefusal {
    None,
    NotDotted,
    PartAbove255,
    LeadingZeros,
};

// Reads "A.B.C.D": exactly four parts of one or more decimal digits, each
// 0 to 255, joined by single dots, with nothing before, between or after
// (no sign, no space). On success *address is set; else it is untouched and
// the refusal says why.
AddressRefusal ParseIpv4(const std::string& text, LeadingZeros rule, Ipv4Address* address);
