#include "serial/lpt_recv_thread.h"

#include "port/overlapped_io.h"
#include "seam/dos_devices.h"
#include "seam/serial_line.h"

namespace {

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
    // Outside the NT family an overlapped read may never end on its own, so
    // the poll is bounded by what the port's own timeouts allow.
    DWORD limit = 0;
    if (!ntFamily_) {
        COMMTIMEOUTS timeouts = {};
        seam::Serial().GetCommTimeouts(Device, &timeouts);
        limit = timeouts.ReadTotalTimeoutMultiplier * static_cast<DWORD>(size) +
                timeouts.ReadTotalTimeoutConstant;
        if (limit == 0)
            limit = 1;
    }
    return OverlappedRead(*this, buffer, size, limit);
}
