// The parallel transport against a fake LPT device.
#include "port/transport_makers.h"
#include "serial/install.h"
#include "serial/kvcom.h"
#include "serial/kvlpt.h"
#include "tests/serial/fake_port_device.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using testing_support::Eventually;

// One sent notice as RecordSent keeps it: the byte count and the completion flag.
struct Sent {
    int count, complete;
};
// The notice records are globals shared by the recorders and the test bodies, and both sides hold
// noticeLock while touching them.
std::mutex noticeLock;
std::vector<Sent> sentNotices;
int receivedNotices = 0;

// Ignores the three leading arguments and keeps only the count and the completion flag.
void RecordSent(int, int, int count, int complete) {
    std::lock_guard<std::mutex> hold(noticeLock);
    sentNotices.push_back({count, complete});
}
void RecordReceived(int, int) {
    std::lock_guard<std::mutex> hold(noticeLock);
    ++receivedNotices;
}

class Lpt : public ::testing::Test {
  protected:
    // Resets the globals so each test sees only its own notices, and wires the recorders in before
    // any Open.
    Lpt() {
        sentNotices.clear();
        receivedNotices = 0;
        lpt.OnSent = RecordSent;
        lpt.OnReceived = RecordReceived;
        // A system outside the redirect, so LPT names stay plain.
        dev.Version.dwMajorVersion = 3;
    }
    // Closing here ends the port even when an ASSERT leaves a test early.
    ~Lpt() override { lpt.Close(); }

    // The default write constant of 2000 equals the value Open raises short constants to, so tests
    // that leave it alone see no change at Open.
    void Configure(int direct, int code = 0, DWORD writeConstant = 2000) {
        PORTCONFIG config = {};
        config.DirectIo = direct;
        config.LptPort = code;
        config.WriteTotalConstant = writeConstant;
        ASSERT_EQ(1, lpt.SetConfig(&config));
    }
    FakePortDevice dev;
    TKVLPT lpt{1};
};

class LptDirect : public Lpt {
  protected:
    testing_support::FakeClock clock;
};

// Open lifts a configured constant below 2000 up to 2000 and keeps anything at or above it: 1999
// becomes 2000, while 3000 stays 3000. The raised value is both sent to the device and stored back
// into Timeouts.
TEST_F(LptDirect, OpenRaisesAShortWriteConstantToTheFloorOnly) {
    struct Row {
        DWORD configured, applied;
    } rows[] = {
        // WriteTotalConstant configured, applied at Open
        {500, 2000}, {0, 2000}, {1999, 2000}, {2000, 2000}, {3000, 3000},
    };
    for (const Row& row : rows) {
        Configure(1, 0, row.configured);
        EXPECT_EQ(row.configured, lpt.Timeouts.WriteTotalTimeoutConstant) << "SetConfig keeps it";
        ASSERT_EQ(1, lpt.Open());
        EXPECT_EQ(row.applied, dev.TimeoutsSet.back().WriteTotalTimeoutConstant) << row.configured;
        EXPECT_EQ(row.applied, lpt.Timeouts.WriteTotalTimeoutConstant) << "stored after Open";
        EXPECT_EQ(MAXDWORD, dev.TimeoutsSet.back().ReadIntervalTimeout);
        lpt.Close();
    }
}

TEST_F(LptDirect, OpenOpensTheDeviceOfTheCode) {
    for (int code : {0, 10, 21}) {
        Configure(1, code);
        ASSERT_EQ(1, lpt.Open());
        lpt.Close();
    }
    EXPECT_EQ(std::vector<std::string>({"\\\\.\\LPT1", "\\\\.\\KVLPT1", "\\\\.\\QRN_LPT2"}),
              dev.OpenedPaths);
    // Direct mode opens without FILE_FLAG_OVERLAPPED, and the worker-mode test expects that flag
    // added.
    EXPECT_EQ(
        static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION),
        dev.OpenFlags[0]);
}

