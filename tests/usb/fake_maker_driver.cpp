/*
 * Stands in for the device driver. It installs lambdas for the file, handle and device-control
 * calls in files_, all working on an in-memory map of devices keyed by number. CreateFileA hands
 * out integer handles that map to a device and one of two channels. WriteFile records the bytes
 * and applies scripted outcomes, and an optional Answer callback queues a reply. ReadFile drains
 * that per-channel input, and DeviceIoControl is dispatched to Request. lock_ guards all state;
 * arrived_ wakes readers when input is queued by Send or by a reply.
 */
#include "tests/usb/fake_maker_driver.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// A read with nothing to deliver returns empty after this long, standing in
// for the driver's read timeouts.
constexpr auto kEmptyReadWait = std::chrono::milliseconds(2);

// Copies one fixed-size value whole. A buffer smaller than the value fails with
// ERROR_INSUFFICIENT_BUFFER and nothing is written, for example a 4-byte value into 2 bytes.
template <class T> BOOL Reply(const T& value, BYTE* out, DWORD outSize, DWORD* returned) {
    if (outSize < sizeof value) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, &value, sizeof value);
    *returned = sizeof value;
    return TRUE;
}

// Unlike Reply, this truncates to outSize and never fails. An empty vector returns 0 bytes.
BOOL ReplyBytes(const std::vector<BYTE>& bytes, BYTE* out, DWORD outSize, DWORD* returned) {
    DWORD n = bytes.size() < outSize ? static_cast<DWORD>(bytes.size()) : outSize;
    std::memcpy(out, bytes.data(), n);
    *returned = n;
    return TRUE;
}

} // namespace

FakeMakerDriver::FakeMakerDriver() {
    // operator[] default-constructs the entry, which creates device 0 with its default settings.
    devices_[0]; // device 0 is attached unless a test says otherwise
    files_->CreateFileA = [this](LPCSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                 DWORD flags, HANDLE) -> HANDLE {
        std::lock_guard<std::mutex> hold(lock_);
        opened_.emplace_back(path, flags);
        std::string name = path;
        for (auto& [number, device] : devices_) {
            char symbolic[2][32];
            std::snprintf(symbolic[KV], sizeof symbolic[KV], "\\\\.\\KVUSB%03d\\KV", number);
            std::snprintf(symbolic[DM], sizeof symbolic[DM], "\\\\.\\KVUSB%03d\\DM", number);
            for (Channel channel : {KV, DM}) {
                bool bySymbol = device.SymbolicNames && name == symbolic[channel];
                bool byInterface = !device.InterfacePath.empty() &&
                                   name == device.InterfacePath + (channel == KV ? "\\KV" : "\\DM");
                if (!(bySymbol || byInterface))
                    continue;
                // This leaves only the channel loop, so an absent device or a closed channel falls
                // through to the next device. If nothing opens, the call ends in
                // ERROR_FILE_NOT_FOUND.
                if (!device.Present || !device.Opens[channel])
                    break;
                HANDLE handle = reinterpret_cast<HANDLE>(nextHandle_++);
                handles_[handle] = {number, channel};
                return handle;
            }
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    };
    files_->CloseHandle = [this](HANDLE handle) -> BOOL {
        std::lock_guard<std::mutex> hold(lock_);
        // Closing an unknown or already closed handle returns FALSE.
        return handles_.erase(handle) ? TRUE : FALSE;
    };
    files_->WriteFile = [this](HANDLE handle, LPCVOID data, DWORD length, LPDWORD count,
                               LPOVERLAPPED) -> BOOL {
        // The gate is read under the lock but waited on without it, so other calls go on while a
        // write is held. WritesAtGate lets a test see how many writes are waiting.
        HANDLE gate = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock_);
            Open open;
            if (Find(handle, open))
                gate = devices_[open.Device].WriteGate;
        }
        if (gate) {
            ++WritesAtGate;
            WaitForSingleObject(gate, 30000);
            --WritesAtGate;
        }
        // The handle is looked up again, because the device may have been removed or the handle
        // closed during the wait.
        std::lock_guard<std::mutex> hold(lock_);
        *count = 0;
        Open open;
        if (!Find(handle, open))
            return FALSE;
        FakeUsbDevice& device = devices_[open.Device];
        if (device.WriteSizes.size() < 1000) // a stalled device sees endless retries
            device.WriteSizes.push_back(length);
        // By default a write accepts everything. TakesNothing overrides any script; otherwise each
        // scripted outcome is used for one write. A script of 10 bytes accepted on a 4-byte write
        // takes 4.
        WriteOutcome outcome = {length, 0};
        if (device.TakesNothing) {
            outcome = {0, ERROR_GEN_FAILURE};
        } else if (!device.Writes.empty()) {
            outcome = device.Writes.front();
            device.Writes.pop_front();
        }
        DWORD taken = outcome.Accepted < length ? outcome.Accepted : length;
        device.Written[open.Channel].append(static_cast<const char*>(data), taken);
        // The reply goes to the same channel's input, and waiting readers are woken.
        if (device.Answer && taken > 0) {
            std::string reply = device.Answer(std::string(static_cast<const char*>(data), taken));
            device.Input[open.Channel].insert(device.Input[open.Channel].end(), reply.begin(),
                                              reply.end());
            arrived_.notify_all();
        }
        *count = taken;
        if (outcome.Error) {
            SetLastError(outcome.Error);
            return FALSE;
        }
        return TRUE;
    };
    files_->ReadFile = [this](HANDLE handle, LPVOID buffer, DWORD length, LPDWORD got,
                              LPOVERLAPPED) -> BOOL {
        std::unique_lock<std::mutex> hold(lock_);
        *got = 0;
        Open open;
        if (!Find(handle, open))
            return FALSE;
        auto& input = devices_[open.Device].Input[open.Channel];
        // An empty input waits once, at most kEmptyReadWait. If nothing arrives, the read succeeds
        // with 0 bytes.
        if (input.empty())
            arrived_.wait_for(hold, kEmptyReadWait);
        // wait_for releases the lock, so the handle is checked again before the input is used.
        if (!Find(handle, open))
            return FALSE;
        DWORD n = 0;
        auto* out = static_cast<BYTE*>(buffer);
        while (n < length && !input.empty()) {
            out[n++] = input.front();
            input.pop_front();
        }
        *got = n;
        return TRUE;
    };
    files_->DeviceIoControl = [this](HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                     DWORD outSize, LPDWORD returned, LPOVERLAPPED) -> BOOL {
        std::lock_guard<std::mutex> hold(lock_);
        // Every code is recorded before the handle check, so requests on bad handles still appear
        // in Requests.
        requests_.push_back(code);
        DWORD unused = 0;
        if (!returned)
            returned = &unused;
        *returned = 0;
        Open open;
        if (!Find(handle, open))
            return FALSE;
        return Request(open, code, static_cast<const BYTE*>(in), inSize, static_cast<BYTE*>(out),
                       outSize, returned);
    };
}

