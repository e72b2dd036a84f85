/*
 * Tests the flat port layer, a table `PortTable` indexed by handle where a create puts the
 * transport made for a type at the handle equal to that type. `PortCount` rises on every create
 * call, failed ones included, and falls on each destroy of an in-range handle, whether or not that
 * slot holds anything. Makers registered per type with `SetTransportMaker` supply the transports;
 * here each is a `RecordingTransport` that logs its calls and counts live objects.
 * `PortInitialize` and `PortFinalize` are refused while the counter is non-zero, so tests zero it
 * before finalizing. The notification windows' whole life, from initialisation to a second refused
 * registration, is exercised in one test.
 */
#include "port/flat_port.h"
#include "port/notify_windows.h"
#include "port/port_policy.h"
#include "port/transport_makers.h"
#include "tests/port/recording_transport.h"

#include <gtest/gtest.h>

#include <dbt.h>
#include <winsock2.h>

namespace {

// Registered for every type, so each successful create yields a `RecordingTransport` built with
// the handle the layer chose.
TKVCCC* MakeRecording(int handle) {
    return new RecordingTransport(handle);
}

// Every test starts with an empty port layer whose six types all have a
// recording transport, and leaves it empty again.
class FlatPort : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset();
        for (int type = 0; type < kPortTypeCount; ++type)
            SetTransportMaker(type, MakeRecording);
    }
    void TearDown() override {
        Reset();
        for (int type = 0; type < kPortTypeCount; ++type)
            SetTransportMaker(type, nullptr);
    }
    // `PortCount` is zeroed first because `PortFinalize` is refused while it is non-zero; without
    // this, transports counted by one test would survive into the next.
    static void Reset() {
        PortCount = 0;
        PortFinalize();
    }
    static RecordingTransport* At(int handle) {
        return static_cast<RecordingTransport*>(PortTable[handle]);
    }
    // Fills handles 0 to `kPortTypeCount`-1 in order, asserting that each handle equals its type;
    // later tests rely on that.
    static void CreateAll() {
        for (int type = 0; type < kPortTypeCount; ++type)
            ASSERT_EQ(type, PortCreate(type));
    }
};

TEST_F(FlatPort, CreateGivesTheTypeAsHandleAndReachesThatTransport) {
    ASSERT_EQ(3, PortCreate(3));
    EXPECT_EQ(1, PortOpen(3));
    EXPECT_EQ(3, At(3)->GetPortType());
    EXPECT_EQ(std::vector<std::string>{"Open"}, At(3)->Calls);
}

// Type 6 is one past the six types, while -1 and 256 lie outside any valid range. Each failed call
// still raises `PortCount` by one, so it reaches 3 after the three rows.
TEST_F(FlatPort, FailedCreatesStillCountAndLeaveTheTableAlone) {
    struct Row {
        int type;
        int expectedCount;
    } rows[] = {
        // type, PortCount afterwards (starting from 0; each row continues)
        {6, 1},
        {-1, 2},
        {256, 3},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(-1, PortCreate(row.type)) << "type " << row.type;
        EXPECT_EQ(row.expectedCount, PortCount) << "type " << row.type;
    }
    for (TKVCCC* entry : PortTable)
        EXPECT_EQ(nullptr, entry);
}

// The refused second create still counts, giving `PortCount` 2 with a single live transport.
TEST_F(FlatPort, SecondCreateOfATypeIsRefused) {
    ASSERT_EQ(0, PortCreate(0));
    EXPECT_EQ(-1, PortCreate(0));
    EXPECT_EQ(2, PortCount);
    EXPECT_EQ(1, RecordingTransport::Alive);
}

TEST_F(FlatPort, SeventhCreateIsRefusedWhateverTheType) {
    CreateAll();
    for (int type : {0, 3, 9})
        EXPECT_EQ(-1, PortCreate(type)) << "type " << type;
}

TEST_F(FlatPort, TypeWithoutATransportIsNotFaked) {
    SetTransportMaker(4, nullptr);
    EXPECT_EQ(-1, PortCreate(4));
    EXPECT_EQ(nullptr, PortTable[4]);
}

