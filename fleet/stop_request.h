// Ctrl-C, Ctrl-Break and closing the console ask the tool to stop. The
// request is one manual-reset event that every worker of a run inherits, so
// a single Ctrl-C reaches them all. The main thread notices it in its next
// sleep: conversations poll with short sleeps, so that is within a
// millisecond or so of any step, and always at a point where the thread
// owns the port and may close it.
#pragma once

#include <windows.h>

#include <functional>

namespace stop_request {

// Takes the inherited event (a worker) or makes an inheritable one (null),
// installs the console handler and makes the calling thread's sleeps wait on
// the event.
bool Install(HANDLE inherited = nullptr);

HANDLE Event();
bool Requested();
// Asks for the stop as Ctrl-C does.
void Request();

// Runs on the main thread at the first sleep after a request; it is expected
// to close what is open, report, and end the process.
void OnStop(std::function<void()> finish);

// While one lives, a request waits: the main thread's sleeps are plain
// sleeps. For work that must not be cut in half, such as stopping or
// starting the services.
class Deferred {
  public:
    Deferred();
    ~Deferred();
    Deferred(const Deferred&) = delete;
    Deferred& operator=(const Deferred&) = delete;
};

// The console handler Install registers. On a closing console it starts
// the services this run stopped, the spooler first, before the system ends
// the process.
BOOL WINAPI ConsoleHandler(DWORD kind);

// Waits on the main thread until done is signalled or a stop is
// requested; at a stop it runs the OnStop function, which ends the process.
void WaitFor(HANDLE done);

// Sleeps ms on the main thread, or until a stop is requested (then runs the
// OnStop function). Returns true when the time passed without a request.
bool Sleep(DWORD ms);

} // namespace stop_request
