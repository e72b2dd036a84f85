/*
 * Drives a printer through the maker's USB driver over two channel files of one numbered device,
 * KV and DM, and active_ carries all traffic. SetConfig stores the device number, channel mode and
 * timeouts. Open finds the channels by symbolic name or below the interface path, sends the
 * timeouts and, outside DirectMode, starts workers on active_. SelectChannel can later move
 * active_ and those workers to the other channel.
 */
#include "usb/kvusb.h"

#include "seam/clock.h"
#include "seam/device_files.h"
#include "usb/device_interface.h"
#include "usb/driver_request.h"
#include "usb/usb_workers.h"

#include <cstdio>

namespace {

TClassWide<TWorkerQueues> queues;
constexpr int kDefaultUsbReceiveBlockSize = 256;

constexpr DWORD kChannelAccess = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kChannelShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Longest channel path: an interface path plus "\KV".
constexpr size_t kPathSize = 512;
// The wait for the device to leave its busy state after bypass is switched
// off; a printer stuck busy must not hold the caller for ever.
constexpr long long kBypassOffLimitMs = 30000;

// An empty path, left when the interface path could not be read, makes no open call.
HANDLE OpenChannel(const char* path, DWORD flags) {
    if (!path[0])
        return INVALID_HANDLE_VALUE;
    return seam::Files().CreateFileA(path, kChannelAccess, kChannelShare, nullptr, OPEN_EXISTING,
                                     flags | seam::kIdentifyOnly, nullptr);
}

void CloseValid(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE)
        seam::Files().CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

} // namespace

TKVUSB::TKVUSB(int handle)
    : TWorkerTransport(handle, PORT_USB_DRIVER, queues, kDefaultUsbReceiveBlockSize) {}

TKVUSB::~TKVUSB() {
    Close();
}

// Success rests on kv_ alone: in DM-only mode kv_ stays invalid, so the result is false and Open
// always goes on to the interface path.
bool TKVUSB::OpenChannels(const char* kvPath, const char* dmPath, DWORD flags) {
    if (channelMode_ == kBothChannels || channelMode_ == kKvOnly)
        kv_ = OpenChannel(kvPath, flags);
    if (channelMode_ == kBothChannels || channelMode_ == kDmOnly)
        dm_ = OpenChannel(dmPath, flags);
    return kv_ != INVALID_HANDLE_VALUE;
}

void TKVUSB::CloseChannels() {
    CloseValid(kv_);
    CloseValid(dm_);
    active_ = INVALID_HANDLE_VALUE;
}

// Each request is made before the && with ok, so a failed KV request does not skip the DM one. DM
// is asked only when it is open, so a missing DM channel in both-channel mode leaves the result to
// KV.
bool TKVUSB::SendTimeouts() {
    bool ok = true;
    if (channelMode_ == kBothChannels || channelMode_ == kKvOnly)
        ok = UsbDriverRequest(kv_, maker_driver::kSetTimeouts, &timeouts_, sizeof timeouts_,
                              nullptr, 0) &&
             ok;
    if ((channelMode_ == kBothChannels || channelMode_ == kDmOnly) && dm_ != INVALID_HANDLE_VALUE)
        ok = UsbDriverRequest(dm_, maker_driver::kSetTimeouts, &timeouts_, sizeof timeouts_,
                              nullptr, 0) &&
             ok;
    return ok;
}

