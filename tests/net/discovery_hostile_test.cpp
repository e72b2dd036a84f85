// Discovery on a busy and hostile network, inside the private namespaces of
// in_namespaces.sh. Each suite runs as its own CTest test with its own set
// of simulated printers (see CMakeLists.txt).
#include "net/discovery.h"
#include "seam/clock.h"
#include "seam/override.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The printers listed, told apart by their MAC addresses: under Wine every
// answer of the printers' namespace carries the same source address.
std::set<uint64_t> Printers() {
    std::set<uint64_t> macs;
    for (const ONENIC& nic : NicList) {
        uint64_t mac = 0;
        for (uint8_t b : nic.MacAddress)
            mac = mac << 8 | b;
        macs.insert(mac);
    }
    return macs;
}

class HostileDiscovery : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, StartupNetwork()); }
};

// 1000 printers, each answering with a non-pairing datagram and a 13-byte
// one beside its answer.
TEST_F(HostileDiscovery, ABurstAmongNoiseListsEveryPrinter) {
    EXPECT_EQ(1000, SearchNics(INADDR_BROADCAST, 3));
    EXPECT_EQ(1000u, Printers().size());
}

// 1400 answers (two simulators on overlapping addresses); the list keeps
// the first 1024.
TEST_F(HostileDiscovery, TheListStopsAtItsLimit) {
    EXPECT_EQ(kNicListLimit, SearchNics(INADDR_BROADCAST, 3));
    FOUNDNIC found;
    EXPECT_EQ(0, GetFoundNic(kNicListLimit - 1, &found));
    EXPECT_EQ(-9, GetFoundNic(kNicListLimit, &found));
}

// Three printers answer, and another host sends a datagram every
// millisecond for 20 s. The search's time limit runs on the clock seam,
// which here moves 100 ms on at every look, so the limit comes after some
// 300 datagrams instead of 30 real seconds.
TEST_F(HostileDiscovery, AFloodEndsTheSearchByItsLimitWithThePrintersKept) {
    std::atomic<unsigned long> looks{0};
    seam::Override<seam::Clock> clock;
    clock->TickCount = [&] { return static_cast<DWORD>(100 * looks++); };
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(3, SearchNics(INADDR_BROADCAST, 3));
    EXPECT_LT(Seconds(start), 10.0) << "ended by the limit, not by the flood's end";
    EXPECT_GE(looks.load(), kSearchLimitMs / 100);
    EXPECT_EQ(3u, Printers().size());
}

} // namespace
