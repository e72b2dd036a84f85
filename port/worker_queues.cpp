/*
 * Free functions that do the send and receive queue bookkeeping on a lock, queue and block size
 * the caller passes in. Each takes the lock only for its own step and releases it on return.
 */
#include "port/worker_queues.h"

#include "port/kvccc.h"
#include "port/locked.h"

namespace worker_queues {

int SendPending(CRITICAL_SECTION& lock, TListQueue& queue) {
    Locked hold(lock);
    // A result of zero means the queue is empty and the worker holds nothing unfinished.
    return queue.GetByteCount() + queue.InFlight;
}

void ClearSend(CRITICAL_SECTION& lock, TListQueue& queue, TCommThread* worker) {
    {
        Locked hold(lock);
        queue.Clear();
    }
    // The abort is requested only after the lock is released, so the worker is never told while
    // the queue is held.
    if (worker)
        worker->RequestAbort();
}

int SetSendBlockSize(CRITICAL_SECTION& lock, TListQueue& queue, int size, int& blockSize) {
    // The range is checked before locking, so a rejected size returns 0 and changes nothing.
    if (size < 1 || size > kMaxSendBlockSize)
        return 0;
    Locked hold(lock);
    queue.SetLimit(kSendQueueLimit);
    blockSize = size;
    return 1;
}

int ReceivedCount(CRITICAL_SECTION& lock, TListQueue& queue) {
    Locked hold(lock);
    return queue.GetByteCount();
}

void ClearReceive(CRITICAL_SECTION& lock, TListQueue& queue) {
    Locked hold(lock);
    queue.Clear();
}

int SetReceiveBlockSize(CRITICAL_SECTION& lock, int size, int& blockSize) {
    if (size < 1 || size > kMaxReceiveBlockSize)
        return 0;
    Locked hold(lock);
    blockSize = size;
    return 1;
}

} // namespace worker_queues
