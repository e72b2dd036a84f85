#include "port/recv_worker.h"

#include "port/locked.h"
#include "port/worker_link.h"

#include "seam/clock.h"
#include "seam/threads.h"

TRecvThread::TRecvThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                         const ReceiveChannel& channel)
    : TCommThread(owner, device, overlapped), channel_(channel) {
    MakeRoomEvent();
}

TRecvThread::TRecvThread(TKVCCC* owner, SOCKET socket, const ReceiveChannel& channel)
    : TCommThread(owner, socket), channel_(channel) {
    MakeRoomEvent();
}

TRecvThread::~TRecvThread() {
    if (room_)
        CloseHandle(room_);
}

void TRecvThread::MakeRoomEvent() {
    room_ = seam::ThreadCalls().CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

void TRecvThread::Wake() {
    if (room_)
        SetEvent(room_);
}

void TRecvThread::Idle() {
    seam::SleepMs(1);
}

int TRecvThread::NextReadSize() {
    int size = 0;
    bool full = false;
    // SetReceiveBlockSize writes the size under the receive lock.
    if (!WithTransport(*this, [&](TKVCCC& transport) {
            Locked hold(*channel_.Lock);
            size = transport.GetReceiveBlockSize();
            full = channel_.Bound > 0 && channel_.Queue->GetByteCount() >= channel_.Bound;
        }))
        return 0;
    if (full)
        return 0;
    return size < 1 || size > kMaxReceiveBlockSize ? kMaxReceiveBlockSize : size;
}

void TRecvThread::Execute() {
    while (!StopRequested) {
        ParkIfHeld(); // SuspendReceive
        if (StopRequested)
            return;
        int size = NextReadSize();
        if (size == 0) {
            // The queue is full: nothing to do until a Read makes room (or
            // Close stops the worker). The event keeps a wake-up given since
            // the count was read.
            WaitForSingleObject(room_, INFINITE);
            continue;
        }
        int got = ReadPiece(buffer_, size);
        // Bytes that came with the stop are not queued: Close empties the
        // queue once this worker has ended.
        if (StopRequested)
            return;
        if (got <= 0) {
            Idle();
            continue;
        }
        {
            Locked hold(channel_.Lock);
            channel_.Queue->Append(0, buffer_, got);
        }
        WithTransport(*this, [](TKVCCC& transport) { transport.NotifyReceived(); });
    }
}
