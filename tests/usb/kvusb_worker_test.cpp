// The USB driver transport in worker mode: bytes queued by Write and drained
// by the send worker, bytes read by the receive worker and queued for Read.
// The workers are real threads; the waits here are bounded polls.
#include "usb/kvusb.h"

#include "tests/port/recording_transport.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_clock.h"
#include "tests/usb/fake_maker_driver.h"
#include "tests/support/fake_setup_api.h"
#include "tests/usb/usb_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace {

using testing_support::Eventually;

class UsbWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PORTCONFIG config = UsbConfig(0, 2, 0);
        usb.SetConfig(&config);
        ASSERT_EQ(1, usb.Open());
    }
    void TearDown() override {
        EXPECT_EQ(1, usb.Close());
        EXPECT_EQ(0, driver.OpenHandles());
    }

    int Write(const std::string& bytes) {
        int written = -1;
        int result = usb.Write(0, reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<int>(bytes.size()), &written);
        EXPECT_EQ(result ? static_cast<int>(bytes.size()) : 0, written);
        return result;
    }

    // The driver has the bytes a moment before the worker counts them sent,
    // and on the fake clock the pause before a close does not wait for that.
    bool Delivered(Channel channel, const std::string& bytes) {
        return Eventually(
            [&] { return driver.Written(0, channel) == bytes && usb.GetSendPending() == 0; });
    }

    testing_support::FakeClock clock;
    FakeSetupApi setup;
    FakeMakerDriver driver;
    TKVUSB usb{PORT_USB_DRIVER};
};

TEST_F(UsbWorkerTest, QueuedWritesAreDrainedInBlockSizePieces) {
    usb.SetSendBlockSize(4);
    EXPECT_EQ(1, Write("0123456789"));
    ASSERT_TRUE(Eventually([&] { return driver.Written(0, KV).size() == 10; }));
    EXPECT_EQ("0123456789", driver.Written(0, KV));
    EXPECT_EQ((std::vector<DWORD>{4, 4, 2}), driver.Device(0).WriteSizes);
    EXPECT_TRUE(Eventually([&] { return usb.GetSendPending() == 0; }));
}

TEST_F(UsbWorkerTest, ReceivedBytesWaitInTheQueueUntilRead) {
    driver.Send(0, KV, "ABC");
    ASSERT_TRUE(Eventually([&] { return usb.GetReceivedCount() == 3; }));
    BYTE buffer[8] = {};
    int got = -1;
    EXPECT_EQ(0, usb.Read(buffer, 8, &got)); // fewer than asked
    EXPECT_EQ(3, got);
    EXPECT_EQ("ABC", std::string(reinterpret_cast<char*>(buffer), 3));
    EXPECT_EQ(0, usb.GetReceivedCount());

    driver.Send(0, KV, "xy");
    ASSERT_TRUE(Eventually([&] { return usb.GetReceivedCount() == 2; }));
    usb.ClearReceive();
    EXPECT_EQ(0, usb.GetReceivedCount());
}

TEST_F(UsbWorkerTest, DriverWriteTimeoutCountsWhatTheDeviceTook) {
    usb.SetSendBlockSize(8);
    driver.Device(0).Writes = {{3, ERROR_SEM_TIMEOUT}};
    driver.Device(0).Transferred = 3;
    EXPECT_EQ(1, Write("abcdefgh"));
    // The rest of the piece goes in the next turn.
    ASSERT_TRUE(Delivered(KV, "abcdefgh"));
    EXPECT_EQ((std::vector<DWORD>{8, 5}), driver.Device(0).WriteSizes);
}

TEST_F(UsbWorkerTest, RunningWorkersMoveToTheOtherChannel) {
    PORTCONFIG toDm = UsbConfig(0, 1, 0);
    EXPECT_EQ(1, usb.SetConfig(&toDm));
    EXPECT_EQ(1, Write("dm"));
    ASSERT_TRUE(Delivered(DM, "dm"));
    EXPECT_EQ("", driver.Written(0, KV));
}

