// Runs inside a private network namespace (see in_namespaces.sh), where
// simulated printers answer the broadcast.
#include "net/discovery.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Discovery : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, StartupNetwork()); }
};

// The printers' namespace runs: three good basic interfaces, one extended
// one with marker 0x0C, one good basic one answering 2 s late, and four
// that must be dropped (names "nq..." and "XQ...", marker 3, status 0x1234).
TEST_F(Discovery, CollectsEveryAcceptedAnswerUntilAQuietPeriod) {
    auto start = std::chrono::steady_clock::now();
    int count = SearchNics(INADDR_BROADCAST, 3);
    double took = Seconds(start);
    ASSERT_EQ(5, count);
    EXPECT_GE(took, 4.9) << "one quiet period after the late answer";
    EXPECT_LT(took, 6.5);
    int basic = 0, extended = 0;
    for (const ONENIC& nic : NicList) {
        EXPECT_EQ(inet_addr("10.232.0.2"), nic.Address) << "the datagram's sender";
        EXPECT_EQ(0, nic.NameEnd);
        if (nic.Status == 0xE000) {
            ++extended;
            EXPECT_EQ(0x0Cu, nic.ExtensionValue);
        } else {
            ++basic;
            EXPECT_EQ(0, std::strncmp(nic.Name, "NQ", 2));
        }
    }
    EXPECT_EQ(4, basic);
    EXPECT_EQ(1, extended);
    EXPECT_STREQ("NQ-LATE", NicList.back().Name) << "the late answer comes last";
}

TEST_F(Discovery, AShorterQuietPeriodMissesTheLateAnswer) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(4, SearchNics(INADDR_BROADCAST, 1));
    EXPECT_LT(Seconds(start), 2.0);
}

TEST_F(Discovery, FoundRecordsAndTheirCodes) {
    ASSERT_EQ(4, SearchNics(INADDR_BROADCAST, 1));
    FOUNDNIC found;
    std::memset(&found, 0xFF, sizeof found);
    EXPECT_EQ(0, GetFoundNic(0, &found));
    EXPECT_EQ(inet_addr("10.232.0.2"), found.Address);
    EXPECT_EQ(0x0210, found.HardwareVersion);
    EXPECT_EQ(0x0105, found.SoftwareVersion);
    EXPECT_EQ(0, found.Extended);
    EXPECT_EQ(0x02, found.MacAddress[0]);
    EXPECT_EQ(-9, GetFoundNic(4, &found));
    EXPECT_EQ(0, found.Address) << "zeroed before the index is judged";
    EXPECT_EQ(-9, GetFoundNic(static_cast<unsigned>(-1), &found));
    EXPECT_EQ(-1, GetFoundNic(99, nullptr));
}

TEST_F(Discovery, NobodyAnsweringEndsAfterOneQuietPeriodWithAnEmptyList) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, SearchNics(inet_addr("10.232.0.1"), 1));
    EXPECT_GE(Seconds(start), 0.9);
    FOUNDNIC found;
    EXPECT_EQ(-9, GetFoundNic(0, &found));
}

} // namespace
