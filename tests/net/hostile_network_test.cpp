// The Ethernet transport and its configuration client against a simulated
// printer on a network that misbehaves: damaged answers, other senders,
// a TCP port that takes nothing. Each case ends in its documented result,
// in bounded time, with nothing left behind.
#include "net/kvnet.h"
#include "port/flat_port.h"
#include "seam/override.h"
#include "seam/threads.h"
#include "sim/net_printer.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long MillisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

PORTCONFIG ConfigFor(const char* address) {
    PORTCONFIG config = {};
    config.PortType = PORT_ETHERNET;
    config.DirectIo = 1;
    unsigned long a = ntohl(inet_addr(address));
    for (int i = 0; i < 4; ++i)
        config.IpAddress[i] = static_cast<BYTE>(a >> (24 - 8 * i));
    return config;
}

// A transport aimed at 127.0.0.2, where a simulated printer serves.
class HostileNetwork : public ::testing::Test {
  protected:
    HostileNetwork() : net(PORT_ETHERNET) {
        PORTCONFIG config = ConfigFor("127.0.0.2");
        net.SetConfig(&config);
    }
    void Serve(const std::function<void(sim::NetPrinterOptions&)>& change) {
        sim::NetPrinterOptions options;
        change(options);
        printer.reset(new sim::NetPrinter(options));
        ASSERT_TRUE(printer->Start());
    }

    nettest::Winsock winsock;
    TKVNET net;
    std::unique_ptr<sim::NetPrinter> printer;
};

// IsReady asks the ready query each time; the results, in order, show what
// a damaged or foreign answer costs.
TEST_F(HostileNetwork, DamagedAndForeignAnswersCostOnlyTheirOwnRequest) {
    struct {
        const char* what;
        std::function<void(sim::NetPrinterOptions&)> network;
        std::vector<int> readiness;
    } cases[] = {
        {"the first answer ends after its command number",
         [](sim::NetPrinterOptions& o) { o.TruncateFirst = 1; },
         {0, 1, 1}},
        {"the first answer lacks its data byte",
         [](sim::NetPrinterOptions& o) { o.ShortDataFirst = 1; },
         {0, 1}},
        {"an over-long datagram before every answer",
         [](sim::NetPrinterOptions& o) { o.Oversize = true; },
         {1, 1}},
        // Wine sends every datagram of one loopback namespace from the
        // address the kernel picks, so another sender differs by its port
        // here; FromTarget's own test covers another address.
        {"another port of the printer's address answers, the printer is silent",
         [](sim::NetPrinterOptions& o) {
             o.NoUdpAnswer = true;
             o.ImpostorAddress = "127.0.0.2";
             o.ImpostorPort = 3290;
         },
         {0}},
        {"another sender answers ready first, the printer answers not ready",
         [](sim::NetPrinterOptions& o) {
             o.NotReady = true;
             o.ImpostorAddress = "127.0.0.2";
             o.ImpostorPort = 3290;
         },
         {0, 0}},
    };
    for (auto& c : cases) {
        Serve(c.network);
        for (size_t i = 0; i < c.readiness.size(); ++i)
            EXPECT_EQ(c.readiness[i], net.IsReady()) << c.what << ", request " << i + 1;
        printer.reset();
    }
}

// Another host says ready in the place of a silent printer: the transport
// must not take it for the printer and connect.
TEST_F(HostileNetwork, OpenBelievesOnlyThePrinterItAsked) {
    Serve([](sim::NetPrinterOptions& o) {
        o.NoUdpAnswer = true;
        o.ImpostorAddress = "127.0.0.2";
        o.ImpostorPort = 3290;
    });
    auto start = Clock::now();
    EXPECT_EQ(0, net.Open());
    EXPECT_GE(MillisSince(start), 2900);
    EXPECT_EQ(0, printer->Connections()) << "no TCP connection was tried";
}

// With nothing to read, the client's worker sleeps until a datagram comes:
// before its first request (socket not yet bound) and after it. Its
// wake-ups are counted where it waits.
TEST(HostileNetworkIdle, TheConfigurationWorkerWakesOnlyWhenADatagramComes) {
    nettest::Winsock winsock;
    std::atomic<DWORD> workerThread{0};
    std::atomic<int> wakeUps{0};
    seam::Override<seam::Threads> threads;
    auto wait = threads->WaitForSingleObject;
    threads->WaitForSingleObject = [&, wait](HANDLE object, DWORD ms) {
        DWORD result = wait(object, ms);
        if (GetCurrentThreadId() == workerThread)
            ++wakeUps;
        return result;
    };
    sim::NetPrinter printer{sim::NetPrinterOptions{}};
    ASSERT_TRUE(printer.Start());
    TKVNET net(PORT_ETHERNET);
    workerThread = net.Config->Worker->ThreadId;
    PORTCONFIG config = ConfigFor("127.0.0.2");
    net.SetConfig(&config);
    for (const char* phase : {"before the first request", "after a request"}) {
        int before = wakeUps;
        Sleep(500);
        EXPECT_LE(wakeUps - before, 1) << phase;
        EXPECT_EQ(1, net.IsReady()) << phase;
    }
}

TEST(ConfigurationClient, TakesAnswersOnlyFromTheTargetsConfigurationPort) {
    nettest::Winsock winsock;
    TZOVA client;
    client.SetTarget({10, 0, 0, 5});
    auto from = [](const char* address, unsigned short port) {
        sockaddr_in sender = {};
        sender.sin_family = AF_INET;
        sender.sin_addr.s_addr = inet_addr(address);
        sender.sin_port = htons(port);
        return sender;
    };
    EXPECT_TRUE(client.FromTarget(from("10.0.0.5", 3289)));
    EXPECT_FALSE(client.FromTarget(from("10.0.0.6", 3289))) << "another host";
    EXPECT_FALSE(client.FromTarget(from("10.0.0.5", 3290))) << "another port";
    client.SetTarget({10, 0, 0, 6});
    EXPECT_TRUE(client.FromTarget(from("10.0.0.6", 3289))) << "a new target counts at once";
}

// The answer events and the queue locks are kept once per class: a second
// object must neither replace them under the first nor take them away from
// the one that stays.
TEST(EthernetSmallOnes, ClassWideStateOutlivesASecondObject) {
    nettest::Winsock winsock;
    nettest::UdpPeer peer("127.0.0.1");
    ASSERT_TRUE(peer.Bound());
    auto* first = new TKVNET(PORT_ETHERNET);
    { TKVNET second(PORT_ETHERNET); }
    PORTCONFIG config = ConfigFor("127.0.0.1");
    first->SetConfig(&config);
    std::thread answer([&] {
        if (!peer.Receive().empty())
            peer.Reply(nettest::Answer('q', 3, 0x20, 0, std::string(1, '\0')));
    });
    EXPECT_EQ(1, first->IsReady()) << "the answer events are still there";
    answer.join();
    first->OpenFlag = 1; // queues without a connection or workers
    BYTE block[10] = {};
    int written = 0;
    EXPECT_EQ(1, first->Write(0, block, 10, &written)) << "the send lock is still there";
    EXPECT_EQ(10, first->GetSendPending());
    first->ClearSend();
    first->OpenFlag = 0;
    delete first;
}

TEST(EthernetSmallOnes, SetConfigWithoutARecordFails) {
    nettest::Winsock winsock;
    TKVNET net(PORT_ETHERNET);
    EXPECT_EQ(0, net.SetConfig(nullptr));
    EXPECT_EQ("192.168.192.168", net.Address.Dotted());
}

} // namespace
