// What the system relies on of the printer maker's USB driver: its device
// interface class, the channel device names and its driver requests. The
// driver itself is outside the system.
#pragma once

#include <windows.h>

#include <cstdio>

namespace maker_driver {

// {5DD901C0-BCF4-11D1-9738-008029E6A5B3}: devices are numbered by their member
// index among the present interfaces of this class.
constexpr GUID kInterfaceClass = {
    0x5DD901C0, 0xBCF4, 0x11D1, {0x97, 0x38, 0x00, 0x80, 0x29, 0xE6, 0xA5, 0xB3}};

// Every request is a synchronous DeviceIoControl without OVERLAPPED; device
// type 0x22, METHOD_BUFFERED, FILE_ANY_ACCESS, the driver's own functions.
constexpr DWORD Request(DWORD function) {
    return (0x22u << 16) | (function << 2);
}

constexpr DWORD kGetDriverVersion = 0x222000;     // out 4: version word
constexpr DWORD kGetTimeouts = 0x22200C;          // out 16: the four port timeouts
constexpr DWORD kSetTimeouts = 0x222010;          // in 16: the four port timeouts
constexpr DWORD kGetDeviceDescriptor = 0x222040;  // out 18: USB device descriptor
constexpr DWORD kGetStringDescriptors = 0x222048; // out up to 1024: a run of string descriptors
constexpr DWORD kGetStatusFlags = 0x2220C0;       // out 4: bits 0x02..0x20 of the first byte
constexpr DWORD kGetStatus = 0x2220C4;            // out 2 or 4: 0x01 not ready, 0x02 busy
constexpr DWORD kSetBypass = 0x2220C8;            // in 2: 16-bit 2 (on) or 0 (off)
constexpr DWORD kGetStringDescriptor = 0x2220CC;  // out up to 512: one string descriptor
constexpr DWORD kGetTransferredCount = 0x222100;  // out 4: bytes taken by a timed-out write
constexpr DWORD kDeviceControl = 0x2221FC;        // in 4, out 4

static_assert(Request(0x800) == kGetDriverVersion, "request code layout");
static_assert(Request(0x87F) == kDeviceControl, "request code layout");

constexpr int kMaxDeviceNumber = 999;

// The 16 bytes of GetTimeouts and SetTimeouts, in the driver's order.
struct PortTimeouts {
    DWORD ReadMultiplier;
    DWORD ReadConstant;
    DWORD WriteMultiplier;
    DWORD WriteConstant;
};
static_assert(sizeof(PortTimeouts) == 16, "the driver takes exactly 16 bytes");

// Bits of the first status byte that callers look at.
constexpr BYTE kStatusNotReady = 0x01;
constexpr BYTE kStatusBusy = 0x02;

// SetBypass values, sent as a 16-bit little-endian word.
constexpr WORD kBypassOn = 2;
constexpr WORD kBypassOff = 0;

// Longest reply of the descriptor requests.
constexpr DWORD kStringDescriptorsSize = 1024;
constexpr DWORD kStringDescriptorSize = 512;

// "\\.\KVUSB%03d\KV" and "\\.\KVUSB%03d\DM": the two channels of device n.
inline void KvChannelPath(char* out, size_t size, int device) {
    std::snprintf(out, size, "\\\\.\\KVUSB%03d\\KV", device);
}
inline void DmChannelPath(char* out, size_t size, int device) {
    std::snprintf(out, size, "\\\\.\\KVUSB%03d\\DM", device);
}

// A USB string descriptor: byte 0 its length in bytes (header included),
// byte 1 its type, then UTF-16LE characters. Narrowed by keeping the low
// byte of each unit; never reads past available bytes or writes past out.
inline void NarrowStringDescriptor(const BYTE* descriptor, int available, char* out, size_t size) {
    if (size == 0)
        return;
    size_t n = 0;
    if (descriptor && available >= 2) {
        int length = descriptor[0] < available ? descriptor[0] : available;
        for (int i = 2; i + 1 < length && n + 1 < size; i += 2)
            out[n++] = static_cast<char>(descriptor[i]);
    }
    out[n] = '\0';
}

} // namespace maker_driver
