#include "net/zova.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

namespace {

using nettest::Answer;
using nettest::B;

// A client aimed at a scripted peer on 127.0.0.1:3289.
class ConfigClient : public ::testing::Test {
  protected:
    ConfigClient() : peer("127.0.0.1") { client.SetTarget("127.0.0.1"); }

    // Runs the request on another thread, answers its datagram with the
    // given datagrams and returns the request's result.
    int Exchange(std::function<int()> request, std::vector<std::string> answers,
                 std::string* wire = nullptr) {
        auto result = std::async(std::launch::async, request);
        std::string got = peer.Receive();
        if (wire)
            *wire = got;
        for (const std::string& a : answers)
            peer.Reply(a);
        return result.get();
    }

    nettest::Winsock winsock;
    nettest::UdpPeer peer;
    TZOVA client;
    BYTE data[kAnswerDataLimit] = {};
    int length = 0;
};

TEST_F(ConfigClient, EachRequestSendsItsBytesAndJudgesItsAnswer) {
    ASSERT_TRUE(peer.Bound());
    const std::string one0 = B("\0", 1), one1 = B("\1", 1);
    struct {
        const char* what;
        std::function<int()> request;
        std::string wire;
        std::string answer;
        int result;
    } cases[] = {
        {"ready", [&] { return client.QueryReady(); }, B("DRAXOQ\3\0\0\x20\0\0\0\0", 14),
         Answer('q', 3, 0x20, 0, one0), 1},
        {"not ready", [&] { return client.QueryReady(); }, "", Answer('q', 3, 0x20, 0, one1), 0},
        {"ready, bad status", [&] { return client.QueryReady(); }, "",
         Answer('q', 3, 0x20, 0x0100, one0), 0},
        {"information basic", [&] { return client.QueryInformation(data, &length); },
         B("DRAXOQ\0\0\0\0\0\0\0\0", 14), Answer('q', 0, 0, 0, "NQ-E"), 0},
        {"information extended", [&] { return client.QueryInformation(data, &length); }, "",
         Answer('q', 0, 0, 0xE000, "NQ-E"), 1},
        {"information failed", [&] { return client.QueryInformation(data, &length); }, "",
         Answer('q', 0, 0, 0x0001, "NQ-E"), -1},
        {"detail 0", [&] { return client.QueryDetail0(data, &length); },
         B("DRAXOQ\3\0\0\0\0\0\0\0", 14), Answer('q', 3, 0, 0, B("\0\4", 2)), 1},
        {"detail 1", [&] { return client.QueryDetail1(data, &length); },
         B("DRAXOQ\3\0\0\1\0\0\0\0", 14), Answer('q', 3, 1, 0x8000, ""), 0},
        {"control 12", [&] { return client.SendControl12(); }, B("DRAXOC\3\0\0\x12\0\0\0\1\0", 15),
         Answer('c', 3, 0x12, 0, one0), 1},
        {"control 15 on", [&] { return client.SendControl15(7); },
         B("DRAXOC\3\0\0\x15\0\0\0\1\1", 15), Answer('c', 3, 0x15, 0, one1), 1},
        {"control 15 on, echo 00", [&] { return client.SendControl15(1); }, "",
         Answer('c', 3, 0x15, 0, one0), 0},
        {"control 15 off", [&] { return client.SendControl15(0); },
         B("DRAXOC\3\0\0\x15\0\0\0\1\0", 15), Answer('c', 3, 0x15, 0, one0), 1},
    };
    for (auto& c : cases) {
        std::string wire;
        EXPECT_EQ(c.result, Exchange(c.request, {c.answer}, &wire)) << c.what;
        if (!c.wire.empty()) {
            EXPECT_EQ(c.wire, wire) << c.what;
        }
    }
}

TEST_F(ConfigClient, AnswersAreAssembledAcrossAndWithinDatagrams) {
    std::string ready = Answer('q', 3, 0x20, 0, B("\0", 1));
    EXPECT_EQ(
        1, Exchange([&] { return client.QueryReady(); }, {ready.substr(0, 10), ready.substr(10)}))
        << "split over two datagrams";
    // Both answers of one datagram are delivered; the second replaces the
    // first in the slot.
    std::string notReady = Answer('q', 3, 0x20, 0, B("\1", 1));
    peer.Reply(ready + notReady);
    Sleep(300);
    int status = -1, got = -1;
    client.TakeAnswer(kEventReady, &status, &got, data);
    EXPECT_EQ(1, got);
    EXPECT_EQ(1, data[0]);
    // A doubled first magic byte starts nothing; a class 4 answer neither.
    EXPECT_EQ(1, Exchange([&] { return client.QueryReady(); },
                          {"D" + notReady + Answer('q', 4, 0x20, 0, B("\1", 1)) + ready}));
}

TEST_F(ConfigClient, TakeAfterTheSlotWasReplacedFails) {
    client.StoreAnswer(kEventReady, 0, 1, (const BYTE*)"\0");
    int status = 0, got = 0;
    data[0] = 0x55;
    client.TakeAnswer(kEventDetail1, &status, &got, data);
    EXPECT_EQ(-1, status);
    EXPECT_EQ(-1, got);
    EXPECT_EQ(0, data[0]);
    client.TakeAnswer(kEventReady, &status, &got, data);
    EXPECT_EQ(-1, status) << "the failed take left the slot empty";
}

TEST_F(ConfigClient, AnOverlongAnswerNeverReachesTheSlot) {
    std::string big = Answer('q', 3, 0x20, 0, std::string(700, '\0'));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1,
              Exchange([&] { return client.QueryReady(); }, {big.substr(0, 512), big.substr(512)}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
}

// Nothing listens on 127.0.0.1:3290's neighbour address: every request runs
// its full limit and gives its own time-out result.
TEST(ConfigClientTimeOut, EachRequestGivesItsResultAfterItsLimit) {
    nettest::Winsock winsock;
    TZOVA client;
    client.SetTarget("127.0.0.77");
    BYTE data[kAnswerDataLimit];
    int length;
    struct {
        const char* what;
        std::function<int()> request;
        int result;
    } cases[] = {
        {"ready", [&] { return client.QueryReady(); }, -1},
        {"information", [&] { return client.QueryInformation(data, &length); }, -1},
        {"detail 0", [&] { return client.QueryDetail0(data, &length); }, 0},
        {"detail 1", [&] { return client.QueryDetail1(data, &length); }, 0},
        {"control 12", [&] { return client.SendControl12(); }, 0},
        {"control 15", [&] { return client.SendControl15(1); }, 0},
    };
    for (auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.result, c.request()) << c.what;
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_GE(took.count(), 2900) << c.what;
        EXPECT_LT(took.count(), 4000) << c.what;
    }
}

} // namespace
