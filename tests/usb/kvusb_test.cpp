// The USB driver transport in direct mode over a fake of the maker's driver.
#include "usb/kvusb.h"

#include "tests/support/fake_clock.h"
#include "tests/usb/fake_maker_driver.h"
#include "tests/support/fake_setup_api.h"
#include "tests/usb/usb_config.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using Opens = std::vector<std::pair<std::string, DWORD>>;
// Every channel open lets the driver only identify this process.
const DWORD kIdentifyOnly = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// The same path is registered as a setup-API interface member and set as the device's
// InterfacePath, so the fallback open can find the device under it.
const char kInterface[] = "\\\\?\\usb#vid_0dd4&pid_0200#5&1#{5dd901c0-bcf4-11d1-9738-008029e6a5b3}";

class UsbDriverTest : public ::testing::Test {
  protected:
    int OpenWith(const PORTCONFIG& config) {
        usb.SetConfig(&config);
        return usb.Open();
    }

    // Returns the transport's result and puts the count it reports into written.
    int Write(const std::string& bytes, int* written) {
        return usb.Write(1, reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<int>(bytes.size()), written);
    }

    // Declared before usb, so these fakes exist before the transport is built and outlive it.
    testing_support::FakeClock clock;
    FakeSetupApi setup;
    FakeMakerDriver driver;
    TKVUSB usb{PORT_USB_DRIVER};
};

// Compares only the four total-timeout fields with what the driver received.
bool SameTimeouts(const maker_driver::PortTimeouts& a, const PORTCONFIG& c) {
    return a.ReadMultiplier == c.ReadTotalMultiplier && a.ReadConstant == c.ReadTotalConstant &&
           a.WriteMultiplier == c.WriteTotalMultiplier && a.WriteConstant == c.WriteTotalConstant;
}

// Device(3) creates device 3 in the fake, so the named opens succeed. Channel 2 opens KV and then
// DM under the zero-padded number 003 and hands each one the timeouts. A second Open opens nothing
// more, and Close succeeds even on a closed port.
TEST_F(UsbDriverTest, OpensBothChannelsByNameAndHandsThemTheTimeouts) {
    driver.Device(3);
    PORTCONFIG config = UsbConfig(3, 2);
    config.ReadTotalMultiplier = 7;
    config.WriteTotalConstant = 900;
    ASSERT_EQ(1, OpenWith(config));

    EXPECT_EQ(
        (Opens{{"\\\\.\\KVUSB003\\KV", kIdentifyOnly}, {"\\\\.\\KVUSB003\\DM", kIdentifyOnly}}),
        driver.Opened());
    EXPECT_TRUE(SameTimeouts(driver.Device(3).Timeouts[KV], config));
    EXPECT_TRUE(SameTimeouts(driver.Device(3).Timeouts[DM], config));
    EXPECT_EQ(1, usb.IsOpen());
    EXPECT_NE(-1, usb.GetHandle());

    EXPECT_EQ(1, usb.Open()); // already open
    EXPECT_EQ(2u, driver.Opened().size());

    EXPECT_EQ(1, usb.Close());
    EXPECT_EQ(0, usb.IsOpen());
    EXPECT_EQ(0, driver.OpenHandles());
    EXPECT_EQ(1, usb.Close()); // closed already
}

// Channel 0 opens only KV. Channel 2 and an unlisted value such as -5 open both channels and write
// to KV. Channel 1 opens only DM, first by name and then through the interface path with
// FILE_ATTRIBUTE_NORMAL added. Each case uses a fresh fake driver and transport, a null written
// pointer is accepted, and every handle and setup list is released afterwards.
TEST_F(UsbDriverTest, ChannelSelection) {
    struct Case {
        int channel;
        Opens opened;
        Channel writesTo;
    } cases[] = {
        // UsbChannel, channel files opened, channel that carries the bytes
        {0, {{"\\\\.\\KVUSB000\\KV", kIdentifyOnly}}, KV},
        {2, {{"\\\\.\\KVUSB000\\KV", kIdentifyOnly}, {"\\\\.\\KVUSB000\\DM", kIdentifyOnly}}, KV},
        {-5, {{"\\\\.\\KVUSB000\\KV", kIdentifyOnly}, {"\\\\.\\KVUSB000\\DM", kIdentifyOnly}}, KV},
        // DM only: the KV handle is never valid, so the interface path is
        // always looked up; the port is open once the DM channel is.
        {1,
         {{"\\\\.\\KVUSB000\\DM", kIdentifyOnly},
          {std::string(kInterface) + "\\DM", FILE_ATTRIBUTE_NORMAL | kIdentifyOnly}},
         DM},
    };
    setup.AddInterface(maker_driver::kInterfaceClass, kInterface);
    for (const auto& c : cases) {
        FakeMakerDriver fresh;
        fresh.Device(0).InterfacePath = kInterface;
        TKVUSB transport{PORT_USB_DRIVER};
        PORTCONFIG config = UsbConfig(0, c.channel);
        transport.SetConfig(&config);
        ASSERT_EQ(1, transport.Open()) << "channel " << c.channel;
        EXPECT_EQ(c.opened, fresh.Opened()) << "channel " << c.channel;
        const BYTE data[] = {'x'};
        EXPECT_EQ(1, transport.Write(0, data, 1, nullptr));
        EXPECT_EQ("x", fresh.Written(0, c.writesTo)) << "channel " << c.channel;
        transport.Close();
        EXPECT_EQ(0, fresh.OpenHandles()) << "channel " << c.channel;
    }
    EXPECT_EQ(0, setup.OpenLists());
}

