/*
 * Tests ControlPortService, which stops or starts a named service through a faked service manager
 * while a fake clock measures the time it waits. Each table row sets the service's first state,
 * the states it reports after the request and whether the request is refused. The row then checks
 * the result (1 or 0), how many requests were made, how much fake time went by, and that every
 * handle was closed again. Other tests check the access rights asked for, a wall clock that jumps
 * mid-wait, and a missing service or manager.
 */
#include "app/port_service.h"

#include "tests/app/fake_service_manager.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

// Short names for the service states, so each table row fits on a few lines.
const DWORD kStopped = SERVICE_STOPPED, kStartPending = SERVICE_START_PENDING,
            kStopPending = SERVICE_STOP_PENDING, kRunning = SERVICE_RUNNING,
            kPaused = SERVICE_PAUSED;

// The rows' times fit a status poll every 500 ms, the first at once: three scripted states take
// 1000 ms, and two take 500 ms. A service that never settles is given up after 21 to 21.5 s.
TEST(ControlPortService, DrivesTheServiceOrLeavesIt) {
    struct Row {
        const char* what;
        ServiceAction action;
        DWORD state;
        // Each status query after a request takes the next state, and the last one repeats, so
        // {kStopPending} alone never ends.
        std::vector<DWORD> script; // states after the request, one per query
        bool requestFails;
        int result;
        // How many stop or start requests reach the service; 0 means the action left the service
        // as it found it.
        int requests;
        long long minMs, maxMs;         // fake time spent
        // Rows whose service is already pending on its own expect 0 with no request and no time
        // spent, so the action neither waits on nor fights that change.
        std::vector<DWORD> before = {}; // states it goes through on its own
    };
    const Row rows[] = {
        // what, action, state, script, request fails, result, requests, time
        {"stops",
         ServiceStop,
         kRunning,
         {kStopPending, kStopPending, kStopped},
         false,
         1,
         1,
         1000,
         1000},
        {"already stopped", ServiceStop, kStopped, {}, false, 1, 0, 0, 0},
        {"stop refused", ServiceStop, kRunning, {}, true, 0, 1, 0, 0},
        {"still running is asked again",
         ServiceStop,
         kRunning,
         {kRunning, kStopped},
         false,
         1,
         2,
         500,
         500},
        {"stuck stopping", ServiceStop, kRunning, {kStopPending}, false, 0, 1, 21000, 21500},
        {"paused while stopping",
         ServiceStop,
         kRunning,
         {kStopPending, kPaused},
         false,
         0,
         1,
         500,
         500},
        {"stop-pending is left alone at once",
         ServiceStop,
         kStopPending,
         {},
         false,
         0,
         0,
         0,
         0,
         {kStopPending, kStopPending, kStopped}},
        {"start-pending left alone", ServiceStop, kStartPending, {}, false, 0, 0, 0, 0},
        {"starts", ServiceStart, kStopped, {kStartPending, kRunning}, false, 1, 1, 500, 500},
        {"already running", ServiceStart, kRunning, {}, false, 1, 0, 0, 0},
        {"start refused", ServiceStart, kStopped, {}, true, 0, 1, 0, 0},
        {"still stopped is started again",
         ServiceStart,
         kStopped,
         {kStopped, kRunning},
         false,
         1,
         2,
         500,
         500},
        {"stuck starting", ServiceStart, kStopped, {kStartPending}, false, 0, 1, 21000, 21500},
        {"stopping while starting",
         ServiceStart,
         kStopped,
         {kStartPending, kStopPending},
         false,
         0,
         1,
         500,
         500},
        {"paused is left alone", ServiceStart, kPaused, {}, false, 0, 0, 0, 0},
        {"stop-pending is not started",
         ServiceStart,
         kStopPending,
         {},
         false,
         0,
         0,
         0,
         0,
         {kStopPending, kStopped}},
        {"start-pending is left alone at once",
         ServiceStart,
         kStartPending,
         {},
         false,
         0,
         0,
         0,
         0,
         {kStartPending, kRunning}},
    };
    // A fresh clock and manager for each row, so request counts, open handles and elapsed time all
    // start at zero.
    for (const Row& r : rows) {
        testing_support::FakeClock clock;
        FakeServiceManager scm;
        FakeService& s = scm.Services["DraxoLumet"];
        s.State = r.state;
        // Both scripts get the same states and both requests the same fault, so only the row's
        // action decides which of them is used.
        s.AfterStop = s.AfterStart = r.script;
        s.ControlFails = s.StartFails = r.requestFails;
        s.script = r.before;
        long long start = clock.NowMs();

        EXPECT_EQ(r.result, ControlPortService(r.action, "DraxoLumet")) << r.what;
        EXPECT_EQ(r.requests, r.action == ServiceStop ? s.StopRequests : s.StartRequests) << r.what;
        // The opposite request must never be sent, whichever way the action goes.
        EXPECT_EQ(0, r.action == ServiceStop ? s.StartRequests : s.StopRequests) << r.what;
        EXPECT_GE(clock.NowMs() - start, r.minMs) << r.what;
        EXPECT_LE(clock.NowMs() - start, r.maxMs) << r.what;
        EXPECT_EQ(0, scm.Open) << r.what << ": every handle is closed";
        // The manager itself is opened only to connect; the service rights are checked in the next
        // test.
        EXPECT_EQ(DWORD(SC_MANAGER_CONNECT), scm.ManagerAccess);
    }
}

