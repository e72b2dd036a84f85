#include "serial/kvcom.h"

#include "port/locked.h"
#include "port/worker_queues.h"
#include "serial/overlapped_events.h"

#include "port/list_queue.h"
#include "seam/clock.h"
#include "seam/device_files.h"
#include "seam/serial_line.h"
#include "serial/com_recv_thread.h"
#include "serial/com_send_thread.h"
#include "serial/line_settings.h"
#include "serial/spooler_redirect.h"
#include "usb/maker_driver.h"

#include <cstdio>
#include <cstdint>

namespace {

// One serial transport exists per process, so its send queue, the queue's
// lock and the staging buffer live once, beside the class.
CRITICAL_SECTION sendLock;
TListQueue sendQueue;
BYTE sendStaging[kMaxSendBlockSize];

constexpr DWORD kComBufferSize = 4096;
constexpr int kComReceiveBlockSize = 4096;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

void SetCount(int* out, int value) {
    if (out)
        *out = value;
}

} // namespace

TKVCOM::TKVCOM(int handle)
    : TKVCCC(handle, PORT_SERIAL), LineSettings(DefaultLineSettings()),
      Timeouts(DefaultComTimeouts()) {
    InitializeCriticalSection(&sendLock);
}

TKVCOM::~TKVCOM() {
    Close();
    DeleteCriticalSection(&sendLock);
}

int TKVCOM::IsOpen() {
    return Device != INVALID_HANDLE_VALUE ? 1 : 0;
}

int TKVCOM::GetHandle() {
    return static_cast<int>(reinterpret_cast<intptr_t>(Device));
}

void TKVCOM::SetDirectMode(int direct) {
    DirectMode = direct;
}

int TKVCOM::Open() {
    if (IsOpen())
        return 1;
    char dosName[16];
    std::snprintf(dosName, sizeof(dosName), "COM%d", ComPort + 1);
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | (DirectMode ? 0 : FILE_FLAG_OVERLAPPED);
    Device = OpenPortDevice(dosName, "ComPortName", attributes);
    if (Device == INVALID_HANDLE_VALUE)
        return 0;
    if (!PreparePort()) {
        seam::Files().CloseHandle(Device);
        Device = INVALID_HANDLE_VALUE;
        return 0;
    }
    if (!DirectMode)
        StartWorkers();
    RaiseControlLines();
    NotifyOpened();
    return 1;
}

bool TKVCOM::PreparePort() {
    auto& line = seam::Serial();
    DCB dcb = LineSettings;
    COMMTIMEOUTS timeouts = Timeouts;
    if (!line.SetCommState(Device, &dcb) ||
        !line.SetupComm(Device, kComBufferSize, kComBufferSize) ||
        !line.PurgeComm(Device, kPurgeAll) || !line.SetCommTimeouts(Device, &timeouts))
        return false;
    return DirectMode || CreateOverlappedEvents(SendOverlapped, RecvOverlapped);
}

void TKVCOM::StartWorkers() {
    {
        Locked hold(sendLock);
        sendQueue.SetLimit(kSendQueueLimit);
    }
    SendWorker = new TComSendThread(this, Device, SendOverlapped,
                                    SendChannel{&sendLock, &sendQueue, sendStaging});
    SendWorker->Resume();
    RecvWorker = new TComRecvThread(this, Device, RecvOverlapped);
    RecvWorker->Resume();
}

// Both lines are raised for printers that wait for them; a port whose driver
// has no control lines (a pseudo-terminal under Wine) refuses, which is fine.
void TKVCOM::RaiseControlLines() {
    seam::Serial().EscapeCommFunction(Device, SETDTR);
    seam::Serial().EscapeCommFunction(Device, SETRTS);
}

void TKVCOM::AcknowledgeLineErrors(COMSTAT* stat) {
    DWORD errors = 0;
    COMSTAT ignored = {};
    seam::Serial().ClearCommError(Device, &errors, stat ? stat : &ignored);
}

int TKVCOM::Write(int tag, const BYTE* data, int length, int* written) {
    SetCount(written, 0);
    if (!IsOpen() || length <= 0)
        return 0;
    if (!DirectMode)
        return WriteQueued(tag, data, length, written);
    DWORD count = 0;
    seam::Files().WriteFile(Device, data, static_cast<DWORD>(length), &count, nullptr);
    AcknowledgeLineErrors();
    SetCount(written, static_cast<int>(count));
    int complete = static_cast<int>(count) == length ? 1 : 0;
    NotifySent(tag, static_cast<int>(count), complete);
    return complete;
}