// Device numbers up to 999 are used as given; 1000 and -1 both fall back to device 000.
TEST_F(UsbDriverTest, DeviceNumberOutOfRangeMeansDeviceZero) {
    struct Case {
        int usbPort;
        const char* path;
    } cases[] = {
        {999, "\\\\.\\KVUSB999\\KV"},
        {1000, "\\\\.\\KVUSB000\\KV"},
        {-1, "\\\\.\\KVUSB000\\KV"},
    };
    for (const auto& c : cases) {
        FakeMakerDriver fresh;
        TKVUSB transport{PORT_USB_DRIVER};
        PORTCONFIG config = UsbConfig(c.usbPort, 0);
        transport.SetConfig(&config);
        transport.Open();
        ASSERT_FALSE(fresh.Opened().empty());
        EXPECT_EQ(c.path, fresh.Opened().front().first) << "UsbPort " << c.usbPort;
    }
}

// Device 1 refuses its symbolic names, so after both named opens fail the transport enumerates
// present device interfaces and takes member index 1, the same as the device number. It opens KV
// and DM under that path with FILE_ATTRIBUTE_NORMAL; the first member is never tried.
TEST_F(UsbDriverTest, FallsBackToTheInterfacePathOfTheSameMemberIndex) {
    setup.AddInterface(maker_driver::kInterfaceClass, "\\\\?\\first");
    setup.AddInterface(maker_driver::kInterfaceClass, kInterface);
    driver.Device(1).SymbolicNames = false;
    driver.Device(1).InterfacePath = kInterface;

    ASSERT_EQ(1, OpenWith(UsbConfig(1, 2)));
    Opens expected = {{"\\\\.\\KVUSB001\\KV", kIdentifyOnly},
                      {"\\\\.\\KVUSB001\\DM", kIdentifyOnly},
                      {std::string(kInterface) + "\\KV", FILE_ATTRIBUTE_NORMAL | kIdentifyOnly},
                      {std::string(kInterface) + "\\DM", FILE_ATTRIBUTE_NORMAL | kIdentifyOnly}};
    EXPECT_EQ(expected, driver.Opened());
    EXPECT_EQ(DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, setup.LastFlags());
    EXPECT_EQ(0, setup.OpenLists());
    usb.Close();
    EXPECT_EQ(0, driver.OpenHandles());
}

// Every failure must leave the port closed with no handle and no setup list open. SymbolicNames is
// set only for the timeouts case, so the first four cases must go through the interface path,
// while the last opens by name and fails at SetTimeouts.
TEST_F(UsbDriverTest, OpenFailures) {
    struct Case {
        const char* what;
        bool member;
        bool readable;
        std::string path;
        bool kvOpens;
        bool timeoutsFail;
    } cases[] = {
        {"no interface member", false, true, kInterface, true, false},
        {"interface path unreadable", true, false, kInterface, true, false},
        {"interface path too long to use", true, true, "\\\\?\\" + std::string(600, 'x'), true,
         false},
        {"channel does not open", true, true, kInterface, false, false},
        {"SetTimeouts refused", true, true, kInterface, true, true},
    };
    for (const auto& c : cases) {
        FakeSetupApi lookup;
        if (c.member)
            lookup.AddInterface(maker_driver::kInterfaceClass, c.path, c.readable);
        FakeMakerDriver fresh;
        FakeUsbDevice& device = fresh.Device(0);
        device.SymbolicNames = c.timeoutsFail; // the timeouts case opens by name
        device.InterfacePath = c.path;
        device.Opens[KV] = c.kvOpens;
        if (c.timeoutsFail)
            device.Failing.insert(maker_driver::kSetTimeouts);
        TKVUSB transport{PORT_USB_DRIVER};
        PORTCONFIG config = UsbConfig(0, 2);
        transport.SetConfig(&config);
        EXPECT_EQ(0, transport.Open()) << c.what;
        EXPECT_EQ(0, transport.IsOpen()) << c.what;
        EXPECT_EQ(0, fresh.OpenHandles()) << c.what;
        EXPECT_EQ(0, lookup.OpenLists()) << c.what;
    }
}

