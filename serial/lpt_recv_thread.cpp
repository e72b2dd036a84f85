#include "serial/lpt_recv_thread.h"

#include "seam/clock.h"
#include "seam/device_files.h"
#include "seam/dos_devices.h"
#include "seam/serial_line.h"

namespace {

bool IsNtFamily() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return seam::Dos().GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

} // namespace

void TLptRecvThread::AbandonRead() {
    DWORD ignored = 0;
    seam::Files().CancelIo(Device);
    seam::Files().GetOverlappedResult(Device, &Overlapped, &ignored, TRUE);
}

int TLptRecvThread::ReadOnce(int size, bool ntFamily) {
    auto& files = seam::Files();
    // Outside the NT family an overlapped read may never end on its own, so
    // the poll is bounded by what the port's own timeouts allow.
    DWORD limit = 0;
    if (!ntFamily) {
        COMMTIMEOUTS timeouts = {};
        seam::Serial().GetCommTimeouts(Device, &timeouts);
        limit = timeouts.ReadTotalTimeoutMultiplier * static_cast<DWORD>(size) +
                timeouts.ReadTotalTimeoutConstant;
    }
    DWORD count = 0;
    if (files.ReadFile(Device, buffer_, static_cast<DWORD>(size), &count, &Overlapped))
        return static_cast<int>(count);
    if (GetLastError() != ERROR_IO_PENDING)
        return 0;
    DWORD polls = 0;
    while (!files.GetOverlappedResult(Device, &Overlapped, &count, FALSE)) {
        if (StopRequested || (!ntFamily && ++polls > limit)) {
            AbandonRead();
            return 0;
        }
        seam::SleepMs(1);
    }
    return static_cast<int>(count);
}

void TLptRecvThread::Execute() {
    auto* owner = static_cast<TKVCCC*>(Owner);
    bool ntFamily = IsNtFamily();
    while (!StopRequested) {
        ParkIfHeld(); // SuspendReceive
        int size;
        EnterCriticalSection(channel_.Lock);
        size = owner->GetReceiveBlockSize();
        LeaveCriticalSection(channel_.Lock);
        int got = ReadOnce(size, ntFamily);
        if (got > 0) {
            EnterCriticalSection(channel_.Lock);
            channel_.Queue->Append(0, buffer_, got);
            LeaveCriticalSection(channel_.Lock);
            owner->NotifyReceived();
        } else {
            seam::SleepMs(1);
        }
    }
}
