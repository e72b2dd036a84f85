#include "serial/kvcom.h"

#include "serial/overlapped_events.h"

#include "port/failure_cause.h"
#include "port/overlapped_io.h"
#include "seam/clock.h"
#include "seam/device_files.h"
#include "seam/serial_line.h"
#include "serial/com_recv_thread.h"
#include "serial/com_send_thread.h"
#include "serial/line_settings.h"
#include "serial/read_limit.h"
#include "serial/spooler_redirect.h"
#include "usb/maker_driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The serial class uses only the send side of its queues: it has no
// receive queue.
TClassWide<TWorkerQueues> queues;

constexpr DWORD kComBufferSize = 4096;
constexpr int kComReceiveBlockSize = 4096;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
const char kNoSuchPort[] = "the serial port does not exist";
const char kSettingsRefused[] = "the serial port refused its line settings";
} // namespace

TKVCOM::TKVCOM(int handle)
    : TWorkerTransport(handle, PORT_SERIAL, queues, kComReceiveBlockSize),
      LineSettings(DefaultLineSettings()), Timeouts(DefaultComTimeouts()) {}

TKVCOM::~TKVCOM() {
    Close();
}

int TKVCOM::IsOpen() {
    return Device != INVALID_HANDLE_VALUE ? 1 : 0;
}

int TKVCOM::GetHandle() {
    return static_cast<int>(reinterpret_cast<intptr_t>(Device));
}

int TKVCOM::Open() {
    if (IsOpen())
        return 1;
    char dosName[16];
    std::snprintf(dosName, sizeof(dosName), "COM%d", ComPort + 1);
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | (DirectMode ? 0 : FILE_FLAG_OVERLAPPED);
    Device = OpenPortDevice(dosName, "ComPortName", attributes);
    if (Device == INVALID_HANDLE_VALUE) {
        NoteOpenFailure(GetLastError(), kNoSuchPort);
        return 0;
    }
    if (!PreparePort()) {
        seam::Files().CloseHandle(Device);
        Device = INVALID_HANDLE_VALUE;
        return 0;
    }
    if (!DirectMode && !StartWorkers(new TComSendThread(this, Device, SendOverlapped, SendSide()),
                                     new TComRecvThread(this, Device, RecvOverlapped))) {
        CloseOverlappedEvents(SendOverlapped, RecvOverlapped);
        seam::Files().CloseHandle(Device);
        Device = INVALID_HANDLE_VALUE;
        return 0;
    }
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
        !line.PurgeComm(Device, kPurgeAll) || !line.SetCommTimeouts(Device, &timeouts)) {
        NoteFailureCause(kSettingsRefused);
        return false;
    }
    return DirectMode || CreateOverlappedEvents(SendOverlapped, RecvOverlapped);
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

// The line aborts every transfer after a line error (noise, a break, a
// printer restarting) until the error is acknowledged: a write and a failed
// read acknowledge it, so that one glitch cannot fail the writes or the
// reads of the rest of the conversation. Bytes the driver holds are kept.
int TKVCOM::WriteDirect(const BYTE* data, int length) {
    AcknowledgeLineErrors();
    DWORD count = 0;
    seam::Files().WriteFile(Device, data, static_cast<DWORD>(length), &count, nullptr);
    AcknowledgeLineErrors();
    return static_cast<int>(count);
}

int TKVCOM::ReadDirect(BYTE* buffer, int length) {
    DWORD count = 0;
    if (!seam::Files().ReadFile(Device, buffer, static_cast<DWORD>(length), &count, nullptr))
        AcknowledgeLineErrors();
    return static_cast<int>(count);
}

int TKVCOM::ReadQueued(BYTE* buffer, int length) {
    if (readAbandoned_)
        return 0;
    if (!readSlot_)
        readSlot_.reset(new ReadSlot);
    ReadSlot& slot = *readSlot_;
    // One read takes at most what a receive block may hold; a longer Read
    // is a short one, as a read ended by its timeouts is.
    if (length > kMaxReceiveBlockSize)
        length = kMaxReceiveBlockSize;
    if (slot.Buffer.size() < static_cast<size_t>(length))
        slot.Buffer.resize(length);
    slot.Overlapped = OVERLAPPED{};
    slot.Overlapped.hEvent = RecvOverlapped.hEvent;
    AcknowledgeLineErrors();
    DWORD count = 0;
    if (!seam::Files().ReadFile(Device, slot.Buffer.data(), static_cast<DWORD>(length), &count,
                                &slot.Overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING)
            count = 0;
        else
            count = FinishRead(
                slot, PendingReadLimitMs(Timeouts, static_cast<DWORD>(length), IsNtFamily()));
    }
    if (count > static_cast<DWORD>(length))
        count = 0;
    if (count)
        std::memcpy(buffer, slot.Buffer.data(), count);
    AcknowledgeLineErrors();
    return static_cast<int>(count);
}

DWORD TKVCOM::FinishRead(ReadSlot& slot, DWORD limitMs) {
    auto& files = seam::Files();
    const DWORD start = seam::TickCount();
    DWORD count = 0;
    for (;;) {
        if (files.GetOverlappedResult(Device, &slot.Overlapped, &count, FALSE))
            return count;
        if (GetLastError() != ERROR_IO_INCOMPLETE) {
            // Ended with an error: what came before it is the printer's.
            AcknowledgeLineErrors();
            return count;
        }
        if (seam::TicksSince(start) >= limitMs)
            break;
        seam::SleepMs(1);
    }
    if (!SettleCancelled(Device, slot.Overlapped)) {
        // The driver still holds the slot and may write into it any time:
        // it is never freed, and no read uses it again.
        readSlot_.release();
        readAbandoned_ = true;
        return 0;
    }
    // A read ended by its cancellation may have moved bytes; they are kept.
    count = 0;
    files.GetOverlappedResult(Device, &slot.Overlapped, &count, FALSE);
    return count;
}

void TKVCOM::PrepareClose() {
    auto& line = seam::Serial();
    AcknowledgeLineErrors();
    line.EscapeCommFunction(Device, CLRDTR);
    line.EscapeCommFunction(Device, CLRRTS);
    line.PurgeComm(Device, kPurgeAll);
}

// An empty mask ends the receive worker's pending wait for an event.
void TKVCOM::WakeForStop(TCommThread& worker) {
    if (&worker == RecvWorker)
        seam::Serial().SetCommMask(Device, 0);
}

void TKVCOM::CloseDevice(bool workersSettled) {
    // Events a system operation may still signal are left alone.
    if (workersSettled && !readAbandoned_)
        CloseOverlappedEvents(SendOverlapped, RecvOverlapped);
    readAbandoned_ = false;
    // A worker still inside a device call keeps the handle until it ends:
    // closed now, its value could go to the next open under that worker.
    HANDLE device = Device;
    CloseWhenWorkersEnd([device] { seam::Files().CloseHandle(device); });
    Device = INVALID_HANDLE_VALUE;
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
