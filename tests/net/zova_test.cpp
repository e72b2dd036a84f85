#include "net/zova.h"
#include "seam/override.h"
#include "seam/threads.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

using nettest::Answer;
using nettest::B;

// A client aimed at a scripted peer on 127.0.0.1:3289.
class ConfigClient : public ::testing::Test {
  protected:
    ConfigClient() : peer("127.0.0.1") { client.SetTarget({127, 0, 0, 1}); }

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
    client.SetTarget({127, 0, 0, 77});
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

long long MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Destroys the client on another thread; the milliseconds it took, or -1 when
// it had not returned within limitMs (the thread then goes on alone).
long long TimedDelete(TZOVA* client, long long limitMs) {
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    auto start = std::chrono::steady_clock::now();
    std::thread([client, done] {
        delete client;
        done->set_value();
    }).detach();
    if (ended.wait_for(std::chrono::milliseconds(limitMs)) != std::future_status::ready)
        return -1;
    return MillisSince(start);
}

// Senders on other threads that keep the client's socket full, from the
// printer's own address and port and from another port, until stopped.
class Flood {
  public:
    Flood(nettest::UdpPeer& printer, const sockaddr_in& client) : client_(client) {
        std::string answer = nettest::Answer('q', 3, 0x20, 0, std::string(1, '\0'));
        senders_.emplace_back([this, &printer, answer] {
            while (!stop_)
                printer.Reply(answer);
        });
        senders_.emplace_back([this, answer] {
            SOCKET other = socket(AF_INET, SOCK_DGRAM, 0);
            while (!stop_)
                sendto(other, answer.data(), static_cast<int>(answer.size()), 0,
                       reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
            closesocket(other);
        });
    }
    ~Flood() {
        stop_ = true;
        for (auto& t : senders_)
            t.join();
    }

  private:
    sockaddr_in client_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> senders_;
};

// A sender that keeps the socket full must not hold the client's end (and
// with it PortDestroy at exit): the worker looks for its stop between
// datagrams.
TEST(ConfigClientEnd, ASenderThatKeepsTheSocketFullDoesNotHoldTheEnd) {
    nettest::Winsock winsock;
    nettest::UdpPeer printer("127.0.0.1");
    ASSERT_TRUE(printer.Bound());
    auto* client = new TZOVA;
    client->SetTarget({127, 0, 0, 1});
    // The first request binds the client's socket; the printer learns its port.
    auto ready = std::async(std::launch::async, [client] { return client->QueryReady(); });
    ASSERT_FALSE(printer.Receive().empty());
    sockaddr_in at = {};
    int size = sizeof at;
    ASSERT_EQ(0, getsockname(client->Socket, reinterpret_cast<sockaddr*>(&at), &size));
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    long long took;
    {
        Flood flood(printer, at);
        EXPECT_EQ(1, ready.get());
        Sleep(300); // the socket fills up
        took = TimedDelete(client, 8000);
    }
    EXPECT_NE(-1, took) << "the client's end waited for the flood to stop";
    EXPECT_LT(took, 1000);
}

// A worker that does not end when asked (here: its wait never returns) costs
// the client's end a bounded time, not the program's exit.
TEST(ConfigClientEnd, AWorkerThatDoesNotEndHoldsTheEndOnlyForItsLimit) {
    nettest::Winsock winsock;
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const DWORD testThread = GetCurrentThreadId();
    seam::Override<seam::Threads> threads;
    auto wait = threads->WaitForSingleObject;
    // The client's worker is the one other thread that waits through here.
    threads->WaitForSingleObject = [=](HANDLE object, DWORD ms) {
        return wait(GetCurrentThreadId() == testThread ? object : release,
                    GetCurrentThreadId() == testThread ? ms : INFINITE);
    };
    auto* client = new TZOVA;
    TUdpRecvThread* worker = client->Worker;
    Sleep(100); // the worker is in its wait
    long long took = TimedDelete(client, 10000);
    if (took == -1) {
        SetEvent(release); // the end still waits; let it finish alone
        FAIL() << "the client's end waited for the worker without limit";
    }
    EXPECT_GE(took, 4900);
    EXPECT_LT(took, 6000);
    // Let the left worker go: once asked to stop it touches only itself.
    SetEvent(release);
    ASSERT_TRUE(worker->WaitFor(2000));
    EXPECT_EQ(1, worker->Finished.load());
    delete worker;
    CloseHandle(release);
}

} // namespace
