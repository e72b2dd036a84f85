#include "fleet/stop_request.h"

#include "app/services_as_found.h"
#include "seam/clock.h"

namespace stop_request {

namespace {

HANDLE event = nullptr;
DWORD mainThread = 0;
std::function<void()> finish;
std::function<void(DWORD)> plainSleep;
std::function<void(DWORD)> plainWaitForMessages;
// Set once the finish work has begun, so it runs once.
volatile LONG finishing = 0;
int deferred = 0; // main thread only

// How long a closing console waits for the main thread to tidy up; Windows
// ends the process about 5 s after the close event whatever happens.
constexpr DWORD kCloseGraceMs = 4500;
// Of that, what starting the stopped services may take here.
constexpr DWORD kCloseServicesMs = 4000;

} // namespace

BOOL WINAPI ConsoleHandler(DWORD kind) {
    SetEvent(event);
    if (kind == CTRL_C_EVENT || kind == CTRL_BREAK_EVENT)
        return TRUE; // handled: the main thread ends the run at its next sleep
    // Closing, logging off, shutting down: the process ends when this
    // returns or the system's time is up. The main thread's exit work may be
    // in the middle of a conversation, so the services are started from
    // here, the spooler first, while the main thread closes the port.
    const DWORD started = seam::TickCount();
    services_as_found::StartStopped(kCloseServicesMs);
    DWORD spent = seam::TicksSince(started);
    if (spent < kCloseGraceMs)
        seam::SleepMs(kCloseGraceMs - spent);
    return TRUE;
}

namespace {

// A stop request posts the main thread a message, so a wait for messages
// ends at once, whatever clock measures its length.
VOID CALLBACK WakeMainThread(PVOID, BOOLEAN) {
    PostThreadMessageA(mainThread, WM_NULL, 0, 0);
}

void RunFinish() {
    if (InterlockedExchange(&finishing, 1) != 0)
        return;
    if (finish)
        finish();
    ExitProcess(1);
}

} // namespace

bool Install(HANDLE inherited) {
    if (inherited) {
        event = inherited;
    } else {
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        event = CreateEventA(&inheritable, TRUE, FALSE, nullptr);
    }
    DWORD state = event ? WaitForSingleObject(event, 0) : WAIT_FAILED;
    if (state != WAIT_OBJECT_0 && state != WAIT_TIMEOUT)
        return false; // no event, or a handle that is none
    mainThread = GetCurrentThreadId();
    SetConsoleCtrlHandler(ConsoleHandler, TRUE);
    seam::Clock& clock = seam::Clock::Current();
    plainSleep = clock.Sleep;
    clock.Sleep = [](DWORD ms) {
        if (GetCurrentThreadId() == mainThread)
            stop_request::Sleep(ms);
        else
            plainSleep(ms);
    };
    // Set's wait sleeps until a message comes; a stop request wakes it too.
    HANDLE wake = nullptr;
    RegisterWaitForSingleObject(&wake, event, WakeMainThread, nullptr, INFINITE,
                                WT_EXECUTEONLYONCE);
    plainWaitForMessages = clock.WaitForMessages;
    clock.WaitForMessages = [](DWORD ms) {
        if (GetCurrentThreadId() != mainThread || finishing || deferred > 0) {
            plainWaitForMessages(ms);
            return;
        }
        // The thread needs a message queue for the wake-up to land in; by
        // now its windows have given it one, and this makes sure.
        MSG none;
        PeekMessageA(&none, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        if (!Requested())
            plainWaitForMessages(ms);
        if (Requested())
            RunFinish();
    };
    return true;
}

HANDLE Event() {
    return event;
}

bool Requested() {
    return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

void Request() {
    if (event)
        SetEvent(event);
}

Deferred::Deferred() {
    ++deferred;
}

Deferred::~Deferred() {
    --deferred;
}

void OnStop(std::function<void()> f) {
    finish = std::move(f);
}

bool Sleep(DWORD ms) {
    // The finish work itself sleeps (a service that takes its time to start)
    // and must get its full sleeps.
    if (finishing || deferred > 0) {
        plainSleep(ms);
        return true;
    }
    DWORD state = WaitForSingleObject(event, ms);
    if (state == WAIT_TIMEOUT)
        return true;
    if (state != WAIT_OBJECT_0) {
        plainSleep(ms);
        return true;
    }
    if (GetCurrentThreadId() == mainThread)
        RunFinish();
    return false;
}

void WaitFor(HANDLE done) {
    HANDLE waits[] = {done, event};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
        Sleep(0);
}

} // namespace stop_request
