// A printer served by the USB printer class driver of Windows: overlapped
// reads and writes waited for on the caller's thread, and the class driver's
// vendor-request pass-through to learn what the printer really took.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// GUID_DEVINTERFACE_USBPRINT: devices are numbered by their member index.
constexpr GUID kUsbPrintInterfaceClass = {
    0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

constexpr DWORD IOCTL_USBPRINT_VENDOR_SET_COMMAND_CODE = 0x220038;
constexpr DWORD IOCTL_USBPRINT_VENDOR_GET_COMMAND_CODE = 0x22003C;

// Vendor requests around a write.
constexpr uint8_t kVendorWriteStart = 0x11;
constexpr uint8_t kVendorTakenCount = 0x12;
constexpr uint8_t kVendorWriteStalled = 0x20;
constexpr uint8_t kVendorWriteReset = 0x21;
constexpr uint8_t kVendorDeviceControl = 0x7F;

class KV_USBPrinterClass {
  public:
    KV_USBPrinterClass() = default;
    ~KV_USBPrinterClass();
    KV_USBPrinterClass(const KV_USBPrinterClass&) = delete;
    KV_USBPrinterClass& operator=(const KV_USBPrinterClass&) = delete;

    // With no path, the interface of the configured device index.
    int OpenDevice(const char* path);
    int CloseDevice();
    int ReadDevice(char* buffer, uint32_t length, uint32_t* got);
    int WriteDevice(const char* data, uint32_t length, uint32_t* written);
    void SetDeviceIndex(int32_t index) { deviceIndex_ = index; }
    void SetWriteTimeouts(uint32_t perByte, uint32_t constant);
    // Bounds each read wait: per byte asked by the caller plus a constant;
    // both 0 (the default) leave the wait to the driver, as on a port.
    void SetReadTimeouts(uint32_t perByte, uint32_t constant);
    int VendorSet(uint8_t request);
    int VendorGet(uint8_t request, uint32_t* count);

    bool IsDeviceOpen() const { return device_ != INVALID_HANDLE_VALUE; }
    uint32_t ReadAheadCount() const { return readAheadCount_; }

    static constexpr uint32_t kReadUnit = 512;

  private:
    // What a write hands the driver: the transport's copy of the caller's
    // bytes, so that a write the driver keeps after its cancellation never
    // reads the caller's buffer once the call is over.
    struct WriteSlot {
        OVERLAPPED Overlapped = {};
        std::vector<char> Bytes;
    };

    // kept: set when the driver still holds the read after cancelling.
    DWORD WaitForRead(DWORD count, DWORD deadline, bool* kept);
    bool WaitForWrite(DWORD start, DWORD deadline, DWORD* count);
    // Whether the write slot is free for a write: false while a write the
    // driver kept is still pending.
    bool WriteSlotFree();
    // Leaves the OVERLAPPED to the driver that still holds it and takes a
    // fresh one for the operations to come (null when none could be made).
    void LeaveToDriver(OVERLAPPED*& overlapped);

    HANDLE device_ = INVALID_HANDLE_VALUE;
    // On the heap, each with its own event: an operation the driver keeps
    // after cancelling it keeps its OVERLAPPED (and its bytes) too, which
    // are then never reused or freed while it may still use them.
    WriteSlot* write_ = nullptr;
    // A cancelled write the driver has not let go of: no other write starts
    // until it ends, or until the device is closed.
    bool writeKept_ = false;
    OVERLAPPED* read_ = nullptr;
    uint32_t writeConstant_ = 2000;
    uint32_t writePerByte_ = 0;
    uint32_t readConstant_ = 0;
    uint32_t readPerByte_ = 0;
    int32_t deviceIndex_ = 0;
    char readAhead_[kReadUnit] = {};
    uint32_t readAheadCount_ = 0;
};

// Writes one line per present printer-class interface (member indexes 0 to
// 63) with the DOS device names that point at it.
void WriteUsbPrinterListing(FILE* out);