// Each call here answers from the object's own state, as the unchanged CallCount at the end shows.
// Zero-length Write and Read return 0 and report a zero count.
TEST_F(LptDirect, OperationsTheParallelPortLacksAnswerWithoutTouchingIt) {
    Configure(1);
    ASSERT_EQ(1, lpt.Open());
    size_t calls = dev.CallCount();
    DEVINFO info;
    EXPECT_EQ(0, lpt.SendDeviceControl());
    EXPECT_EQ(0, lpt.SetFlowControlBypass(1));
    EXPECT_EQ(0, lpt.GetDeviceInfo(&info));
    EXPECT_EQ(1, lpt.IsReady());
    EXPECT_EQ(0, lpt.GetReceivedCount()) << "direct mode queues nothing";
    BYTE buffer[4];
    int count = -1;
    EXPECT_EQ(0, lpt.Write(0, buffer, 0, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, lpt.Read(buffer, 0, &count));
    EXPECT_EQ(calls, dev.CallCount());
}

// With WriteLimit 2 the device takes 2 of the 4 bytes, so Write returns 0 with count 2 and its
// notice has complete 0. Once WriteLimit is -1 the whole write succeeds with complete 1. A Read
// asking for 4 when 2 are waiting likewise returns 0 with count 2.
TEST_F(LptDirect, DirectTransfersReportWhatTheDeviceDid) {
    Configure(1);
    ASSERT_EQ(1, lpt.Open());
    const BYTE text[] = "Test";
    int count = -1;
    dev.WriteLimit = 2;
    EXPECT_EQ(0, lpt.Write(0, text, 4, &count));
    EXPECT_EQ(2, count);
    dev.WriteLimit = -1;
    EXPECT_EQ(1, lpt.Write(0, text, 4, &count));
    ASSERT_EQ(2u, sentNotices.size());
    EXPECT_EQ(0, sentNotices[0].complete);
    EXPECT_EQ(1, sentNotices[1].complete);
    dev.Input = "xy";
    BYTE buffer[4] = {};
    EXPECT_EQ(0, lpt.Read(buffer, 4, &count));
    EXPECT_EQ(2, count);
}

// Unlike Open, SetConfig on an open port passes 100 straight to the device. When SetCommTimeouts
// fails, SetConfig returns 0, yet the new value still stays in Timeouts.
TEST_F(LptDirect, SetConfigOnAnOpenPortAppliesTimeoutsWithoutTheFloor) {
    Configure(1);
    ASSERT_EQ(1, lpt.Open());
    PORTCONFIG config = {};
    config.WriteTotalConstant = 100;
    EXPECT_EQ(1, lpt.SetConfig(&config));
    EXPECT_EQ(100u, dev.TimeoutsSet.back().WriteTotalTimeoutConstant);
    dev.LineCallFails["SetCommTimeouts"] = true;
    config.WriteTotalConstant = 300;
    EXPECT_EQ(0, lpt.SetConfig(&config));
    EXPECT_EQ(300u, lpt.Timeouts.WriteTotalTimeoutConstant) << "kept for the next open";
}

// Send blocks accept 1 to 65536 and receive blocks accept 1 to 65540, and zero and negative sizes
// fail for both. A refused size leaves the last accepted one in place, so after the table the
// getters give 65536 and 65540, taken from the second and fourth rows.
TEST_F(LptDirect, BlockSizeLimits) {
    struct Row {
        int size, send, receive;
    } rows[] = {
        // size, SetSendBlockSize result, SetReceiveBlockSize result
        {1, 1, 1},     {65536, 1, 1}, {65537, 0, 1}, {65540, 0, 1},
        {65541, 0, 0}, {0, 0, 0},     {-5, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.send, lpt.SetSendBlockSize(row.size)) << row.size;
        EXPECT_EQ(row.receive, lpt.SetReceiveBlockSize(row.size)) << row.size;
    }
    EXPECT_EQ(65536, lpt.GetSendBlockSize());
    EXPECT_EQ(65540, lpt.GetReceiveBlockSize());
}

// Worker mode opens with FILE_FLAG_OVERLAPPED and starts both workers. The first overlapped write
// is refused, yet Write still returns 1 with all 42 bytes counted, and the bytes reach the device
// later, so the checks wait with Eventually.
TEST_F(Lpt, WorkerModeDrainsWritesQueuesArrivalsAndCloseEndsBothWorkers) {
    Configure(0);
    ASSERT_EQ(1, lpt.Open());
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED |
                                 SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION),
              dev.OpenFlags[0]);
    ASSERT_NE(nullptr, lpt.SendWorker);
    ASSERT_NE(nullptr, lpt.RecvWorker);

    const BYTE text[] = "Printer Model Setting Utility Test Print.\n";
    int count = -1;
    dev.OverlappedWriteFailures = 1;
    EXPECT_EQ(1, lpt.Write(0, text, 42, &count));
    EXPECT_EQ(42, count);
    EXPECT_TRUE(Eventually([&] { return dev.WrittenBytes().size() == 42; }));
    EXPECT_TRUE(Eventually([&] { return lpt.GetSendPending() == 0; }));

    // The explicit length keeps the embedded NUL byte, which a C string would cut off after two
    // bytes.
    dev.Arrive(std::string("\x37\x20\x00\x14", 4));
    EXPECT_TRUE(Eventually([&] { return lpt.GetReceivedCount() == 4; }));
    BYTE buffer[16] = {};
    DWORD start = GetTickCount();
    EXPECT_EQ(0, lpt.Read(buffer, 10, &count)) << "fewer bytes than asked";
    EXPECT_LT(GetTickCount() - start, 500u) << "a worker-mode read never waits";
    EXPECT_EQ(4, count);
    EXPECT_EQ(0x37, buffer[0]);
    EXPECT_EQ(0x14, buffer[3]);

    // Close must leave both worker pointers and the send event handle null.
    EXPECT_EQ(1, lpt.Close());
    EXPECT_EQ(nullptr, lpt.SendWorker);
    EXPECT_EQ(nullptr, lpt.RecvWorker);
    EXPECT_EQ(nullptr, lpt.SendOverlapped.hEvent);
    std::lock_guard<std::mutex> hold(noticeLock);
    EXPECT_GT(receivedNotices, 0);
    // The refused piece was reported as nothing written, then sent whole.
    ASSERT_EQ(2u, sentNotices.size());
    EXPECT_EQ(0, sentNotices[0].count);
    EXPECT_EQ(0, sentNotices[0].complete);
    EXPECT_EQ(42, sentNotices[1].count);
    EXPECT_EQ(1, sentNotices[1].complete);
}

