#include "port/worker_transport.h"

#include "port/locked.h"
#include "port/worker_link.h"

#include "seam/clock.h"

TWorkerQueues::TWorkerQueues() {
    InitializeCriticalSection(&SendLock);
    InitializeCriticalSection(&ReceiveLock);
}

TWorkerQueues::~TWorkerQueues() {
    DeleteCriticalSection(&SendLock);
    DeleteCriticalSection(&ReceiveLock);
}

void SetCount(int* out, int value) {
    if (out)
        *out = value;
}

TWorkerTransport::TWorkerTransport(int handle, int portType, TClassWide<TWorkerQueues>& queues,
                                   int receiveBlockSize)
    : TKVCCC(handle, portType), ReceiveBlockSize(receiveBlockSize), queues_(queues) {}

TWorkerTransport::~TWorkerTransport() {
    // The derived destructor has closed the port; this only makes sure no
    // worker outlives the queues.
    StopWorkers();
}

SendChannel TWorkerTransport::SendSide() const {
    return SendChannel{&queues_->SendLock, &queues_->SendQueue, queues_->SendStaging};
}

ReceiveChannel TWorkerTransport::ReceiveSide(int bound) const {
    return ReceiveChannel{&queues_->ReceiveLock, &queues_->ReceiveQueue, bound};
}

int TWorkerTransport::Write(int tag, const BYTE* data, int length, int* written) {
    SetCount(written, 0);
    if (!IsOpen() || length <= 0 || !data)
        return 0;
    if (!UsesWorkers()) {
        int count = WriteDirect(data, length);
        SetCount(written, count);
        int complete = count == length ? 1 : 0;
        NotifySent(tag, count, complete);
        return complete;
    }
    int queued;
    {
        Locked hold(queues_->SendLock);
        queued = queues_->SendQueue.Append(tag, data, length);
    }
    if (SendWorker)
        SendWorker->Resume();
    SetCount(written, queued);
    return queued == length ? 1 : 0;
}

int TWorkerTransport::Read(BYTE* buffer, int length, int* got) {
    SetCount(got, 0);
    if (!IsOpen() || length <= 0 || !buffer)
        return 0;
    int count = UsesWorkers() ? ReadQueued(buffer, length) : ReadDirect(buffer, length);
    SetCount(got, count);
    return count == length ? 1 : 0;
}

int TWorkerTransport::ReadQueued(BYTE* buffer, int length) {
    int taken;
    {
        Locked hold(queues_->ReceiveLock);
        taken = queues_->ReceiveQueue.Take(buffer, length);
    }
    if (taken > 0 && RecvWorker)
        RecvWorker->Wake();
    return taken;
}

void TWorkerTransport::PauseBeforeClose() {
    // Lets the last bytes reach the printer before the handle goes.
    seam::SleepMs(100);
}