// Each action opens the service with only the rights it uses.
TEST(ControlPortService, AsksOnlyForTheRightsOfItsAction) {
    struct Row {
        ServiceAction action;
        DWORD access;
    } rows[] = {
        // action, rights asked of OpenServiceA
        {ServiceStop, SERVICE_QUERY_STATUS | SERVICE_STOP},
        {ServiceStart, SERVICE_QUERY_STATUS | SERVICE_START},
    };
    for (const Row& r : rows) {
        FakeServiceManager scm;
        // The first state is one the action has to change, so the open really happens and its
        // rights are recorded.
        scm.Services["spooler"].State = r.action == ServiceStop ? kRunning : kStopped;
        EXPECT_EQ(1, ControlPortService(r.action, "spooler")) << r.access;
        EXPECT_EQ(r.access, scm.ServiceAccess);
    }
}

// The wall clock moves back an hour, forward an hour or forward 15 s, yet the wait still ends
// between 21 and 21.5 s, so the timeout must come from the tick count.
TEST(ControlPortService, AStuckServiceIsGivenUpAfter21SecondsWhateverTheWallClockDoes) {
    for (long long jump : {-3600 * 1000LL, 3600 * 1000LL, 15 * 1000LL}) {
        testing_support::FakeClock clock;
        FakeServiceManager scm;
        FakeService& s = scm.Services["spooler"];
        s.AfterStop = {kStopPending};
        // The wall clock moves (time sync, the user) once the stop is under
        // way: at the first status query after the request.
        seam::Override<seam::Services> jumping;
        // The fake's own query is kept and wrapped, so the service still reports its scripted
        // state.
        auto query = jumping->QueryServiceStatus;
        int queries = 0;
        jumping->QueryServiceStatus = [&, query](SC_HANDLE h, LPSERVICE_STATUS status) {
            // The first query is made before the request, so the second is the first one during
            // the stop.
            if (++queries == 2)
                clock.JumpWallClock(jump);
            return query(h, status);
        };
        long long start = clock.NowMs();
        EXPECT_EQ(0, ControlPortService(ServiceStop, "spooler")) << jump;
        EXPECT_GE(clock.NowMs() - start, 21000) << jump;
        EXPECT_LE(clock.NowMs() - start, 21500) << jump;
    }
}

TEST(ControlPortService, ANotInstalledServiceOrNoManagerGivesZero) {
    // No service by this name exists, so both actions give 0 and leave no handle open.
    FakeServiceManager scm;
    EXPECT_EQ(0, ControlPortService(ServiceStop, "DraxoPOSPort"));
    EXPECT_EQ(0, ControlPortService(ServiceStart, "DraxoPOSPort"));
    EXPECT_EQ(0, scm.Open);

    // operator[] adds a service with default fields, so only the failing manager can explain the 0
    // below.
    scm.Services["spooler"];
    scm.ManagerFails = true;
    EXPECT_EQ(0, ControlPortService(ServiceStop, "spooler"));
    EXPECT_EQ(0, scm.Services["spooler"].StopRequests);
}

} // namespace
