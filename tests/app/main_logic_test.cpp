#include "app/main_logic.h"

#include "app/port_service.h"
#include "port/flat_port.h"
#include "port/transport_makers.h"
#include "tests/app/fake_main_view.h"
#include "tests/app/fake_service_manager.h"
#include "tests/app/scripted_printer.h"
#include "tests/app/usb_enumeration_fake.h"
#include "tests/support/fake_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using ::testing::ElementsAre;

namespace {

class MainLogicTest : public ::testing::Test {
  protected:
    MainLogicTest() {
        logic.InstallMakers = PrinterPorts::Install;
        ScriptedPrinter::Destroyed.clear();
    }
    ~MainLogicTest() override {
        logic.Destroy();
        PrinterPorts::Uninstall();
    }

    testing_support::FakeClock clock;
    FakeServiceManager scm;
    UsbEnumerationFake usb{{true, true}};
    FakeMainView view;
    MainLogic logic{view};
};

TEST_F(MainLogicTest, StartUpStopsServicesAndSetsUpEveryPort) {
    scm.Services["spooler"];
    scm.Services["DRAXO_Port_Communication_Service_KVS"].State = SERVICE_STOPPED;
    logic.Construct();

    EXPECT_THAT(scm.Log, ElementsAre("stop spooler")) << "absent and stopped services are skipped";
    for (int type = 0; type < kPortTypeCount; ++type) {
        ASSERT_NE(nullptr, PortTable[type]) << type;
        EXPECT_EQ(type, PortTable[type]->GetPortType());
    }
    struct Row {
        uint32_t readMultiplier, readConstant, writeMultiplier, writeConstant;
    };
    // read ×, read +, write ×, write + for handles 0..5
    const Row rows[] = {{0, 0, 0, 2000},    {50, 100, 0, 2000}, {0, 0, 0, 2000},
                        {50, 100, 0, 2000}, {50, 100, 0, 2000}, {50, 100, 0, 2000}};
    for (int handle = 0; handle < kPortTypeCount; ++handle) {
        auto& configs = PrinterPorts::Printers[handle]->Configs;
        ASSERT_EQ(1u, configs.size()) << handle;
        const PORTCONFIG& c = configs[0];
        EXPECT_EQ(rows[handle].readMultiplier, c.ReadTotalMultiplier) << handle;
        EXPECT_EQ(rows[handle].readConstant, c.ReadTotalConstant) << handle;
        EXPECT_EQ(rows[handle].writeMultiplier, c.WriteTotalMultiplier) << handle;
        EXPECT_EQ(rows[handle].writeConstant, c.WriteTotalConstant) << handle;
        EXPECT_EQ(PORT_SERIAL, c.PortType) << "the defaults";
        EXPECT_EQ(1, c.DirectIo);
        EXPECT_EQ(4, c.BaudRateCode);
    }
    EXPECT_THAT(view.Items, ElementsAre("USB-000", "USB-001"));
    EXPECT_EQ(1, view.Selected);
    EXPECT_TRUE(view.AllEnabled(true));
}

TEST_F(MainLogicTest, ServicesAreStoppedInOrderAndStartedSpoolerFirst) {
    for (const char* name : kPortServices)
        scm.Services[name];
    logic.Construct();
    logic.Destroy();

    EXPECT_THAT(scm.Log, ElementsAre("stop spooler", "stop DraxoPOSPort", "stop DraxoLumet",
                                     "stop DRAXO_Port_Communication_Service",
                                     "stop DRAXO_Port_Communication_Service_KVS", "start spooler",
                                     "start DRAXO_Port_Communication_Service_KVS",
                                     "start DRAXO_Port_Communication_Service", "start DraxoLumet",
                                     "start DraxoPOSPort"));
    EXPECT_THAT(ScriptedPrinter::Destroyed, ElementsAre(5, 4, 3, 2, 1, 0));
    for (int type = 0; type < kPortTypeCount; ++type)
        EXPECT_EQ(nullptr, PortTable[type]);
    EXPECT_EQ(nullptr, PortUsbWindow());
}

TEST_F(MainLogicTest, ARunWithoutServiceControlTouchesNoService) {
    for (const char* name : kPortServices)
        scm.Services[name];
    scm.Services["spooler"].State = SERVICE_STOPPED;
    logic.ControlServices = false;
    logic.Construct();
    logic.Destroy();

    EXPECT_TRUE(scm.Log.empty());
    EXPECT_EQ(DWORD(SERVICE_STOPPED), scm.Services["spooler"].State);
    EXPECT_EQ(DWORD(SERVICE_RUNNING), scm.Services["DraxoPOSPort"].State);
    EXPECT_THAT(ScriptedPrinter::Destroyed, ElementsAre(5, 4, 3, 2, 1, 0));
}

// Each service as it was found before start-up, and as exit leaves it: what
// an administrator stopped stays stopped; what was stopping when the utility
// started was waited for, so it counts as taken down by this run.
TEST_F(MainLogicTest, ExitLeavesEveryServiceAsStartUpFoundIt) {
    const DWORD kStopped = SERVICE_STOPPED, kRunning = SERVICE_RUNNING,
                kStopping = SERVICE_STOP_PENDING;
    struct Row {
        DWORD before;
        DWORD after;
        bool started; // whether exit asks for a start
    } rows[] = {
        // state before start-up, state after exit, started at exit
        {kRunning, kRunning, true},
        {kStopped, kStopped, false},
        {kStopping, kRunning, true},
    };
    for (int i = 0; i < 5; ++i) {
        for (const Row& r : rows) {
            const char* name = kPortServices[i];
            SCOPED_TRACE(std::string(name) + " found in state " + std::to_string(r.before));
            FakeServiceManager found;
            for (const char* other : kPortServices)
                found.Services[other];
            FakeService& s = found.Services[name];
            s.State = r.before;
            if (r.before == kStopping)
                s.script = {kStopping, kStopping, kStopped}; // stops on its own
            {
                MainLogic run{view};
                run.InstallMakers = PrinterPorts::Install;
                run.Construct();
                EXPECT_EQ(kStopped, s.State) << "stopped while the utility runs";
                run.Destroy();
            }
            EXPECT_EQ(r.after, s.State);
            EXPECT_EQ(r.started ? 1 : 0, s.StartRequests);
            auto firstStart = std::find_if(found.Log.begin(), found.Log.end(), [](const std::string& l) {
                return l.rfind("start ", 0) == 0;
            });
            ASSERT_NE(found.Log.end(), firstStart);
            EXPECT_EQ(i == 0 && !r.started ? "start DRAXO_Port_Communication_Service_KVS"
                                           : "start spooler",
                      *firstStart)
                << "the spooler first";
            for (const char* other : kPortServices) {
                if (other != name) {
                    EXPECT_EQ(kRunning, found.Services[other].State) << other;
                }
            }
            EXPECT_EQ(0, found.Open);
        }
    }
}

TKVCCC* MakeNothingButThrow(int) {
    throw std::runtime_error("no resources for the transport");
}

// Start-up that ends half-way, by a transport that throws or by the owner
// giving up after it (a window that cannot be made): whatever was taken is
// given back once the logic is gone.
TEST_F(MainLogicTest, StartUpThatFailsHalfWayStartsTheServicesAgain) {
    struct Row {
        const char* what;
        bool transportThrows;
        std::vector<int> destroyed;
    };
    const Row rows[] = {
        {"the Ethernet transport throws", true, {2, 1, 0}},
        {"the window fails after start-up", false, {5, 4, 3, 2, 1, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const char* name : kPortServices)
            scm.Services[name] = FakeService{};
        ScriptedPrinter::Destroyed.clear();
        {
            MainLogic failing{view};
            failing.InstallMakers = [&] {
                PrinterPorts::Install();
                if (r.transportThrows)
                    SetTransportMaker(PORT_ETHERNET, MakeNothingButThrow);
            };
            if (r.transportThrows)
                EXPECT_THROW(failing.Construct(), std::runtime_error);
            else
                failing.Construct();
            EXPECT_EQ(DWORD(SERVICE_STOPPED), scm.Services["spooler"].State);
        }
        for (const char* name : kPortServices)
            EXPECT_EQ(DWORD(SERVICE_RUNNING), scm.Services[name].State) << name;
        EXPECT_EQ(r.destroyed, ScriptedPrinter::Destroyed);
        EXPECT_EQ(0, PortCount);
        for (int type = 0; type < kPortTypeCount; ++type)
            EXPECT_EQ(nullptr, PortTable[type]) << type;
        EXPECT_EQ(nullptr, PortUsbWindow()) << "the port library is finalised";
    }
}

TEST_F(MainLogicTest, ExitWorkRunsOnce) {
    scm.Services["spooler"];
    logic.Construct();
    logic.Destroy();
    logic.Destroy();
    EXPECT_THAT(scm.Log, ElementsAre("stop spooler", "start spooler"));
    EXPECT_EQ(0, PortCount);
}

TEST_F(MainLogicTest, NoUsbDeviceLeavesOnlyAddPortAndExit) {
    UsbEnumerationFake none{{}};
    logic.Construct();
    EXPECT_TRUE(view.Items.empty());
    for (MainControl c :
         {MainControl::GetButton, MainControl::SetButton, MainControl::PrintButton,
          MainControl::RadioButton5, MainControl::RadioButton4, MainControl::RadioButton3})
        EXPECT_FALSE(view.Enabled[c]);
    EXPECT_TRUE(view.Enabled[MainControl::AddButton]);
    EXPECT_TRUE(view.Enabled[MainControl::ExitButton]);
    EXPECT_TRUE(view.Enabled[MainControl::PortComboBox]);
}

} // namespace
