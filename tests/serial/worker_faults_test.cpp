// The serial and parallel transports in worker mode against a device that
// fails the way real ones do: operations that stay pending, complete late or
// with an error, are refused, or never complete even when cancelled. Each
// case must end in its documented result, with no hang and no operation
// left in the device's hands that the transport forgot.
#include "port/overlapped_io.h"
#include "seam/threads.h"
#include "serial/kvcom.h"
#include "serial/kvlpt.h"
#include "tests/serial/fake_port_device.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::Eventually;

struct Sent {
    int count, complete;
};
std::mutex noticeLock;
std::vector<Sent> sentNotices;

void RecordSent(int, int, int count, int complete) {
    std::lock_guard<std::mutex> hold(noticeLock);
    sentNotices.push_back({count, complete});
}

Sent LastNotice() {
    std::lock_guard<std::mutex> hold(noticeLock);
    return sentNotices.empty() ? Sent{-1, -1} : sentNotices.back();
}

enum Kind { Serial, Parallel };
const Kind kBoth[] = {Serial, Parallel};
const char* Name(Kind kind) {
    return kind == Serial ? "serial" : "parallel";
}

constexpr DWORD kWriteConstant = 200; // the serial write limit; parallel raises it to 2000

// One transport of the kind, configured for worker mode, over the fake.
class WorkerFaults : public ::testing::Test {
  protected:
    WorkerFaults() {
        sentNotices.clear();
        // Outside the NT family's redirect, so the parallel names stay plain.
        dev.Version.dwMajorVersion = 3;
    }

    static PORTCONFIG Config() {
        PORTCONFIG config = {};
        config.BaudRateCode = 3;
        config.ByteSize = 8;
        config.FlowControl = 1;
        config.WriteTotalConstant = kWriteConstant;
        return config;
    }
    TWorkerTransport& Make(Kind kind) {
        if (kind == Serial)
            port.reset(new TKVCOM(0));
        else
            port.reset(new TKVLPT(1));
        port->OnSent = RecordSent;
        PORTCONFIG config = Config();
        EXPECT_EQ(1, port->SetConfig(&config));
        return *port;
    }
    TWorkerTransport& Open(Kind kind) {
        TWorkerTransport& opened = Make(kind);
        EXPECT_EQ(1, opened.Open()) << Name(kind);
        return opened;
    }
    int Write(const std::string& bytes) {
        int written = -1;
        int result = port->Write(0, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<int>(bytes.size()), &written);
        EXPECT_EQ(result ? static_cast<int>(bytes.size()) : 0, written);
        return result;
    }
    int WriteCalls() { return dev.CallsOf("WriteFile"); }
    // The device has the bytes a moment before the worker counts them sent,
    // and on the fake clock the pause before a close does not wait for that.
    bool Delivered(const std::string& bytes) {
        return Eventually(
            [&] { return dev.WrittenBytes() == bytes && port->GetSendPending() == 0; });
    }
    // Close must end; afterwards no worker is left and nothing queued.
    // Close says 0 when bytes still queued never left.
    void CloseAndCheck(Kind kind, int closed = 1) {
        EXPECT_EQ(closed, port->Close()) << Name(kind);
        EXPECT_EQ(nullptr, port->SendWorker) << Name(kind);
        EXPECT_EQ(nullptr, port->RecvWorker) << Name(kind);
        EXPECT_EQ(0, port->GetSendPending()) << Name(kind);
        EXPECT_FALSE(dev.WaitedForever) << Name(kind) << ": a wait without limit";
        port.reset();
    }

    FakePortDevice dev;
    std::unique_ptr<TWorkerTransport> port;
};

// Cases whose time may pass at once: nothing in them measures time while a
// receive worker spins on the fake clock.
class FastWorkerFaults : public WorkerFaults {
  protected:
    testing_support::FakeClock clock;
};

