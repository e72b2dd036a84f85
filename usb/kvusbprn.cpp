#include "usb/kvusbprn.h"

TKVUSBPRN::TKVUSBPRN(int handle)
    : TWorkerlessTransport(handle, PORT_USB_PRINTER), device_(new KV_USBPrinterClass) {}

TKVUSBPRN::~TKVUSBPRN() {
    device_->CloseDevice();
    delete device_;
}

int TKVUSBPRN::Open() {
    return device_->OpenDevice(nullptr);
}

int TKVUSBPRN::Write(int tag, const BYTE* data, int length, int* written) {
    uint32_t taken = 0;
    int ok = length > 0 && data &&
             device_->WriteDevice(reinterpret_cast<const char*>(data),
                                  static_cast<uint32_t>(length), &taken);
    if (written)
        *written = ok ? static_cast<int>(taken) : 0;
    // A write the printer took only in part is not a success; the count
    // still tells how much went.
    return ok && taken == static_cast<uint32_t>(length) ? 1 : 0;
}

int TKVUSBPRN::Read(BYTE* buffer, int length, int* got) {
    if (length <= 0 || !buffer) {
        if (got)
            *got = 0;
        return 0;
    }
    uint32_t delivered = 0;
    device_->ReadDevice(reinterpret_cast<char*>(buffer), static_cast<uint32_t>(length), &delivered);
    if (got)
        *got = static_cast<int>(delivered);
    return 1;
}

int TKVUSBPRN::Close() {
    device_->CloseDevice();
    return 1;
}

int TKVUSBPRN::SendDeviceControl() {
    return device_->VendorSet(kVendorDeviceControl) ? 1 : 0;
}

int TKVUSBPRN::GetDeviceInfo(void*) {
    WriteUsbPrinterListing(stdout);
    return 0;
}

int TKVUSBPRN::SetConfig(const PORTCONFIG* config) {
    if (!config)
        return 0;
    device_->SetDeviceIndex(config->UsbPort);
    device_->SetWriteTimeouts(config->WriteTotalMultiplier, config->WriteTotalConstant);
    // The read wait is bounded too, so that a silent printer cannot hold the
    // caller for ever.
    device_->SetReadTimeouts(config->ReadTotalMultiplier, config->ReadTotalConstant);
    return 1;
}
