// The serial send worker: the shared send worker with a write step that
// retries a refused piece at once.
#pragma once

#include "port/send_worker.h"

class TComSendThread : public TSendThread {
  public:
    TComSendThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                   const SendChannel& channel)
        : TSendThread(owner, device, overlapped, channel) {}

  protected:
    int WritePiece(const BYTE* data, int length) override;
};