// On the real clock: the parallel receive worker would otherwise run the
// fake clock past the write limit while a piece is still being tried.
TEST_F(WorkerFaults, WriteFailuresEndInARetryOrAGiveUp) {
    struct Row {
        const char* what;
        std::deque<IoScript> script; // the first writes
        IoScript rest;               // every later write
        bool delivered;              // the bytes get out in the end
    } rows[] = {
        // what, first writes, later writes, delivered
        {"a write that completes with an error", {{IoEnd::Error, ERROR_GEN_FAILURE}}, {}, true},
        {"a write refused once", {{IoEnd::Refused, ERROR_GEN_FAILURE}}, {}, true},
        {"a write completed late", {{IoEnd::Later, 0}}, {}, true},
        {"device gone: not connected", {}, {IoEnd::Refused, ERROR_DEVICE_NOT_CONNECTED}, false},
        {"device gone: general failure", {}, {IoEnd::Refused, ERROR_GEN_FAILURE}, false},
        {"device gone mid-write", {}, {IoEnd::Error, ERROR_DEVICE_NOT_CONNECTED}, false},
    };
    for (Kind kind : kBoth) {
        for (const Row& row : rows) {
            std::string what = std::string(Name(kind)) + ": " + row.what;
            dev.WriteScript = row.script;
            dev.WriteDefault = row.rest;
            dev.Written.clear();
            Open(kind);
            ASSERT_EQ(1, Write("KV-X7310")) << what;
            if (row.script.size() == 1 && row.script[0].End == IoEnd::Later) {
                ASSERT_TRUE(Eventually([&] { return dev.Pending() == 1; })) << what;
                dev.CompletePending();
            }
            ASSERT_TRUE(Eventually([&] { return port->GetSendPending() == 0; })) << what;
            EXPECT_EQ(row.delivered ? "KV-X7310" : "", dev.WrittenBytes()) << what;
            EXPECT_EQ(row.delivered ? 1 : 0, LastNotice().complete) << what;
            CloseAndCheck(kind);
            dev.WriteDefault = {};
        }
    }
}

TEST_F(FastWorkerFaults, ARefusingDeviceIsRetriedWithPausesUntilTheWriteLimit) {
    dev.WriteDefault = {IoEnd::Refused, ERROR_DEVICE_NOT_CONNECTED};
    Open(Serial);
    long long start = clock.NowMs();
    ASSERT_EQ(1, Write("x"));
    ASSERT_TRUE(Eventually([&] { return port->GetSendPending() == 0; }));
    // 200 ms of 10 ms pauses: about 20 tries, not a spinning core.
    EXPECT_LE(WriteCalls(), 25);
    EXPECT_GE(clock.NowMs() - start, static_cast<long long>(kWriteConstant));
    EXPECT_EQ(0, LastNotice().complete);
    CloseAndCheck(Serial);
}

TEST_F(FastWorkerFaults, CloseCancelsAPendingWriteAndWaitsForIt) {
    for (Kind kind : kBoth) {
        dev.WriteScript = {{IoEnd::Later, 0}};
        int cancels = dev.Cancels;
        Open(kind);
        ASSERT_EQ(1, Write("abc"));
        ASSERT_TRUE(Eventually([&] { return dev.Pending() == 1; })) << Name(kind);
        CloseAndCheck(kind, 0);
        EXPECT_GT(dev.Cancels, cancels) << Name(kind) << ": the write was cancelled";
        EXPECT_EQ(0, dev.Pending()) << Name(kind) << ": and waited for";
    }
}

TEST_F(FastWorkerFaults, CloseEndsAPendingReadOrEventWait) {
    for (Kind kind : kBoth) {
        dev.ReadDefault = {IoEnd::Later, 0};
        dev.EventWait = IoEnd::Later;
        Open(kind);
        ASSERT_TRUE(Eventually([&] { return dev.Pending() == 1; })) << Name(kind);
        CloseAndCheck(kind);
        EXPECT_EQ(0, dev.Pending()) << Name(kind);
    }
}

