// The USB printer-class transport over a fake class-driver device.
#include "usb/kvusbprn.h"

#include "seam/dos_devices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_setup_api.h"
#include "tests/usb/fake_usb_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Log = std::vector<std::string>;

// The fixture registers these two interface paths in this order, so configuration index 0 names
// the first and index 1 the second; only the second has a FakeUsbPrinter behind it, which is why
// index 0 is the "device file does not open" case in OpenFailures.
const char kPrinter0[] = "\\\\?\\usb#vid_0dd4&pid_0201#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
const char kPrinter1[] = "\\\\?\\usb#vid_0dd4&pid_0201#2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// Sets only the port type, the index and the write timeouts; the read timeouts stay zero unless a
// test sets them. The write deadline is perByte times the length plus constant: with (10, 2000), a
// 10-byte write gets 10 x 10 + 2000 = 2100 ms, as OverdueWriteAsksThePrinterWhatItTook measures;
// the default gives a flat 2000 ms.
PORTCONFIG PrinterConfig(int index, uint32_t perByte = 0, uint32_t constant = 2000) {
    PORTCONFIG config = {};
    config.PortType = PORT_USB_PRINTER;
    config.UsbPort = index;
    config.WriteTotalMultiplier = perByte;
    config.WriteTotalConstant = constant;
    return config;
}

// Both interfaces are registered and index 1 is configured, but the transport is left closed so
// each test chooses when to open. Members are destroyed in reverse order, so the transport goes
// before the printer, setup and clock fakes it works through.
class UsbPrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup.AddInterface(kUsbPrintInterfaceClass, kPrinter0);
        setup.AddInterface(kUsbPrintInterfaceClass, kPrinter1);
        PORTCONFIG config = PrinterConfig(1);
        ASSERT_EQ(1, usb.SetConfig(&config));
    }

    // Drops the requests the open made, so every later TakeLog holds only what the test itself
    // caused.
    void OpenPrinter() {
        ASSERT_EQ(1, usb.Open());
        printer.TakeLog();
    }

    // Sends length bytes of 'w'. The written pointer is passed through unchanged and may be null,
    // as DeadlineCountsAcrossATickCounterWrap does.
    int Write(int length, int* written) {
        std::string data(length, 'w');
        return usb.Write(0, reinterpret_cast<const BYTE*>(data.data()), length, written);
    }

    // Keeps at least one byte of buffer so &buffer[0] stays valid when length is 0 or less. Only
    // the got bytes are returned, and a negative got (the -1 left untouched) gives "". The return
    // code goes to result only when asked for.
    std::string Read(int length, int* result = nullptr) {
        std::string buffer(length > 0 ? length : 1, '\0');
        int got = -1;
        int r = usb.Read(reinterpret_cast<BYTE*>(&buffer[0]), length, &got);
        if (result)
            *result = r;
        return buffer.substr(0, got < 0 ? 0 : got);
    }

    testing_support::FakeClock clock;
    FakeSetupApi setup;
    FakeUsbPrinter printer{kPrinter1};
    TKVUSBPRN usb{PORT_USB_PRINTER};
};

// Three handles are the device and two events, and all three are released by Close. A second Open
// on an open device still returns 1. IsOpen answers 0 even while open, so tests count handles
// instead.
TEST_F(UsbPrinterTest, OpensTheInterfaceOfItsIndexForOverlappedIo) {
    ASSERT_EQ(1, usb.Open());
    EXPECT_EQ(
        static_cast<DWORD>(FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION),
        printer.OpenFlags);
    EXPECT_EQ(0u, printer.OpenShare);    // not shared
    EXPECT_EQ(3, printer.OpenHandles()); // device and two events
    EXPECT_EQ(1, usb.Open());
    EXPECT_EQ(0, usb.IsOpen()); // this transport never says
    EXPECT_EQ(1, usb.Close());
    EXPECT_EQ(0, printer.OpenHandles());
    EXPECT_EQ(0, setup.OpenLists());
}

