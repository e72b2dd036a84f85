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

    // What WritePiece returns when the device refused the piece outright.
    static constexpr int kRefused = -1;

  protected:
    // Writes one piece and returns how many bytes went out, or kRefused.
    virtual int WritePiece(const BYTE* data, int length) = 0;
    // After a refusal, before the same piece goes again: by default the
    // piece counts as not written and the worker pauses 1 ms.
    virtual void Refused(int sent);
    // How long a piece may go on being refused before the block is given
    // up; 0 keeps trying until Close.
    virtual DWORD RefusalLimitMs(int /*length*/) { return 0; }

    // The owner's NotifySent (tag 0), unless Close has let go of this worker.
    void NotifySent(int sent, int complete);

  private:
    bool WaitForBlocks();
    // Writes the block taken; false when the worker must end.
    bool WriteBlock(int total, int size);

    SendChannel channel_;
};

// The overlapped write step of the serial and parallel workers, as a piece
// result: the bytes written, or kRefused.
int OverlappedWritePiece(TCommThread& worker, const BYTE* data, int length);
// The write limit the port's own timeouts give a piece of length bytes.
DWORD CommWriteLimitMs(HANDLE device, int length);
