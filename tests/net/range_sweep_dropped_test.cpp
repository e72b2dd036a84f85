// What the sweep of address ranges keeps of the answers it drops, on the
// test's own loopback: hosts that answer every request many times, each
// time claiming another MAC address, cost one entry per address.
#include "net/range_sweep.h"
#include "sim/net_printer.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Answers every request it hears with count answers that the acceptance
// rule drops (the name does not begin "NQ"), each from a MAC address of its
// own, until none has come for a while.
class ManyMacs {
  public:
    ManyMacs(const char* address, int count) : peer_(address), count_(count) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ManyMacs() { thread_.join(); }
    bool Bound() const { return peer_.Bound(); }

  private:
    void Serve() {
        sim::NetPrinterOptions options;
        options.InterfaceName = "XY-E7310";
        int sent = 0;
        for (std::string request; !(request = peer_.Receive(1500)).empty();) {
            for (int i = 0; i < count_; ++i, ++sent) {
                options.Mac[4] = static_cast<unsigned char>(sent >> 8);
                options.Mac[5] = static_cast<unsigned char>(sent);
                peer_.Reply(sim::ConfigAnswer(
                    options, reinterpret_cast<const unsigned char*>(request.data()),
                    static_cast<int>(request.size())));
            }
        }
    }

    nettest::UdpPeer peer_;
    const int count_;
    std::thread thread_;
};

TEST(RangeSweepDropped, EachAddressCountsOnceWhateverMacAddressesItClaims) {
    nettest::Winsock winsock;
    // Wine binds a UDP socket to every address of its interface, so one
    // host on the loopback answers here.
    struct Case {
        const char* what;
        const char* ranges; // each range asks the host once
        int answersEach;    // to each request
    };
    // what, the ranges swept, the answers to each request
    const Case cases[] = {
        {"asked once, 300 MAC addresses", "127.0.0.2/32", 300},
        {"asked three times, 100 MAC addresses each time", "127.0.0.2/32,127.0.0.2/32,127.0.0.2/32",
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManyMacs host("127.0.0.2", c.answersEach);
        ASSERT_TRUE(host.Bound());
        SweepRequest request;
        std::string error;
        ASSERT_TRUE(ParseAddressRanges(c.ranges, &request.Ranges, &error)) << error;
        request.QuietSeconds = 1;
        DroppedAnswers dropped;
        request.Dropped = &dropped;
        std::vector<ONENIC> found;
        EXPECT_EQ(0, SweepRanges(request, &found));
        EXPECT_EQ(1u, dropped.Count);
        ASSERT_EQ(1u, dropped.Addresses.size());
        in_addr a;
        a.s_addr = dropped.Addresses[0];
        EXPECT_STREQ("127.0.0.2", inet_ntoa(a));
        EXPECT_FALSE(dropped.MoreAddresses);
    }
}

} // namespace
