// The serial send worker: the shared send worker with a write step that
// acknowledges line errors before each write and, when the port refuses a
// write (an adapter pulled out), tries the same piece again after a pause
// until the port's write timeouts have run out.
#pragma once

#include "port/send_worker.h"

class TComSendThread : public TSendThread {
  public:
    TComSendThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                   const SendChannel& channel)
        : TSendThread(owner, device, overlapped, channel) {}

    // The pause between two tries of a refused piece.
    static constexpr DWORD kRetryPauseMs = 10;

  protected:
    int WritePiece(const BYTE* data, int length) override;
    void Refused(int sent) override;
    DWORD RefusalLimitMs(int length) override { return CommWriteLimitMs(Device, length); }

  private:
    DWORD lastError_ = 0;
};
