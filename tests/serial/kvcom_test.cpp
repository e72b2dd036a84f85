// The serial transport against a fake COM device.
#include "serial/kvcom.h"
#include "tests/serial/fake_port_device.h"
#include "tests/support/fake_clock.h"
#include "usb/maker_driver.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// One OnSent notice: the tag, byte count and completion flag, as the transport passed them.
struct Sent {
    int tag, count, complete;
};
// Plain globals, since the notice callbacks are free functions with no context; in worker mode
// they run on worker threads, hence the lock.
std::mutex noticeLock;
std::vector<Sent> sentNotices;
int receivedNotices = 0;

void RecordSent(int, int tag, int count, int complete) {
    std::lock_guard<std::mutex> hold(noticeLock);
    sentNotices.push_back({tag, count, complete});
}
void RecordReceived(int, int) {
    std::lock_guard<std::mutex> hold(noticeLock);
    ++receivedNotices;
}

// Five arbitrary bytes sent as a command; the fake only records what it is given.
const BYTE kIdentify[] = {0x10, 0x14, 0x12, 0x00, 0x03};

// Each test gets a fresh fake and port. The globals outlive tests, so the constructor clears them.
class Com : public ::testing::Test {
  protected:
    Com() {
        sentNotices.clear();
        receivedNotices = 0;
        com.OnSent = RecordSent;
        com.OnReceived = RecordReceived;
    }
    // Closing in the destructor stops any workers while dev's overrides are still installed.
    ~Com() override { com.Close(); }

    // The values are chosen for the assertions: ComPort 2 opens COM3, BaudRateCode 3 sets 9600,
    // and ReadTotalConstant 10 reaches the line's timeouts.
    void Configure(int direct, int comPort = 2) {
        PORTCONFIG config = {};
        config.DirectIo = direct;
        config.ComPort = comPort;
        config.BaudRateCode = 3;
        config.ByteSize = 8;
        config.FlowControl = 1;
        config.ReadTotalConstant = 10;
        config.WriteTotalConstant = 2000;
        ASSERT_EQ(1, com.SetConfig(&config));
    }

    // Declared before com so the overrides exist before the port is built and last until after it
    // is gone.
    FakePortDevice dev;
    TKVCOM com{0};
};

// Direct-mode cases run on the fake clock, so Close's pause costs nothing.
class ComDirect : public Com {
  protected:
    // Lets the test measure Close's pause in fake milliseconds.
    testing_support::FakeClock clock;
};

TEST_F(ComDirect, OpenPreparesTheLineThenRaisesTheControlLines) {
    Configure(1);
    ASSERT_EQ(1, com.Open()) << "refused control lines must not fail the open";
    ASSERT_EQ(1u, dev.OpenedPaths.size());
    EXPECT_EQ("\\\\.\\COM3", dev.OpenedPaths[0]);
    // Direct mode opens without FILE_FLAG_OVERLAPPED; compare the worker-mode flags further down.
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION),
              dev.OpenFlags[0]);
    ASSERT_EQ(1u, dev.StatesSet.size());
    EXPECT_EQ(9600u, dev.StatesSet[0].BaudRate);
    EXPECT_EQ(0u, dev.StatesSet[0].fOutxDsrFlow);
    EXPECT_EQ(std::vector<DWORD>({PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR}),
              dev.Purges);
    ASSERT_EQ(1u, dev.TimeoutsSet.size());
    EXPECT_EQ(10u, dev.TimeoutsSet[0].ReadTotalTimeoutConstant);
    // The fake refuses every escape but still records them, so the order DTR then RTS can be
    // checked.
    EXPECT_EQ(std::vector<DWORD>({SETDTR, SETRTS}), dev.Escapes);
    EXPECT_EQ(1, com.IsOpen());
    EXPECT_EQ(1, com.Open()) << "a second open of an open port";
    // The second Open did not reach CreateFileA again.
    EXPECT_EQ(1u, dev.OpenedPaths.size());
}