// While the port is open, SetConfig sends the new timeouts at once, and 1234 reaches the KV
// channel.
TEST_F(UsbDriverTest, SetConfigWhileOpenSendsTheTimeoutsAtOnce) {
    ASSERT_EQ(1, OpenWith(UsbConfig(0, 0)));
    PORTCONFIG changed = UsbConfig(0, 0, 0);
    changed.WriteTotalConstant = 1234;
    EXPECT_EQ(1, usb.SetConfig(&changed));
    EXPECT_EQ(1234u, driver.Device(0).Timeouts[KV].WriteConstant);

    // Refused: result 0, the port stays open, the new values are kept and
    // reach the driver at the next open.
    driver.Device(0).Failing.insert(maker_driver::kSetTimeouts);
    changed.WriteTotalConstant = 4321;
    EXPECT_EQ(0, usb.SetConfig(&changed));
    EXPECT_EQ(1, usb.IsOpen());
    usb.Close();
    driver.Device(0).Failing.clear();
    // The direct flag changed only by a SetConfig made while closed.
    PORTCONFIG direct = changed;
    direct.DirectIo = 1;
    usb.SetConfig(&direct);
    ASSERT_EQ(1, usb.Open());
    EXPECT_EQ(4321u, driver.Device(0).Timeouts[KV].WriteConstant);
}

// Traces for the 10-byte write: a partial first call taking 3 is followed by a call for the
// remaining 7; on ERROR_SEM_TIMEOUT the driver's transferred count (6) replaces the 4 the call
// took, or the 4 is kept if that request fails. A call that succeeds with part (8) is not retried
// and returns 0. Against the 60 ms budget, six refused calls of 10 bytes fit before it runs out.
TEST_F(UsbDriverTest, DirectWrites) {
    struct Case {
        const char* what;
        std::deque<WriteOutcome> outcomes;
        DWORD transferred;
        bool transferredFails;
        int result;
        int written;
        std::vector<DWORD> asked; // the length of each write call
    } cases[] = {
        {"taken whole", {}, 0, false, 1, 10, {10}},
        {"first call partial, second the rest", {{3, ERROR_GEN_FAILURE}}, 0, false, 1, 10, {10, 7}},
        {"driver write timeout", {{4, ERROR_SEM_TIMEOUT}}, 6, false, 0, 6, {10}},
        {"driver write timeout, no count from the driver",
         {{4, ERROR_SEM_TIMEOUT}},
         0,
         true,
         0,
         4,
         {10}},
        {"call succeeds with part", {{8, 0}}, 0, false, 0, 8, {10}},
        // Budget: 10 bytes x 1 ms + 50 ms; a failed call waits 10 ms.
        {"budget used up", std::deque<WriteOutcome>(100, WriteOutcome{0, ERROR_GEN_FAILURE}), 0,
         false, 0, 0, std::vector<DWORD>(6, 10)},
    };
    for (const auto& c : cases) {
        FakeMakerDriver fresh;
        FakeUsbDevice& device = fresh.Device(0);
        device.Writes = c.outcomes;
        device.Transferred = c.transferred;
        if (c.transferredFails)
            device.Failing.insert(maker_driver::kGetTransferredCount);
        TKVUSB transport{PORT_USB_DRIVER};
        PORTCONFIG config = UsbConfig(0, 0);
        transport.SetConfig(&config);
        ASSERT_EQ(1, transport.Open());
        int written = -1;
        EXPECT_EQ(c.result,
                  transport.Write(0, reinterpret_cast<const BYTE*>("0123456789"), 10, &written))
            << c.what;
        EXPECT_EQ(c.written, written) << c.what;
        EXPECT_EQ(c.asked, fresh.Device(0).WriteSizes) << c.what;
    }
}

