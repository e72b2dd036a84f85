// The sweep of address ranges against simulated printers on this private
// loopback (run through in_loopback_namespace.sh): every answering printer
// once, nothing from outside the ranges, and a stop that keeps what was
// found.
#include "net/discovery.h"
#include "net/range_sweep.h"
#include "sim/net_printer.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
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

// Printers at 127.0.0.70 to .73 in 127.0.0.64/28 (hosts .65 to .78; nothing
// answers at the others). The one at .73 has an impostor at .90, outside
// the range, that answers every request first.
class RangeSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int n = 0; n < 4; ++n) {
            sim::NetPrinterOptions options;
            options.Address = "127.0.0." + std::to_string(70 + n);
            options.Mac[5] = static_cast<unsigned char>(0x70 + n);
            options.ServeTcp = false;
            if (n == 3)
                options.ImpostorAddress = "127.0.0.90";
            printers_.push_back(std::make_unique<sim::NetPrinter>(options));
            ASSERT_TRUE(printers_.back()->Start());
        }
    }

    static SweepRequest Request(const char* ranges) {
        SweepRequest request;
        std::string error;
        EXPECT_TRUE(ParseAddressRanges(ranges, &request.Ranges, &error)) << error;
        request.QuietSeconds = 1;
        return request;
    }

    static std::map<std::string, std::string> ByAddress(const std::vector<ONENIC>& found) {
        std::map<std::string, std::string> macs;
        for (const ONENIC& nic : found) {
            in_addr a;
            a.s_addr = nic.Address;
            EXPECT_TRUE(macs.emplace(inet_ntoa(a), Mac(nic)).second)
                << inet_ntoa(a) << " listed twice";
        }
        return macs;
    }

    nettest::Winsock winsock_;
    std::vector<std::unique_ptr<sim::NetPrinter>> printers_;
};

const std::map<std::string, std::string> kAllFour = {{"127.0.0.70", "02:00:5E:10:00:70"},
                                                     {"127.0.0.71", "02:00:5E:10:00:71"},
                                                     {"127.0.0.72", "02:00:5E:10:00:72"},
                                                     {"127.0.0.73", "02:00:5E:10:00:73"}};

TEST_F(RangeSweep, ListsEachPrinterOnceAndNothingFromOutsideTheRanges) {
    // The second range asks .73 and .74 again, so .73 and its impostor
    // answer twice.
    std::vector<ONENIC> found;
    int count = SweepRanges(Request("127.0.0.64/28,127.0.0.72/30"), &found);
    EXPECT_EQ(4, count);
    EXPECT_EQ(kAllFour, ByAddress(found));
    for (const auto& printer : printers_)
        EXPECT_EQ(printer->Options().Address == "127.0.0.73" ? 2u : 1u,
                  printer->Datagrams().size())
            << printer->Options().Address;
}

TEST_F(RangeSweep, NeitherTheNetworkNorTheBroadcastAddressIsAsked) {
    // A printer on each edge of 127.0.0.72/30: neither is a host there.
    std::vector<ONENIC> found;
    sim::NetPrinterOptions edge;
    edge.ServeTcp = false;
    edge.Address = "127.0.0.75";
    sim::NetPrinter broadcastEdge(edge);
    ASSERT_TRUE(broadcastEdge.Start());
    SweepRanges(Request("127.0.0.72/30"), &found);
    EXPECT_EQ((std::map<std::string, std::string>{{"127.0.0.73", "02:00:5E:10:00:73"}}),
              ByAddress(found));
    EXPECT_TRUE(printers_[2]->Datagrams().empty()); // .72, the network address
    EXPECT_TRUE(broadcastEdge.Datagrams().empty());
}

TEST_F(RangeSweep, AStopEndsTheSweepAtOnceWithWhatWasFound) {
    // Ten a second: .70 is asked after 0.5 s, .73 after 0.8 s, the last
    // host after 1.3 s, and the quiet period would end 30 s after that.
    SweepRequest request = Request("127.0.0.64/28");
    request.Rate = 10;
    request.QuietSeconds = 30;
    const Clock::time_point start = Clock::now();
    request.Stopped = [start] { return Clock::now() - start > std::chrono::milliseconds(650); };
    std::vector<ONENIC> found;
    int count = SweepRanges(request, &found);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(static_cast<int>(found.size()), count);
    auto macs = ByAddress(found);
    EXPECT_EQ(1u, macs.count("127.0.0.70"));
    EXPECT_EQ(0u, macs.count("127.0.0.73"));
    EXPECT_TRUE(printers_[3]->Datagrams().empty());
}

TEST_F(RangeSweep, MoreThanTheLimitIsRefusedBeforeAnythingIsSent) {
    std::vector<ONENIC> found;
    EXPECT_EQ(kNicSendFailed, SweepRanges(Request("127.0.0.0/16,127.0.0.64/28"), &found));
    for (const auto& printer : printers_)
        EXPECT_TRUE(printer->Datagrams().empty());
}

} // namespace