int TKVCOM::WriteQueued(int tag, const BYTE* data, int length, int* written) {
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

int TKVCOM::Read(BYTE* buffer, int length, int* got) {
    SetCount(got, 0);
    if (!IsOpen() || length <= 0)
        return 0;
    if (!DirectMode)
        return ReadOverlapped(buffer, length, got);
    DWORD count = 0;
    seam::Files().ReadFile(Device, buffer, static_cast<DWORD>(length), &count, nullptr);
    SetCount(got, static_cast<int>(count));
    return static_cast<int>(count) == length ? 1 : 0;
}

int TKVCOM::ReadOverlapped(BYTE* buffer, int length, int* got) {
    auto& files = seam::Files();
    AcknowledgeLineErrors();
    DWORD count = 0;
    if (!files.ReadFile(Device, buffer, static_cast<DWORD>(length), &count, &RecvOverlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) {
            SetCount(got, static_cast<int>(count));
            return 0;
        }
        // The read timeouts bound the wait, so it is polled without a pause.
        while (!files.GetOverlappedResult(Device, &RecvOverlapped, &count, FALSE)) {
            if (GetLastError() != ERROR_IO_INCOMPLETE) {
                AcknowledgeLineErrors();
                break;
            }
        }
    }
    AcknowledgeLineErrors();
    SetCount(got, static_cast<int>(count));
    return static_cast<int>(count) == length ? 1 : 0;
}

int TKVCOM::Close() {
    if (!IsOpen()) {
        Device = INVALID_HANDLE_VALUE;
        return 1;
    }
    try {
        // Lets the last bytes leave the UART before the lines drop.
        seam::SleepMs(100);
        auto& line = seam::Serial();
        AcknowledgeLineErrors();
        line.EscapeCommFunction(Device, CLRDTR);
        line.EscapeCommFunction(Device, CLRRTS);
        line.PurgeComm(Device, kPurgeAll);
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

void TKVCOM::StopWorkers() {
    if (RecvWorker) {
        RecvWorker->RequestStop();
        // An empty mask ends the worker's pending wait for an event.
        seam::Serial().SetCommMask(Device, 0);
        RecvWorker->WaitFor();
        delete RecvWorker;
        RecvWorker = nullptr;
    }
    worker_queues::StopWorker(SendWorker);
    CloseOverlappedEvents(SendOverlapped, RecvOverlapped);
}

int TKVCOM::SendDeviceControl() {
    // The request's four input bytes carry nothing; they are zeroed rather
    // than left as whatever the stack held.
    BYTE input[4] = {};
    BYTE output[4] = {};
    DWORD returned = 0;
    return seam::Files().DeviceIoControl(Device, maker_driver::kDeviceControl, input, sizeof(input),
                                         output, sizeof(output), &returned, nullptr)
               ? 1
               : 0;
}

int TKVCOM::IsReady() {
    DWORD errors = 0;
    COMSTAT stat = {};
    if (!seam::Serial().ClearCommError(Device, &errors, &stat))
        return 0;
    return stat.fDsrHold ? 0 : 1;
}

int TKVCOM::SetConfig(const PORTCONFIG* config) {
    ComPort = config->ComPort;
    ApplyLineConfig(LineSettings, *config);
    ApplyTimeoutConfig(Timeouts, *config);
    if (!IsOpen()) {
        SetDirectMode(config->DirectIo);
        return 1;
    }
    DCB dcb = LineSettings;
    COMMTIMEOUTS timeouts = Timeouts;
    if (!seam::Serial().SetCommState(Device, &dcb) ||
        !seam::Serial().SetCommTimeouts(Device, &timeouts))
        return 0;
    RaiseControlLines();
    return 1;
}

int TKVCOM::GetSendPending() {
    return worker_queues::SendPending(sendLock, sendQueue);
}

void TKVCOM::ClearSend() {
    worker_queues::ClearSend(sendLock, sendQueue, SendWorker);
}

void TKVCOM::ResumeSend() {
    worker_queues::Resume(SendWorker);
}

void TKVCOM::SuspendSend() {
    worker_queues::Suspend(SendWorker);
}

int TKVCOM::GetSendBlockSize() {
    return SendBlockSize;
}

int TKVCOM::SetSendBlockSize(int size) {
    return worker_queues::SetSendBlockSize(sendLock, sendQueue, size, SendBlockSize);
}

int TKVCOM::GetReceivedCount() {
    DWORD errors = 0;
    COMSTAT stat = {};
    if (!seam::Serial().ClearCommError(Device, &errors, &stat))
        return 0;
    return static_cast<int>(stat.cbInQue);
}

void TKVCOM::ClearReceive() {
    if (IsOpen())
        seam::Serial().PurgeComm(Device, PURGE_RXCLEAR | PURGE_RXABORT);
}

void TKVCOM::ResumeReceive() {
    worker_queues::Resume(RecvWorker);
}

void TKVCOM::SuspendReceive() {
    worker_queues::Suspend(RecvWorker);
}

// The driver's own input buffer is what a read draws on; the size only
// checks that a caller asks for something a receive worker could hold.
int TKVCOM::GetReceiveBlockSize() {
    return kComReceiveBlockSize;
}

int TKVCOM::SetReceiveBlockSize(int size) {
    return size >= 1 && size <= kMaxReceiveBlockSize;
}

int TKVCOM::SetFlowControlBypass(int on) {
    if (!IsOpen())
        return 0;
    DCB current = {};
    current.DCBlength = sizeof(DCB);
    if (!seam::Serial().GetCommState(Device, &current))
        return 0;
    if (on) {
        current.fOutxCtsFlow = 0;
        current.fOutxDsrFlow = 0;
        current.fOutX = 0;
        current.fDsrSensitivity = 0;
    } else {
        current.fOutxCtsFlow = LineSettings.fOutxCtsFlow;
        current.fOutxDsrFlow = LineSettings.fOutxDsrFlow;
        current.fOutX = LineSettings.fOutX;
        current.fDsrSensitivity = LineSettings.fDsrSensitivity;
    }
    return seam::Serial().SetCommState(Device, &current) ? 1 : 0;
}
