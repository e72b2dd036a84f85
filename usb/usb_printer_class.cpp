#include "usb/usb_printer_class.h"

#include "port/overlapped_io.h"
#include "seam/clock.h"
#include "seam/device_files.h"
#include "seam/dos_devices.h"
#include "usb/device_interface.h"

#include <cstring>

namespace {

constexpr size_t kPathSize = 512;
constexpr DWORD kDosListSize = 4096;

// Offset 0 and a manual-reset event of its own, not signalled; null when
// the event cannot be made.
OVERLAPPED* NewOverlapped() {
    HANDLE event = seam::Files().CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event)
        return nullptr;
    auto* overlapped = new OVERLAPPED{};
    overlapped->hEvent = event;
    return overlapped;
}

void CloseEvent(OVERLAPPED* overlapped) {
    if (overlapped && overlapped->hEvent)
        seam::Files().CloseHandle(overlapped->hEvent);
}

void FreeOverlapped(OVERLAPPED*& overlapped) {
    CloseEvent(overlapped);
    delete overlapped;
    overlapped = nullptr;
}

template <class Slot> Slot* NewSlot() {
    HANDLE event = seam::Files().CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event)
        return nullptr;
    auto* slot = new Slot;
    slot->Overlapped.hEvent = event;
    return slot;
}

template <class Slot> void FreeSlot(Slot*& slot) {
    if (slot)
        CloseEvent(&slot->Overlapped);
    delete slot;
    slot = nullptr;
}

} // namespace

KV_USBPrinterClass::~KV_USBPrinterClass() {
    CloseDevice();
}

void KV_USBPrinterClass::SetWriteTimeouts(uint32_t perByte, uint32_t constant) {
    writePerByte_ = perByte;
    writeConstant_ = constant;
}

void KV_USBPrinterClass::SetReadTimeouts(uint32_t perByte, uint32_t constant) {
    readPerByte_ = perByte;
    readConstant_ = constant;
}

int KV_USBPrinterClass::OpenDevice(const char* path) {
    if (IsDeviceOpen())
        return 1;
    char found[kPathSize] = "";
    if (!path) {
        if (FindInterfacePath(kUsbPrintInterfaceClass, static_cast<DWORD>(deviceIndex_), found,
                              sizeof found) == InterfaceLookup::NoMember)
            return 0;
        path = found; // empty when the detail could not be read
    }
    if (!path[0])
        return 0;
    auto& files = seam::Files();
    HANDLE device = files.CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED | seam::kIdentifyOnly, nullptr);
    if (device == INVALID_HANDLE_VALUE || device == nullptr)
        return 0;
    write_ = NewSlot<WriteSlot>();
    read_ = write_ ? NewOverlapped() : nullptr;
    if (!read_) {
        FreeSlot(write_);
        files.CloseHandle(device);
        return 0;
    }
    device_ = device;
    return 1;
}

int KV_USBPrinterClass::CloseDevice() {
    if (IsDeviceOpen()) {
        if (writeKept_) {
            // The driver may still read the bytes: they stay its own. The
            // event may go, the system holds its own reference.
            CloseEvent(&write_->Overlapped);
            write_ = nullptr;
            writeKept_ = false;
        }
        FreeSlot(write_);
        FreeOverlapped(read_);
        seam::Files().CloseHandle(device_);
        device_ = INVALID_HANDLE_VALUE;
    }
    return 1;
}

int KV_USBPrinterClass::VendorSet(uint8_t request) {
    if (!IsDeviceOpen())
        return 0;
    BYTE in[3] = {request, 0, 0}; // request code, then its value field 0
    DWORD returned = 0;
    return seam::Files().DeviceIoControl(device_, IOCTL_USBPRINT_VENDOR_SET_COMMAND_CODE, in,
                                         sizeof in, nullptr, 0, &returned, nullptr)
               ? 1
               : 0;
}

int KV_USBPrinterClass::VendorGet(uint8_t request, uint32_t* count) {
    if (!IsDeviceOpen())
        return 0;
    BYTE in[3] = {request, 0, 0};
    BYTE out[4] = {};
    DWORD returned = 0;
    if (!seam::Files().DeviceIoControl(device_, IOCTL_USBPRINT_VENDOR_GET_COMMAND_CODE, in,
                                       sizeof in, out, sizeof out, &returned, nullptr))
        return 0;
    if (count)
        *count = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    return 1;
}

// Polls the read until the class driver completes it. Only "still busy"
// keeps the poll going: any other error means the read has ended (aborted,
// failed, device gone), so the buffer is no longer in the driver's hands. A
// read still busy past the deadline (0: none) is cancelled: a silent printer
// must not hold the caller's thread for ever.
DWORD KV_USBPrinterClass::WaitForRead(DWORD count, DWORD deadline, bool* kept) {
    auto& files = seam::Files();
    const DWORD start = seam::TickCount();
    for (;;) {
        if (files.GetOverlappedResult(device_, read_, &count, FALSE))
            return count;
        if (GetLastError() != ERROR_IO_INCOMPLETE)
            return count;
        if (deadline && seam::TickCount() - start > deadline) {
            *kept = !SettleCancelled(device_, *read_);
            return 0;
        }
        seam::SleepMs(1);
    }
}

void KV_USBPrinterClass::LeaveToDriver(OVERLAPPED*& overlapped) {
    // The memory stays with the driver for good. Its event handle may go:
    // the system holds its own reference to the event until the operation
    // ends.
    CloseEvent(overlapped);
    overlapped = NewOverlapped();
}

