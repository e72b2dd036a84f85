#include "app/services_as_found.h"

#include "app/port_service.h"
#include "seam/clock.h"

#include <cstdlib>
#include <exception>

namespace services_as_found {

namespace {

constexpr int kServiceCount = 5;
// A crash has no one waiting for it: each service gets its usual time, the
// whole at most about that of two.
constexpr DWORD kAfterCrashMs = 2 * kServiceWaitMs;

// 1 from StopAll until a way out has asked for service i. Claimed with an
// exchange by whichever way out starts it, so two of them (the main thread
// at exit and the console's close handler) never both start one.
volatile LONG toStart[kServiceCount] = {};

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
std::terminate_handler previousTerminate = nullptr;
volatile LONG lastChanceInstalled = 0;

// Indexes into kPortServices, in the order each way out starts them.
constexpr int kExitOrder[kServiceCount] = {4, 3, 2, 1, 0};
constexpr int kHurriedOrder[kServiceCount] = {0, 4, 3, 2, 1};

LONG WINAPI StartAfterCrash(EXCEPTION_POINTERS* exception) {
    StartStopped(kAfterCrashMs);
    return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// An exception that no handler catches ends in std::terminate, which aborts
// without the system's unhandled-exception path.
void StartBeforeTerminate() {
    StartStopped(kAfterCrashMs);
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

void InstallLastChance() {
    if (InterlockedExchange(&lastChanceInstalled, 1) != 0)
        return;
    previousFilter = SetUnhandledExceptionFilter(StartAfterCrash);
    previousTerminate = std::set_terminate(StartBeforeTerminate);
}

} // namespace

void StopAll() {
    InstallLastChance();
    // Armed before the first stop: a stop that throws or crashes half-way
    // still has every way out start them.
    for (volatile LONG& service : toStart)
        InterlockedExchange(&service, 1);
    SC_HANDLE manager = ConnectServiceManager();
    for (const char* name : kPortServices)
        ControlPortService(manager, ServiceStop, name);
    DisconnectServiceManager(manager);
}

void StartStopped(DWORD limitMs) {
    const DWORD started = seam::TickCount();
    const int* order = limitMs == kNoLimit ? kExitOrder : kHurriedOrder;
    SC_HANDLE manager = nullptr;
    for (int n = 0; n < kServiceCount; ++n) {
        const int i = order[n];
        DWORD left = kServiceWaitMs;
        if (limitMs != kNoLimit) {
            DWORD spent = seam::TicksSince(started);
            if (spent >= limitMs)
                break; // the rest stays armed for whoever comes next
            left = limitMs - spent < left ? limitMs - spent : left;
        }
        if (InterlockedExchange(&toStart[i], 0) != 1)
            continue;
        // Connected on the first service there is to start: a run without
        // service control has none.
        if (!manager)
            manager = ConnectServiceManager();
        ControlPortService(manager, ServiceStart, kPortServices[i], left);
    }
    DisconnectServiceManager(manager);
}

} // namespace services_as_found
