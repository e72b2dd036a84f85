// The send worker that every worker transport shares: it drains its class's
// send queue to the device in pieces of at most the block size. Only the
// write step differs between transports.
#pragma once

#include "port/comm_thread.h"
#include "port/kvccc.h"
#include "port/list_queue.h"

// The per-class objects the worker uses; they outlive every worker.
struct SendChannel {
    CRITICAL_SECTION* Lock;
    TListQueue* Queue;
    BYTE* Staging; // kMaxSendBlockSize bytes
};

class TSendThread : public TCommThread {
  public:
    TSendThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                const SendChannel& channel)
        : TCommThread(owner, device, overlapped), channel_(channel) {}
    TSendThread(TKVCCC* owner, SOCKET socket, const SendChannel& channel)
        : TCommThread(owner, socket), channel_(channel) {}

    void Execute() override;

  protected:
    // Writes one piece and returns how many bytes went out (0 on failure).
    virtual int WritePiece(const BYTE* data, int length) = 0;

    TKVCCC* Transport() const { return static_cast<TKVCCC*>(Owner); }

  private:
    bool WaitForBlocks();
    void WriteBlock(int total, int size);

    SendChannel channel_;
};

// The overlapped write step of the serial and parallel workers: WriteFile,
// then GetOverlappedResult polled without waiting, 1 ms apart, until the
// write completes, fails or a stop is requested.
int OverlappedWritePiece(TCommThread& worker, const BYTE* data, int length);
