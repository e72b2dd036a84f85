// The parallel receive worker: the shared receive worker with an overlapped
// read step, so that the device is read continuously and Read never waits.
#pragma once

#include "port/recv_worker.h"

class TLptRecvThread : public TRecvThread {
  public:
    TLptRecvThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                   const ReceiveChannel& channel);

  protected:
    int ReadPiece(BYTE* buffer, int size) override;

  private:
    bool ntFamily_;
};
