// The base of every worker thread: created suspended, started with Resume,
// ended by a stop request and WaitFor.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <memory>

class TWorkerLink;

class TCommThread {
  public:
    // Device workers: the device handle and the five OVERLAPPED values (the
    // event handle in it belongs to the transport).
    TCommThread(void* owner, HANDLE device, const OVERLAPPED& overlapped);
    // Socket workers.
    TCommThread(void* owner, SOCKET socket);
    virtual ~TCommThread();
    TCommThread(const TCommThread&) = delete;
    TCommThread& operator=(const TCommThread&) = delete;

    virtual void Execute() = 0;

    // Starts the thread, or releases it from parking. Returns the previous
    // suspend count (nonzero when it was not running).
    DWORD Resume();
    // From the worker itself: park until the next Resume; a Resume given
    // before the park makes it return at once. From another thread: ask the
    // worker to park at its next check, which never stops it while it holds
    // a lock.
    DWORD Suspend();
    // Waits until the thread has ended, at most limitMs; true when it has.
    bool WaitFor(DWORD limitMs = INFINITE);
    void RequestStop() { StopRequested = 1; }
    void RequestAbort() { AbortBlock = 1; }
    // Parks the worker if another thread asked it to with Suspend.
    void ParkIfHeld();
    // Ends a wait of the worker's own other than parking (the receive
    // worker's wait for room in its queue), so that it looks again.
    virtual void Wake() {}
    // False when the thread or its wake event could not be created; such a
    // worker never runs and is simply deleted.
    virtual bool IsValid() const { return ThreadHandle && wake_; }

    // Which thread writes each field, and what guards it. "Owner's thread"
    // is the thread that made the worker and calls its transport (Open,
    // Write, ClearSend, Close). None of these fields has a lock: each is
    // written before the thread starts, or is atomic.
    //
    // Written by the constructor on the owner's thread before the thread
    // runs; read-only after.
    HANDLE ThreadHandle = nullptr;
    DWORD ThreadId = 0;
    void* Owner;
    HANDLE Device = INVALID_HANDLE_VALUE;
    // Set by the constructor; then used by the worker thread alone (and by
    // the system while an operation of it is pending).
    OVERLAPPED Overlapped = {};
    SOCKET Socket = INVALID_SOCKET;
    // Atomic. Set by the owner's thread (RequestStop, Close) and by the
    // worker thread as it ends; read by the worker thread.
    std::atomic<LONG> StopRequested{0};
    // Atomic. Written by the owner's thread (Resume, Suspend) and by the
    // worker thread when it parks and wakes.
    std::atomic<LONG> Suspended{1};
    // Atomic. Set by the worker thread as its start routine ends.
    std::atomic<LONG> Finished{0};
    // Atomic. Set by the owner's thread (ClearSend); cleared by the send
    // worker once it has given up the block.
    std::atomic<LONG> AbortBlock{0};
    // Atomic. Set by the worker thread when the device kept an overlapped
    // operation of this worker even after it was cancelled: the system may
    // still write into Overlapped (and the buffer), so the object must
    // never be freed. Read by the owner's thread in Close.
    std::atomic<LONG> IoAbandoned{0};
    // What the worker shares with its transport for one open: set by the
    // owner's thread before the thread starts, let go by the worker thread
    // when Execute returns. Its own lock guards what it points to.
    std::shared_ptr<TWorkerLink> Link;

  private:
    void Start();
    void Park();
    static DWORD WINAPI StartRoutine(LPVOID self);

    // Auto-reset: a wake-up is kept until a park takes it. Made before the
    // thread runs; set by the owner's thread, waited on by the worker.
    HANDLE wake_ = nullptr;
    // Atomic, set by the owner's thread (Resume, WaitFor) the first time it
    // lets the thread run.
    std::atomic<bool> started_{false};
    // Atomic. Set by the owner's thread (Suspend) and cleared by it (Resume);
    // read by the worker thread at its next check.
    std::atomic<bool> held_{false};
};
