#include "app/services_as_found.h"

#include "app/port_service.h"
#include "seam/clock.h"

#include <cstdlib>
#include <exception>

namespace services_as_found {

namespace {

constexpr int kServiceCount = 5;
constexpr int kSpooler = 0;
// A crash has no one waiting for it: each service gets its usual time, the
// whole at most about that of two.
constexpr DWORD kAfterCrashMs = 2 * kServiceWaitMs;

// 1 while service i is noted as stopped by this run. Claimed with an
// exchange by whichever way out starts it, so two of them (the main thread
// at exit and the console's close handler) never both start one.
volatile LONG stopped[kServiceCount] = {};

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
std::terminate_handler previousTerminate = nullptr;
volatile LONG lastChanceInstalled = 0;

// The order services are started in: the spooler, then the last stopped
// back to the first.
constexpr int kStartOrder[kServiceCount] = {kSpooler, 4, 3, 2, 1};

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
    SC_HANDLE manager = ConnectServiceManager();
    for (int i = 0; i < kServiceCount; ++i) {
        bool stoppedHere = false;
        ControlPortService(manager, ServiceStop, kPortServices[i], &stoppedHere);
        if (stoppedHere)
            InterlockedExchange(&stopped[i], 1);
    }
    DisconnectServiceManager(manager);
}

void StartStopped(DWORD limitMs) {
    const DWORD started = seam::TickCount();
    SC_HANDLE manager = nullptr;
    for (int i : kStartOrder) {
        DWORD left = kServiceWaitMs;
        if (limitMs != kNoLimit) {
            DWORD spent = seam::TicksSince(started);
            if (spent >= limitMs)
                break; // the rest stays noted for whoever comes next
            left = limitMs - spent < left ? limitMs - spent : left;
        }
        if (InterlockedExchange(&stopped[i], 0) != 1)
            continue;
        // Connected on the first service there is to start: most runs
        // stopped only the spooler, or nothing.
        if (!manager)
            manager = ConnectServiceManager();
        ControlPortService(manager, ServiceStart, kPortServices[i], nullptr, left);
    }
    DisconnectServiceManager(manager);
}

} // namespace services_as_found