// Each case builds its own fake printer and transport, so a failed open cannot leave state behind
// for the next. FailEventNumber 0 fails no event, which isolates the interface and device-file
// failures. After every failure no handle may stay open.
TEST_F(UsbPrinterTest, OpenFailures) {
    struct Case {
        const char* what;
        int index;
        int failingEvent;
    } cases[] = {
        {"no interface with that index", 5, 0},
        {"device file does not open", 0, 0},
        {"first event not made", 1, 1},
        {"second event not made", 1, 2},
    };
    for (const auto& c : cases) {
        FakeUsbPrinter device{kPrinter1};
        device.FailEventNumber = c.failingEvent;
        TKVUSBPRN transport{PORT_USB_PRINTER};
        PORTCONFIG config = PrinterConfig(c.index);
        transport.SetConfig(&config);
        EXPECT_EQ(0, transport.Open()) << c.what;
        EXPECT_EQ(0, device.OpenHandles()) << c.what;
    }
}

// A 1-byte read asks the device for a whole 512-byte unit and keeps the unused "ELLO". The 10-byte
// read is then served only from those 4 kept bytes, with no device request, even though it asked
// for more.
TEST_F(UsbPrinterTest, SmallReadsAreServedFromTheReadAheadBuffer) {
    OpenPrinter();
    printer.Reads = {{"HELLO"}};
    EXPECT_EQ("H", Read(1));
    EXPECT_EQ(Log{"read 512"}, printer.TakeLog());
    EXPECT_EQ("ELLO", Read(10));
    EXPECT_EQ(Log{}, printer.TakeLog()); // the device is not read

    // Kept bytes survive closing the device.
    printer.Reads = {{"ab"}};
    EXPECT_EQ("a", Read(1));
    usb.Close();
    EXPECT_EQ("b", Read(1));
}

// The requested size is rounded down to whole 512-byte units with one unit at least: 1, 511 and
// 512 ask 512; 1000 is 1.95 units and still asks 512; 1100 is 2.15 units and asks 1024. No reads
// are queued, so each request gets nothing back and still returns 1.
TEST_F(UsbPrinterTest, ReadsAskForWholeUnitsOf512Bytes) {
    struct Case {
        int length;
        const char* asked;
    } cases[] = {{1, "read 512"},
                 {511, "read 512"},
                 {512, "read 512"},
                 {1000, "read 512"},
                 {1100, "read 1024"}};
    OpenPrinter();
    for (const auto& c : cases) {
        int result = 0;
        Read(c.length, &result);
        EXPECT_EQ(1, result) << c.length;
        EXPECT_EQ(Log{c.asked}, printer.TakeLog()) << c.length;
    }
}

// Each PrinterIo row reads as data, driver count, polls before completion, error. "late" completes
// after 3 polls and is still delivered. A removal or an abort ends the wait with no bytes and
// return 1, and nothing is kept for later.
TEST_F(UsbPrinterTest, ReadsThatWaitOrFail) {
    OpenPrinter();
    printer.Reads = {{"late", 0, 3}};
    EXPECT_EQ("late", Read(600));

    // Removed during the read: the wait ends, nothing is delivered.
    printer.Reads = {{"", 0, 2, ERROR_DEVICE_NOT_CONNECTED}};
    int result = 0;
    EXPECT_EQ("", Read(600, &result));
    EXPECT_EQ(1, result);

    printer.Reads = {{"", 0, 1, ERROR_OPERATION_ABORTED}};
    EXPECT_EQ("", Read(1, &result));
    EXPECT_EQ(1, result);
    EXPECT_EQ(0u, usb.Device().ReadAheadCount());
}

