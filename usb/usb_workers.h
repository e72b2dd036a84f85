// The two workers of the USB driver transport in worker mode. The channels
// are opened for synchronous I/O, so both block in the driver, which ends
// every call within the port timeouts.
#pragma once

#include "port/comm_thread.h"
#include "port/kvccc.h"
#include "port/list_queue.h"
#include "port/send_worker.h"

// The receive side's per-class objects; they outlive every worker.
struct ReceiveChannel {
    CRITICAL_SECTION* Lock;
    TListQueue* Queue;
};

class TUsbSendThread : public TSendThread {
  public:
    TUsbSendThread(TKVCCC* owner, HANDLE device, const SendChannel& channel);

  protected:
    // Retries a failed write every 10 ms for as long as the driver's own
    // write timeouts would have allowed the piece.
    int WritePiece(const BYTE* data, int length) override;
};

class TUsbRecvThread : public TCommThread {
  public:
    TUsbRecvThread(TKVCCC* owner, HANDLE device, const ReceiveChannel& channel);

    void Execute() override;

  private:
    static constexpr int kBufferSize = kMaxReceiveBlockSize;

    ReceiveChannel channel_;
    BYTE buffer_[kBufferSize];
};
