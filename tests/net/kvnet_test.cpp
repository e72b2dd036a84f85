#include "net/kvnet.h"
#include "net/policy.h"
#include "port/flat_port.h"
#include "port/notify_windows.h"
#include "sim/net_printer.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using nettest::B;

const std::string kIdentify = B("\x10\x14\x12\x00\x03", 5);
const std::string kReadModel = B("\x1D\x28\x45\x02\x00\x06\x7F", 7);
const std::string kReadName = B("\x1D\x49\x43", 3);
const std::string kEnterSetup = B("\x1D\x28\x45\x03\x00\x01\x49\x4E", 8);
const std::string kReadyQuery = B("DRAXOQ\3\0\0\x20\0\0\0\0", 14);

// A direct-I/O Ethernet configuration for the given octets. The write constant of 2000, with no
// write multiplier, is what bounds Close's wait in the reset row of the Close test below.
PORTCONFIG EthernetConfig(BYTE a, BYTE b, BYTE c, BYTE d) {
    PORTCONFIG config = {};
    config.PortType = PORT_ETHERNET;
    config.DirectIo = 1;
    config.IpAddress[0] = a, config.IpAddress[1] = b, config.IpAddress[2] = c;
    config.IpAddress[3] = d;
    config.ReadTotalMultiplier = 50;
    config.ReadTotalConstant = 100;
    config.WriteTotalConstant = 2000;
    return config;
}

// Counts OnOpened calls. CountOpened is a plain function with no captures, so the count is
// file-level state that SetUp resets before hooking it.
int openedNotices = 0;
void CountOpened(int) {
    ++openedNotices;
}

// Dispatches every message already queued for this thread and returns without waiting. Socket
// notices posted to the port's window reach their handler only through this, which is why the
// connect-notice test sees its second count only after a pump.
void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// One reply block through the flat interface, the way the utility reads
// it: one-byte polls, XON and XOFF dropped, up to the ending NUL.
std::string ReadReplyText(int handle) {
    // Polls for at most 5 s and returns whatever it has gathered by then, so a missing reply shows
    // up as a short string rather than a hung test.
    std::string block;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        BYTE b;
        int got = 0;
        // A poll that does not deliver exactly one byte counts as nothing yet. Sleep 1 ms and ask
        // again.
        if (PortRead(handle, &b, 1, &got) != 1 || got != 1) {
            Sleep(1);
            continue;
        }
        if (b == 0x11 || b == 0x13)
            continue;
        block += static_cast<char>(b);
        // The NUL is kept in the block, so the expected replies below end with their "\0" and
        // count it: 13 bytes for the identify reply.
        if (b == 0)
            break;
    }
    return block;
}

// The flat interface with the Ethernet transport and its notification
// window, and one simulated printer on 127.0.0.2.
class EthernetPort : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both run before every test. The window setup below runs only once.
        InstallEthernetTransport();
        RegisterEthernetPolicy();
        // The window classes stay registered for the process, so the
        // windows can be made only once.
        static bool initialized = (PortInitialize(GetModuleHandleA(nullptr)), true);
        (void)initialized;
        // The handle returned equals PORT_ETHERNET and indexes PortTable, whose entry is this
        // test's TKVNET.
        handle = PortCreate(PORT_ETHERNET);
        ASSERT_EQ(PORT_ETHERNET, handle);
        net = static_cast<TKVNET*>(PortTable[handle]);
        // Reset before the hook is set, so each test counts only its own notices.
        openedNotices = 0;
        net->OnOpened = CountOpened;
        PORTCONFIG config = EthernetConfig(127, 0, 0, 2);
        PortSetConfig(handle, &config);
    }
    void TearDown() override {
        PortDestroy(handle);
        // Connect notices left by this test must not reach the next one,
        // whose socket may carry the same number.
        PumpMessages();
    }
    // Replaces and destroys any earlier simulator, so each case in a loop starts with empty
    // recordings. EXPECT rather than ASSERT, because the function returns a value.
    sim::NetPrinter& StartPrinter(sim::NetPrinterOptions options = {}) {
        printer.reset(new sim::NetPrinter(options));
        EXPECT_TRUE(printer->Start());
        return *printer;
    }

    // Declared first, so it is built before the simulator and torn down after it.
    nettest::Winsock winsock;
    std::unique_ptr<sim::NetPrinter> printer;
    int handle = -1;
    TKVNET* net = nullptr;
};

