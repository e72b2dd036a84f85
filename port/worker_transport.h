// The base of the four worker transports (serial, parallel, USB driver,
// Ethernet). It owns what they all do the same way: the class-wide send and
// receive queues and their locks, the send and receive workers, the queue
// and worker operations of the transport interface, Write and Read in
// worker mode, and the stop sequence of Close. A transport supplies its
// device steps: open, write directly, read directly, make its workers (each
// with its own write or read piece), and close.
#pragma once

#include "port/class_wide.h"
#include "port/kvccc.h"
#include "port/list_queue.h"
#include "port/recv_worker.h"
#include "port/send_worker.h"

#include <functional>
#include <memory>

// What a worker transport class keeps once per class.
struct TWorkerQueues {
    TWorkerQueues();
    ~TWorkerQueues();
    TWorkerQueues(const TWorkerQueues&) = delete;
    TWorkerQueues& operator=(const TWorkerQueues&) = delete;

    // Guards SendQueue and, with it, the send block size of the class's
    // transports.
    CRITICAL_SECTION SendLock;
    // Guards ReceiveQueue and the receive block size.
    CRITICAL_SECTION ReceiveLock;
    // Appended to by the caller's thread (Write), taken from by the send
    // worker; both under SendLock. Cleared by the caller's thread
    // (ClearSend, Close) under SendLock.
    TListQueue SendQueue;
    // Appended to by the receive worker, taken from by the caller's thread
    // (Read); both under ReceiveLock. Cleared by the caller's thread
    // (ClearReceive, Close) under ReceiveLock.
    TListQueue ReceiveQueue;
    // Filled by the send worker under SendLock (Take), then written out by
    // it outside the lock. The class has one, so only one transport of a
    // class may run a send worker at a time: the flat interface holds one
    // transport per class.
    BYTE SendStaging[kMaxSendBlockSize];
};

// How long Close waits for a worker's thread to end before it gives up on
// it (a driver call that never returns).
constexpr DWORD kWorkerStopLimitMs = 5000;

class TWorkerTransport : public TKVCCC {
  public:
    ~TWorkerTransport() override;
    TWorkerTransport(const TWorkerTransport&) = delete;
    TWorkerTransport& operator=(const TWorkerTransport&) = delete;

    int Write(int tag, const BYTE* data, int length, int* written) override;
    int Read(BYTE* buffer, int length, int* got) override;
    int Close() override;
    void SetDirectMode(int direct) override { DirectMode = direct; }
    int GetSendPending() override;
    void ClearSend() override;
    void ResumeSend() override;
    void SuspendSend() override;
    int GetSendBlockSize() override { return SendBlockSize; }
    int SetSendBlockSize(int size) override;
    int GetReceivedCount() override;
    void ClearReceive() override;
    void ResumeReceive() override;
    void SuspendReceive() override;
    int GetReceiveBlockSize() override { return ReceiveBlockSize; }
    int SetReceiveBlockSize(int size) override;

    // Written and read by the caller's thread only.
    int DirectMode = 0;
    // Written by the caller's thread under the class's SendLock; read by
    // the send worker under it.
    int SendBlockSize = kDefaultSendBlockSize;
    // Written by the caller's thread under the class's ReceiveLock; read by
    // the receive worker through GetReceiveBlockSize under it too, so a
    // change reaches the next read.
    int ReceiveBlockSize;
    // Made, started, stopped and deleted by the caller's thread (Open,
    // Close); the workers never touch these.
    TSendThread* SendWorker = nullptr;
    TCommThread* RecvWorker = nullptr;

  protected:
    TWorkerTransport(int handle, int portType, TClassWide<TWorkerQueues>& queues,
                     int receiveBlockSize);

    // Device steps.
    virtual bool UsesWorkers() { return !DirectMode; }
    // Direct mode: bytes written or read on the caller's thread.
    virtual int WriteDirect(const BYTE*, int) { return 0; }
    virtual int ReadDirect(BYTE*, int) { return 0; }
    // Worker mode: by default from the receive queue, never waiting.
    virtual int ReadQueued(BYTE* buffer, int length);
    // Close: the pause that lets the last bytes leave, what must happen
    // before the workers stop, and closing the device. workersSettled is
    // false when a worker had to be abandoned with an operation still in
    // the system's hands: what that operation uses must then stay, and the
    // device goes through CloseWhenWorkersEnd.
    virtual void PauseBeforeClose();
    virtual void PrepareClose() {}
    virtual void CloseDevice(bool workersSettled) = 0;
    // Close of a transport that is not open.
    virtual void ForgetDevice() {}
    // Ends a wait of the worker that a stop request alone would not end.
    virtual void WakeForStop(TCommThread&) {}

    // Starts the workers the transport made (either may be null). When one
    // could not be created, both are deleted and false returned.
    bool StartWorkers(TSendThread* send, TCommThread* receive);
    // Stops the receive worker, then the send worker, and cuts their way
    // back to this object. True when both ended and were freed.
    bool StopWorkers();
    // Closes the device (handle or socket) now, or, when a worker given up
    // on by StopWorkers may still use it, once the last such worker ends.
    // Once per open, after StopWorkers.
    void CloseWhenWorkersEnd(std::function<void()> close);
    // Empties both queues; done only once the workers have stopped, so that
    // no byte read late slips into the next conversation.
    void EmptyQueues();

    TWorkerQueues& Queues() const { return *queues_; }
    SendChannel SendSide() const;
    ReceiveChannel ReceiveSide(int bound = kReceiveQueueBound) const;

  private:
    template <class Worker> bool StopWorker(Worker*& worker);
    static void Discard(TCommThread* worker);

    TClassShare<TWorkerQueues> queues_;
    // Shared with the workers of the current open: made and cut by the
    // caller's thread (Open, Close); the link's own lock guards its way
    // back to this object.
    std::shared_ptr<TWorkerLink> link_;
};

void SetCount(int* out, int value);