TEST_F(FastWorkerFaults, ADriverThatNeverCompletesCannotHangClose) {
    struct Row {
        Kind kind;
        const char* what;
        bool write;
    } rows[] = {
        // transport, what never completes, whether it is a write
        {Serial, "write", true},
        {Parallel, "write", true},
        {Serial, "event wait", false},
        {Parallel, "read", false},
    };
    for (const Row& row : rows) {
        std::string what = std::string(Name(row.kind)) + ": " + row.what;
        FakePortDevice local;
        local.Version.dwMajorVersion = 3;
        if (row.write)
            local.WriteScript = {{IoEnd::Never, 0}};
        else
            local.ReadDefault = {IoEnd::Never, 0};
        local.EventWait = row.write ? IoEnd::AtOnce : IoEnd::Never;
        Open(row.kind);
        if (row.write) {
            ASSERT_EQ(1, Write("abc")) << what;
        }
        ASSERT_TRUE(Eventually([&] { return local.Pending() == 1; })) << what;
        DWORD start = GetTickCount();
        EXPECT_EQ(row.write ? 0 : 1, port->Close()) << what;
        EXPECT_LT(GetTickCount() - start, 4000u) << what;
        EXPECT_FALSE(local.WaitedForever) << what << ": a wait without limit";
        EXPECT_GT(local.Cancels, 0) << what;
        EXPECT_EQ(nullptr, port->SendWorker) << what;
        EXPECT_EQ(nullptr, port->RecvWorker) << what;
        port.reset();
    }
}

TEST_F(FastWorkerFaults, ASuspendedReceiveWorkerStillEndsAtClose) {
    for (Kind kind : kBoth) {
        Open(kind);
        port->SuspendReceive();
        port->SuspendSend();
        // A worker that missed its wake-up would hold Close for the whole
        // stop limit and then be left behind, the device staying with it.
        DWORD start = GetTickCount();
        CloseAndCheck(kind);
        EXPECT_LT(GetTickCount() - start, kWorkerStopLimitMs / 2) << Name(kind);
        EXPECT_TRUE(dev.DeviceClosed) << Name(kind) << ": a worker was left behind";
    }
}

// A driver slow to answer while it holds a cancelled write that it never
// gives back (each poll takes 3 ms; each 1 ms sleep lasts a 16 ms timer
// period, as on Windows). The wait for the cancel still ends well inside
// the stop limit: the worker has ended when Close closes the device, and
// nothing uses the handle after that.
TEST_F(WorkerFaults, ACancelThatNeverSettlesEndsInsideTheStopLimit) {
    testing_support::FakeClock windowsTimer(1700000000, 16);
    for (Kind kind : kBoth) {
        dev.WriteScript = {{IoEnd::Never, 0}};
        dev.NeverPollMs = 3;
        dev.UsedAfterClose = 0;
        Open(kind);
        // The first kind's write stays with the fake for good, so the count
        // of pending operations tells nothing here: the write's call does.
        const int writes = dev.CallsOf("WriteFile");
        ASSERT_EQ(1, Write("abc")) << Name(kind);
        ASSERT_TRUE(Eventually([&] { return dev.CallsOf("WriteFile") > writes; })) << Name(kind);
        DWORD start = GetTickCount();
        EXPECT_EQ(0, port->Close()) << Name(kind);
        DWORD took = GetTickCount() - start;
        EXPECT_LT(took, kWorkerStopLimitMs) << Name(kind);
        EXPECT_TRUE(dev.DeviceClosed) << Name(kind) << ": the worker was still running";
        Sleep(50);
        EXPECT_EQ(0, dev.UsedAfterClose) << Name(kind);
        port.reset();
        dev.NeverPollMs = 0;
    }
}

TEST_F(FastWorkerFaults, ClearSendOnAnIdleWorkerDropsNoLaterBlock) {
    for (Kind kind : kBoth) {
        dev.Written.clear();
        Open(kind);
        port->ClearSend();
        ASSERT_EQ(1, Write("after the clear"));
        EXPECT_TRUE(Delivered("after the clear")) << Name(kind) << ": " << dev.WrittenBytes();
        CloseAndCheck(kind);
    }
}

