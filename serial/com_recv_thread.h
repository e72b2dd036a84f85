// The serial receive worker: it never reads, it only tells the owner that
// bytes arrived; Read takes them from the driver.
#pragma once

#include "port/comm_thread.h"
#include "port/kvccc.h"

class TComRecvThread : public TCommThread {
  public:
    // Adds EV_RXCHAR to the port's event mask.
    TComRecvThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped);
    ~TComRecvThread() override;
    bool IsValid() const override { return TCommThread::IsValid() && waitEvent_; }

    void Execute() override;

  private:
    // One communication event; 0 when the mask was cleared or the wait failed.
    DWORD WaitForEvent();

    // The wait has an event of its own: the receive OVERLAPPED's event is
    // Read's, and sharing it would let one wake the other.
    HANDLE waitEvent_ = nullptr;
    // A member, not a local: a wait the driver never gives back leaves the
    // worker allocated, and this record with it.
    OVERLAPPED wait_ = {};
};