int KV_USBPrinterClass::ReadDevice(char* buffer, uint32_t length, uint32_t* got) {
    uint32_t delivered = 0;
    if (readAheadCount_ > 0) {
        delivered = readAheadCount_ > length ? length : readAheadCount_;
        std::memcpy(buffer, readAhead_, delivered);
        readAheadCount_ -= delivered;
        std::memmove(readAhead_, readAhead_ + delivered, readAheadCount_);
    } else if (IsDeviceOpen() && read_ && length > 0) {
        // The class driver is always asked for whole 512-byte units. The
        // read goes through a heap block of its own, so that a read the
        // driver never gives back cannot write into a dead frame or into the
        // caller's buffer after the call: such a block is left to it.
        DWORD asked = length < kReadUnit ? kReadUnit : length - length % kReadUnit;
        char* target = new char[asked];
        unsigned long long limit =
            readPerByte_ || readConstant_
                ? static_cast<unsigned long long>(length) * readPerByte_ + readConstant_
                : 0;
        DWORD deadline = limit > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(limit);
        DWORD count = 0;
        bool kept = false;
        if (!seam::Files().ReadFile(device_, target, asked, &count, read_) &&
            GetLastError() == ERROR_IO_PENDING)
            count = WaitForRead(count, deadline, &kept);
        if (count > asked)
            count = asked;
        delivered = count < length ? count : length;
        std::memcpy(buffer, target, delivered);
        readAheadCount_ = count - delivered;
        std::memcpy(readAhead_, target + delivered, readAheadCount_);
        // A read the driver kept still owns its buffer and OVERLAPPED: both
        // are left to it, and the next read starts on fresh ones.
        if (kept)
            LeaveToDriver(read_);
        else
            delete[] target;
    }
    if (got)
        *got = delivered;
    return 1;
}

bool KV_USBPrinterClass::WaitForWrite(DWORD start, DWORD deadline, DWORD* count) {
    auto& files = seam::Files();
    for (;;) {
        if (files.GetOverlappedResult(device_, &write_->Overlapped, count, FALSE))
            return true;
        DWORD error = GetLastError();
        // Unsigned difference: a wrap of the tick counter still gives the
        // time since start.
        DWORD elapsed = seam::TickCount() - start;
        if (elapsed > deadline || error == ERROR_GEN_FAILURE) {
            // A stalled write is cancelled and waited for, within a bound,
            // before its slot is used again; one the driver keeps is left
            // to it.
            if (error == ERROR_IO_INCOMPLETE && !SettleCancelled(device_, write_->Overlapped))
                writeKept_ = true;
            return false;
        }
        seam::SleepMs(1);
    }
}

bool KV_USBPrinterClass::WriteSlotFree() {
    if (!write_)
        return false;
    if (writeKept_) {
        DWORD ignored = 0;
        if (!seam::Files().GetOverlappedResult(device_, &write_->Overlapped, &ignored, FALSE) &&
            GetLastError() == ERROR_IO_INCOMPLETE)
            return false;
        writeKept_ = false; // the driver has let go of it at last
    }
    return true;
}

int KV_USBPrinterClass::WriteDevice(const char* data, uint32_t length, uint32_t* written) {
    uint32_t none = 0;
    if (!written)
        written = &none;
    *written = 0;
    if (!IsDeviceOpen() || !WriteSlotFree())
        return 0;
    unsigned long long total =
        static_cast<unsigned long long>(length) * writePerByte_ + writeConstant_;
    const DWORD deadline = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(total);
    if (!VendorSet(kVendorWriteStart))
        return 0;
    write_->Bytes.assign(data, data + length);
    const DWORD start = seam::TickCount();
    bool retryLeft = true;
    auto& files = seam::Files();
    for (;;) {
        *written = 0;
        DWORD count = 0;
        bool finished =
            files.WriteFile(device_, write_->Bytes.data(), length, &count, &write_->Overlapped) ||
            GetLastError() != ERROR_IO_PENDING || WaitForWrite(start, deadline, &count);
        if (finished) {
            uint32_t taken = 0;
            *written = VendorGet(kVendorTakenCount, &taken) ? taken : count;
            if (*written > length)
                *written = length;
            return 1;
        }
        // Overdue, or the driver failed the write: ask the printer.
        uint32_t taken = 0;
        if (!VendorSet(kVendorWriteStalled) || !VendorGet(kVendorTakenCount, &taken)) {
            *written = 0;
            return 0;
        }
        *written = taken > length ? length : taken;
        if (taken != 0)
            return 1;
        if (!VendorSet(kVendorWriteReset))
            return 0;
        // The retry keeps the first deadline. A write the driver still
        // holds is not followed by another: the printer could get the bytes
        // twice.
        if (!retryLeft || writeKept_)
            return 1;
        retryLeft = false;
    }
}

void WriteUsbPrinterListing(FILE* out) {
    for (DWORD index = 0; index < 64; ++index) {
        char path[kPathSize] = "";
        if (FindInterfacePath(kUsbPrintInterfaceClass, index, path, sizeof path) ==
            InterfaceLookup::NoMember)
            continue;
        // The DOS name of an interface is its path without the "\\?\" prefix.
        const char* name = std::strlen(path) >= 4 ? path + 4 : "";
        char names[kDosListSize + 2] = {};
        DWORD length = seam::Dos().QueryDosDeviceA(name, names, kDosListSize);
        if (length == 0) {
            std::fprintf(out, "  USB Port          USB%03d\n", static_cast<int>(index));
            return;
        }
        if (length > kDosListSize)
            length = kDosListSize;
        for (DWORD at = 0; at < length && names[at];) {
            std::fprintf(out, "  USB Port          USB%03d          %s\n", static_cast<int>(index),
                         names + at);
            at += static_cast<DWORD>(strnlen(names + at, length - at)) + 1;
        }
    }
}
