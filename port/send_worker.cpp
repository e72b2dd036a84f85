#include "port/send_worker.h"

#include "port/locked.h"

#include "seam/clock.h"
#include "seam/device_files.h"

bool TSendThread::WaitForBlocks() {
    int blocks;
    {
        Locked hold(channel_.Lock);
        blocks = channel_.Queue->GetBlockCount();
    }
    while (blocks == 0) {
        if (StopRequested)
            return false;
        // Suspend on itself parks until Write or Close resumes it; a resume
        // that came after the count was read is kept, so it is not lost.
        Suspend();
        if (StopRequested)
            return false;
        Locked hold(channel_.Lock);
        blocks = channel_.Queue->GetBlockCount();
    }
    return true;
}

void TSendThread::Execute() {
    for (;;) {
        if (StopRequested)
            return;
        ParkIfHeld();
        if (!WaitForBlocks())
            return;
        int size;
        int total;
        {
            Locked hold(channel_.Lock);
            size = Transport()->GetSendBlockSize();
            total = channel_.Queue->Take(channel_.Staging, size);
        }
        if (total == 0)
            continue;
        int sent = 0;
        while (sent != total && !AbortBlock) {
            if (StopRequested)
                return;
            int piece = total - sent < size ? total - sent : size;
            int wrote = WritePiece(channel_.Staging + sent, piece);
            sent += wrote;
            if (wrote == piece) {
                Transport()->NotifySent(0, sent, 1);
                continue;
            }
            Transport()->NotifySent(0, sent, 0);
            if (StopRequested)
                return;
            seam::SleepMs(1);
            if (StopRequested)
                return;
        }
        Locked hold(channel_.Lock);
        channel_.Queue->InFlight = 0;
        AbortBlock = 0;
    }
}

int OverlappedWritePiece(TCommThread& worker, const BYTE* data, int length) {
    auto& files = seam::Files();
    DWORD count = 0;
    OVERLAPPED& overlapped = worker.Overlapped;
    if (files.WriteFile(worker.Device, data, length, &count, &overlapped))
        return static_cast<int>(count);
    if (GetLastError() != ERROR_IO_PENDING)
        return static_cast<int>(count);
    for (;;) {
        if (files.GetOverlappedResult(worker.Device, &overlapped, &count, FALSE))
            return static_cast<int>(count);
        if (worker.StopRequested || GetLastError() != ERROR_IO_INCOMPLETE)
            return static_cast<int>(count);
        seam::SleepMs(1);
    }
}
