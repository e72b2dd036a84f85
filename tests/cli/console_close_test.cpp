// The fleet tool's console handler: a closing console starts every stopped
// one of the five, the spooler first, within the system's time; the exit
// work then starts only what the handler had no time for.
#include "fleet/stop_request.h"
#include "tests/app/services_as_found_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The console handler runs on a thread of its own, as the system calls it.
// A closing console ends the process about 5 s later whatever happens: the
// spooler is asked first, and the handler is back within that time even
// when a service takes long to start.
TEST_F(ServicesAsFound, AClosingConsoleStartsTheSpoolerFirstWithinTheSystemsTime) {
    struct Row {
        const char* what;
        DWORD event;
        std::vector<DWORD> spoolerStarts; // its states after the start request
        std::vector<std::string> starts;
        std::vector<std::string> exitStarts;
    } rows[] = {
        // what, console event, the spooler's states after its start request,
        // the handler's start requests, then those of the exit work
        {"console closed",
         CTRL_CLOSE_EVENT,
         {SERVICE_START_PENDING, SERVICE_RUNNING},
         {"start spooler", "start DRAXO_Port_Communication_Service_KVS",
          "start DRAXO_Port_Communication_Service", "start DraxoLumet", "start DraxoPOSPort"},
         {}},
        {"logging off, the spooler slow to start",
         CTRL_LOGOFF_EVENT,
         {SERVICE_START_PENDING},
         {"start spooler"},
         {"start DRAXO_Port_Communication_Service_KVS", "start DRAXO_Port_Communication_Service",
          "start DraxoLumet", "start DraxoPOSPort"}},
        {"shutting down",
         CTRL_SHUTDOWN_EVENT,
         {SERVICE_RUNNING},
         {"start spooler", "start DRAXO_Port_Communication_Service_KVS",
          "start DRAXO_Port_Communication_Service", "start DraxoLumet", "start DraxoPOSPort"},
         {}},
        {"Ctrl-C leaves it to the main thread",
         CTRL_C_EVENT,
         {SERVICE_RUNNING},
         {},
         {"start DRAXO_Port_Communication_Service_KVS", "start DRAXO_Port_Communication_Service",
          "start DraxoLumet", "start DraxoPOSPort", "start spooler"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const char* name : kPortServices)
            scm.Services[name] = FakeService{};
        scm.Services["DraxoPOSPort"].State = SERVICE_STOPPED;
        scm.Services["spooler"].AfterStart = r.spoolerStarts;
        services_as_found::StopAll();
        scm.Log.clear();

        long long start = clock.NowMs();
        BOOL handled = FALSE;
        std::thread system([&] { handled = stop_request::ConsoleHandler(r.event); });
        system.join();

        EXPECT_EQ(TRUE, handled);
        EXPECT_EQ(r.starts, StartsOnly());
        EXPECT_LE(clock.NowMs() - start, 4500);
        // The exit work on the main thread meanwhile: what the handler had
        // no time for, and nothing it started already.
        scm.Log.clear();
        services_as_found::StartStopped();
        EXPECT_EQ(r.exitStarts, StartsOnly());
    }
}

} // namespace
