// The parallel send worker: the shared send worker with the overlapped write
// step. A refused piece counts as not written and goes again after 1 ms,
// until the port's write timeouts have run out for it.
#pragma once

#include "port/send_worker.h"

class TLptSendThread : public TSendThread {
  public:
    TLptSendThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                   const SendChannel& channel)
        : TSendThread(owner, device, overlapped, channel) {}

  protected:
    int WritePiece(const BYTE* data, int length) override {
        return OverlappedWritePiece(*this, data, length);
    }
    DWORD RefusalLimitMs(int length) override { return CommWriteLimitMs(Device, length); }
};
