// The one reading and the one text form of an IPv4 address: what each rule
// takes and refuses, and that the text made from an address reads back as
// the same address.
#include "net/ipv4_address.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr auto kNone = AddressRefusal::None;
constexpr auto kNotDotted = AddressRefusal::NotDotted;
constexpr auto kAbove255 = AddressRefusal::PartAbove255;
constexpr auto kZeros = AddressRefusal::LeadingZeros;

TEST(Ipv4Address, ParsingUnderEachRule) {
    struct Row {
        const char* Text;
        AddressRefusal Refused; // with leading zeros refused (a target's rule)
        AddressRefusal Decimal; // with leading zeros read as decimal (the dialog's)
        const char* Dotted;     // the address read, when one is
    };
    const Row rows[] = {
        // the edges of the octets
        {"0.0.0.1", kNone, kNone, "0.0.0.1"},
        {"255.255.255.254", kNone, kNone, "255.255.255.254"},
        {"10.0.0.5", kNone, kNone, "10.0.0.5"},
        {"192.168.192.168", kNone, kNone, "192.168.192.168"},
        // the two that name no printer still read as addresses
        {"0.0.0.0", kNone, kNone, "0.0.0.0"},
        {"255.255.255.255", kNone, kNone, "255.255.255.255"},
        // leading zeros
        {"010.1.1.1", kZeros, kNone, "10.1.1.1"},
        {"10.232.001.003", kZeros, kNone, "10.232.1.3"},
        {"10.0.0.00", kZeros, kNone, "10.0.0.0"},
        {"0.0.0.007", kZeros, kNone, "0.0.0.7"},
        {"10.0.0.0000000001", kZeros, kNone, "10.0.0.1"},
        // out of range, whatever the zeros
        {"256.0.0.1", kAbove255, kAbove255, nullptr},
        {"10.0.0.256", kAbove255, kAbove255, nullptr},
        {"10.0.0.0256", kAbove255, kAbove255, nullptr},
        {"1000.0.0.1", kAbove255, kAbove255, nullptr},
        {"10.0.0.99999999999999999999", kAbove255, kAbove255, nullptr},
        // not four parts of digits
        {"", kNotDotted, kNotDotted, nullptr},
        {"10.0.0", kNotDotted, kNotDotted, nullptr},
        {"10.0.0.5.6", kNotDotted, kNotDotted, nullptr},
        {"10..0.5", kNotDotted, kNotDotted, nullptr},
        {".10.0.0.5", kNotDotted, kNotDotted, nullptr},
        {"10.0.0.5.", kNotDotted, kNotDotted, nullptr},
        // trailing junk and anything else around or inside a part
        {"10.0.0.5 ", kNotDotted, kNotDotted, nullptr},
        {" 10.0.0.5", kNotDotted, kNotDotted, nullptr},
        {"10.0.0.5x", kNotDotted, kNotDotted, nullptr},
        {"10.0.0.5/24", kNotDotted, kNotDotted, nullptr},
        {"10.0.0.5\n", kNotDotted, kNotDotted, nullptr},
        {"+10.0.0.5", kNotDotted, kNotDotted, nullptr},
        {"10.-0.0.5", kNotDotted, kNotDotted, nullptr},
        {"10.0x1.0.5", kNotDotted, kNotDotted, nullptr},
        {"10.0.0.x", kNotDotted, kNotDotted, nullptr},
        {"10,0,0,5", kNotDotted, kNotDotted, nullptr},
    };
    for (const Row& r : rows) {
        for (const LeadingZeros rule : {LeadingZeros::Refused, LeadingZeros::Decimal}) {
            const AddressRefusal expected = rule == LeadingZeros::Refused ? r.Refused : r.Decimal;
            const Ipv4Address untouched(1, 2, 3, 4);
            Ipv4Address address = untouched;
            EXPECT_EQ(expected, ParseIpv4(r.Text, rule, &address))
                << '"' << r.Text << "\" rule " << static_cast<int>(rule);
            if (expected == kNone)
                EXPECT_EQ(r.Dotted, address.Dotted()) << r.Text;
            else
                EXPECT_EQ(untouched, address) << "a refusal leaves the address: " << r.Text;
        }
    }
}

TEST(Ipv4Address, OnlyZeroAndAllOnesNameNoHost) {
    // address, whether it can be one printer's
    const std::pair<Ipv4Address, bool> rows[] = {
        {{0, 0, 0, 0}, false},        {{255, 255, 255, 255}, false}, {{0, 0, 0, 1}, true},
        {{255, 255, 255, 254}, true}, {{10, 0, 0, 255}, true},       {{127, 0, 0, 1}, true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.second, r.first.NamesOneHost()) << r.first.Dotted();
}

TEST(Ipv4Address, TheFormsOfOneAddressAgree) {
    const Ipv4Address address(10, 232, 0, 255);
    const uint8_t octets[4] = {10, 232, 0, 255};
    EXPECT_EQ(address, Ipv4Address::FromOctets(octets));
    EXPECT_EQ(address, Ipv4Address::FromHostOrder(0x0AE800FFu));
    EXPECT_EQ(0x0AE800FFu, address.HostOrder());
    // An in_addr keeps the octets in order in memory, whatever the machine.
    uint32_t sAddr;
    std::memcpy(&sAddr, octets, 4);
    EXPECT_EQ(sAddr, address.NetworkOrder());
    EXPECT_EQ(address, Ipv4Address::FromNetworkOrder(sAddr));
    uint8_t copied[4] = {};
    address.CopyTo(copied);
    EXPECT_EQ(0, std::memcmp(octets, copied, 4));
    EXPECT_EQ(255, address.Octet(3));
    EXPECT_EQ(Ipv4Address(), Ipv4Address(0, 0, 0, 0));
}

// The text made from an address is the one a target accepts, and reads
// back as the same address.
TEST(Ipv4Address, TheTextReadsBackUnderTheStrictRule) {
    for (const uint32_t value :
         {0u, 1u, 0x0A000005u, 0x7F000001u, 0xC0A8C0A8u, 0x64000A00u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        const Ipv4Address address = Ipv4Address::FromHostOrder(value);
        Ipv4Address read;
        EXPECT_EQ(kNone, ParseIpv4(address.Dotted(), LeadingZeros::Refused, &read))
            << address.Dotted();
        EXPECT_EQ(address, read) << address.Dotted();
    }
    EXPECT_EQ("0.0.0.0", Ipv4Address().Dotted());
    EXPECT_EQ("100.0.10.0", Ipv4Address(100, 0, 10, 0).Dotted());
}

} // namespace
