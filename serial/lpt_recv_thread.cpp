#include "serial/lpt_recv_thread.h"

#include "port/overlapped_io.h"
#include "seam/device_files.h"
#include "seam/serial_line.h"
#include "serial/read_limit.h"

TLptRecvThread::TLptRecvThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped,
                               const ReceiveChannel& channel)
    : TRecvThread(owner, device, overlapped, channel), ntFamily_(IsNtFamily()) {}

int TLptRecvThread::ReadPiece(BYTE* buffer, int size) {
    // A cancelled read the driver never let go of still owns the OVERLAPPED
    // and the buffer: nothing more is read until Close.
    if (IoAbandoned)
        return 0;
    COMMTIMEOUTS timeouts = {};
    seam::Serial().GetCommTimeouts(Device, &timeouts);
    DWORD limit = PendingReadLimitMs(timeouts, static_cast<DWORD>(size), ntFamily_);
    Overlapped.InternalHigh = 0;
    int got = OverlappedRead(*this, buffer, size, limit);
    if (got > 0 || IoAbandoned)
        return got;
    // A read that ended by its cancellation or with an error may still have
    // moved bytes into the buffer; they are the printer's and are kept.
    DWORD moved = 0;
    seam::Files().GetOverlappedResult(Device, &Overlapped, &moved, FALSE);
    return moved <= static_cast<DWORD>(size) ? static_cast<int>(moved) : 0;
}