int TWorkerTransport::Close() {
    if (!IsOpen()) {
        ForgetDevice();
        return 1;
    }
    try {
        PauseBeforeClose();
        // Bytes still queued now never reach the printer: the caller must
        // not take them as printed.
        bool allSent = GetSendPending() == 0;
        PrepareClose();
        ClearSend();
        bool settled = StopWorkers();
        EmptyQueues();
        CloseDevice(settled);
        NotifyClosed();
        return allSent ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool TWorkerTransport::StartWorkers(TSendThread* send, TCommThread* receive) {
    {
        Locked hold(queues_->SendLock);
        queues_->SendQueue.SetLimit(kSendQueueLimit);
    }
    if ((send && !send->IsValid()) || (receive && !receive->IsValid())) {
        Discard(send);
        Discard(receive);
        return false;
    }
    link_ = std::make_shared<TWorkerLink>(this, queues_.Keep());
    SendWorker = send;
    RecvWorker = receive;
    if (SendWorker)
        SendWorker->Link = link_;
    if (RecvWorker)
        RecvWorker->Link = link_;
    if (SendWorker)
        SendWorker->Resume();
    if (RecvWorker)
        RecvWorker->Resume();
    return true;
}

// A worker made but never started: its suspended thread is let run to its
// end (it sees the stop at once) rather than left in the process.
void TWorkerTransport::Discard(TCommThread* worker) {
    if (!worker)
        return;
    worker->RequestStop();
    if (worker->WaitFor(kWorkerStopLimitMs))
        delete worker;
}

template <class Worker> bool TWorkerTransport::StopWorker(Worker*& worker) {
    if (!worker)
        return true;
    worker->RequestStop();
    WakeForStop(*worker);
    worker->Wake();
    worker->Resume();
    bool ended = worker->WaitFor(kWorkerStopLimitMs);
    // A worker whose thread is still inside a driver call, or whose
    // operation the system still holds, is left allocated on purpose: the
    // system may write into it later.
    bool freeable = ended && !worker->IoAbandoned;
    if (freeable)
        delete worker;
    worker = nullptr;
    return freeable;
}

bool TWorkerTransport::StopWorkers() {
    bool receiveSettled = StopWorker(RecvWorker);
    bool sendSettled = StopWorker(SendWorker);
    // A worker given up on may come back from its driver call at any time,
    // even after this object is gone: from now on it finds no way back.
    if (link_)
        link_->Cut();
    return receiveSettled && sendSettled;
}

void TWorkerTransport::CloseWhenWorkersEnd(std::function<void()> close) {
    std::shared_ptr<TWorkerLink> link = std::move(link_);
    if (link)
        link->CloseAtEnd(std::move(close));
    else
        close();
}

void TWorkerTransport::EmptyQueues() {
    {
        Locked hold(queues_->SendLock);
        queues_->SendQueue.Clear();
    }
    Locked hold(queues_->ReceiveLock);
    queues_->ReceiveQueue.Clear();
}

int TWorkerTransport::GetSendPending() {
    Locked hold(queues_->SendLock);
    return queues_->SendQueue.GetByteCount() + queues_->SendQueue.InFlight;
}

void TWorkerTransport::ClearSend() {
    Locked hold(queues_->SendLock);
    // Only a block the worker is writing can be abandoned; an abort given
    // to an idle worker would drop the next block written instead.
    bool inFlight = queues_->SendQueue.InFlight > 0;
    queues_->SendQueue.Clear();
    if (inFlight && SendWorker)
        SendWorker->RequestAbort();
}

void TWorkerTransport::ResumeSend() {
    if (SendWorker)
        SendWorker->Resume();
}

void TWorkerTransport::SuspendSend() {
    if (SendWorker)
        SendWorker->Suspend();
}

int TWorkerTransport::SetSendBlockSize(int size) {
    if (size < 1 || size > kMaxSendBlockSize)
        return 0;
    Locked hold(queues_->SendLock);
    queues_->SendQueue.SetLimit(kSendQueueLimit);
    SendBlockSize = size;
    return 1;
}

int TWorkerTransport::GetReceivedCount() {
    Locked hold(queues_->ReceiveLock);
    return queues_->ReceiveQueue.GetByteCount();
}

void TWorkerTransport::ClearReceive() {
    if (!IsOpen())
        return;
    {
        Locked hold(queues_->ReceiveLock);
        queues_->ReceiveQueue.Clear();
    }
    if (RecvWorker)
        RecvWorker->Wake();
}

void TWorkerTransport::ResumeReceive() {
    if (RecvWorker)
        RecvWorker->Resume();
}

void TWorkerTransport::SuspendReceive() {
    if (RecvWorker)
        RecvWorker->Suspend();
}

int TWorkerTransport::SetReceiveBlockSize(int size) {
    if (size < 1 || size > kMaxReceiveBlockSize)
        return 0;
    Locked hold(queues_->ReceiveLock);
    ReceiveBlockSize = size;
    return 1;
}
