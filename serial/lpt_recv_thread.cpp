#include "serial/lpt_recv_thread.h"

#include "port/overlapped_io.h"
#include "seam/device_files.h"
#include "seam/dos_devices.h"
#include "seam/serial_line.h"

namespace {

// How long past its own total timeout a read on the NT family is let run.
constexpr DWORD kStuckReadSlackMs = 500;

bool IsNtFamily() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return seam::Dos().GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

} // namespace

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
    unsigned long long limitMs =
        1ull * timeouts.ReadTotalTimeoutMultiplier * size + timeouts.ReadTotalTimeoutConstant;
    // Outside the NT family an overlapped read may never end on its own, so
    // the wait is bounded by what the port's own timeouts allow. On the NT
    // family a read can take bytes and then stay pending past its timeouts
    // (Wine's serial reads do); it is cancelled a while after them.
    if (ntFamily_)
        limitMs += kStuckReadSlackMs;
    DWORD limit = limitMs == 0 ? 1 : limitMs > MAXDWORD ? MAXDWORD : static_cast<DWORD>(limitMs);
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
