// What the sweep of address ranges keeps of the answers it drops, on the
// test's own loopback: hosts that answer every request many times, each
// time claiming another MAC address, cost one entry per address.
#include "net/range_sweep.h"
#include "sim/net_printer.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers the first request it hears with count answers that the
// acceptance rule drops (the name does not begin "NQ"), each from a MAC
// address of its own.
class ManyMacs {
  public:
    ManyMacs(const char* address, int count) : peer_(address), count_(count) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ManyMacs() { thread_.join(); }
    bool Bound() const { return peer_.Bound(); }

  private:
    void Serve() {
        const std::string request = peer_.Receive(5000);
        sim::NetPrinterOptions options;
        options.InterfaceName = "XY-E7310";
        for (int i = 0; i < count_ && !request.empty(); ++i) {
            options.Mac[4] = static_cast<unsigned char>(i >> 8);
            options.Mac[5] = static_cast<unsigned char>(i);
            peer_.Reply(sim::ConfigAnswer(
                options, reinterpret_cast<const unsigned char*>(request.data()),
                static_cast<int>(request.size())));
        }
    }

    nettest::UdpPeer peer_;
    const int count_;
    std::thread thread_;
};

TEST(RangeSweepDropped, EachAddressCountsOnceWhateverMacAddressesItClaims) {
    nettest::Winsock winsock;
    struct Case {
        const char* what;
        std::vector<const char*> hosts;
        int answersEach;
    };
    // what, the hosts that answer, the answers each sends
    const Case cases[] = {
        {"one host, 300 MAC addresses", {"127.0.0.2"}, 300},
        {"three hosts, 100 MAC addresses each", {"127.0.0.3", "127.0.0.4", "127.0.0.5"}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<ManyMacs>> hosts;
        std::string ranges;
        for (const char* host : c.hosts) {
            hosts.push_back(std::make_unique<ManyMacs>(host, c.answersEach));
            ASSERT_TRUE(hosts.back()->Bound()) << host;
            ranges += (ranges.empty() ? "" : ",") + std::string(host) + "/32";
        }
        SweepRequest request;
        std::string error;
        ASSERT_TRUE(ParseAddressRanges(ranges, &request.Ranges, &error)) << error;
        request.QuietSeconds = 1;
        DroppedAnswers dropped;
        request.Dropped = &dropped;
        std::vector<ONENIC> found;
        EXPECT_EQ(0, SweepRanges(request, &found));
        hosts.clear();
        EXPECT_EQ(c.hosts.size(), dropped.Count);
        std::set<std::string> heard;
        for (uint32_t address : dropped.Addresses) {
            in_addr a;
            a.s_addr = address;
            heard.insert(inet_ntoa(a));
        }
        EXPECT_EQ(std::set<std::string>(c.hosts.begin(), c.hosts.end()), heard);
        EXPECT_FALSE(dropped.MoreAddresses);
    }
}

} // namespace