// The read deadline is bytes x ReadTotalMultiplier + ReadTotalConstant: 1 x 50 + 100 = 150 ms. The
// device never answers, so the read must be cancelled at that deadline rather than held for
// INT_MAX polls. It returns 1 with nothing delivered.
TEST_F(UsbPrinterTest, ASilentPrinterHoldsAReadOnlyForTheReadTimeouts) {
    PORTCONFIG config = PrinterConfig(1);
    config.ReadTotalMultiplier = 50;
    config.ReadTotalConstant = 100;
    ASSERT_EQ(1, usb.SetConfig(&config));
    OpenPrinter();
    printer.Reads = {{"never", 0, INT_MAX}};
    long long start = clock.NowMs();
    int result = 0;
    EXPECT_EQ("", Read(1, &result));
    EXPECT_EQ(1, result);
    EXPECT_GE(clock.NowMs() - start, 150) << "1 byte x 50 ms + 100 ms";
    EXPECT_LT(clock.NowMs() - start, 1000);
    Log log = printer.TakeLog();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "cancel")) << "cancelled, then waited";
    EXPECT_EQ(0u, usb.Device().ReadAheadCount());
}

// Used below to look for the fake driver's error lines in a log.
bool Contains(const Log& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Joins log lines with ", " for failure messages: {"a", "b"} gives "a, b".
std::string Joined(const Log& log) {
    std::string all;
    for (const auto& line : log)
        all += (all.empty() ? "" : ", ") + line;
    return all;
}

// A driver that keeps an operation even after it was cancelled: the caller
// is held only for a bounded time, the kept OVERLAPPED is not used again
// while the driver holds it, and later reads and writes still work.
TEST_F(UsbPrinterTest, AnOperationTheDriverKeepsAfterCancellingIsLeftToIt) {
    PORTCONFIG config = PrinterConfig(1);
    config.ReadTotalMultiplier = 50;
    config.ReadTotalConstant = 100;
    ASSERT_EQ(1, usb.SetConfig(&config));
    struct Row {
        const char* what;
        bool write; // else a read
    };
    const Row rows[] = {{"read kept", false}, {"write kept", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        OpenPrinter();
        PrinterIo kept;
        kept.PendingPolls = INT_MAX;
        kept.KeptWhenCancelled = true;
        long long start = clock.NowMs();
        int result = -1;
        if (r.write) {
            printer.Writes = {kept};
            // With nothing reported taken the write fails, and the held write stays with the
            // driver until FinishKeptWrites.
            printer.TakenCount = 0;
            int written = -1;
            result = Write(10, &written);
            // While the driver holds a write, further writes are refused (see the next test), so
            // it is released before the write this row makes later.
            printer.FinishKeptWrites(); // the next write waits for that
        } else {
            printer.Reads = {kept};
            EXPECT_EQ("", Read(1, &result));
        }
        // Deadline, then at most 2000 polls of 1 ms for the cancel to settle.
        EXPECT_LT(clock.NowMs() - start, 2000 + 2200);
        Log log = printer.TakeLog();
        EXPECT_FALSE(Contains(log, "endless wait")) << Joined(log);

        // The same object reads and writes again.
        printer.Reads = {{"next"}};
        EXPECT_EQ("n", Read(1, &result));
        EXPECT_EQ(1, result);
        // The printer then reports all 3 bytes taken, so the write below counts as a full success.
        printer.TakenCount = 3;
        int written = -1;
        EXPECT_EQ(1, Write(3, &written));
        log = printer.TakeLog();
        EXPECT_FALSE(Contains(log, "OVERLAPPED reused while pending")) << Joined(log);
        EXPECT_EQ(1, usb.Close());
        EXPECT_EQ(0, printer.OpenHandles()) << "nothing left open";
        // The 1-byte read of "next" left "ext" in the read-ahead buffer. Draining it here makes
        // the next row's first read go to the device.
        Read(10); // empties the read-ahead buffer for the next row
    }
}

// The driver keeps a write after its cancellation and sends its bytes
// later: they are the ones the caller gave, whatever the caller's buffer
// holds by then, and no other write reaches the driver meanwhile.
TEST_F(UsbPrinterTest, AWriteTheDriverKeepsSendsItsOwnCopyAndIsNotFollowed) {
    OpenPrinter();
    PrinterIo kept;
    kept.PendingPolls = INT_MAX;
    kept.KeptWhenCancelled = true;
    printer.Writes = {kept};
    printer.TakenCount = 0;
    std::string caller = "0123456789";
    int written = -1;
    usb.Write(0, reinterpret_cast<const BYTE*>(caller.data()), 10, &written);
    EXPECT_EQ(0, written);
    // Nothing was taken, yet unlike OverdueWriteOfWhichNothingWasTakenIsTriedOnceMore there is no
    // second "write 10": a held write is not retried.
    EXPECT_EQ((Log{"set 11", "write 10", "cancel", "set 20", "get 12", "set 21"}),
              printer.TakeLog())
        << "no retry while the first write is held";
    // The buffer is overwritten before the driver finishes. Sent still holding the digits
    // afterwards shows the transport handed the driver its own copy.
    caller.assign(10, 'X'); // the caller's buffer is the caller's again

    // Refused with an empty log: no request at all reaches the driver while the first write is
    // held.
    EXPECT_EQ(0, Write(3, &written)) << "another write while it is held";
    EXPECT_EQ(0, written);
    EXPECT_EQ(Log{}, printer.TakeLog());

    printer.FinishKeptWrites();
    EXPECT_EQ("0123456789", printer.Sent);
    printer.TakenCount = 3;
    EXPECT_EQ(1, Write(3, &written)) << "once the driver has let go";
    EXPECT_EQ("0123456789www", printer.Sent);

    // Closed while the driver still holds a write: nothing stays open, and
    // the next open writes again.
    printer.Writes = {kept};
    printer.TakenCount = 0;
    Write(4, &written);
    // Close returns 1 and releases every handle even though the driver still holds the write from
    // the line above.
    EXPECT_EQ(1, usb.Close());
    EXPECT_EQ(0, printer.OpenHandles());
    OpenPrinter();
    printer.TakenCount = 2;
    EXPECT_EQ(1, Write(2, &written));
    EXPECT_EQ(1, usb.Close());
    EXPECT_EQ(0, printer.OpenHandles());
}

// The driver's own count of 7 is ignored. written comes from the printer's answer to "get 12", and
// since the write completed in time there is no cancel.
TEST_F(UsbPrinterTest, WriteCompletedInTimeTakesThePrintersCount) {
    OpenPrinter();
    printer.Writes = {{"", 7, 2}}; // the driver says 7 after two polls
    printer.TakenCount = 10;       // the printer says 10
    int written = -1;
    EXPECT_EQ(1, Write(10, &written));
    EXPECT_EQ(10, written);
    EXPECT_EQ((Log{"set 11", "write 10", "get 12"}), printer.TakeLog());
}

// The printer took 6 of the 10 bytes: written reports 6, but the call returns 0.
TEST_F(UsbPrinterTest, WriteThePrinterTookInPartIsNotASuccess) {
    OpenPrinter();
    printer.TakenCount = 6;
    int written = -1;
    EXPECT_EQ(0, Write(10, &written));
    EXPECT_EQ(6, written);
}

// Deadline 10 bytes x 10 + 2000 = 2100 ms; the upper bound of 2110 shows the wait ends close to
// that deadline. The printer reports all 10 taken, so the call succeeds.
TEST_F(UsbPrinterTest, OverdueWriteAsksThePrinterWhatItTook) {
    PORTCONFIG config = PrinterConfig(1, 10, 2000);
    usb.SetConfig(&config);
    OpenPrinter();
    printer.Writes = {{"", 0, INT_MAX}};
    printer.TakenCount = 10;
    long long start = clock.NowMs();
    int written = -1;
    EXPECT_EQ(1, Write(10, &written));
    EXPECT_EQ(10, written);
    EXPECT_GT(clock.NowMs() - start, 2100); // 10 x 10 + 2000 ms
    EXPECT_LT(clock.NowMs() - start, 2110);
    // The stalled write is cancelled before the printer is asked; no retry.
    EXPECT_EQ((Log{"set 11", "write 10", "cancel", "set 20", "get 12"}), printer.TakeLog());
}

// When the printer reports 0 taken, the write is tried once more. The second try is already past
// the shared deadline, so it is cancelled at its first poll and the call returns 0.
TEST_F(UsbPrinterTest, OverdueWriteOfWhichNothingWasTakenIsTriedOnceMore) {
    OpenPrinter();
    printer.Writes = {{"", 0, INT_MAX}, {"", 0, INT_MAX}};
    printer.TakenCount = 0;
    int written = -1;
    EXPECT_EQ(0, Write(10, &written));
    EXPECT_EQ(0, written);
    Log expected = {"set 11", "write 10", "cancel", "set 20", "get 12", "set 21",
                    // The retry keeps the first deadline: it ends at its first poll.
                    "write 10", "cancel", "set 20", "get 12", "set 21"};
    EXPECT_EQ(expected, printer.TakeLog());
}

// A driver error ends the wait at its first poll, with no cancel. The printer is still asked, so
// written is its 4, but the call returns 0.
TEST_F(UsbPrinterTest, DriverFailureEndsTheWaitAtOnce) {
    OpenPrinter();
    printer.Writes = {{"", 0, 1, ERROR_GEN_FAILURE}};
    printer.TakenCount = 4;
    long long start = clock.NowMs();
    int written = -1;
    EXPECT_EQ(0, Write(10, &written));
    EXPECT_EQ(4, written);
    EXPECT_LT(clock.NowMs() - start, 10);
    EXPECT_EQ((Log{"set 11", "write 10", "set 20", "get 12"}), printer.TakeLog());
}

// Each row fails one vendor request, and the sequence stops right after that request. With 0x11
// failing, the data write is never issued. Every row leaves written at 0.
TEST_F(UsbPrinterTest, FailedVendorRequestsFailTheWrite) {
    struct Case {
        uint8_t failing;
        Log log;
    } cases[] = {
        {0x11, {"set 11"}},
        {0x20, {"set 11", "write 10", "cancel", "set 20"}},
        {0x12, {"set 11", "write 10", "cancel", "set 20", "get 12"}},
        {0x21, {"set 11", "write 10", "cancel", "set 20", "get 12", "set 21"}},
    };
    OpenPrinter();
    for (const auto& c : cases) {
        printer.FailingRequests = {c.failing};
        printer.Writes = {{"", 0, INT_MAX}};
        int written = -1;
        EXPECT_EQ(0, Write(10, &written)) << int(c.failing);
        EXPECT_EQ(0, written) << int(c.failing);
        EXPECT_EQ(c.log, printer.TakeLog()) << int(c.failing);
    }
}

// Advances the fake clock until its low 32 bits sit 500 ms below 2^32. The 2000 ms write deadline
// then spans the wrap, and the wait must still last 2000 to 2010 ms rather than end at once or run
// on.
TEST_F(UsbPrinterTest, DeadlineCountsAcrossATickCounterWrap) {
    clock.Advance((0x100000000LL - (clock.NowMs() & 0xFFFFFFFFLL)) - 500); // 500 ms before wrap
    OpenPrinter();
    printer.Writes = {{"", 0, INT_MAX}};
    printer.TakenCount = 10;
    long long start = clock.NowMs();
    Write(10, nullptr);
    EXPECT_GT(clock.NowMs() - start, 2000);
    EXPECT_LT(clock.NowMs() - start, 2010);
}

// A write before Open, and a zero-length write after it, both return 0 with written 0, and neither
// sends any request.
TEST_F(UsbPrinterTest, ClosedDeviceAndEmptyWrites) {
    int written = -1;
    EXPECT_EQ(0, Write(10, &written));
    EXPECT_EQ(0, written);
    EXPECT_EQ(Log{}, printer.TakeLog());
    OpenPrinter();
    written = -1;
    EXPECT_EQ(0, Write(0, &written));
    EXPECT_EQ(0, written);
    EXPECT_EQ(Log{}, printer.TakeLog());
}

// Fails while closed. Once open it sends the single request 7F, and fails when the printer rejects
// that request.
TEST_F(UsbPrinterTest, DeviceControlIsVendorRequest7F) {
    EXPECT_EQ(0, usb.SendDeviceControl());
    OpenPrinter();
    EXPECT_EQ(1, usb.SendDeviceControl());
    EXPECT_EQ(Log{"set 7F"}, printer.TakeLog());
    printer.FailingRequests = {0x7F};
    EXPECT_EQ(0, usb.SendDeviceControl());
}

// Replaces the DOS-name lookup: the first interface gets the double-null list USB001, PRN7; the
// second gets USB002; the third gets 0. Each name gets its own line, headed by the interface's
// index as USB000, USB001 and so on. The failed third interface prints its index with no name and
// ends the listing, so "usb#three" is never asked. The asked names lack the leading "\\?\" prefix.
TEST(UsbPrinterListing, OneLinePerDosNameUntilANameCannotBeFound) {
    FakeSetupApi setup;
    setup.AddInterface(kUsbPrintInterfaceClass, "\\\\?\\usb#zero");
    setup.AddInterface(kUsbPrintInterfaceClass, "\\\\?\\usb#one");
    setup.AddInterface(kUsbPrintInterfaceClass, "\\\\?\\usb#two");
    setup.AddInterface(kUsbPrintInterfaceClass, "\\\\?\\usb#three");
    seam::Override<seam::DosDevices> dos;
    std::vector<std::string> asked;
    dos->QueryDosDeviceA = [&](LPCSTR name, LPSTR target, DWORD size) -> DWORD {
        asked.push_back(name);
        EXPECT_EQ(4096u, size);
        std::string list;
        if (asked.size() == 1)
            list = std::string("USB001\0PRN7\0\0", 13);
        else if (asked.size() == 2)
            list = std::string("USB002\0\0", 8);
        else
            return 0;
        std::memcpy(target, list.data(), list.size());
        return static_cast<DWORD>(list.size());
    };
    FILE* out = std::tmpfile();
    ASSERT_NE(nullptr, out);
    WriteUsbPrinterListing(out);
    std::rewind(out);
    char text[1024] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ("  USB Port          USB000          USB001\n"
              "  USB Port          USB000          PRN7\n"
              "  USB Port          USB001          USB002\n"
              "  USB Port          USB002\n",
              std::string(text, n));
    EXPECT_EQ((std::vector<std::string>{"usb#zero", "usb#one", "usb#two"}), asked);
    EXPECT_EQ(0, setup.OpenLists());
}

// Values of an unopened transport: it keeps no send or receive queue, so the set calls succeed
// while the get calls stay 0, and flow-control bypass is refused.
TEST(UsbPrinterConstants, AnswersOfAnAdapterWithoutQueues) {
    TKVUSBPRN usb{PORT_USB_PRINTER};
    EXPECT_EQ(0, usb.IsOpen());
    EXPECT_EQ(1, usb.IsReady());
    EXPECT_EQ(0, usb.GetHandle());
    EXPECT_EQ(0, usb.GetSendPending());
    EXPECT_EQ(1, usb.SetSendBlockSize(5));
    EXPECT_EQ(0, usb.GetSendBlockSize());
    EXPECT_EQ(1, usb.SetReceiveBlockSize(5));
    EXPECT_EQ(0, usb.GetReceiveBlockSize());
    EXPECT_EQ(0, usb.GetReceivedCount());
    EXPECT_EQ(0, usb.SetFlowControlBypass(1));
}

} // namespace