// Succeeds only for a known handle whose device is still present. Each failure sets the last error
// that the caller's call reports.
bool FakeMakerDriver::Find(HANDLE handle, Open& open) {
    auto found = handles_.find(handle);
    if (found == handles_.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!devices_[found->second.Device].Present) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return false;
    }
    open = found->second;
    return true;
}

BOOL FakeMakerDriver::Request(const Open& open, DWORD code, const BYTE* in, DWORD inSize, BYTE* out,
                              DWORD outSize, DWORD* returned) {
    FakeUsbDevice& device = devices_[open.Device];
    // Codes in Failing fail before any handling. The cases that break fall through to
    // ERROR_INVALID_FUNCTION, for a wrong buffer size or an unknown code.
    if (device.Failing.count(code)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    switch (code) {
    case maker_driver::kGetDriverVersion:
        return Reply(device.DriverVersion, out, outSize, returned);
    case maker_driver::kGetTimeouts:
        return Reply(device.Timeouts[open.Channel], out, outSize, returned);
    case maker_driver::kSetTimeouts:
        if (inSize != sizeof(maker_driver::PortTimeouts))
            break;
        std::memcpy(&device.Timeouts[open.Channel], in, inSize);
        return TRUE;
    case maker_driver::kGetDeviceDescriptor:
        return Reply(device.DeviceDescriptor, out, outSize, returned);
    case maker_driver::kGetStringDescriptors:
        return ReplyBytes(device.StringDescriptors, out, outSize, returned);
    case maker_driver::kGetStringDescriptor:
        return ReplyBytes(device.StringDescriptor, out, outSize, returned);
    case maker_driver::kGetStatusFlags:
        return ReplyBytes({device.Flags, 0, 0, 0}, out, outSize, returned);
    case maker_driver::kGetStatus: {
        if (outSize != 2 && outSize != 4)
            break;
        BYTE status = device.Status;
        // Each status read uses up one busy report. With BusyReports at 2, the first two reads
        // carry kStatusBusy and the third does not.
        if (device.BusyReports > 0) {
            --device.BusyReports;
            status |= maker_driver::kStatusBusy;
        }
        std::vector<BYTE> reply(outSize, 0);
        reply[0] = status;
        return ReplyBytes(reply, out, outSize, returned);
    }
    case maker_driver::kSetBypass:
        if (inSize != 2)
            break;
        // Read as low byte first: {0x34, 0x12} gives 0x1234.
        device.Bypass = static_cast<WORD>(in[0] | (in[1] << 8));
        return TRUE;
    case maker_driver::kGetTransferredCount:
        return Reply(device.Transferred, out, outSize, returned);
    case maker_driver::kDeviceControl:
        if (inSize != 4 || outSize != 4)
            break;
        return ReplyBytes({0, 0, 0, 0}, out, outSize, returned);
    }
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

std::vector<std::pair<std::string, DWORD>> FakeMakerDriver::Opened() const {
    std::lock_guard<std::mutex> hold(lock_);
    return opened_;
}

// Returns the codes seen since the last call and clears the record.
std::vector<DWORD> FakeMakerDriver::Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<DWORD> seen;
    seen.swap(requests_);
    return seen;
}

int FakeMakerDriver::OpenHandles() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(handles_.size());
}

// Open handles stay in the map, but every call on them fails with ERROR_DEVICE_NOT_CONNECTED. An
// unknown number creates an absent entry.
void FakeMakerDriver::Remove(int number) {
    std::lock_guard<std::mutex> hold(lock_);
    devices_[number].Present = false;
}

void FakeMakerDriver::Send(int number, Channel channel, const std::string& bytes) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto& input = devices_[number].Input[channel];
        input.insert(input.end(), bytes.begin(), bytes.end());
    }
    // Readers are woken after the lock is released.
    arrived_.notify_all();
}

// Returns a copy, so the caller's string does not change as later writes arrive.
std::string FakeMakerDriver::Written(int number, Channel channel) {
    std::lock_guard<std::mutex> hold(lock_);
    return devices_[number].Written[channel];
}