// Bytes still queued when Close runs are discarded, so a reopened port starts with an empty
// receive queue.
TEST_F(Lpt, CloseDropsBytesNobodyRead) {
    Configure(0);
    ASSERT_EQ(1, lpt.Open());
    dev.Arrive("abc");
    EXPECT_TRUE(Eventually([&] { return lpt.GetReceivedCount() == 3; }));
    EXPECT_EQ(1, lpt.Close());
    Configure(0);
    ASSERT_EQ(1, lpt.Open());
    EXPECT_EQ(0, lpt.GetReceivedCount());
}

// Each installed maker builds the matching transport for a handle. Resetting both makers to
// nullptr afterwards keeps later tests in this process from inheriting them.
TEST(SerialInstall, PortCreateBuildsTheSerialAndParallelTransports) {
    InstallSerialTransports();
    std::unique_ptr<TKVCCC> serial(GetTransportMaker(PORT_SERIAL)(0));
    std::unique_ptr<TKVCCC> parallel(GetTransportMaker(PORT_PARALLEL)(1));
    EXPECT_NE(nullptr, dynamic_cast<TKVCOM*>(serial.get()));
    EXPECT_NE(nullptr, dynamic_cast<TKVLPT*>(parallel.get()));
    EXPECT_EQ(PORT_SERIAL, serial->GetPortType());
    EXPECT_EQ(PORT_PARALLEL, parallel->GetPortType());
    SetTransportMaker(PORT_SERIAL, nullptr);
    SetTransportMaker(PORT_PARALLEL, nullptr);
}

} // namespace