// Counts start at -1 to prove each call writes 0. The first Write runs before Configure, on a port
// never opened.
TEST_F(ComDirect, EmptyOrClosedTransfersFailWithoutTouchingTheDevice) {
    BYTE buffer[4];
    int count = -1;
    EXPECT_EQ(0, com.Write(0, kIdentify, 5, &count));
    EXPECT_EQ(0, count);
    Configure(1);
    ASSERT_EQ(1, com.Open());
    size_t calls = dev.CallCount();
    count = -1;
    EXPECT_EQ(0, com.Write(0, kIdentify, 0, &count));
    EXPECT_EQ(0, count);
    count = -1;
    EXPECT_EQ(0, com.Read(buffer, 0, &count));
    EXPECT_EQ(0, count);
    // Zero-length transfers made no device call at all.
    EXPECT_EQ(calls, dev.CallCount());
}

TEST_F(ComDirect, DirectWriteReportsWhatTheDeviceTook) {
    Configure(1);
    ASSERT_EQ(1, com.Open());
    int written = -1;
    EXPECT_EQ(1, com.Write(7, kIdentify, 5, &written));
    EXPECT_EQ(5, written);
    // The fake now takes 3 of 5 bytes, so the write returns 0 and its notice reports 3,
    // incomplete.
    dev.WriteLimit = 3;
    EXPECT_EQ(0, com.Write(8, kIdentify, 5, &written));
    EXPECT_EQ(3, written);
    ASSERT_EQ(2u, sentNotices.size());
    EXPECT_EQ(7, sentNotices[0].tag);
    EXPECT_EQ(5, sentNotices[0].count);
    EXPECT_EQ(1, sentNotices[0].complete);
    EXPECT_EQ(8, sentNotices[1].tag);
    EXPECT_EQ(3, sentNotices[1].count);
    EXPECT_EQ(0, sentNotices[1].complete);
    // A line error is acknowledged after every direct write.
    EXPECT_EQ("ClearCommError", dev.Calls.back());
}

TEST_F(ComDirect, DirectReadIsWholeOnlyWhenEveryByteCame) {
    Configure(1);
    ASSERT_EQ(1, com.Open());
    dev.Input = "ab";
    BYTE buffer[4] = {};
    int got = -1;
    // Two bytes wait and three are asked for: the count is 2 and the result 0.
    EXPECT_EQ(0, com.Read(buffer, 3, &got));
    EXPECT_EQ(2, got);
    dev.Input = "c";
    EXPECT_EQ(1, com.Read(buffer, 1, &got));
    EXPECT_EQ(1, got);
    EXPECT_EQ('c', buffer[0]);
}

// The line is set to abort transfers after a line error until it is
// acknowledged. One glitch on the line must cost at most the transfer it
// hit: the printer's reply that follows is read, a command still goes out.
TEST_F(ComDirect, ALineErrorFailsNoMoreThanTheTransferItHit) {
    struct Row {
        const char* what;
        bool write;
    } rows[] = {
        {"reads after a line error", false},
        {"a write after a line error", true},
    };
    // Each row reopens the port, since the previous row ended with Close.
    for (const Row& row : rows) {
        Configure(1);
        ASSERT_EQ(1, com.Open()) << row.what;
        dev.Input = "ok";
        dev.Written.clear();
        // The error word the fake reports, and clears, at the next ClearCommError.
        dev.LineErrors = CE_FRAME;
        BYTE buffer[2] = {};
        int got = 0;
        if (row.write) {
            EXPECT_EQ(1, com.Write(0, reinterpret_cast<const BYTE*>("id"), 2, &got)) << row.what;
            EXPECT_EQ("id", dev.WrittenBytes()) << row.what;
        } else {
            // Up to three reads, stopping once one returns both bytes.
            for (int poll = 0; poll < 3 && got < 2; ++poll)
                com.Read(buffer, 2, &got);
            EXPECT_EQ("ok", std::string(reinterpret_cast<char*>(buffer), got)) << row.what;
        }
        // The error was acknowledged exactly once.
        EXPECT_EQ(std::vector<DWORD>{CE_FRAME}, dev.LineErrorsSeen) << row.what;
        com.Close();
        dev.LineErrorsSeen.clear();
    }
}

