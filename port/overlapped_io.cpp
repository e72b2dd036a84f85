#include "port/overlapped_io.h"

#include "seam/clock.h"
#include "seam/device_files.h"

namespace {

enum class PollEnd { Completed, Failed, Stopped };

// Polls the worker's operation until it completes, fails, a stop is
// requested or limitMs (0: none) have passed on the tick: a 1 ms sleep lasts
// a whole timer period on Windows, so polls are no measure of time.
PollEnd Poll(TCommThread& worker, DWORD* count, DWORD* error, DWORD limitMs) {
    auto& files = seam::Files();
    const DWORD start = seam::TickCount();
    for (;;) {
        if (files.GetOverlappedResult(worker.Device, &worker.Overlapped, count, FALSE))
            return PollEnd::Completed;
        *error = GetLastError();
        if (*error != ERROR_IO_INCOMPLETE)
            return PollEnd::Failed;
        if (worker.StopRequested || (limitMs && seam::TicksSince(start) >= limitMs))
            return PollEnd::Stopped;
        seam::SleepMs(1);
    }
}

} // namespace

bool SettleCancelled(TCommThread& worker) {
    return SettleCancelled(worker, worker.Overlapped);
}

bool SettleCancelled(TCommThread& worker, OVERLAPPED& overlapped) {
    if (SettleCancelled(worker.Device, overlapped))
        return true;
    worker.IoAbandoned = 1;
    return false;
}

bool SettleCancelled(HANDLE device, OVERLAPPED& overlapped) {
    auto& files = seam::Files();
    files.CancelIo(device);
    const DWORD start = seam::TickCount();
    while (seam::TicksSince(start) < kCancelSettleLimitMs) {
        DWORD ignored = 0;
        if (files.GetOverlappedResult(device, &overlapped, &ignored, FALSE) ||
            GetLastError() != ERROR_IO_INCOMPLETE)
            return true;
        seam::SleepMs(1);
    }
    return false;
}

int OverlappedWrite(TCommThread& worker, const BYTE* data, int length, DWORD* error) {
    DWORD count = 0;
    *error = 0;
    if (seam::Files().WriteFile(worker.Device, data, static_cast<DWORD>(length), &count,
                                &worker.Overlapped))
        return static_cast<int>(count);
    *error = GetLastError();
    if (*error != ERROR_IO_PENDING)
        return -1;
    *error = 0;
    switch (Poll(worker, &count, error, 0)) {
    case PollEnd::Completed:
        return static_cast<int>(count);
    case PollEnd::Failed:
        return count > 0 ? static_cast<int>(count) : -1;
    case PollEnd::Stopped:
        break;
    }
    // The system must be done with the staging buffer and the OVERLAPPED
    // before the worker object can go.
    SettleCancelled(worker);
    return 0;
}

int OverlappedRead(TCommThread& worker, BYTE* buffer, int size, DWORD limitMs) {
    DWORD count = 0;
    if (seam::Files().ReadFile(worker.Device, buffer, static_cast<DWORD>(size), &count,
                               &worker.Overlapped))
        return static_cast<int>(count);
    if (GetLastError() != ERROR_IO_PENDING)
        return 0;
    DWORD error = 0;
    switch (Poll(worker, &count, &error, limitMs)) {
    case PollEnd::Completed:
        return static_cast<int>(count);
    case PollEnd::Failed:
        // The read has ended with an error; what arrived before it is kept,
        // and the next read starts afresh.
        return static_cast<int>(count);
    case PollEnd::Stopped:
        break;
    }
    SettleCancelled(worker);
    return 0;
}