TEST_F(EthernetPort, GetConversationThroughTheFlatInterface) {
    StartPrinter();
    ASSERT_EQ(1, PortOpen(handle));
    BYTE drain[1024];
    int got;
    // Reads never wait, so five reads empty whatever was queued at open before the first command.
    for (int i = 0; i < 5; ++i)
        PortRead(handle, drain, sizeof drain, &got);
    int written = 0;
    ASSERT_EQ(1, PortWrite(handle, 0, (const BYTE*)kIdentify.data(), 5, &written));
    EXPECT_EQ(5, written);
    EXPECT_EQ(B("\x37\x4D\x43KV-X7310V\0", 13), ReadReplyText(handle));
    ASSERT_EQ(1, PortWrite(handle, 0, (const BYTE*)kReadModel.data(), 7, &written));
    EXPECT_EQ(B("\x37\x27\x31\x32\x37\x1F\x30\0", 8), ReadReplyText(handle));
    ASSERT_EQ(1, PortWrite(handle, 0, (const BYTE*)kReadName.data(), 3, &written));
    EXPECT_EQ(B("\x5FKV-X7310V\0", 11), ReadReplyText(handle));
    EXPECT_EQ(1, PortClose(handle));
    EXPECT_EQ(0, net->IsOpen());

    EXPECT_EQ(kIdentify + kReadModel + kReadName, printer->TcpReceived());
    // Exactly one datagram, the ready query Open sends before connecting, and one TCP connection
    // for the whole conversation.
    EXPECT_EQ(std::vector<std::string>{kReadyQuery}, printer->Datagrams());
    EXPECT_EQ(1, printer->Connections());
}

// Each row checks Close's result and how long it takes. A reset connection returns 0 after at
// least the 2000 ms write constant. A printer that reads nothing for 700 ms still gets all 64 KiB,
// and Close returns 1, with or without a write limit.
TEST_F(EthernetPort, CloseSaysWhetherEveryQueuedByteReachedTheConnection) {
    struct Row {
        const char* what;
        bool reset;
        int pauseMs;         // the printer reads nothing for this long after its reply
        DWORD writeConstant; // with a multiplier of 0; 0 and 0 mean no limit
        int bytes;           // written after the identify reply
        int closed;
        long long atLeastMs;
    } rows[] = {
        // what, reset, pause, write constant, bytes, Close's result, its least duration (ms)
        {"a healthy connection", false, 0, 2000, 43, 1, 100},
        {"a connection reset after the identify reply", true, 0, 2000, 43, 0, 2000},
        {"a printer busy for a while", false, 700, 2000, 64 * 1024, 1, 300},
        {"a printer busy for a while, no write limit", false, 700, 0, 64 * 1024, 1, 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row sets its own write constant before opening, and the simulator is replaced for
        // each row.
        PORTCONFIG config = EthernetConfig(127, 0, 0, 2);
        config.WriteTotalConstant = r.writeConstant;
        PortSetConfig(handle, &config);
        sim::NetPrinterOptions options;
        options.ResetAfterIdentify = r.reset;
        options.ReadPauseMs = r.pauseMs;
        StartPrinter(options);
        ASSERT_EQ(1, PortOpen(handle));
        // A small send buffer, so that what the printer does not read stays
        // in the queue rather than in the system.
        int small = 4096;
        // 4096 bytes is the requested send buffer size for this socket.
        setsockopt(net->Socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small),
                   sizeof small);
        int written = 0;
        ASSERT_EQ(1, PortWrite(handle, 0, (const BYTE*)kIdentify.data(), 5, &written));
        EXPECT_EQ(B("\x37\x4D\x43KV-X7310V\0", 13), ReadReplyText(handle));
        Sleep(50);
        const std::string text(r.bytes, 'T');
        ASSERT_EQ(1, PortWrite(handle, 0, (const BYTE*)text.data(), r.bytes, &written))
            << "the bytes are only queued";
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(r.closed, PortClose(handle));
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
        EXPECT_GE(took, r.atLeastMs) << "the write time-out bounds the wait";
        EXPECT_LT(took, 3000);
        EXPECT_EQ(0, net->IsOpen());
        if (r.closed) {
            // Waits up to 300 × 10 ms for the simulator to hold everything: the 5 identify bytes
            // plus the row's bytes.
            for (int i = 0; i < 300 && printer->TcpReceived().size() < 5 + text.size(); ++i)
                Sleep(10);
            EXPECT_EQ(5 + text.size(), printer->TcpReceived().size()) << "all bytes arrived";
        }
        printer->Stop();
    }
}