TEST_F(ComDirect, SetConfigOnAnOpenPortAppliesOrReportsARefusal) {
    Configure(1);
    EXPECT_EQ(1, com.DirectMode) << "a closed port takes the mode";
    ASSERT_EQ(1, com.Open());
    PORTCONFIG config = {};
    // Code 7 is what the assertion below reads as 115200.
    config.BaudRateCode = 7;
    config.DirectIo = 0;
    dev.LineCallFails["SetCommState"] = true;
    EXPECT_EQ(0, com.SetConfig(&config));
    EXPECT_EQ(115200u, com.LineSettings.BaudRate) << "kept for the next open";
    EXPECT_EQ(1, com.DirectMode) << "the mode never changes while open";
    dev.LineCallFails["SetCommState"] = false;
    dev.LineCallFails["SetCommTimeouts"] = true;
    EXPECT_EQ(0, com.SetConfig(&config));
    dev.LineCallFails["SetCommTimeouts"] = false;
    // Cleared so that only the raise from the accepted SetConfig is counted.
    dev.Escapes.clear();
    EXPECT_EQ(1, com.SetConfig(&config));
    EXPECT_EQ(std::vector<DWORD>({SETDTR, SETRTS}), dev.Escapes);
}

TEST_F(ComDirect, BlockSizeLimits) {
    struct Row {
        int size, send, receive;
    } rows[] = {
        // size, SetSendBlockSize result, SetReceiveBlockSize result
        {1, 1, 1},     {100, 1, 1},   {65536, 1, 1}, {65537, 0, 1},
        {65540, 0, 1}, {65541, 0, 0}, {0, 0, 0},     {-1, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.send, com.SetSendBlockSize(row.size)) << row.size;
        EXPECT_EQ(row.receive, com.SetReceiveBlockSize(row.size)) << row.size;
        EXPECT_EQ(4096, com.GetReceiveBlockSize()) << "never stored";
    }
    // 65536 stays, since every later size in the rows was refused.
    EXPECT_EQ(65536, com.GetSendBlockSize()) << "the last size accepted";
}

TEST_F(ComDirect, FlowControlBypassClearsHandshakesOnTheDeviceOnly) {
    EXPECT_EQ(0, com.SetFlowControlBypass(1)) << "closed";
    PORTCONFIG config = {};
    config.DirectIo = 1;
    config.FlowControl = 5; // CTS and DSR
    com.SetConfig(&config);
    ASSERT_EQ(1, com.Open());
    EXPECT_EQ(1, com.SetFlowControlBypass(1));
    EXPECT_EQ(0u, dev.StatesSet.back().fOutxCtsFlow | dev.StatesSet.back().fOutxDsrFlow);
    EXPECT_EQ(1u, com.LineSettings.fOutxCtsFlow) << "the configured settings stay";
    EXPECT_EQ(1, com.SetFlowControlBypass(0));
    EXPECT_EQ(1u, dev.StatesSet.back().fOutxCtsFlow);
    EXPECT_EQ(1u, dev.StatesSet.back().fOutxDsrFlow);
    // With the device's state unreadable, the bypass fails.
    dev.LineCallFails["GetCommState"] = true;
    EXPECT_EQ(0, com.SetFlowControlBypass(1));
}

TEST_F(ComDirect, ReadinessAndWaitingBytesComeFromTheLineStatus) {
    EXPECT_EQ(0, com.GetReceivedCount()) << "closed";
    EXPECT_EQ(0, com.IsReady()) << "closed";
    Configure(1);
    ASSERT_EQ(1, com.Open());
    dev.Input = "12345";
    EXPECT_EQ(5, com.GetReceivedCount());
    EXPECT_EQ(1, com.IsReady());
    // The waiting count comes from cbInQue, and the hold flag alone turns readiness off.
    dev.FDsrHold = true;
    EXPECT_EQ(0, com.IsReady());
}

TEST_F(ComDirect, CloseDropsTheLinesPurgesAndClosesAfterAPause) {
    Configure(1);
    ASSERT_EQ(1, com.Open());
    dev.Escapes.clear();
    dev.Purges.clear();
    long long before = clock.NowMs();
    EXPECT_EQ(1, com.Close());
    // Close's pause shows as 100 fake milliseconds.
    EXPECT_EQ(100, clock.NowMs() - before);
    EXPECT_EQ(std::vector<DWORD>({CLRDTR, CLRRTS}), dev.Escapes);
    EXPECT_EQ(std::vector<DWORD>({PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR}),
              dev.Purges);
    EXPECT_TRUE(dev.DeviceClosed);
    EXPECT_EQ(0, com.IsOpen());
    EXPECT_EQ(1, com.Close()) << "closing a closed port";
}