// A closed port, a zero write length and a negative read length all return 0 and still set the
// count to 0.
TEST_F(UsbDriverTest, WriteAndReadOnAClosedPortOrWithNoLength) {
    int count = -1;
    EXPECT_EQ(0, Write("abc", &count));
    EXPECT_EQ(0, count);
    BYTE buffer[4];
    count = -1;
    EXPECT_EQ(0, usb.Read(buffer, 4, &count));
    EXPECT_EQ(0, count);

    ASSERT_EQ(1, OpenWith(UsbConfig(0, 0)));
    count = -1;
    EXPECT_EQ(0, usb.Write(0, buffer, 0, &count));
    EXPECT_EQ(0, count);
    count = -1;
    EXPECT_EQ(0, usb.Read(buffer, -1, &count));
    EXPECT_EQ(0, count);
}

// Five bytes are queued. Reading 2 fills the request and returns 1. Reading 10 gets the remaining
// 3 and returns 0 because fewer arrived than were asked for within the timeouts. A third read
// finds nothing and reports 0.
TEST_F(UsbDriverTest, DirectReadDeliversWhatArrivedWithinTheTimeouts) {
    ASSERT_EQ(1, OpenWith(UsbConfig(0, 0)));
    driver.Send(0, KV, "12345");
    BYTE buffer[10] = {};
    int got = -1;
    EXPECT_EQ(1, usb.Read(buffer, 2, &got));
    EXPECT_EQ(2, got);
    EXPECT_EQ(0, usb.Read(buffer, 10, &got));
    EXPECT_EQ(3, got);
    EXPECT_EQ("345", std::string(reinterpret_cast<char*>(buffer), 3));
    EXPECT_EQ(0, usb.Read(buffer, 10, &got));
    EXPECT_EQ(0, got);
}

// Both calls return 0 on a closed port; when open, a not-ready status makes IsReady 0, the busy
// status does not, and failing requests make both calls return 0.
TEST_F(UsbDriverTest, ReadinessAndDeviceControl) {
    EXPECT_EQ(0, usb.IsReady());
    EXPECT_EQ(0, usb.SendDeviceControl());
    ASSERT_EQ(1, OpenWith(UsbConfig(0, 0)));
    EXPECT_EQ(1, usb.IsReady());
    EXPECT_EQ(1, usb.SendDeviceControl());
    driver.Device(0).Status = maker_driver::kStatusNotReady;
    EXPECT_EQ(0, usb.IsReady());
    driver.Device(0).Status = maker_driver::kStatusBusy; // busy still takes data
    EXPECT_EQ(1, usb.IsReady());
    driver.Device(0).Failing = {maker_driver::kGetStatus, maker_driver::kDeviceControl};
    EXPECT_EQ(0, usb.IsReady());
    EXPECT_EQ(0, usb.SendDeviceControl());
}

// The probe answers 1 only while the port is open and the device is still present.
TEST_F(UsbDriverTest, RemovalProbe) {
    EXPECT_EQ(0, usb.ProbeRemoval()); // closed: nothing answers
    ASSERT_EQ(1, OpenWith(UsbConfig(0, 0)));
    EXPECT_EQ(1, usb.ProbeRemoval());
    driver.Remove(0);
    EXPECT_EQ(0, usb.ProbeRemoval());
}

// Turning the bypass on stores kBypassOn. With three busy reports, turning it off takes three
// status reads 1 ms apart, so the fake clock advances by 3 ms. A device that stays busy makes the
// call give up with 0, and so does a failing status or bypass request.
TEST_F(UsbDriverTest, Bypass) {
    EXPECT_EQ(0, usb.SetFlowControlBypass(1)); // closed
    ASSERT_EQ(1, OpenWith(UsbConfig(0, 0)));
    FakeUsbDevice& device = driver.Device(0);

    EXPECT_EQ(1, usb.SetFlowControlBypass(1));
    EXPECT_EQ(maker_driver::kBypassOn, device.Bypass);

    // Off: asked again, 1 ms apart, until the device leaves its busy state.
    device.BusyReports = 3;
    long long before = clock.NowMs();
    EXPECT_EQ(1, usb.SetFlowControlBypass(0));
    EXPECT_EQ(maker_driver::kBypassOff, device.Bypass);
    EXPECT_EQ(3, clock.NowMs() - before);

    // A device that stays busy does not hold the caller for ever.
    device.BusyReports = 1 << 30;
    EXPECT_EQ(0, usb.SetFlowControlBypass(0));

    device.BusyReports = 0;
    device.Failing.insert(maker_driver::kGetStatus);
    EXPECT_EQ(0, usb.SetFlowControlBypass(0));
    device.Failing = {maker_driver::kSetBypass};
    EXPECT_EQ(0, usb.SetFlowControlBypass(1));
}

