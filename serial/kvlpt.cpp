#include "serial/kvlpt.h"

#include "port/locked.h"
#include "port/worker_queues.h"
#include "serial/overlapped_events.h"

#include "port/list_queue.h"
#include "seam/clock.h"
#include "seam/device_files.h"
#include "seam/serial_line.h"
#include "serial/lpt_device_names.h"
#include "serial/lpt_recv_thread.h"
#include "serial/lpt_send_thread.h"

#include <cstdint>

namespace {

// One parallel transport exists per process, so its queues, their locks and
// the staging buffer live once, beside the class.
CRITICAL_SECTION sendLock;
CRITICAL_SECTION receiveLock;
TListQueue sendQueue;
TListQueue receiveQueue;
BYTE sendStaging[kMaxSendBlockSize];

void SetCount(int* out, int value) {
    if (out)
        *out = value;
}

COMMTIMEOUTS DefaultLptTimeouts() {
    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 5;
    t.ReadTotalTimeoutConstant = 50;
    t.WriteTotalTimeoutMultiplier = 5;
    t.WriteTotalTimeoutConstant = 2000;
    return t;
}

} // namespace

TKVLPT::TKVLPT(int handle) : TKVCCC(handle, PORT_PARALLEL), Timeouts(DefaultLptTimeouts()) {
    InitializeCriticalSection(&sendLock);
    InitializeCriticalSection(&receiveLock);
}

TKVLPT::~TKVLPT() {
    Close();
    DeleteCriticalSection(&sendLock);
    DeleteCriticalSection(&receiveLock);
}

int TKVLPT::IsOpen() {
    return Device != INVALID_HANDLE_VALUE ? 1 : 0;
}

int TKVLPT::GetHandle() {
    return static_cast<int>(reinterpret_cast<intptr_t>(Device));
}

void TKVLPT::SetDirectMode(int direct) {
    DirectMode = direct;
}

int TKVLPT::Open() {
    if (IsOpen())
        return 1;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | (DirectMode ? 0 : FILE_FLAG_OVERLAPPED);
    Device = OpenLptDevice(LptPort, attributes);
    if (Device == INVALID_HANDLE_VALUE)
        return 0;
    if (!PreparePort()) {
        seam::Files().CloseHandle(Device);
        Device = INVALID_HANDLE_VALUE;
        return 0;
    }
    if (!DirectMode)
        StartWorkers();
    NotifyOpened();
    return 1;
}

bool TKVLPT::PreparePort() {
    if (Timeouts.WriteTotalTimeoutConstant < kLptWriteConstantFloor)
        Timeouts.WriteTotalTimeoutConstant = kLptWriteConstantFloor;
    COMMTIMEOUTS timeouts = Timeouts;
    if (!seam::Serial().SetCommTimeouts(Device, &timeouts))
        return false;
    return DirectMode || CreateOverlappedEvents(SendOverlapped, RecvOverlapped);
}

void TKVLPT::StartWorkers() {
    {
        Locked hold(sendLock);
        sendQueue.SetLimit(kSendQueueLimit);
    }
    SendWorker = new TLptSendThread(this, Device, SendOverlapped,
                                    SendChannel{&sendLock, &sendQueue, sendStaging});
    SendWorker->Resume();
    RecvWorker = new TLptRecvThread(this, Device, RecvOverlapped,
                                    ReceiveChannel{&receiveLock, &receiveQueue});
    RecvWorker->Resume();
}

int TKVLPT::Write(int tag, const BYTE* data, int length, int* written) {
    SetCount(written, 0);
    if (!IsOpen() || length <= 0)
        return 0;
    if (!DirectMode) {
        int queued;
        {
            Locked hold(sendLock);
            queued = sendQueue.Append(tag, data, length);
        }
        if (SendWorker)
            SendWorker->Resume();
        SetCount(written, queued);
        return queued == length ? 1 : 0;
    }
    DWORD count = 0;
    seam::Files().WriteFile(Device, data, static_cast<DWORD>(length), &count, nullptr);
    SetCount(written, static_cast<int>(count));
    int complete = static_cast<int>(count) == length ? 1 : 0;
    NotifySent(tag, static_cast<int>(count), complete);
    return complete;
}

int TKVLPT::Read(BYTE* buffer, int length, int* got) {
    SetCount(got, 0);
    if (!IsOpen() || length <= 0)
        return 0;
    int count;
    if (DirectMode) {
        DWORD read = 0;
        seam::Files().ReadFile(Device, buffer, static_cast<DWORD>(length), &read, nullptr);
        count = static_cast<int>(read);
    } else {
        Locked hold(receiveLock);
        count = receiveQueue.Take(buffer, length);
    }
    SetCount(got, count);
    return count == length ? 1 : 0;
}

int TKVLPT::Close() {
    if (!IsOpen()) {
        Device = INVALID_HANDLE_VALUE;
        return 1;
    }
    try {
        // Lets the last bytes reach the printer before the handle goes.
        seam::SleepMs(100);
        ClearReceive();
        ClearSend();
        StopWorkers();
        seam::Files().CloseHandle(Device);
        Device = INVALID_HANDLE_VALUE;
        NotifyClosed();
        return 1;
    } catch (...) {
        return 0;
    }
}

void TKVLPT::StopWorkers() {
    worker_queues::StopWorker(RecvWorker);
    worker_queues::StopWorker(SendWorker);
    CloseOverlappedEvents(SendOverlapped, RecvOverlapped);
}

int TKVLPT::SetConfig(const PORTCONFIG* config) {
    LptPort = config->LptPort;
    Timeouts.ReadIntervalTimeout = MAXDWORD;
    Timeouts.ReadTotalTimeoutMultiplier = config->ReadTotalMultiplier;
    Timeouts.ReadTotalTimeoutConstant = config->ReadTotalConstant;
    Timeouts.WriteTotalTimeoutMultiplier = config->WriteTotalMultiplier;
    Timeouts.WriteTotalTimeoutConstant = config->WriteTotalConstant;
    if (!IsOpen()) {
        SetDirectMode(config->DirectIo);
        return 1;
    }
    COMMTIMEOUTS timeouts = Timeouts;
    return seam::Serial().SetCommTimeouts(Device, &timeouts) ? 1 : 0;
}

int TKVLPT::GetSendPending() {
    return worker_queues::SendPending(sendLock, sendQueue);
}

void TKVLPT::ClearSend() {
    worker_queues::ClearSend(sendLock, sendQueue, SendWorker);
}

void TKVLPT::ResumeSend() {
    worker_queues::Resume(SendWorker);
}

void TKVLPT::SuspendSend() {
    worker_queues::Suspend(SendWorker);
}

int TKVLPT::GetSendBlockSize() {
    return SendBlockSize;
}

int TKVLPT::SetSendBlockSize(int size) {
    return worker_queues::SetSendBlockSize(sendLock, sendQueue, size, SendBlockSize);
}

int TKVLPT::GetReceivedCount() {
    return worker_queues::ReceivedCount(receiveLock, receiveQueue);
}

void TKVLPT::ClearReceive() {
    if (IsOpen())
        worker_queues::ClearReceive(receiveLock, receiveQueue);
}

void TKVLPT::ResumeReceive() {
    worker_queues::Resume(RecvWorker);
}

void TKVLPT::SuspendReceive() {
    worker_queues::Suspend(RecvWorker);
}

int TKVLPT::GetReceiveBlockSize() {
    return ReceiveBlockSize;
}

int TKVLPT::SetReceiveBlockSize(int size) {
    return worker_queues::SetReceiveBlockSize(receiveLock, size, ReceiveBlockSize);
}