TEST_F(UsbWorkerTest, FullQueueRefusesABlockAndClearSendEmptiesIt) {
    // The device takes nothing, and the worker takes one byte at a time: it
    // keeps retrying that byte while the rest stays queued.
    driver.Device(0).TakesNothing = true;
    usb.SetSendBlockSize(1);
    EXPECT_EQ(1, Write(std::string(3000, 'a')));
    EXPECT_EQ(1, Write(std::string(2000, 'b'))); // under 4096 queued: accepted
    EXPECT_EQ(0, Write("c"));                    // 4096 or more queued: refused
    EXPECT_EQ(5000, usb.GetSendPending());

    usb.ClearSend();
    EXPECT_TRUE(Eventually([&] { return usb.GetSendPending() == 0; }));
    EXPECT_EQ(1, Write("d")); // room again
    EXPECT_EQ(0, usb.Close()) << "the device never took the last block";
}

TEST_F(UsbWorkerTest, CloseEndsBothWorkersWithBytesStillQueued) {
    driver.Device(0).TakesNothing = true;
    EXPECT_EQ(1, Write("never taken"));
    driver.Send(0, KV, "late");
    EXPECT_EQ(0, usb.Close()) << "the queued bytes never reached the device";
    EXPECT_EQ(0, usb.IsOpen());
    EXPECT_EQ(0, usb.GetSendPending());
    // Open again in worker mode: new workers start and drain as before.
    driver.Device(0).TakesNothing = false;
    ASSERT_EQ(1, usb.Open());
    EXPECT_EQ(1, Write("again"));
    EXPECT_TRUE(Delivered(KV, "again"));
}

// What takes the place of a destroyed transport in its memory: any call a
// worker still makes on the old object lands here and is counted.
class Tripwire : public RecordingTransport {
  public:
    Tripwire() : RecordingTransport(PORT_USB_DRIVER) {}
    int IsOpen() override { return ++OwnerCalls, 0; }
    int GetSendBlockSize() override { return ++OwnerCalls, 1; }
    int GetReceiveBlockSize() override { return ++OwnerCalls, 1; }
    int GetReceivedCount() override { return ++OwnerCalls, 0; }
    std::atomic<int> OwnerCalls{0};
};
static_assert(sizeof(Tripwire) <= sizeof(TKVUSB), "the tripwire fits where the transport was");

alignas(TKVUSB) unsigned char transportMemory[sizeof(TKVUSB)];

// A send stuck in the driver's synchronous write outlives the stop limit, so
// Close gives up on the worker, and the transport is then destroyed. When
// the write comes back at last, the worker must reach nothing of the
// transport, and the channel handles it was using must have stayed open
// until then, never closed under it (their values could go to another open).
TEST(UsbWorkerLeftInTheDriver, ComesBackToNothingAndTakesItsChannelsWithIt) {
    FakeSetupApi setup;
    FakeMakerDriver driver;
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    driver.Device(0).WriteGate = gate;
    auto* usb = new (transportMemory) TKVUSB(PORT_USB_DRIVER);
    PORTCONFIG config = UsbConfig(0, 2, 0);
    usb->SetConfig(&config);
    ASSERT_EQ(1, usb->Open());
    HANDLE sender = nullptr;
    DuplicateHandle(GetCurrentProcess(), usb->SendWorker->ThreadHandle, GetCurrentProcess(),
                    &sender, SYNCHRONIZE, FALSE, 0);
    int written = 0;
    EXPECT_EQ(1, usb->Write(0, reinterpret_cast<const BYTE*>("stuck"), 5, &written));
    EXPECT_TRUE(Eventually([&] { return driver.WritesAtGate == 1; }));

    EXPECT_EQ(0, usb->Close()) << "the stuck bytes never left";
    EXPECT_EQ(2, driver.OpenHandles()) << "the channels stay with the worker in the driver";
    usb->~TKVUSB();
    auto* tripwire = new (transportMemory) Tripwire();

    SetEvent(gate);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sender, 10000)) << "the worker ends";
    EXPECT_EQ(0, tripwire->OwnerCalls) << "calls the worker made on the destroyed transport";
    EXPECT_EQ(0, driver.OpenHandles()) << "its channels are closed once it has ended";
    tripwire->~Tripwire();
    CloseHandle(sender);
    CloseHandle(gate);
}

} // namespace