// A worker given up on at Close, here one the system does not let run, may
// still be inside send or recv: its socket stays open until it ends, so the
// number cannot go to another socket under it.
TEST_F(EthernetPort, TheSocketStaysWithAWorkerGivenUpOnUntilItEnds) {
    // A suspended send worker cannot finish before Close gives up on it. The test then checks that
    // the socket number stays open until that worker ends.
    StartPrinter();
    ASSERT_EQ(1, PortOpen(handle));
    const SOCKET socket = net->Socket;
    ASSERT_NE(nullptr, net->SendWorker);
    HANDLE thread = nullptr;
    // A handle of the test's own, so the thread can still be resumed and waited on after Close has
    // released the transport's.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), net->SendWorker->ThreadHandle,
                                GetCurrentProcess(), &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    auto open = [socket] {
        // getsockopt with SO_TYPE succeeds only while the socket number is open, so this serves as
        // an open check without touching the socket.
        int type = 0, size = sizeof type;
        return getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
    };
    ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(thread));
    PortClose(handle); // gives the worker up after the stop limit
    EXPECT_EQ(0, net->IsOpen());
    EXPECT_TRUE(open()) << "closed under the worker";
    ResumeThread(thread);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(thread, 5000));
    bool closed = false;
    // Polls for up to 3 s, because the socket is closed on the worker's thread after it ends, not
    // at once.
    for (int i = 0; i < 300 && !closed; ++i) {
        closed = !open();
        if (!closed)
            Sleep(10);
    }
    EXPECT_TRUE(closed) << "the worker's end closes the socket";
    CloseHandle(thread);
}

TEST_F(EthernetPort, TheConnectNoticeArrivesThroughTheWindow) {
    StartPrinter();
    ASSERT_EQ(1, PortOpen(handle));
    // One notice comes directly from Open. The second comes only once the window's queued
    // FD_CONNECT message is dispatched.
    EXPECT_EQ(1, openedNotices);
    PumpMessages();
    EXPECT_EQ(2, openedNotices) << "message 1280 with FD_CONNECT";
    // A notice for a socket nobody holds, and FD_READ, change nothing.
    SendMessageA(PortTcpWindow(), kSocketNotifyMessage, 12345, FD_CONNECT);
    SendMessageA(PortTcpWindow(), kSocketNotifyMessage, (WPARAM)net->Socket, FD_READ);
    EXPECT_EQ(2, openedNotices);
    EXPECT_EQ(1, net->IsOpen());
    EXPECT_EQ(0,
              SendMessageA(PortTcpWindow(), kSocketNotifyMessage, (WPARAM)net->Socket, FD_CLOSE));
    EXPECT_EQ(0, net->IsOpen()) << "FD_CLOSE closes the transport";
}

// The printer stays silent on UDP, so Open waits about 3 s (at least 2900 ms, under 4000 ms) and
// never tries TCP.
TEST_F(EthernetPort, OpenAsksFirstAndGivesUpOnSilence) {
    sim::NetPrinterOptions silent;
    silent.NoUdpAnswer = true;
    StartPrinter(silent);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, PortOpen(handle));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
    EXPECT_GE(took, 2900);
    EXPECT_LT(took, 4000);
    // Leaves time for any late connect attempt to show up in the count.
    Sleep(200);
    EXPECT_EQ(0, printer->Connections()) << "no TCP connection was tried";
    EXPECT_EQ(0, net->IsOpen());
}

// The printer answers over UDP but its TCP port takes nothing (its accept
// queue is full, so SYNs go unanswered, as behind a firewall): Open gives
// up within its limit and leaves nothing behind.
TEST_F(EthernetPort, OpenGivesUpOnASilentTcpPortWithinFiveSeconds) {
    sim::NetPrinterOptions deaf;
    deaf.TcpDeaf = true;
    StartPrinter(deaf);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, PortOpen(handle));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
    EXPECT_GE(took, 4500) << "room for a lost SYN to be sent again";
    EXPECT_LT(took, 7000);
    EXPECT_EQ(0, net->IsOpen());
    // A failed Open leaves no socket, no workers, no posted notice and no OnOpened call.
    EXPECT_EQ(INVALID_SOCKET, net->Socket);
    EXPECT_EQ(nullptr, net->SendWorker);
    EXPECT_EQ(nullptr, net->RecvWorker);
    MSG message;
    EXPECT_FALSE(
        PeekMessageA(&message, nullptr, kSocketNotifyMessage, kSocketNotifyMessage, PM_NOREMOVE))
        << "no connect notice posted";
    EXPECT_EQ(0, openedNotices);
}

