// The queue and worker operations that every worker transport performs the
// same way, each on its own class-wide lock, queue and workers.
#pragma once

#include "port/comm_thread.h"
#include "port/list_queue.h"

namespace worker_queues {

// Bytes not yet written: those queued plus those the send worker took.
int SendPending(CRITICAL_SECTION& lock, TListQueue& queue);
// Empties the queue under its lock, then tells the worker to abandon the
// block it is writing.
void ClearSend(CRITICAL_SECTION& lock, TListQueue& queue, TCommThread* worker);
// Accepts 1..kMaxSendBlockSize; accepting also limits the queue to 4096 bytes.
int SetSendBlockSize(CRITICAL_SECTION& lock, TListQueue& queue, int size, int& blockSize);
int ReceivedCount(CRITICAL_SECTION& lock, TListQueue& queue);
void ClearReceive(CRITICAL_SECTION& lock, TListQueue& queue);
// Accepts 1..kMaxReceiveBlockSize (65540, the receive buffer's size).
int SetReceiveBlockSize(CRITICAL_SECTION& lock, int size, int& blockSize);

// Stops a worker the way Close does: request the stop, wake it, wait for its
// thread to end, delete it and forget it.
template <class Worker> void StopWorker(Worker*& worker) {
    if (!worker)
        return;
    worker->RequestStop();
    worker->Resume();
    worker->WaitFor();
    delete worker;
    worker = nullptr;
}

inline void Resume(TCommThread* worker) {
    if (worker)
        worker->Resume();
}
inline void Suspend(TCommThread* worker) {
    if (worker)
        worker->Suspend();
}

} // namespace worker_queues
