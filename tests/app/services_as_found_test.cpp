// The ways out other than a tidy exit: a crash and a closing console start
// every stopped one of the five, the spooler first, also one an
// administrator had stopped before the run.
#include "cli/stop_request.h"
#include "app/port_service.h"
#include "app/services_as_found.h"
#include "tests/app/fake_service_manager.h"
#include "tests/support/fake_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;

namespace {

class ServicesAsFound : public ::testing::Test {
  protected:
    ServicesAsFound() {
        for (const char* name : kPortServices)
            scm.Services[name];
        scm.Services["DraxoPOSPort"].State = SERVICE_STOPPED; // stopped by its administrator
    }
    ~ServicesAsFound() override { services_as_found::StartStopped(); }

    std::vector<std::string> StartsOnly() const {
        std::vector<std::string> starts;
        std::copy_if(scm.Log.begin(), scm.Log.end(), std::back_inserter(starts),
                     [](const std::string& line) { return line.rfind("start ", 0) == 0; });
        return starts;
    }

    testing_support::FakeClock clock;
    FakeServiceManager scm;
};

TEST_F(ServicesAsFound, ACrashStartsEveryStoppedServiceSpoolerFirst) {
    services_as_found::StopAll();
    // The filter the system calls for an exception nobody handles.
    LPTOP_LEVEL_EXCEPTION_FILTER installed = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(installed);
    ASSERT_NE(nullptr, installed);
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context = {};
    EXCEPTION_POINTERS crash = {&record, &context};

    EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, installed(&crash)) << "the crash still ends the process";
    EXPECT_THAT(StartsOnly(),
                ElementsAre("start spooler", "start DRAXO_Port_Communication_Service_KVS",
                            "start DRAXO_Port_Communication_Service", "start DraxoLumet",
                            "start DraxoPOSPort"));
    EXPECT_EQ(DWORD(SERVICE_RUNNING), scm.Services["DraxoPOSPort"].State);
    EXPECT_EQ(DWORD(SERVICE_RUNNING), scm.Services["spooler"].State);
}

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
