/*
 * Runs each worker on a thread created suspended, with one auto-reset wake event for parking. The
 * first Resume or WaitFor starts the thread with ResumeThread; later Resumes only set the wake
 * event. The start routine runs Execute, lets go of Link, then marks the worker finished and
 * stopped.
 */
#include "port/comm_thread.h"

#include "port/worker_link.h"
#include "seam/threads.h"

// The thread stays suspended here, so Execute cannot run before the derived object is built.
TCommThread::TCommThread(void* owner, HANDLE device, const OVERLAPPED& overlapped)
    : Owner(owner), Device(device), Overlapped(overlapped) {
    Start();
}

TCommThread::TCommThread(void* owner, SOCKET socket) : Owner(owner), Socket(socket) {
    Start();
}

void TCommThread::Start() {
    auto& threads = seam::ThreadCalls();
    wake_ = threads.CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!wake_)
        return;
    ThreadHandle =
        threads.CreateThread(nullptr, 0, StartRoutine, this, CREATE_SUSPENDED, &ThreadId);
}

TCommThread::~TCommThread() {
    if (ThreadHandle)
        CloseHandle(ThreadHandle);
    if (wake_)
        CloseHandle(wake_);
}

DWORD WINAPI TCommThread::StartRoutine(LPVOID self) {
    auto* worker = static_cast<TCommThread*>(self);
    worker->Execute();
    // A worker its transport gave up on may end long after Close: its share
    // may be the last, and then the device goes with it.
    worker->Link.reset();
    worker->Finished = 1;
    worker->StopRequested = 1;
    return 0;
}

DWORD TCommThread::Resume() {
    if (!IsValid())
        return 0;
    DWORD previous;
    // The exchange lets only one of Resume and WaitFor call ResumeThread.
    if (!started_.exchange(true))
        previous = ResumeThread(ThreadHandle);
    else
        previous = Suspended ? 1 : 0;
    held_ = false;
    if (previous != 0)
        Suspended = 0;
    // Set even when no park waits: the auto-reset event keeps it, so the next Park returns at
    // once.
    SetEvent(wake_);
    return previous;
}

DWORD TCommThread::Suspend() {
    if (!IsValid())
        return 0;
    DWORD previous = Suspended ? 1 : 0;
    Suspended = 1;
    if (GetCurrentThreadId() == ThreadId)
        Park();
    else
        held_ = true;
    return previous;
}

void TCommThread::Park() {
    WaitForSingleObject(wake_, INFINITE);
    Suspended = 0;
}

void TCommThread::ParkIfHeld() {
    while (held_ && !StopRequested)
        Park();
}

bool TCommThread::WaitFor(DWORD limitMs) {
    // No thread was ever created, so there is nothing to wait for.
    if (!ThreadHandle)
        return true;
    // A worker never started still has to run its start routine to end.
    if (!started_.exchange(true))
        ResumeThread(ThreadHandle);
    return WaitForSingleObject(ThreadHandle, limitMs) == WAIT_OBJECT_0;
}
