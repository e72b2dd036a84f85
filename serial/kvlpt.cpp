#include "serial/kvlpt.h"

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

class Locked {
  public:
    explicit Locked(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Locked() { LeaveCriticalSection(&lock_); }

  private:
    CRITICAL_SECTION& lock_;
};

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
    char path[64];
    BuildLptPath(LptPort, path, sizeof(path));
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | (DirectMode ? 0 : FILE_FLAG_OVERLAPPED);
    Device = seam::Files().CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, attributes, nullptr);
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
    return DirectMode || CreateOverlappedEvents();
}

bool TKVLPT::CreateOverlappedEvents() {
    SendOverlapped = OVERLAPPED{};
    RecvOverlapped = OVERLAPPED{};
    SendOverlapped.hEvent = seam::Files().CreateEventA(nullptr, TRUE, FALSE, nullptr);
    RecvOverlapped.hEvent = seam::Files().CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (SendOverlapped.hEvent && RecvOverlapped.hEvent)
        return true;
    CloseOverlappedEvents();
    return false;
}

void TKVLPT::CloseOverlappedEvents() {
    for (OVERLAPPED* overlapped : {&SendOverlapped, &RecvOverlapped}) {
        if (overlapped->hEvent)
            seam::Files().CloseHandle(overlapped->hEvent);
        overlapped->hEvent = nullptr;
    }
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
    for (TCommThread* worker :
         {static_cast<TCommThread*>(RecvWorker), static_cast<TCommThread*>(SendWorker)}) {
        if (!worker)
            continue;
        worker->RequestStop();
        worker->Resume();
        worker->WaitFor();
    }
    delete RecvWorker;
    delete SendWorker;
    RecvWorker = nullptr;
    SendWorker = nullptr;
    CloseOverlappedEvents();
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
    Locked hold(sendLock);
    return sendQueue.GetByteCount() + sendQueue.InFlight;
}

void TKVLPT::ClearSend() {
    {
        Locked hold(sendLock);
        sendQueue.Clear();
    }
    if (SendWorker)
        SendWorker->RequestAbort();
}

void TKVLPT::ResumeSend() {
    if (SendWorker)
        SendWorker->Resume();
}

void TKVLPT::SuspendSend() {
    if (SendWorker)
        SendWorker->Suspend();
}

int TKVLPT::GetSendBlockSize() {
    return SendBlockSize;
}

int TKVLPT::SetSendBlockSize(int size) {
    if (size < 1 || size > kMaxSendBlockSize)
        return 0;
    Locked hold(sendLock);
    sendQueue.SetLimit(kSendQueueLimit);
    SendBlockSize = size;
    return 1;
}

int TKVLPT::GetReceivedCount() {
    Locked hold(receiveLock);
    return receiveQueue.GetByteCount();
}

void TKVLPT::ClearReceive() {
    if (!IsOpen())
        return;
    Locked hold(receiveLock);
    receiveQueue.Clear();
}

void TKVLPT::ResumeReceive() {
    if (RecvWorker)
        RecvWorker->Resume();
}

void TKVLPT::SuspendReceive() {
    if (RecvWorker)
        RecvWorker->Suspend();
}

int TKVLPT::GetReceiveBlockSize() {
    return ReceiveBlockSize;
}

int TKVLPT::SetReceiveBlockSize(int size) {
    if (size < 1 || size > kMaxReceiveBlockSize)
        return 0;
    Locked hold(receiveLock);
    ReceiveBlockSize = size;
    return 1;
}