int TKVUSB::Open() {
    if (IsOpen())
        return 1;
    char kvPath[kPathSize];
    char dmPath[kPathSize];
    maker_driver::KvChannelPath(kvPath, sizeof kvPath, deviceNumber_);
    maker_driver::DmChannelPath(dmPath, sizeof dmPath, deviceNumber_);
    if (!OpenChannels(kvPath, dmPath, 0)) {
        // No symbolic name: reach the channels below the device's interface
        // path instead. A DM channel opened above is opened there again, so
        // it is closed first rather than leaked.
        CloseChannels();
        kvPath[0] = dmPath[0] = '\0';
        char interfacePath[kPathSize];
        InterfaceLookup found =
            FindInterfacePath(maker_driver::kInterfaceClass, static_cast<DWORD>(deviceNumber_),
                              interfacePath, sizeof interfacePath - 3);
        // NoPath leaves both paths empty, so no channel opens and the check on active_ below
        // fails.
        if (found == InterfaceLookup::NoMember)
            return 0;
        if (found == InterfaceLookup::Found) {
            std::snprintf(kvPath, sizeof kvPath, "%s\\KV", interfacePath);
            std::snprintf(dmPath, sizeof dmPath, "%s\\DM", interfacePath);
        }
        OpenChannels(kvPath, dmPath, FILE_ATTRIBUTE_NORMAL);
    }
    // DM-only mode always makes DM the active channel, whatever SelectChannel recorded.
    if (channelMode_ == kDmOnly)
        dmActive_ = 1;
    active_ = dmActive_ == 1 ? dm_ : kv_;
    if (active_ == INVALID_HANDLE_VALUE || !SendTimeouts()) {
        CloseChannels();
        return 0;
    }
    if (!DirectMode && !StartWorkers(new TUsbSendThread(this, active_, SendSide()),
                                     new TUsbRecvThread(this, active_, ReceiveSide()))) {
        CloseChannels();
        return 0;
    }
    NotifyOpened();
    return 1;
}

void TKVUSB::SelectChannel(int channel) {
    // Any value but 1 selects KV. Without a KV channel, as before Open, only the choice is
    // recorded for Open to use. DM is taken only when its channel is open; if DM is asked for but
    // missing, KV stays active.
    int c = channel == 1 ? 1 : 0;
    if (kv_ == INVALID_HANDLE_VALUE) {
        dmActive_ = c;
        return;
    }
    if (c == 1 && dm_ != INVALID_HANDLE_VALUE) {
        dmActive_ = 1;
        active_ = dm_;
    } else {
        dmActive_ = 0;
        active_ = kv_;
    }
    // Running workers move to the other channel at once.
    if (SendWorker)
        SendWorker->Device = active_;
    if (RecvWorker)
        RecvWorker->Device = active_;
}

int TKVUSB::SetConfig(const PORTCONFIG* config) {
    if (!config)
        return 0;
    // The cast turns a negative number into a large one, so -1 and 1000 alike become device 0.
    deviceNumber_ = static_cast<uint32_t>(config->UsbPort) <= maker_driver::kMaxDeviceNumber
                        ? config->UsbPort
                        : 0;
    // SelectChannel treats UsbChannel 2 or more as KV, while the mode becomes both channels; 0
    // means KV only and 1 means DM only.
    SelectChannel(config->UsbChannel);
    channelMode_ = config->UsbChannel == 0   ? kKvOnly
                   : config->UsbChannel == 1 ? kDmOnly
                                             : kBothChannels;
    timeouts_ = {config->ReadTotalMultiplier, config->ReadTotalConstant,
                 config->WriteTotalMultiplier, config->WriteTotalConstant};
    // While closed, the settings wait for Open and the direct mode is taken. While open, the
    // timeouts go to the driver at once and the direct mode stays as it was.
    if (!IsOpen()) {
        SetDirectMode(config->DirectIo);
        return 1;
    }
    return SendTimeouts() ? 1 : 0;
}