// A peer that sends without end: the receive queue stops at its bound
// (TCP flow control holds the rest back), the port stays usable and closes
// at once.
TEST_F(EthernetPort, AFloodingPeerCannotGrowTheReceiveQueueWithoutEnd) {
    sim::NetPrinterOptions flood;
    flood.TcpFlood = true;
    StartPrinter(flood);
    ASSERT_EQ(1, PortOpen(handle));
    Sleep(1500);
    int queued = net->GetReceivedCount();
    EXPECT_GT(queued, 0);
    // The bound tolerates one receive block beyond kReceiveQueueBound, so a block read just below
    // the bound fits.
    EXPECT_LE(queued, kReceiveQueueBound + net->GetReceiveBlockSize());
    BYTE some[4096];
    int got = 0;
    // A full 4096-byte read returns 1. Data stays queued, and reading from the connection resumes
    // afterwards.
    EXPECT_EQ(1, PortRead(handle, some, sizeof some, &got));
    Sleep(300);
    EXPECT_LE(net->GetReceivedCount(), kReceiveQueueBound + net->GetReceiveBlockSize())
        << "reading resumes after a Read, up to the bound again";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(1, PortClose(handle));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(EthernetPort, ANotReadyPrinterStillConnectsAndASecondOpenAsksNothing) {
    sim::NetPrinterOptions busy;
    busy.NotReady = true;
    StartPrinter(busy);
    ASSERT_EQ(1, PortOpen(handle));
    // A second Open on an open port returns 1 without sending a second datagram or making a second
    // connection. That is checked after 200 ms, so late traffic would have shown.
    EXPECT_EQ(1, PortOpen(handle));
    Sleep(200);
    EXPECT_EQ(1u, printer->Datagrams().size());
    EXPECT_EQ(1, printer->Connections());
    EXPECT_EQ(1, PortClose(handle));
    EXPECT_EQ(1, PortClose(handle)) << "closing a closed port";
}

TEST_F(EthernetPort, ReadTakesWhatIsThereAndNeverWaits) {
    StartPrinter();
    ASSERT_EQ(1, PortOpen(handle));
    int written;
    PortWrite(handle, 0, (const BYTE*)kEnterSetup.data(), 8, &written);
    Sleep(300);
    BYTE buffer[10];
    int got = -1;
    // PortRead returns 1 only when every byte asked for was delivered. Here it asks for 10, gets
    // the 3-byte reply and returns 0 with got = 3.
    EXPECT_EQ(0, PortRead(handle, buffer, 10, &got));
    EXPECT_EQ(3, got);
    EXPECT_EQ(B("\x37\x20\x00", 3), std::string((char*)buffer, 3));
    auto start = std::chrono::steady_clock::now();
    // An empty queue gives 0 with got = 0 at once, under 50 ms.
    EXPECT_EQ(0, PortRead(handle, buffer, 1, &got));
    EXPECT_EQ(0, got);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    PortClose(handle);
}

// Each case sets the simulator's status, marker and detail kind. GetDeviceInfo asks two datagrams.
// Byte 9 of the second is 0 when the answer counts as basic and 1 otherwise.
TEST_F(EthernetPort, DeviceInformation) {
    struct {
        const char* what;
        int status;
        BYTE marker;
        const char* detailKind;
        int basic;
        const char* name;
        const char* kind;
        int detail;
    } cases[] = {
        {"basic", 0x0000, 0, "", 1, "NQ-E7310", "K12", 1},
        {"extended", 0xE000, 4, "RIDB", 0, "NQ-E7310", "K31", 1},
        {"extended, NQ-R", 0xE000, 4, "NQ-R", 0, "NQ-E7310", "K22", 1},
        // Status 0xE000 without the marker 4 fills nothing and asks detail 0.
        {"extended, marker 5", 0xE000, 5, "RIDB", 1, nullptr, nullptr, 1},
    };
    for (auto& c : cases) {
        sim::NetPrinterOptions options;
        options.InfoStatus = c.status;
        options.ExtensionMarker = c.marker;
        options.DetailKind = c.detailKind;
        StartPrinter(options);
        NETINFO info;
        EXPECT_EQ(1, net->GetDeviceInfo(&info)) << c.what;
        EXPECT_EQ(c.basic, info.BasicInterface) << c.what;
        EXPECT_EQ(1, info.DetailFlag) << c.what;
        if (c.name) {
            EXPECT_STREQ(c.name, info.Name.GetText()) << c.what;
            EXPECT_STREQ("02:00:5E:10:00:01", info.MacAddress.GetText()) << c.what;
            EXPECT_STREQ("2.10", info.HardwareVersion.GetText()) << c.what;
            EXPECT_STREQ("1.05", info.SoftwareVersion.GetText()) << c.what;
            EXPECT_EQ(0x0210, info.HardwareVersionNumber) << c.what;
            EXPECT_EQ(0x0105, info.SoftwareVersionNumber) << c.what;
            EXPECT_STREQ(c.kind, info.KindCode.GetText()) << c.what;
        } else {
            // In the marker-5 case nothing is filled: the name is empty and the kind code has no
            // text.
            EXPECT_EQ(0, info.Name.Length) << c.what;
            EXPECT_EQ(nullptr, info.KindCode.GetText()) << c.what;
        }
        std::vector<std::string> asked = printer->Datagrams();
        ASSERT_EQ(2u, asked.size()) << c.what;
        EXPECT_EQ(c.basic ? 0 : 1, asked[1][9]) << c.what << ": detail query 0 or 1";
        // Dropping the simulator before the next case keeps each case's datagram count at two.
        printer.reset();
    }
}

TEST_F(EthernetPort, ControlsAndReadiness) {
    StartPrinter();
    // These run without opening the port. Each returns 1 while the printer answers.
    EXPECT_EQ(1, net->IsReady());
    EXPECT_EQ(1, net->SendDeviceControl());
    EXPECT_EQ(1, net->SetFlowControlBypass(1));
    EXPECT_EQ(1, net->SetFlowControlBypass(0));
}

TEST(EthernetTransport, AddressFromTheConfiguration) {
    nettest::Winsock winsock;
    TKVNET net(PORT_ETHERNET);
    // The address before any configuration is set.
    EXPECT_EQ("192.168.192.168", net.Address.Dotted());
    struct {
        BYTE octets[4];
        const char* text;
    } cases[] = {{{10, 0, 0, 5}, "10.0.0.5"}, {{200, 128, 255, 129}, "200.128.255.129"}};
    for (auto& c : cases) {
        PORTCONFIG config = EthernetConfig(c.octets[0], c.octets[1], c.octets[2], c.octets[3]);
        EXPECT_EQ(1, net.SetConfig(&config));
        EXPECT_EQ(c.text, net.Address.Dotted());
        // SetConfig updates both the transport's address and its configuration client's target.
        EXPECT_EQ(c.text, net.Config->Target.Dotted());
    }
}

TEST(EthernetTransport, BlockSizeLimits) {
    nettest::Winsock winsock;
    TKVNET net(PORT_ETHERNET);
    struct {
        int size, send, receive;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {65536, 1, 1}, {65537, 0, 1}, {65540, 0, 1}, {65541, 0, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(c.send, net.SetSendBlockSize(c.size)) << c.size;
        EXPECT_EQ(c.receive, net.SetReceiveBlockSize(c.size)) << c.size;
    }
    // A refused size leaves the previous one, so these are the last sizes taken: 65536 from the
    // third row and 65540 from the fifth.
    EXPECT_EQ(65536, net.GetSendBlockSize());
    EXPECT_EQ(65540, net.GetReceiveBlockSize());
}

TEST(EthernetTransport, WriteQueuesUpToTheLimit) {
    nettest::Winsock winsock;
    TKVNET net(PORT_ETHERNET);
    BYTE block[4096] = {};
    int written = -1;
    EXPECT_EQ(0, net.Write(0, block, 10, &written)) << "closed";
    EXPECT_EQ(0, written);
    // Open without a connection and without workers, so nothing drains.
    net.OpenFlag = 1;
    net.SetSendBlockSize(1024);
    EXPECT_EQ(0, net.Write(0, block, 0, &written));
    EXPECT_EQ(0, written);
    EXPECT_EQ(1, net.Write(0, block, 4000, &written));
    // A write is taken whole while the pending count is below the limit, even when it passes it.
    // 4000 then 500 makes 4500, and then one more byte is refused.
    EXPECT_EQ(1, net.Write(0, block, 500, &written)) << "below the limit: taken whole";
    EXPECT_EQ(500, written);
    EXPECT_EQ(4500, net.GetSendPending());
    written = -1;
    EXPECT_EQ(0, net.Write(0, block, 1, &written)) << "at the limit";
    EXPECT_EQ(0, written);
    net.ClearSend();
    EXPECT_EQ(0, net.GetSendPending());
    // After ClearSend, one 4096-byte write reaches the limit at once, so the next byte is refused.
    EXPECT_EQ(1, net.Write(0, block, 4096, &written));
    EXPECT_EQ(0, net.Write(0, block, 1, &written));
    // Empties the queue and restores the closed state the transport was built in before it is
    // destroyed.
    net.ClearSend();
    net.OpenFlag = 0;
}

} // namespace
