/*
 * Drives MainLogic through start-up (Construct) and exit (Destroy) with every outside part
 * replaced: scripted services, ScriptedPrinter ports made through InstallMakers, a USB
 * enumeration, a clock and FakeMainView. Start-up stops the port services in table order, skipping
 * absent and already stopped ones, makes one port per type and lists the USB devices. Exit starts
 * the services in reverse and destroys the ports from the highest handle down. Tests also cover a
 * run that leaves services alone and a start-up that fails half-way, where the logic's destructor
 * alone must give everything back.
 */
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
#include <vector>

using ::testing::ElementsAre;

namespace {

class MainLogicTest : public ::testing::Test {
  protected:
    MainLogicTest() {
        // Construct builds its ports through these makers, so PortTable fills with ScriptedPrinter
        // objects; Destroyed is static and is cleared so each test sees only its own ports.
        logic.InstallMakers = PrinterPorts::Install;
        ScriptedPrinter::Destroyed.clear();
    }
    ~MainLogicTest() override {
        // Tests that already called Destroy rely on a second call doing nothing, as
        // ExitWorkRunsOnce checks.
        logic.Destroy();
        PrinterPorts::Uninstall();
    }

    testing_support::FakeClock clock;
    FakeServiceManager scm;
    // Two present devices, which start-up lists as USB-000 and USB-001.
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
    // Only handles 0 and 2 get no read timeout; every handle gets the same write constant of 2000.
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
    // The last USB item appended, USB-001, ends up selected.
    EXPECT_EQ(1, view.Selected);
    EXPECT_TRUE(view.AllEnabled(true));
}

TEST_F(MainLogicTest, ServicesAreStoppedInOrderAndStartedInReverse) {
    for (const char* name : kPortServices)
        scm.Services[name];
    logic.Construct();
    logic.Destroy();

    // Stops follow kPortServices order and starts are its exact reverse, so the last service
    // stopped is the first one restarted.
    EXPECT_THAT(scm.Log, ElementsAre("stop spooler", "stop DraxoPOSPort", "stop DraxoLumet",
                                     "stop DRAXO_Port_Communication_Service",
                                     "stop DRAXO_Port_Communication_Service_KVS",
                                     "start DRAXO_Port_Communication_Service_KVS",
                                     "start DRAXO_Port_Communication_Service", "start DraxoLumet",
                                     "start DraxoPOSPort", "start spooler"));
    EXPECT_THAT(ScriptedPrinter::Destroyed, ElementsAre(5, 4, 3, 2, 1, 0));
    for (int type = 0; type < kPortTypeCount; ++type)
        EXPECT_EQ(nullptr, PortTable[type]);
    EXPECT_EQ(nullptr, PortUsbWindow());
}

TEST_F(MainLogicTest, ARunWithoutServiceControlTouchesNoService) {
    for (const char* name : kPortServices)
        scm.Services[name];
    scm.Services["spooler"].State = SERVICE_STOPPED;
    // With this off no stop or start request reaches any service: the stopped spooler stays
    // stopped, yet the ports are still made and destroyed.
    logic.ControlServices = false;
    logic.Construct();
    logic.Destroy();

    EXPECT_TRUE(scm.Log.empty());
    EXPECT_EQ(DWORD(SERVICE_STOPPED), scm.Services["spooler"].State);
    EXPECT_EQ(DWORD(SERVICE_RUNNING), scm.Services["DraxoPOSPort"].State);
    EXPECT_THAT(ScriptedPrinter::Destroyed, ElementsAre(5, 4, 3, 2, 1, 0));
}

// Each service as start-up finds it, against the requests made at start-up
// and at exit. Exit asks for every one of the five, from the last of the
// table back to the spooler, and starts each that is stopped by then: also
// one stopped before the run. One found stopping or starting is left alone
// at start-up at once.
TEST_F(MainLogicTest, ExitStartsEveryStoppedServiceLastFirst) {
    const DWORD kStopped = SERVICE_STOPPED, kRunning = SERVICE_RUNNING,
                kStopping = SERVICE_STOP_PENDING, kStarting = SERVICE_START_PENDING;
    const std::vector<std::string> kExitOrder = {"DRAXO_Port_Communication_Service_KVS",
                                                 "DRAXO_Port_Communication_Service", "DraxoLumet",
                                                 "DraxoPOSPort", "spooler"};
    // A stopping service scripted to reach STOPPED is not stopped at start-up but reads stopped by
    // exit, so it is started; a starting one reaches RUNNING and gets no request at all.
    struct Row {
        DWORD found;
        std::vector<DWORD> onItsOwn; // states it goes through, one per query
        bool stopAsked, startAsked;  // requests for it at start-up, at exit
    } rows[] = {
        // state found, its own way from there, stop asked, start asked
        {kRunning, {}, true, true},
        {kStopped, {}, false, true},
        {kStopping, {kStopping, kStopped}, false, true},
        {kStarting, {kStarting, kRunning}, false, false},
    };
    // Each of the five services is put through each of the four rows while the other four run,
    // with its own FakeServiceManager and MainLogic so no state carries over between rounds.
    for (int i = 0; i < 5; ++i) {
        for (const Row& r : rows) {
            const std::string name = kPortServices[i];
            SCOPED_TRACE(name + " found in state " + std::to_string(r.found));
            FakeServiceManager found;
            for (const char* other : kPortServices)
                found.Services[other];
            FakeService& s = found.Services[name];
            s.State = r.found;
            s.script = r.onItsOwn;
            MainLogic run{view};
            run.InstallMakers = PrinterPorts::Install;

            // The clock is read before start-up: a running service found makes five stops, 2500
            // ms; a stopped one makes four, 2000 ms.
            long long start = clock.NowMs();
            run.Construct();
            std::vector<std::string> stops;
            for (const char* other : kPortServices)
                if (other != name || r.stopAsked)
                    stops.push_back("stop " + std::string(other));
            EXPECT_EQ(stops, found.Log);
            // 500 ms for each service stopped, nothing for one left alone.
            EXPECT_EQ(500 * static_cast<long long>(stops.size()), clock.NowMs() - start);

            // Both logs are cleared so the checks after Destroy see exit's opens and requests
            // alone.
            found.Log.clear();
            found.Opened.clear();
            run.Destroy();
            EXPECT_EQ(kExitOrder, found.Opened) << "one call for each service";
            std::vector<std::string> starts;
            for (const std::string& other : kExitOrder)
                if (other != name || r.startAsked)
                    starts.push_back("start " + other);
            EXPECT_EQ(starts, found.Log);
            for (const char* other : kPortServices)
                EXPECT_EQ(kRunning, found.Services[other].State) << other;
            // Every handle opened during the run was closed again.
            EXPECT_EQ(0, found.Open);
        }
    }
}

// A transport maker that throws for any port it is asked to make.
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
    // Ethernet is type 3, so its throwing maker leaves handles 0 to 2 made, and only those are
    // destroyed, last first.
    const Row rows[] = {
        {"the Ethernet transport throws", true, {2, 1, 0}},
        {"the window fails after start-up", false, {5, 4, 3, 2, 1, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Resetting also zeroes the request counts, which the fake uses to start a script only on
        // a service's first request, so the second row's services move again.
        for (const char* name : kPortServices)
            scm.Services[name] = FakeService{};
        ScriptedPrinter::Destroyed.clear();
        {
            // No Destroy is called on failing: leaving this scope alone must restart the services
            // and destroy the ports, as the checks after the brace show.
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
            // The spooler was stopped before the failure, so only the giving back starts it again.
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
    // The second Destroy makes no request, so the log holds a single start.
    logic.Destroy();
    EXPECT_THAT(scm.Log, ElementsAre("stop spooler", "start spooler"));
    EXPECT_EQ(0, PortCount);
}

TEST_F(MainLogicTest, NoUsbDeviceLeavesOnlyAddPortAndExit) {
    // While none lives, start-up finds no device present.
    UsbEnumerationFake none{{}};
    logic.Construct();
    EXPECT_TRUE(view.Items.empty());
    // With no item only Add Port, Exit and the list stay usable, as in the design state.
    for (MainControl c :
         {MainControl::GetButton, MainControl::SetButton, MainControl::PrintButton,
          MainControl::RadioButton5, MainControl::RadioButton4, MainControl::RadioButton3})
        EXPECT_FALSE(view.Enabled[c]);
    EXPECT_TRUE(view.Enabled[MainControl::AddButton]);
    EXPECT_TRUE(view.Enabled[MainControl::ExitButton]);
    EXPECT_TRUE(view.Enabled[MainControl::PortComboBox]);
}

} // namespace
