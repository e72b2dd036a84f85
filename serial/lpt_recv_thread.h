// The parallel receive worker: it reads the device continuously and queues
// what arrives, so that Read never waits.
#pragma once

#include "port/comm_thread.h"
#include "port/kvccc.h"
#include "port/list_queue.h"

struct ReceiveChannel {
    CRITICAL_SECTION* Lock;
    TListQueue* Queue;
};

class TLptRecvThread : public TCommThread {
  public:
    TLptRecvThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                   const ReceiveChannel& channel)
        : TCommThread(owner, device, overlapped), channel_(channel) {}

    void Execute() override;

  private:
    // Bytes that one read brought, 0 when none.
    int ReadOnce(int size, bool ntFamily);
    // Waits out an overlapped read that will not be polled any longer, so
    // that it cannot complete into this worker's buffer later.
    void AbandonRead();

    ReceiveChannel channel_;
    BYTE buffer_[kMaxReceiveBlockSize];
};