TEST_F(FlatPort, BadHandlesGiveMinusOneAndZeroCounts) {
    ASSERT_EQ(0, PortCreate(0));
    PORTCONFIG config = {};
    BYTE buffer[4] = {1, 2, 3, 4};
    for (int handle : {-1, 7, 255, 256, 300}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(-1, PortOpen(handle));
        EXPECT_EQ(-1, PortClose(handle));
        EXPECT_EQ(-1, PortSetConfig(handle, &config));
        int written = 99;
        EXPECT_EQ(-1, PortWrite(handle, 0, buffer, 4, &written));
        EXPECT_EQ(0, written);
        int got = 99;
        EXPECT_EQ(-1, PortRead(handle, buffer, 4, &got));
        EXPECT_EQ(0, got);
        EXPECT_EQ(-1, PortWrite(handle, 0, buffer, 4, nullptr));
        EXPECT_EQ(-1, PortRead(handle, buffer, 4, nullptr));
    }
    EXPECT_TRUE(At(0)->Calls.empty());
}

// Handle 9 is in range but empty, yet destroying it returns 1 and lowers the counter from 1 to 0,
// leaving the transport at handle 0 in place.
TEST_F(FlatPort, DestroyOutsideTheTableIsRefusedInsideItAlwaysCounts) {
    ASSERT_EQ(0, PortCreate(0));
    EXPECT_EQ(-1, PortDestroy(300));
    EXPECT_EQ(-1, PortDestroy(-1));
    EXPECT_EQ(1, PortCount);
    EXPECT_EQ(1, PortDestroy(9));
    EXPECT_EQ(0, PortCount);
    EXPECT_NE(nullptr, PortTable[0]);
}

TEST_F(FlatPort, ApplicationSequenceDeletesEveryTransport) {
    CreateAll();
    EXPECT_EQ(6, RecordingTransport::Alive);
    for (int handle = 5; handle >= 0; --handle) {
        EXPECT_EQ(1, PortDestroy(handle));
        EXPECT_EQ(nullptr, PortTable[handle]);
    }
    EXPECT_EQ(0, PortCount);
    EXPECT_EQ(0, RecordingTransport::Alive);
}

// Trace: six creates plus one refused create give 7; six destroys bring it to 1, and the transport
// at handle 5, destroyed first, is expected to remain. The extra `PortDestroy(9)` drops the
// counter to 0 so that `PortFinalize` may delete it.
TEST_F(FlatPort, AfterAFailedCreateTheFirstDestroyKeepsItsObject) {
    CreateAll();
    EXPECT_EQ(-1, PortCreate(0)); // the counter is now one above the live objects
    for (int handle = 5; handle >= 0; --handle)
        EXPECT_EQ(1, PortDestroy(handle));
    EXPECT_EQ(1, PortCount);
    EXPECT_NE(nullptr, PortTable[5]);
    EXPECT_EQ(1, RecordingTransport::Alive);
    PortFinalize(); // refused: the counter is not 0
    EXPECT_EQ(1, RecordingTransport::Alive);
    PortDestroy(9);
    PortFinalize();
    EXPECT_EQ(nullptr, PortTable[5]);
    EXPECT_EQ(0, RecordingTransport::Alive);
}

TEST_F(FlatPort, InitializeAndFinalizeAreRefusedWhileTransportsAreCounted) {
    ASSERT_EQ(0, PortCreate(0));
    PortFinalize();
    EXPECT_NE(nullptr, PortTable[0]);
    PortInitialize(nullptr); // would empty the table
    EXPECT_NE(nullptr, PortTable[0]);
    EXPECT_EQ(1, RecordingTransport::Alive);
}

