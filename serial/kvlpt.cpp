/*
 * Implements the parallel transport on top of the shared worker transport. Open finds the device
 * from LptPort and applies Timeouts. In worker mode (DirectMode false) it opens the handle
 * overlapped and starts a send worker and a receive worker, each with its own OVERLAPPED record.
 * In direct mode, reads and writes go straight to the handle and block. SetConfig stores the port
 * and timeouts, but a mode change takes effect only while the port is closed. CloseDevice hands
 * the handle's closing to CloseWhenWorkersEnd.
 */
#include "serial/kvlpt.h"

#include "serial/overlapped_events.h"

#include "seam/device_files.h"
#include "seam/serial_line.h"
#include "serial/lpt_device_names.h"
#include "serial/lpt_recv_thread.h"
#include "serial/lpt_send_thread.h"

#include <cstdint>

namespace {

// Declared at namespace scope and passed to every constructor, so all TKVLPT instances hand the
// base class this same object.
TClassWide<TWorkerQueues> queues;

// Under these totals, a read of 100 bytes is bounded at 5*100+50 = 550 ms and a write of 100 bytes
// at 5*100+2000 = 2500 ms.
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

TKVLPT::TKVLPT(int handle)
    : TWorkerTransport(handle, PORT_PARALLEL, queues, kDefaultLptReceiveBlockSize),
      Timeouts(DefaultLptTimeouts()) {}

TKVLPT::~TKVLPT() {
    Close();
}

int TKVLPT::IsOpen() {
    return Device != INVALID_HANDLE_VALUE ? 1 : 0;
}

int TKVLPT::GetHandle() {
    return static_cast<int>(reinterpret_cast<intptr_t>(Device));
}

// Calling Open again on an open port returns 1 and changes nothing. Worker mode needs
// FILE_FLAG_OVERLAPPED for its transfers. Direct mode leaves it off so that WriteDirect and
// ReadDirect, which pass no OVERLAPPED, block until done.
int TKVLPT::Open() {
    if (IsOpen())
        return 1;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | (DirectMode ? 0 : FILE_FLAG_OVERLAPPED);
    Device = OpenLptDevice(LptPort, attributes);
    if (Device == INVALID_HANDLE_VALUE)
        return 0;
    // PreparePort keeps no events when it fails: it fails before creating them, or
    // CreateOverlappedEvents has already closed both. So only the handle needs undoing here.
    if (!PreparePort()) {
        seam::Files().CloseHandle(Device);
        Device = INVALID_HANDLE_VALUE;
        return 0;
    }
    // The events must exist before the workers start, because the workers receive the OVERLAPPED
    // records that carry them.
    if (!DirectMode &&
        !StartWorkers(new TLptSendThread(this, Device, SendOverlapped, SendSide()),
                      new TLptRecvThread(this, Device, RecvOverlapped, ReceiveSide()))) {
        CloseOverlappedEvents(SendOverlapped, RecvOverlapped);
        seam::Files().CloseHandle(Device);
        Device = INVALID_HANDLE_VALUE;
        return 0;
    }
    NotifyOpened();
    return 1;
}

// The floor is written into the stored Timeouts, so it outlasts this open. For example, a
// configured constant of 500 is kept as 2000.
bool TKVLPT::PreparePort() {
    if (Timeouts.WriteTotalTimeoutConstant < kLptWriteConstantFloor)
        Timeouts.WriteTotalTimeoutConstant = kLptWriteConstantFloor;
    COMMTIMEOUTS timeouts = Timeouts;
    if (!seam::Serial().SetCommTimeouts(Device, &timeouts))
        return false;
    // Direct mode never waits on events, so success at setting the timeouts is enough.
    return DirectMode || CreateOverlappedEvents(SendOverlapped, RecvOverlapped);
}

// count starts at 0, so a call that fails before setting it reports 0 bytes. On a write timeout,
// the partial count comes back.
int TKVLPT::WriteDirect(const BYTE* data, int length) {
    DWORD count = 0;
    seam::Files().WriteFile(Device, data, static_cast<DWORD>(length), &count, nullptr);
    return static_cast<int>(count);
}

int TKVLPT::ReadDirect(BYTE* buffer, int length) {
    DWORD count = 0;
    seam::Files().ReadFile(Device, buffer, static_cast<DWORD>(length), &count, nullptr);
    return static_cast<int>(count);
}

void TKVLPT::CloseDevice(bool workersSettled) {
    // Events a system operation may still signal are left alone.
    if (workersSettled)
        CloseOverlappedEvents(SendOverlapped, RecvOverlapped);
    // A worker still inside a device call keeps the handle until it ends:
    // closed now, its value could go to the next open under that worker.
    HANDLE device = Device;
    CloseWhenWorkersEnd([device] { seam::Files().CloseHandle(device); });
    // Clearing Device at once makes IsOpen report closed and lets the next Open make a fresh
    // handle, while the lambda keeps the old value to close.
    Device = INVALID_HANDLE_VALUE;
}

// The port code and DirectIo matter only at the next Open. When the port is closed, SetConfig
// always returns 1. When it is open, the result says whether the driver took the new timeouts.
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
