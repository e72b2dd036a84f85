// A serial or parallel port that fails to open, whichever step fails, leaves
// nothing open behind it and notes why where it can tell.
#include "port/failure_cause.h"
#include "serial/kvcom.h"
#include "serial/kvlpt.h"
#include "tests/serial/fake_port_device.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Port { Com, Lpt };

// One failing case: the transport, the step name FakePortDevice is told to fail, the DirectIo
// value, and the text FailureCause must then hold.
struct Row {
    Port port;
    const char* failure;
    int direct;
    const char* cause;
};

// Builds a fresh fake device and clears the cause for each row, so nothing carries over from the
// previous one. The device must end up closed for every failed step except CreateFileA, since a
// failed CreateFileA yields no handle to close.
template <class Transport> void ExpectNothingLeftOpen(const Row& row, int handle) {
    FakePortDevice device;
    const std::string failure = row.failure;
    device.FailOn(failure);
    ClearFailureCause();
    Transport port(handle);
    PORTCONFIG config = {};
    config.DirectIo = row.direct;
    port.SetConfig(&config);
    EXPECT_EQ(0, port.Open()) << failure;
    EXPECT_EQ(0, port.IsOpen()) << failure;
    EXPECT_EQ(failure != "CreateFileA", device.DeviceClosed) << failure;
    EXPECT_EQ(nullptr, port.SendOverlapped.hEvent) << failure;
    EXPECT_EQ(nullptr, port.RecvOverlapped.hEvent) << failure;
    EXPECT_EQ(nullptr, port.SendWorker) << failure;
    EXPECT_EQ(nullptr, port.RecvWorker) << failure;
    EXPECT_STREQ(row.cause, FailureCause()) << failure;
}

// Only serial opens in direct mode note a cause. The event steps run with DirectIo 0, and they,
// like every parallel failure, leave the cause empty.
TEST(SerialAndParallel, AFailedOpenLeavesNothingOpen) {
    const char* kMissing = "the serial port does not exist";
    const char* kRefused = "the serial port refused its line settings";
    const Row rows[] = {
        // port, what fails, direct mode, the cause noted
        {Port::Com, "CreateFileA", 1, kMissing},
        {Port::Com, "SetCommState", 1, kRefused},
        {Port::Com, "SetupComm", 1, kRefused},
        {Port::Com, "PurgeComm", 1, kRefused},
        {Port::Com, "SetCommTimeouts", 1, kRefused},
        {Port::Com, "first event", 0, ""},
        {Port::Com, "second event", 0, ""},
        {Port::Lpt, "CreateFileA", 1, ""},
        {Port::Lpt, "SetCommTimeouts", 1, ""},
        {Port::Lpt, "first event", 0, ""},
        {Port::Lpt, "second event", 0, ""},
    };
    for (const Row& row : rows) {
        if (row.port == Port::Com)
            ExpectNothingLeftOpen<TKVCOM>(row, 0);
        else
            ExpectNothingLeftOpen<TKVLPT>(row, 1);
    }
}

} // namespace
