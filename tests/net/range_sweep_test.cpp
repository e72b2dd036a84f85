// The sweep of address ranges across a router (run through
// in_routed_namespaces.sh with the native simulator as CMakeLists.txt
// gives it): printers at 10.234.1.70 to .73, MACs ...:01 to ...:04, the one
// at .73 with an impostor at 10.234.2.90 that answers every request first;
// and printers on the edges of 10.234.1.64/28, at .64 (...:05) and .79
// (...:06), which answer whoever asks them.
#include "net/discovery.h"
#include "net/range_sweep.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Mac(const ONENIC& nic) {
    char text[24];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", nic.MacAddress[0],
                  nic.MacAddress[1], nic.MacAddress[2], nic.MacAddress[3], nic.MacAddress[4],
                  nic.MacAddress[5]);
    return text;
}

SweepRequest Request(const char* ranges) {
    SweepRequest request;
    std::string error;
    EXPECT_TRUE(ParseAddressRanges(ranges, &request.Ranges, &error)) << error;
    request.QuietSeconds = 1;
    return request;
}

std::map<std::string, std::string> ByAddress(const std::vector<ONENIC>& found) {
    std::map<std::string, std::string> macs;
    for (const ONENIC& nic : found) {
        in_addr a;
        a.s_addr = nic.Address;
        EXPECT_TRUE(macs.emplace(inet_ntoa(a), Mac(nic)).second) << inet_ntoa(a) << " listed twice";
    }
    return macs;
}

const std::map<std::string, std::string> kInside = {{"10.234.1.70", "02:00:5E:10:00:01"},
                                                    {"10.234.1.71", "02:00:5E:10:00:02"},
                                                    {"10.234.1.72", "02:00:5E:10:00:03"},
                                                    {"10.234.1.73", "02:00:5E:10:00:04"}};

class RangeSweep : public ::testing::Test {
  protected:
    nettest::Winsock winsock_;
};

TEST_F(RangeSweep, ABroadcastDoesNotCrossTheRouter) {
    StartupNetwork();
    EXPECT_EQ(0, SearchNics(INADDR_BROADCAST, 1));
}

TEST_F(RangeSweep, ListsEachPrinterOnceAndNothingFromOutsideTheRanges) {
    // The second range asks .73 again: it and its impostor answer twice.
    // The edges of the /28, .64 and .79, are never asked.
    std::vector<ONENIC> found;
    int count = SweepRanges(Request("10.234.1.64/28,10.234.1.72/30"), &found);
    EXPECT_EQ(4, count);
    EXPECT_EQ(kInside, ByAddress(found));
}

TEST_F(RangeSweep, ASingleHostIsARangeOfItsOwn) {
    std::vector<ONENIC> found;
    EXPECT_EQ(2, SweepRanges(Request("10.234.1.79/32,10.234.1.64/32"), &found));
    EXPECT_EQ((std::map<std::string, std::string>{{"10.234.1.64", "02:00:5E:10:00:05"},
                                                  {"10.234.1.79", "02:00:5E:10:00:06"}}),
              ByAddress(found));
}

TEST_F(RangeSweep, AStopEndsTheSweepAtOnceWithWhatWasFound) {
    // Ten a second: .70 is asked after 0.5 s, .73 after 0.8 s, the last
    // host after 1.4 s, and the quiet period would end 30 s after that.
    SweepRequest request = Request("10.234.1.64/28");
    request.Rate = 10;
    request.QuietSeconds = 30;
    const Clock::time_point start = Clock::now();
    request.Stopped = [start] { return Clock::now() - start > std::chrono::milliseconds(650); };
    std::vector<ONENIC> found;
    int count = SweepRanges(request, &found);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(static_cast<int>(found.size()), count);
    auto macs = ByAddress(found);
    EXPECT_EQ(1u, macs.count("10.234.1.70"));
    EXPECT_EQ(0u, macs.count("10.234.1.73"));
}

TEST_F(RangeSweep, MoreThanTheLimitIsRefusedBeforeAnythingIsSent) {
    std::vector<ONENIC> found;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(kNicSendFailed, SweepRanges(Request("10.234.0.0/16,10.234.1.64/28"), &found));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(found.empty());
}

} // namespace
