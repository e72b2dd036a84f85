#include "port/recv_worker.h"

#include "port/locked.h"

#include "seam/clock.h"

void TRecvThread::Idle() {
    seam::SleepMs(1);
}

int TRecvThread::NextReadSize() {
    Locked hold(channel_.Lock);
    if (channel_.Bound > 0 && channel_.Queue->GetByteCount() >= channel_.Bound)
        return 0;
    int size = Transport()->GetReceiveBlockSize();
    return size < 1 || size > kMaxReceiveBlockSize ? kMaxReceiveBlockSize : size;
}

void TRecvThread::Execute() {
    while (!StopRequested) {
        ParkIfHeld(); // SuspendReceive
        if (StopRequested)
            return;
        int size = NextReadSize();
        if (size == 0) {
            Idle();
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
        Transport()->NotifyReceived();
    }
}