TEST_F(FastWorkerFaults, AWorkerThatCannotBeCreatedFailsOpenCleanly) {
    struct Row {
        const char* what;
        int threadFailsAt; // the nth CreateThread fails; 0 none
        int eventFailsAt;  // the nth worker event fails; 0 none
    } rows[] = {
        // what fails, CreateThread number, CreateEventA number
        {"the send thread", 1, 0},
        {"the receive thread", 2, 0},
        {"the send worker's event", 0, 1},
        {"the receive worker's event", 0, 2},
    };
    for (Kind kind : kBoth) {
        for (const Row& row : rows) {
            std::string what = std::string(Name(kind)) + ": " + row.what;
            seam::Override<seam::Threads> threads;
            int threadCalls = 0;
            int eventCalls = 0;
            auto realThread = threads->CreateThread;
            auto realEvent = threads->CreateEventA;
            threads->CreateThread = [&](LPSECURITY_ATTRIBUTES s, SIZE_T z, LPTHREAD_START_ROUTINE r,
                                        LPVOID a, DWORD f, LPDWORD id) {
                return ++threadCalls == row.threadFailsAt ? nullptr : realThread(s, z, r, a, f, id);
            };
            threads->CreateEventA = [&](LPSECURITY_ATTRIBUTES s, BOOL m, BOOL i, LPCSTR n) {
                return ++eventCalls == row.eventFailsAt ? nullptr : realEvent(s, m, i, n);
            };
            Make(kind);
            EXPECT_EQ(0, port->Open()) << what;
            EXPECT_EQ(0, port->IsOpen()) << what;
            EXPECT_TRUE(dev.DeviceClosed) << what;
            EXPECT_EQ(nullptr, port->SendWorker) << what;
            EXPECT_EQ(nullptr, port->RecvWorker) << what;
            EXPECT_EQ(0, Write("abc")) << what;
            port.reset();
        }
    }
}

class ParallelFaults : public FastWorkerFaults {};

// The failed read reports its error at every poll, as the system does, so
// only the worker's own end of the read lets later bytes in.
TEST_F(ParallelFaults, AReadThatFailsIsEndedAndLaterRepliesStillArrive) {
    struct Row {
        DWORD error;
        const char* before; // bytes the read took before its error
    } rows[] = {
        // the read's error, bytes that came before it
        {ERROR_GEN_FAILURE, ""},
        {ERROR_DEVICE_NOT_CONNECTED, ""},
        {ERROR_OPERATION_ABORTED, ""},
        {ERROR_GEN_FAILURE, "rep"},
    };
    for (const Row& row : rows) {
        std::string what = std::to_string(row.error) + " after \"" + row.before + "\"";
        bool bytesFirst = row.before[0] != '\0';
        dev.ReadScript = {{IoEnd::Error, row.error, bytesFirst}};
        dev.Arrive(row.before);
        Open(Parallel);
        ASSERT_TRUE(Eventually([&] { return dev.ReadScriptsLeft() == 0; })) << what;
        dev.Arrive("ly");
        const std::string expected = std::string(row.before) + "ly";
        EXPECT_TRUE(Eventually([&] {
            return port->GetReceivedCount() == static_cast<int>(expected.size());
        })) << what
            << ": " << port->GetReceivedCount() << " bytes queued";
        BYTE got[16];
        int count = 0;
        port->Read(got, sizeof got, &count);
        EXPECT_EQ(expected, std::string(reinterpret_cast<char*>(got), count)) << what;
        CloseAndCheck(Parallel);
    }
}

// A read that takes a reply and then never ends on its own (as Wine's
// serial reads sometimes do) is cancelled past its timeouts; the reply it
// took is queued and the reads go on.
TEST_F(ParallelFaults, AReadThatTookBytesAndStaysPendingIsCancelledAndTheBytesKept) {
    dev.Input = "reply";
    dev.ReadScript = {{IoEnd::Stuck, 0}};
    Open(Parallel);
    EXPECT_TRUE(Eventually([&] { return port->GetReceivedCount() == 5; }));
    EXPECT_GT(dev.Cancels, 0);
    dev.Arrive("next");
    EXPECT_TRUE(Eventually([&] { return port->GetReceivedCount() == 9; }));
    BYTE got[9] = {};
    port->Read(got, sizeof got, nullptr);
    EXPECT_EQ("replynext", std::string(reinterpret_cast<char*>(got), sizeof got));
    CloseAndCheck(Parallel);
}