// A change of the wall clock just after a wait began must neither cut the
// wait short nor stretch it: the direct write's budget and the bypass-off
// limit run on the tick.
TEST_F(UsbDriverTest, WaitsAreMeasuredOnTheTickNotTheWallClock) {
    struct Row {
        const char* what;
        bool bypass;        // else a direct write the device keeps refusing
        long long jumpMs;   // the wall clock moved at the first driver call
        long long expectMs; // how long the operation takes on the tick
    };
    // what, bypass, wall clock jump, time taken
    const Row rows[] = {
        {"write, clock set forward an hour", false, 3600 * 1000LL, 2000},
        {"write, clock set back an hour", false, -3600 * 1000LL, 2000},
        {"bypass off, clock set forward an hour", true, 3600 * 1000LL, 30000},
        {"bypass off, clock set back an hour", true, -3600 * 1000LL, 30000},
    };
    // Each row uses a fresh driver. The write budget is 2000 ms (multiplier 0, constant 2000), and
    // 1000 refusals at 10 ms each would outlast it. The bypass-off limit is 30000 ms, and 45000
    // busy reports at 1 ms each would outlast that too.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FakeMakerDriver fresh;
        FakeUsbDevice& device = fresh.Device(0);
        // Refusals and busy reports for well beyond the limit, not for ever.
        device.Writes = std::deque<WriteOutcome>(1000, WriteOutcome{0, ERROR_GEN_FAILURE});
        device.BusyReports = 45000;
        TKVUSB transport{PORT_USB_DRIVER};
        PORTCONFIG config = UsbConfig(0, 0);
        config.WriteTotalMultiplier = 0;
        config.WriteTotalConstant = 2000;
        transport.SetConfig(&config);
        ASSERT_EQ(1, transport.Open());

        // A second override wraps the functions already installed in the seam, so the wall clock
        // jumps once, at the first WriteFile or DeviceIoControl, and the call still reaches the
        // fake driver.
        seam::Override<seam::DeviceFiles> jumpFirst;
        bool jumped = false;
        auto jump = [&] {
            if (!jumped)
                clock.JumpWallClock(r.jumpMs);
            jumped = true;
        };
        // The previous function is copied before the assignment, so the wrapper calls it and not
        // itself.
        auto write = jumpFirst->WriteFile;
        jumpFirst->WriteFile = [&, write](HANDLE h, LPCVOID d, DWORD n, LPDWORD c, LPOVERLAPPED o) {
            jump();
            return write(h, d, n, c, o);
        };
        auto request = jumpFirst->DeviceIoControl;
        jumpFirst->DeviceIoControl = [&, request](HANDLE h, DWORD code, LPVOID in, DWORD inSize,
                                                  LPVOID out, DWORD outSize, LPDWORD returned,
                                                  LPOVERLAPPED o) {
            jump();
            return request(h, code, in, inSize, out, outSize, returned, o);
        };

        long long start = clock.NowMs();
        int written = -1;
        int result = r.bypass
                         ? transport.SetFlowControlBypass(0)
                         : transport.Write(0, reinterpret_cast<const BYTE*>("0123"), 4, &written);
        // Both operations fail with 0, and the time taken must match the tick limit however the
        // wall clock moved.
        EXPECT_EQ(0, result);
        EXPECT_GE(clock.NowMs() - start, r.expectMs);
        // The upper bound leaves 50 ms for the last wait step to overshoot the limit.
        EXPECT_LT(clock.NowMs() - start, r.expectMs + 50);
    }
}

// The defaults are 1024 for send and 256 for receive. Sizes from 1 to 65536 are accepted for
// sending and 1 to 65540 for receiving, while 0 and larger sizes are refused. A refused size
// leaves the last accepted one in place, which ends as 65536 and 65540.
TEST_F(UsbDriverTest, BlockSizeLimits) {
    EXPECT_EQ(1024, usb.GetSendBlockSize());
    EXPECT_EQ(256, usb.GetReceiveBlockSize());
    struct Case {
        int size;
        int send;
        int receive;
    } cases[] = {{1, 1, 1}, {65536, 1, 1}, {65537, 0, 1}, {65540, 0, 1}, {65541, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.send, usb.SetSendBlockSize(c.size)) << c.size;
        EXPECT_EQ(c.receive, usb.SetReceiveBlockSize(c.size)) << c.size;
    }
    EXPECT_EQ(65536, usb.GetSendBlockSize());
    EXPECT_EQ(65540, usb.GetReceiveBlockSize());
}

} // namespace