// The window classes are registered once per process and never removed, so
// the whole life of the notification windows is one test.
TEST(NotifyWindows, LifeCycleRemovalAndConnectNotices) {
    // Starts from an empty layer the way the fixture's `Reset` does, since this test has no
    // fixture.
    PortCount = 0;
    PortFinalize();
    SetTransportMaker(2, MakeRecording);
    SetTransportMaker(3, MakeRecording);
    PortInitialize(GetModuleHandleA(nullptr));
    HWND usb = PortUsbWindow();
    HWND tcp = PortTcpWindow();
    ASSERT_NE(nullptr, usb);
    ASSERT_NE(nullptr, tcp);
    char name[32];
    GetClassNameA(usb, name, sizeof name);
    EXPECT_STREQ("UsbWndProc", name);
    GetClassNameA(tcp, name, sizeof name);
    EXPECT_STREQ("TcpWndProc", name);
    EXPECT_FALSE(IsWindowVisible(usb));

    ASSERT_EQ(2, PortCreate(2));
    ASSERT_EQ(3, PortCreate(3));
    auto* usbPort = static_cast<RecordingTransport*>(PortTable[2]);
    auto* netPort = static_cast<RecordingTransport*>(PortTable[3]);
    // The socket value that the connect and close notices below carry; the layer matches it to
    // find this transport.
    netPort->OsHandle = 0x1234;

    PortFinalize(); // refused while transports are counted: windows stay
    EXPECT_TRUE(IsWindow(usb));
    EXPECT_TRUE(IsWindow(tcp));
    EXPECT_EQ(netPort, PortTable[3]);

    // Removal: the probe of a type that answers removal notices decides
    // whether the transport is closed.
    static int probeAnswer;
    PortPolicy removal;
    removal.StillAnswers = [](TKVCCC*) { return probeAnswer; };
    SetPortPolicy(2, removal);
    // While the probe reports 1 the removal notice leaves the transport open, and an arrival
    // notice closes nothing either way.
    probeAnswer = 1;
    SendMessageA(usb, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    EXPECT_TRUE(usbPort->Calls.empty());
    SendMessageA(usb, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    EXPECT_TRUE(usbPort->Calls.empty());
    probeAnswer = 0;
    SendMessageA(usb, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    EXPECT_EQ(std::vector<std::string>{"Close"}, usbPort->Calls);
    EXPECT_TRUE(netPort->Calls.empty());

    // Connect and close notices find the Ethernet transport by its socket.
    static TKVCCC* markedOpen;
    markedOpen = nullptr;
    PortPolicy sockets;
    sockets.MarkConnected = [](TKVCCC* t) { markedOpen = t; };
    SetPortPolicy(3, sockets);
    static int openedHandle;
    openedHandle = -1;
    netPort->OnOpened = [](int handle) { openedHandle = handle; };
    // The connect notice returns 0, and the transport at handle 3 reaches both the policy's
    // `MarkConnected` and its own `OnOpened`.
    EXPECT_EQ(0,
              SendMessageA(tcp, kSocketNotifyMessage, 0x1234, WSAMAKESELECTREPLY(FD_CONNECT, 0)));
    EXPECT_EQ(netPort, markedOpen);
    EXPECT_EQ(3, openedHandle);
    // A close for the unknown socket 0x9999 and a read for the known one change nothing; only
    // `FD_CLOSE` on 0x1234 closes `netPort`.
    SendMessageA(tcp, kSocketNotifyMessage, 0x9999, WSAMAKESELECTREPLY(FD_CLOSE, 0));
    SendMessageA(tcp, kSocketNotifyMessage, 0x1234, WSAMAKESELECTREPLY(FD_READ, 0));
    EXPECT_TRUE(netPort->Calls.empty());
    SendMessageA(tcp, kSocketNotifyMessage, 0x1234, WSAMAKESELECTREPLY(FD_CLOSE, 0));
    EXPECT_EQ(std::vector<std::string>{"Close"}, netPort->Calls);

    PortDestroy(3);
    PortDestroy(2);
    PortFinalize();
    EXPECT_FALSE(IsWindow(usb));
    EXPECT_FALSE(IsWindow(tcp));
    EXPECT_EQ(nullptr, PortUsbWindow());

    // A second initialisation finds the classes taken and makes no windows.
    PortInitialize(GetModuleHandleA(nullptr));
    EXPECT_EQ(nullptr, PortUsbWindow());
    EXPECT_EQ(nullptr, PortTcpWindow());
    PortFinalize();
    // Restores default policies and removes both makers so no state from this test leaks into
    // others.
    SetPortPolicy(2, PortPolicy());
    SetPortPolicy(3, PortPolicy());
    SetTransportMaker(2, nullptr);
    SetTransportMaker(3, nullptr);
}

} // namespace
