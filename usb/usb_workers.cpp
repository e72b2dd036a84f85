/*
 * Implements the USB transport's send and receive workers over blocking driver calls. A failed
 * write is retried every 10 ms for a budget derived from the driver's write timeouts, and a write
 * that times out reports the driver's own transferred count. A read is one blocking call whose
 * count is clamped to the buffer.
 */
#include "usb/usb_workers.h"

#include "seam/clock.h"
#include "seam/device_files.h"
#include "usb/driver_request.h"
#include "usb/maker_driver.h"

namespace {

// A zeroed OVERLAPPED handed to both base workers; the calls here pass null for it, since the
// channels are synchronous.
const OVERLAPPED kNoOverlapped = {};

// What the driver says a write that ran into its timeout delivered; the
// call's own count when the driver cannot tell.
DWORD TransferredAfterTimeout(HANDLE device, DWORD callCount, DWORD asked) {
    // The result is clamped to asked: a driver reporting 700 bytes for a 512-byte piece yields
    // 512, and a failed request clamps callCount the same way.
    DWORD transferred = 0;
    if (!UsbDriverRequest(device, maker_driver::kGetTransferredCount, nullptr, 0, &transferred,
                          sizeof transferred))
        transferred = callCount;
    return transferred < asked ? transferred : asked;
}

} // namespace

TUsbSendThread::TUsbSendThread(TKVCCC* owner, HANDLE device, const SendChannel& channel)
    : TSendThread(owner, device, kNoOverlapped, channel) {}

int TUsbSendThread::WritePiece(const BYTE* data, int length) {
    maker_driver::PortTimeouts timeouts = {};
    // If this request fails, timeouts stays all zero, so triesAllowed is 0 and the first failed
    // write returns at once.
    UsbDriverRequest(Device, maker_driver::kGetTimeouts, nullptr, 0, &timeouts, sizeof timeouts);
    // Rounds the driver's total write timeout in ms up to whole 10 ms tries: multiplier 0,
    // constant 2000 and length 100 give (0 + 2000 + 9) / 10 = 200 tries, about 2 s.
    const DWORD triesAllowed =
        (timeouts.WriteMultiplier * static_cast<DWORD>(length) + timeouts.WriteConstant + 9) / 10;
    DWORD tries = 0;
    for (;;) {
        DWORD count = 0;
        if (seam::Files().WriteFile(Device, data, length, &count, nullptr))
            return static_cast<int>(count);
        // A timeout is not retried; the driver's count, not the call's, says how much of the piece
        // went.
        if (GetLastError() == ERROR_SEM_TIMEOUT)
            return static_cast<int>(TransferredAfterTimeout(Device, count, length));
        // Any other failure returns the failed call's count once the budget is spent or a stop is
        // requested.
        if (++tries > triesAllowed || StopRequested)
            return static_cast<int>(count);
        seam::SleepMs(10);
    }
}

TUsbRecvThread::TUsbRecvThread(TKVCCC* owner, HANDLE device, const ReceiveChannel& channel)
    : TRecvThread(owner, device, kNoOverlapped, channel) {}

int TUsbRecvThread::ReadPiece(BYTE* buffer, int size) {
    DWORD got = 0;
    seam::Files().ReadFile(Device, buffer, static_cast<DWORD>(size), &got, nullptr);
    // The read's success is not checked; got starts at 0 and is clamped to size, so the caller
    // never sees more than its buffer.
    return got > static_cast<DWORD>(size) ? size : static_cast<int>(got);
}
