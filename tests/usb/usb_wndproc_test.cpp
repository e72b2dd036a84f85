// Device removal through the real "UsbWndProc" window: every USB driver
// transport is probed and the ones whose device no longer answers are
// closed.
#include "port/flat_port.h"
#include "usb/install.h"
#include "usb/kvusb.h"
#include "usb/policy.h"

#include "tests/support/fake_clock.h"
#include "tests/usb/fake_maker_driver.h"
#include "tests/support/fake_setup_api.h"
#include "tests/usb/usb_config.h"

#include <gtest/gtest.h>

#include <dbt.h>

namespace {

// The port table and the USB window are built once for the whole suite; each test only configures
// and closes the driver port.
class UsbRemovalTest : public ::testing::Test {
  protected:
    // The port layer is initialized and both USB transports are created in their PortTable slots
    // before any test runs, so the window and the table exist throughout.
    static void SetUpTestSuite() {
        PortInitialize(GetModuleHandleA(nullptr));
        InstallUsbTransports();
        RegisterUsbPolicies();
        ASSERT_EQ(PORT_USB_DRIVER, PortCreate(PORT_USB_DRIVER));
        ASSERT_EQ(PORT_USB_PRINTER, PortCreate(PORT_USB_PRINTER));
    }
    static void TearDownTestSuite() {
        PortDestroy(PORT_USB_PRINTER);
        PortDestroy(PORT_USB_DRIVER);
        PortFinalize();
    }

    // Each test starts on port 0, channel 0, with the window already present.
    void SetUp() override {
        ASSERT_NE(nullptr, PortUsbWindow());
        PORTCONFIG config = UsbConfig(0, 0);
        ASSERT_EQ(1, PortSetConfig(PORT_USB_DRIVER, &config));
    }
    void TearDown() override { PortClose(PORT_USB_DRIVER); }

    // SendMessageA is synchronous, so the window's probe and any close are complete when this
    // returns.
    static void Broadcast(WPARAM event) {
        SendMessageA(PortUsbWindow(), WM_DEVICECHANGE, event, 0);
    }
    static int UsbOpen() { return PortTable[PORT_USB_DRIVER]->IsOpen(); }

    testing_support::FakeClock clock;
    FakeSetupApi setup;
    FakeMakerDriver driver;
};

TEST_F(UsbRemovalTest, PortCreateBuildsBothUsbTransports) {
    EXPECT_NE(nullptr, dynamic_cast<TKVUSB*>(PortTable[PORT_USB_DRIVER]));
    EXPECT_EQ(PORT_USB_PRINTER, PortTable[PORT_USB_PRINTER]->GetPortType());
}

// The device still answers the probe, so the port stays open with its one driver handle.
TEST_F(UsbRemovalTest, RemovalOfAnotherDeviceClosesNothing) {
    ASSERT_EQ(1, PortOpen(PORT_USB_DRIVER));
    Broadcast(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(1, UsbOpen());
    EXPECT_EQ(1, driver.OpenHandles());
}

// After the fake device is removed, an arrival only passes through; the removal event probes,
// closes the port, releases its handle, and later writes fail with nothing written.
TEST_F(UsbRemovalTest, RemovalOfThePrinterClosesItsPort) {
    ASSERT_EQ(1, PortOpen(PORT_USB_DRIVER));
    driver.Remove(0);
    Broadcast(DBT_DEVICEARRIVAL); // not a removal: only passed on
    EXPECT_EQ(1, UsbOpen());

    Broadcast(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(0, UsbOpen());
    EXPECT_EQ(0, driver.OpenHandles());
    const BYTE data[] = {1};
    int written = -1;
    EXPECT_EQ(0, PortWrite(PORT_USB_DRIVER, 0, data, 1, &written));
    EXPECT_EQ(0, written);
}

// A removal with nothing open changes nothing, and the port still opens afterwards.
TEST_F(UsbRemovalTest, RemovalWhileClosedFindsNothingToClose) {
    Broadcast(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(0, UsbOpen());
    EXPECT_EQ(1, PortOpen(PORT_USB_DRIVER)); // still usable afterwards
}

} // namespace
