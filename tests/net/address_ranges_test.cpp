// Address ranges as a command line gives them: which hosts a sweep asks, and
// what is no range at all.
#include "net/address_ranges.h"
#include "net/ipv4_address.h"

#include <gtest/gtest.h>

namespace {

struct GoodRange {
    const char* Text;
    const char* First;
    const char* Last;
    uint64_t Covered;
};

class GoodRanges : public ::testing::TestWithParam<GoodRange> {};

TEST_P(GoodRanges, AskEveryHostButTheNetworkAndBroadcastAddresses) {
    const GoodRange& c = GetParam();
    std::vector<AddressRange> ranges;
    std::string error;
    ASSERT_TRUE(ParseAddressRanges(c.Text, &ranges, &error)) << error;
    ASSERT_EQ(1u, ranges.size());
    // FirstHost and LastHost are held in host order and compared as dotted text.
    EXPECT_EQ(c.First, Ipv4Address::FromHostOrder(ranges[0].FirstHost).Dotted());
    EXPECT_EQ(c.Last, Ipv4Address::FromHostOrder(ranges[0].LastHost).Dotted());
    EXPECT_EQ(c.Covered, AddressesCovered(ranges));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoodRanges,
    ::testing::Values(GoodRange{"10.20.0.0/22", "10.20.0.1", "10.20.3.254", 1024},
                      GoodRange{"10.20.1.7/24", "10.20.1.1", "10.20.1.254", 256},
                      GoodRange{"192.168.5.0/30", "192.168.5.1", "192.168.5.2", 4},
                      // A point-to-point pair and a single host have no
                      // network or broadcast address to leave out.
                      GoodRange{"10.0.0.4/31", "10.0.0.4", "10.0.0.5", 2},
                      GoodRange{"10.0.0.9/32", "10.0.0.9", "10.0.0.9", 1},
                      GoodRange{"10.0.0.9", "10.0.0.9", "10.0.0.9", 1},
                      GoodRange{"172.16.0.0/16", "172.16.0.1", "172.16.255.254", 65536},
                      GoodRange{"0.0.0.0/0", "0.0.0.1", "255.255.255.254", 1ull << 32}));

class BadRanges : public ::testing::TestWithParam<const char*> {};

TEST_P(BadRanges, AreRefusedWithTheirText) {
    std::vector<AddressRange> ranges;
    std::string error;
    EXPECT_FALSE(ParseAddressRanges(GetParam(), &ranges, &error));
    EXPECT_NE(std::string::npos, error.find("no address range")) << error;
}

// Each is refused: a missing octet, 256, a prefix of 33 or none, text after the prefix, a leading
// space or sign, five octets, a padded prefix, stray or doubled commas, and a dash range.
INSTANTIATE_TEST_SUITE_P(Cases, BadRanges,
                         ::testing::Values("", "10.0.0/24", "10.0.0.256/24", "10.0.0.0/33",
                                           "10.0.0.0/", "10.0.0.0/24x", " 10.0.0.0/24", "1.2.3.4.5",
                                           "+1.2.3.4", "10.0.0.0/0024", "10.0.0.0/24,",
                                           "10.0.0.0/24,,10.0.1.0/24", "10.0.0.0-10.0.0.9",
                                           // as a target, no leading zeros
                                           "010.0.0.0/8", "10.0.0.00/32"));

TEST(AddressRanges, SeveralRangesCoverTheirSumAndHoldOnlyTheirHosts) {
    std::vector<AddressRange> ranges;
    std::string error;
    ASSERT_TRUE(ParseAddressRanges("10.1.0.0/24,10.2.0.0/25", &ranges, &error)) << error;
    // 384 is 256 from the /24 plus 128 from the /25.
    EXPECT_EQ(384u, AddressesCovered(ranges));
    struct {
        uint32_t Address;
        bool Host;
    } cases[] = {{0x0A010001, true},  {0x0A0100FE, true},  {0x0A020001, true},
                 {0x0A010000, false}, {0x0A0100FF, false}, {0x0A02007F, false},
                 {0x0A020080, false}, {0x0A030001, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.Host, AmongHosts(ranges, c.Address))
            << Ipv4Address::FromHostOrder(c.Address).Dotted();
}

} // namespace
