#include "serial/com_send_thread.h"

#include "seam/clock.h"
#include "seam/device_files.h"
#include "seam/serial_line.h"

#include <cstdio>

int TComSendThread::WritePiece(const BYTE* data, int length) {
    auto& files = seam::Files();
    for (;;) {
        if (AbortBlock || StopRequested)
            return 0;
        // A line error stops every transfer until it is acknowledged.
        DWORD errors = 0;
        COMSTAT stat = {};
        seam::Serial().ClearCommError(Device, &errors, &stat);
        DWORD count = 0;
        if (files.WriteFile(Device, data, length, &count, &Overlapped))
            return static_cast<int>(count);
        DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING)
            break;
        // The one trace line of the serial worker; the same piece goes again
        // at once, uncounted.
        std::printf("dwErr=%d rSize=%d\n", static_cast<int>(error), static_cast<int>(count));
        std::fflush(stdout);
    }
    DWORD count = 0;
    for (;;) {
        if (files.GetOverlappedResult(Device, &Overlapped, &count, FALSE))
            return static_cast<int>(count);
        if (StopRequested || GetLastError() != ERROR_IO_INCOMPLETE)
            return static_cast<int>(count);
        seam::SleepMs(1);
    }
}