int TKVUSB::WriteDirect(const BYTE* data, int length) {
    // On the tick: a change of the wall clock must neither cut the write's
    // time short nor stretch it.
    const DWORD start = seam::TickCount();
    // With the defaults 5 and 2000, a 100-byte write may take 100 * 5 + 2000 = 2500 ticks.
    const long long budget =
        static_cast<long long>(length) * timeouts_.WriteMultiplier + timeouts_.WriteConstant;
    DWORD total = 0;
    const DWORD n = static_cast<DWORD>(length);
    // A success or a driver timeout ends the loop. Any other failure keeps the bytes it counted
    // and tries the rest again after a short sleep, until everything went or the budget is spent.
    for (;;) {
        DWORD count = 0;
        DWORD rest = n - total;
        BOOL ok = seam::Files().WriteFile(active_, data + total, rest, &count, nullptr);
        if (count > rest)
            count = rest;
        if (ok) {
            total += count;
            break;
        }
        if (GetLastError() == ERROR_SEM_TIMEOUT) {
            // The driver gave up within its own timeout; it alone knows how
            // much of the rest the device took.
            DWORD transferred = count;
            UsbDriverRequest(active_, maker_driver::kGetTransferredCount, nullptr, 0, &transferred,
                             sizeof transferred);
            total += transferred < rest ? transferred : rest;
            break;
        }
        total += count;
        if (total >= n)
            break;
        seam::SleepMs(10);
        if (static_cast<long long>(seam::TicksSince(start)) >= budget)
            break;
    }
    return static_cast<int>(total);
}

int TKVUSB::ReadDirect(BYTE* buffer, int length) {
    DWORD count = 0;
    // Returns what arrived within the driver's read timeouts; a failed read
    // simply delivers what it counted.
    seam::Files().ReadFile(active_, buffer, static_cast<DWORD>(length), &count, nullptr);
    return count > static_cast<DWORD>(length) ? length : static_cast<int>(count);
}

int TKVUSB::SendDeviceControl() {
    DWORD in = 0;
    DWORD out = 0;
    return UsbDriverRequest(active_, maker_driver::kDeviceControl, &in, sizeof in, &out, sizeof out)
               ? 1
               : 0;
}

int TKVUSB::IsOpen() {
    return active_ != INVALID_HANDLE_VALUE ? 1 : 0;
}

int TKVUSB::IsReady() {
    BYTE status[2] = {};
    if (!IsOpen() ||
        !UsbDriverRequest(active_, maker_driver::kGetStatus, nullptr, 0, status, sizeof status))
        return 0;
    // Readiness is the not-ready bit of the first status byte alone; a closed port or a failed
    // request counts as not ready.
    return (status[0] & maker_driver::kStatusNotReady) ? 0 : 1;
}

int TKVUSB::ProbeRemoval() {
    // Only the success of the status request counts; the four bytes read are not looked at.
    BYTE status[4] = {};
    return UsbDriverRequest(active_, maker_driver::kGetStatus, nullptr, 0, status, sizeof status)
               ? 1
               : 0;
}

int TKVUSB::GetHandle() {
    return static_cast<int>(reinterpret_cast<intptr_t>(active_));
}

int TKVUSB::SetFlowControlBypass(int on) {
    if (!IsOpen())
        return 0;
    // Switching on is one request. Switching off repeats the off request and a status request
    // until the busy bit clears; any failed request, or 30000 ticks passing, gives 0.
    if (on) {
        WORD value = maker_driver::kBypassOn;
        return UsbDriverRequest(active_, maker_driver::kSetBypass, &value, sizeof value, nullptr, 0)
                   ? 1
                   : 0;
    }
    const DWORD start = seam::TickCount();
    for (;;) {
        WORD value = maker_driver::kBypassOff;
        BYTE status[4] = {};
        if (!UsbDriverRequest(active_, maker_driver::kSetBypass, &value, sizeof value, nullptr,
                              0) ||
            !UsbDriverRequest(active_, maker_driver::kGetStatus, nullptr, 0, status, sizeof status))
            return 0;
        if (!(status[0] & maker_driver::kStatusBusy))
            return 1;
        if (seam::TicksSince(start) >= static_cast<DWORD>(kBypassOffLimitMs))
            return 0;
        seam::SleepMs(1);
    }
}