TEST_F(ParallelFaults, AWorkerModeReadIntoNoBufferDeliversNothing) {
    Open(Parallel);
    dev.Arrive("abc");
    ASSERT_TRUE(Eventually([&] { return port->GetReceivedCount() == 3; }));
    int got = -1;
    EXPECT_EQ(0, port->Read(nullptr, 3, &got));
    EXPECT_EQ(0, got);
    EXPECT_EQ(3, port->GetReceivedCount());
    CloseAndCheck(Parallel);
}

TEST_F(ParallelFaults, ReceivingStopsAtTheQueueBoundAndTheDeviceKeepsTheRest) {
    Open(Parallel);
    port->SetReceiveBlockSize(kMaxReceiveBlockSize);
    dev.Arrive(std::string(kReceiveQueueBound + 3 * kMaxReceiveBlockSize, 'x'));
    ASSERT_TRUE(Eventually([&] { return port->GetReceivedCount() >= kReceiveQueueBound; }));
    long long sleeps = clock.Sleeps();
    Sleep(50);
    EXPECT_LT(port->GetReceivedCount(), kReceiveQueueBound + kMaxReceiveBlockSize);
    EXPECT_LT(clock.Sleeps() - sleeps, 3) << "at the bound the worker waits for a Read, unpolled";
    BYTE sink[4096];
    port->Read(sink, sizeof sink, nullptr);
    EXPECT_TRUE(Eventually([&] { return port->GetReceivedCount() >= kReceiveQueueBound; }))
        << "reading goes on once there is room";
    CloseAndCheck(Parallel);
}

TEST_F(ParallelFaults, NothingReadAroundCloseReachesTheNextConversation) {
    Open(Parallel);
    port->SetReceiveBlockSize(16);
    dev.Arrive(std::string(100000, 'x')); // the device never falls silent
    ASSERT_TRUE(Eventually([&] { return port->GetReceivedCount() > 0; }));
    EXPECT_EQ(1, port->Close());
    EXPECT_EQ(0, port->GetReceivedCount());
    port.reset();
}

class SerialFaults : public FastWorkerFaults {};

TEST_F(SerialFaults, LineErrorsAreAcknowledgedBeforeEachWrite) {
    Open(Serial);
    dev.LineErrors = CE_FRAME | CE_OVERRUN;
    ASSERT_EQ(1, Write("abc"));
    ASSERT_TRUE(Delivered("abc"));
    ASSERT_FALSE(dev.LineErrorsSeen.empty());
    EXPECT_EQ(static_cast<DWORD>(CE_FRAME | CE_OVERRUN), dev.LineErrorsSeen[0]);
    CloseAndCheck(Serial);
}

TEST_F(SerialFaults, AWorkerModeReadThatFailsReportsWhatCame) {
    Open(Serial);
    dev.ReadScript = {{IoEnd::Error, ERROR_OPERATION_ABORTED}, {IoEnd::Refused, ERROR_GEN_FAILURE}};
    BYTE buffer[4];
    for (int i = 0; i < 2; ++i) {
        int got = -1;
        EXPECT_EQ(0, port->Read(buffer, 4, &got)) << i;
        EXPECT_EQ(0, got) << i;
    }
    dev.Arrive("ok");
    int got = -1;
    EXPECT_EQ(0, port->Read(buffer, 4, &got));
    EXPECT_EQ(2, got);
    CloseAndCheck(Serial);
}

