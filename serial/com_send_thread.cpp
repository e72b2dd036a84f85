#include "serial/com_send_thread.h"

#include "port/overlapped_io.h"
#include "seam/clock.h"
#include "seam/serial_line.h"

#include <cstdio>

int TComSendThread::WritePiece(const BYTE* data, int length) {
    if (AbortBlock || StopRequested)
        return 0;
    // A line error stops every transfer until it is acknowledged.
    DWORD errors = 0;
    COMSTAT stat = {};
    seam::Serial().ClearCommError(Device, &errors, &stat);
    return OverlappedWrite(*this, data, length, &lastError_);
}

// The one trace line of the serial worker. The refused piece is not
// counted and not reported; it goes again after a short pause.
void TComSendThread::Refused(int) {
    std::printf("dwErr=%d rSize=%d\n", static_cast<int>(lastError_), 0);
    std::fflush(stdout);
    seam::SleepMs(kRetryPauseMs);
}
