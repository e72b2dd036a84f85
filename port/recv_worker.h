// The receive worker that the reading worker transports share: it reads the
// device in pieces of at most the receive block size and queues what
// arrives for Read. Only the read step differs between transports; it
// mirrors the send worker's write step.
#pragma once

#include "port/comm_thread.h"
#include "port/kvccc.h"
#include "port/list_queue.h"

// The per-class objects the worker uses; they outlive every worker.
struct ReceiveChannel {
    CRITICAL_SECTION* Lock;
    TListQueue* Queue;
    // Queued bytes past which the worker stops reading, so that the device
    // (or the TCP window) holds the rest back; 0 means no bound.
    int Bound;
};

class TRecvThread : public TCommThread {
  public:
    TRecvThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                const ReceiveChannel& channel);
    TRecvThread(TKVCCC* owner, SOCKET socket, const ReceiveChannel& channel);
    ~TRecvThread() override;
    bool IsValid() const override { return TCommThread::IsValid() && room_; }

    void Execute() override;
    // Read or ClearReceive made room in the queue, or Close stops the worker.
    void Wake() override;

  protected:
    // Reads at most size bytes into buffer; returns the bytes read, 0 when
    // none came.
    virtual int ReadPiece(BYTE* buffer, int size) = 0;
    // The pause after a read that brought nothing.
    virtual void Idle();

  private:
    void MakeRoomEvent();
    // The size of the next read, or 0 while the queue is at its bound (or
    // Close has let go of the worker).
    int NextReadSize();

    ReceiveChannel channel_;
    HANDLE room_ = nullptr; // auto-reset: set when the queue may have room
    BYTE buffer_[kMaxReceiveBlockSize];
};