// A worker-mode Read waits for its read on the caller's thread. However the
// driver holds on to the read, the Read ends once the port's own read
// timeouts (and, on the NT family, a slack after them) have passed: the read
// is cancelled and the bytes it took are kept. A read the driver never lets
// go of cannot write into the caller's buffer later, and the port reads
// nothing more until Close.
TEST_F(SerialFaults, AWorkerModeReadEndsWithinItsBound) {
    constexpr DWORD kConstant = 1000, kMultiplier = 10;
    constexpr int kLength = 8;
    constexpr DWORD kTimeouts = kConstant + kMultiplier * kLength;
    constexpr DWORD kNtBound = kTimeouts + 500;
    struct Row {
        const char* what;
        IoEnd end;
        bool ntFamily;
        const char* input; // what the device has when the read starts
        const char* expected;
        DWORD boundMs; // the read's bound, and the cancel's settle wait
    } rows[] = {
        {"a read that never ends", IoEnd::Later, true, "", "", kNtBound},
        {"a read that took bytes, then stays pending", IoEnd::Stuck, true, "reply", "reply",
         kNtBound},
        {"the same outside the NT family", IoEnd::Stuck, false, "reply", "reply", kTimeouts},
        {"a read whose cancel never settles", IoEnd::Never, true, "", "",
         kNtBound + kCancelSettleLimitMs},
    };
    for (const Row& row : rows) {
        dev.Version.dwPlatformId =
            row.ntFamily ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
        Open(Serial);
        PORTCONFIG config = Config();
        config.ReadTotalConstant = kConstant;
        config.ReadTotalMultiplier = kMultiplier;
        ASSERT_EQ(1, port->SetConfig(&config));
        // A receive worker told of waiting bytes would run the fake clock on.
        port->SuspendReceive();
        dev.ReadScript = {{row.end, 0}};
        dev.Arrive(row.input);
        BYTE buffer[kLength + 1];
        std::memset(buffer, '#', sizeof buffer);
        int got = -1;
        const long long start = clock.NowMs();
        std::atomic<bool> done{false};
        std::thread reader([&] {
            port->Read(buffer, kLength, &got);
            done = true;
        });
        bool ended = Eventually([&] { return done.load(); }, 10000);
        if (!ended)
            dev.LetGoOfReads(); // lets the Read end, so that the test can
        reader.join();
        const long long took = clock.NowMs() - start;
        EXPECT_TRUE(ended) << row.what << ": the Read never ended";
        EXPECT_EQ(row.expected, std::string(reinterpret_cast<char*>(buffer), got > 0 ? got : 0))
            << row.what;
        EXPECT_GE(took, static_cast<long long>(row.boundMs)) << row.what;
        EXPECT_LE(took, row.boundMs + 100ll) << row.what;
        // The driver lets go, late, with bytes at hand: none reach the
        // caller's buffer.
        dev.Arrive("late");
        dev.LetGoOfReads();
        const int kept = got > 0 ? got : 0;
        EXPECT_EQ(std::string(sizeof buffer - kept, '#'),
                  std::string(reinterpret_cast<char*>(buffer) + kept, sizeof buffer - kept))
            << row.what;
        CloseAndCheck(Serial);
        dev.Input.clear();
    }
}

// Once a read is abandoned, reads stop until Close; the next open reads
// again.
TEST_F(SerialFaults, AnAbandonedReadStopsReadingUntilClose) {
    dev.Version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    Open(Serial);
    dev.ReadScript = {{IoEnd::Never, 0}};
    BYTE buffer[8];
    int got = -1;
    EXPECT_EQ(0, port->Read(buffer, sizeof buffer, &got));
    EXPECT_EQ(0, got);
    dev.Arrive("more");
    const int reads = dev.CallsOf("ReadFile");
    EXPECT_EQ(0, port->Read(buffer, sizeof buffer, &got));
    EXPECT_EQ(0, got);
    EXPECT_EQ(reads, dev.CallsOf("ReadFile")) << "a read went to the driver again";
    CloseAndCheck(Serial);
    Open(Serial);
    EXPECT_EQ(0, port->Read(buffer, sizeof buffer, &got));
    EXPECT_EQ("more", std::string(reinterpret_cast<char*>(buffer), got > 0 ? got : 0));
    CloseAndCheck(Serial);
}

} // namespace
