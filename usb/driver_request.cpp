/*
 * Makes one synchronous DeviceIoControl on a channel, skips the call for an invalid handle, and
 * never reports a reply longer than outSize.
 */
#include "usb/driver_request.h"

#include "seam/device_files.h"

BOOL UsbDriverRequest(HANDLE channel, DWORD code, const void* in, DWORD inSize, void* out,
                      DWORD outSize, DWORD* returned) {
    DWORD count = 0;
    BOOL ok = FALSE;
    if (channel != INVALID_HANDLE_VALUE)
        ok = seam::Files().DeviceIoControl(channel, code, const_cast<void*>(in), inSize, out,
                                           outSize, &count, nullptr);
    if (returned)
        *returned = count > outSize ? outSize : count;
    return ok;
}
