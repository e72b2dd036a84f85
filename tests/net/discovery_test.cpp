// Runs inside a private network namespace (see in_namespaces.sh), where
// simulated printers answer the broadcast.
#include "net/discovery.h"
#include "net/kvnet.h"
#include "seam/clock.h"
#include "seam/override.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Everything the call writes to standard output.
template <class Call> std::string CaptureStdout(Call call) {
    std::fflush(stdout);
    char path[MAX_PATH];
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "out", 0, path);
    int file = _open(path, _O_WRONLY | _O_TRUNC | _O_BINARY);
    int saved = _dup(1);
    _dup2(file, 1);
    call();
    std::fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    _close(file);
    std::string text;
    if (FILE* in = std::fopen(path, "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            text.append(buffer, n);
        std::fclose(in);
    }
    DeleteFileA(path);
    return text;
}

int CountLines(const std::string& text, const std::string& start) {
    int count = 0;
    size_t at = 0;
    while ((at = text.find(start, at)) != std::string::npos) {
        ++count;
        at += start.size();
    }
    return count;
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
    // The simulator's extended form has extension byte 1 at 2.
    EXPECT_EQ(NicList[0].Status == 0xE000 ? 1 : 0, found.Extended);
    EXPECT_EQ(0x02, found.MacAddress[0]);
    EXPECT_EQ(-9, GetFoundNic(4, &found));
    EXPECT_EQ(0, found.Address) << "zeroed before the index is judged";
    EXPECT_EQ(-9, GetFoundNic(static_cast<unsigned>(-1), &found));
    EXPECT_EQ(-1, GetFoundNic(99, nullptr));
}

// The four answers the acceptance rule drops are counted with their sender
// (the simulators' namespace address); the over-long datagram before the
// status 0x1234 answer is no answer and does not count.
TEST_F(Discovery, CountsTheAnswersTheAcceptanceRuleLeavesOut) {
    DroppedAnswers dropped;
    dropped.Add(inet_addr("10.0.0.1")); // each search starts from none
    ASSERT_EQ(4, SearchNics(INADDR_BROADCAST, 1, std::function<bool()>(), &dropped));
    EXPECT_EQ(4u, dropped.Count);
    EXPECT_EQ(std::vector<uint32_t>{inet_addr("10.232.0.2")}, dropped.Addresses);
    EXPECT_FALSE(dropped.MoreAddresses);
}

TEST_F(Discovery, NobodyAnsweringEndsAfterOneQuietPeriodWithAnEmptyList) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, SearchNics(inet_addr("10.232.0.1"), 1));
    EXPECT_GE(Seconds(start), 0.9);
    FOUNDNIC found;
    EXPECT_EQ(-9, GetFoundNic(0, &found));
}

// The quiet period on the clock seam, which moves 500 ms on at every look:
// nobody answers, so each search lasts one quiet period by that clock.
TEST_F(Discovery, AQuietPeriodLastsTheSecondsAskedAndFiveForZero) {
    // quiet time asked, the quiet period by the clock in ms
    struct Row {
        int Seconds;
        long long QuietMs;
    } rows[] = {
        {1, 1000},
        {3, 3000},
        {0, 5000},
    };
    const long long step = 500;
    for (const Row& row : rows) {
        std::atomic<long long> looks{0};
        seam::Override<seam::Clock> clock;
        clock->TickCount = [&] { return static_cast<DWORD>(step * looks++); };
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(0, SearchNics(inet_addr("10.232.0.1"), row.Seconds)) << row.Seconds << " s";
        long long passed = step * (looks.load() - 1);
        EXPECT_GE(passed, row.QuietMs) << row.Seconds << " s";
        EXPECT_LT(passed, row.QuietMs + 4 * step) << row.Seconds << " s";
        EXPECT_LT(Seconds(start), 3.0) << row.Seconds << " s: on the clock seam, not real time";
    }
}

// The listing prints one line per answering printer interface: basic ones
// named "NQ-E..." and extended ones with marker 4; here the three "NQ-E7310".
TEST_F(Discovery, ListingPrintsTheAcceptedInterfacesOfOneBroadcast) {
    TKVNET transport(PORT_ETHERNET);
    int result = 0;
    std::string out = CaptureStdout([&] { result = transport.GetDeviceInfo(nullptr); });
    EXPECT_EQ(1, result);
    EXPECT_EQ(3, CountLines(out, "  Ethernet Port     10.232.0.2   ")) << out;
    EXPECT_EQ(3, CountLines(out, "Hard:")) << out;
}

} // namespace