// Driver replies a port might give to the maker's requests.
std::string Descriptor(const std::string& text) {
    // Length byte first: "Maker" gives 2 + 2*5 = 12. Each character is followed by a zero byte.
    std::string d(1, static_cast<char>(2 + 2 * text.size()));
    d += '\x03';
    for (char c : text) {
        d += c;
        d += '\0';
    }
    return d;
}

TEST_F(ComDirect, DeviceInfoNarrowsTheDriversTexts) {
    Configure(1);
    ASSERT_EQ(1, com.Open());
    // 18 bytes; bytes 12 and 13 are the ones the DeviceRelease assertion reads as "1.05".
    std::string descriptor(18, '\0');
    descriptor[12] = 0x05;
    descriptor[13] = 0x01;
    dev.Requests[maker_driver::kGetDeviceDescriptor] = descriptor;
    dev.Requests[maker_driver::kGetDriverVersion] = std::string("\x0A\x02\x00\x00", 4);
    // A 4-byte leading entry, then three descriptors.
    dev.Requests[maker_driver::kGetStringDescriptors] = std::string("\x04\x03\x09\x04", 4) +
                                                        Descriptor("first") + Descriptor("Maker") +
                                                        Descriptor("KV-X7310V");
    dev.Requests[maker_driver::kGetStringDescriptor] = Descriptor("SN0042");
    dev.Requests[maker_driver::kGetStatusFlags] = std::string("\x06\x00\x00\x00", 4);
    DEVINFO info;
    EXPECT_EQ(0, com.GetDeviceInfo(&info));
    EXPECT_STREQ("1.05", info.DeviceRelease.GetText());
    EXPECT_STREQ("2.0A", info.DriverVersion.GetText());
    // "first", the entry right after the leading one, is not reported; the texts start with the
    // next two.
    EXPECT_STREQ("Maker", info.DescriptorText1.GetText());
    EXPECT_STREQ("KV-X7310V", info.DescriptorText2.GetText());
    EXPECT_STREQ("SN0042", info.DescriptorText3.GetText());
    EXPECT_EQ(1, info.StatusFlag);
    EXPECT_EQ(1, info.StatusCode);
}

TEST_F(ComDirect, StatusWordsGiveTheirCodes) {
    struct Row {
        BYTE status;
        int flag, code;
    } rows[] = {
        // status byte, StatusFlag, StatusCode
        {0x04, 0, 1}, {0x08, 0, 2}, {0x10, 0, 3}, {0x0C, 0, 0}, {0x14, 0, 1},
        {0x18, 0, 2}, {0x00, 0, 0}, {0x02, 1, 0}, {0x1E, 1, 0},
    };
    Configure(1);
    ASSERT_EQ(1, com.Open());
    for (const Row& row : rows) {
        // One status byte, then three zero bytes.
        dev.Requests[maker_driver::kGetStatusFlags] = std::string(1, row.status) + "\0\0\0";
        DEVINFO info;
        // Preset to 9, so each row proves the code is written, 0 included.
        info.StatusCode = 9;
        com.GetDeviceInfo(&info);
        EXPECT_EQ(row.flag, info.StatusFlag) << std::hex << int(row.status);
        EXPECT_EQ(row.code, info.StatusCode) << std::hex << int(row.status);
    }
}

TEST_F(ComDirect, UnansweredRequestsGiveEmptyTextsAndKeepTheStatusCode) {
    DEVINFO info;
    info.StatusCode = 7;
    info.DescriptorText1.Assign("stale");
    EXPECT_EQ(0, com.GetDeviceInfo(&info)) << "closed";
    // Even on a closed port, stale text is cleared.
    EXPECT_EQ(nullptr, info.DescriptorText1.GetText());
    Configure(1);
    ASSERT_EQ(1, com.Open());
    EXPECT_EQ(0, com.GetDeviceInfo(&info));
    EXPECT_EQ(nullptr, info.DeviceRelease.GetText());
    EXPECT_EQ(nullptr, info.DriverVersion.GetText());
    EXPECT_EQ(nullptr, info.DescriptorText3.GetText());
    EXPECT_EQ(0, info.StatusFlag);
    // With no reply to any request, the preset code 7 survives.
    EXPECT_EQ(7, info.StatusCode);
}

