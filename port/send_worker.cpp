#include "port/send_worker.h"

#include "port/locked.h"
#include "port/overlapped_io.h"
#include "port/worker_link.h"

#include "seam/clock.h"
#include "seam/serial_line.h"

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

void TSendThread::NotifySent(int sent, int complete) {
    WithTransport(*this, [&](TKVCCC& transport) { transport.NotifySent(0, sent, complete); });
}

void TSendThread::Refused(int sent) {
    NotifySent(sent, 0);
    seam::SleepMs(1);
}

bool TSendThread::WriteBlock(int total, int size) {
    int sent = 0;
    bool refusing = false;
    DWORD refusedSince = 0;
    while (sent != total && !AbortBlock) {
        if (StopRequested)
            return false;
        int piece = total - sent < size ? total - sent : size;
        DWORD pieceStart = seam::TickCount();
        int wrote = WritePiece(channel_.Staging + sent, piece);
        if (wrote == kRefused) {
            // Counted from the start of the first refused try, which may
            // itself have waited (the USB driver's own retries).
            if (!refusing)
                refusedSince = pieceStart;
            refusing = true;
            DWORD limit = RefusalLimitMs(piece);
            // A device that stays gone (an adapter pulled out) ends the
            // block rather than the worker spinning on it until Close.
            if (limit && seam::TickCount() - refusedSince >= limit) {
                NotifySent(sent, 0);
                return true;
            }
            Refused(sent);
            continue;
        }
        refusing = false;
        sent += wrote;
        if (wrote == piece) {
            NotifySent(sent, 1);
            continue;
        }
        NotifySent(sent, 0);
        if (StopRequested)
            return false;
        seam::SleepMs(1);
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
        int size = 0;
        int total = 0;
        {
            Locked hold(channel_.Lock);
            if (!WithTransport(*this,
                               [&](TKVCCC& transport) { size = transport.GetSendBlockSize(); }))
                return;
            total = channel_.Queue->Take(channel_.Staging, size);
        }
        if (total == 0)
            continue;
        if (!WriteBlock(total, size))
            return;
        // A worker that was stopping (or given up on) while it wrote must
        // not reset the count of a block a later open has in flight.
        if (StopRequested)
            return;
        Locked hold(channel_.Lock);
        channel_.Queue->InFlight = 0;
        AbortBlock = 0;
    }
}

int OverlappedWritePiece(TCommThread& worker, const BYTE* data, int length) {
    DWORD error = 0;
    return OverlappedWrite(worker, data, length, &error);
}

DWORD CommWriteLimitMs(HANDLE device, int length) {
    COMMTIMEOUTS timeouts = {};
    if (!seam::Serial().GetCommTimeouts(device, &timeouts))
        return 0;
    unsigned long long limit =
        static_cast<unsigned long long>(timeouts.WriteTotalTimeoutMultiplier) * length +
        timeouts.WriteTotalTimeoutConstant;
    // Never 0, which would mean no limit at all.
    return limit == 0 ? 1 : limit > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<DWORD>(limit);
}