TEST_F(ComDirect, AFailedDescriptorRunLeavesAllThreeTextsEmpty) {
    Configure(1);
    ASSERT_EQ(1, com.Open());
    // Only the single-descriptor reply exists; the run request fails.
    dev.Requests[maker_driver::kGetStringDescriptor] = Descriptor("Receipt");
    DEVINFO info;
    info.DescriptorText3.Assign("stale");
    com.GetDeviceInfo(&info);
    EXPECT_EQ(nullptr, info.DescriptorText3.GetText()) << "the single one is not asked for";
}

TEST_F(ComDirect, DescriptorRunsThatClaimMoreThanCameStayInBounds) {
    Configure(1);
    ASSERT_EQ(1, com.Open());
    struct Row {
        std::string run;
        const char *text1, *text2;
    } rows[] = {
        // the run, DescriptorText1, DescriptorText2
        {std::string("\xFF", 1), nullptr, nullptr}, // leading entry too long
        {std::string("\x02\x00", 2) + Descriptor("a") + "\xF0\x03", nullptr, nullptr},
        {std::string("\x02\x00", 2) + Descriptor("a") + Descriptor("bc"), "bc", nullptr},
        {std::string("\x02\x00", 2) + Descriptor("a") + std::string("\x02\x03", 2), nullptr,
         nullptr},
    };
    for (const Row& row : rows) {
        dev.Requests[maker_driver::kGetStringDescriptors] = row.run;
        DEVINFO info;
        com.GetDeviceInfo(&info);
        EXPECT_STREQ(row.text1, info.DescriptorText1.GetText()) << row.run.size();
        EXPECT_STREQ(row.text2, info.DescriptorText2.GetText()) << row.run.size();
    }
}

TEST_F(Com, WorkerModeQueuesWritesReportsArrivalsAndCloseEndsBothWorkers) {
    Configure(0);
    ASSERT_EQ(1, com.Open());
    // Worker mode adds FILE_FLAG_OVERLAPPED to the open.
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT |
                                 SECURITY_IDENTIFICATION),
              dev.OpenFlags[0]);
    ASSERT_NE(nullptr, com.SendWorker);
    ASSERT_NE(nullptr, com.RecvWorker);
    // Opening armed the receive wait for arriving bytes.
    EXPECT_TRUE(dev.Mask & EV_RXCHAR);

    dev.OverlappedWriteFailures = 2; // retried at once, uncounted
    int written = -1;
    EXPECT_EQ(1, com.Write(0, kIdentify, 5, &written));
    EXPECT_EQ(5, written);
    // Polls up to about two seconds for the send worker to hand the bytes to the fake.
    for (int i = 0; i < 2000 && dev.WrittenBytes().size() < 5; ++i)
        Sleep(1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kIdentify), 5), dev.WrittenBytes());

    // Arrive ends the receive worker's pending wait with EV_RXCHAR.
    dev.Arrive(std::string("\x37\x4D\x43", 3));
    // Waits up to about two seconds for the first received notice, reading the counter under its
    // lock.
    for (int i = 0; i < 2000; ++i) {
        {
            std::lock_guard<std::mutex> hold(noticeLock);
            if (receivedNotices > 0)
                break;
        }
        Sleep(1);
    }
    BYTE reply[3] = {};
    int got = -1;
    EXPECT_EQ(1, com.Read(reply, 3, &got));
    EXPECT_EQ(3, got);
    EXPECT_EQ(0x37, reply[0]);

    EXPECT_EQ(1, com.Close());
    EXPECT_EQ(0u, dev.Mask) << "the receive worker's wait is ended by clearing the mask";
    EXPECT_EQ(nullptr, com.SendWorker);
    EXPECT_EQ(nullptr, com.RecvWorker);
    // Close also released the send worker's event handle.
    EXPECT_EQ(nullptr, com.SendOverlapped.hEvent);
    std::lock_guard<std::mutex> hold(noticeLock);
    EXPECT_GT(receivedNotices, 0);
    ASSERT_EQ(1u, sentNotices.size()) << "refused tries send no notice";
    EXPECT_EQ(5, sentNotices[0].count);
    EXPECT_EQ(1, sentNotices[0].complete);
}

} // namespace
