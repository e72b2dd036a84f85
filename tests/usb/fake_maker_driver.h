// The maker's USB driver as a fake behind the device-file seam, acting as
// the driver would on its request table: numbered devices with a KV and a
// DM channel, synchronous writes that may run into the driver's write
// timeout (ERROR_SEM_TIMEOUT) with a transferred count, reads that end
// within the read timeouts, and devices that can be removed.
#pragma once

#include "seam/device_files.h"
#include "seam/override.h"
#include "usb/maker_driver.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

enum Channel { KV = 0, DM = 1 };

// One scripted outcome of a channel write.
struct WriteOutcome {
    DWORD Accepted; // bytes the device takes
    DWORD Error;    // 0: the call succeeds; else its last error
};

struct FakeUsbDevice {
    bool Present = true;
    bool SymbolicNames = true; // reachable as "\\.\KVUSB%03d\KV" and "DM"
    std::string InterfacePath; // reachable as "<path>\KV" and "<path>\DM"
    bool Opens[2] = {true, true};
    maker_driver::PortTimeouts Timeouts[2] = {};
    BYTE Status = 0;      // first status byte
    int BusyReports = 0;  // status reads that still add the busy bit
    BYTE Flags = 0;       // first byte of GetStatusFlags
    WORD Bypass = 0xFFFF; // last SetBypass value
    BYTE DeviceDescriptor[18] = {};
    DWORD DriverVersion = 0;
    std::vector<BYTE> StringDescriptors;
    std::vector<BYTE> StringDescriptor;
    std::set<DWORD> Failing;         // requests that fail
    std::deque<WriteOutcome> Writes; // empty: every write is taken whole
    // When set, a write stays inside the call until the event is signalled:
    // a driver call that does not return.
    HANDLE WriteGate = nullptr;
    bool TakesNothing = false;     // every write fails, nothing taken
    DWORD Transferred = 0;         // what GetTransferredCount answers
    std::string Written[2];        // bytes the device took, per channel
    std::deque<BYTE> Input[2];     // bytes the device has to send
    std::vector<DWORD> WriteSizes; // length asked by each write call
    // A printer behind the channel: what it answers to the bytes it took
    // (appended to the same channel's input); none when unset.
    std::function<std::string(const std::string&)> Answer;
};

class FakeMakerDriver {
  public:
    FakeMakerDriver();

    FakeUsbDevice& Device(int number) { return devices_[number]; }
    // Paths and flags of every CreateFileA, in order.
    std::vector<std::pair<std::string, DWORD>> Opened() const;
    std::vector<DWORD> Requests(); // request codes since the last look
    int OpenHandles() const;
    void Remove(int number);
    void Send(int number, Channel channel, const std::string& bytes);
    std::string Written(int number, Channel channel);
    std::atomic<int> WritesAtGate{0}; // writes waiting at a device's WriteGate now

  private:
    struct Open {
        int Device;
        Channel Channel;
    };
    bool Find(HANDLE handle, Open& open);
    BOOL Request(const Open& open, DWORD code, const BYTE* in, DWORD inSize, BYTE* out,
                 DWORD outSize, DWORD* returned);

    seam::Override<seam::DeviceFiles> files_;
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::map<int, FakeUsbDevice> devices_;
    std::map<HANDLE, Open> handles_;
    std::vector<std::pair<std::string, DWORD>> opened_;
    std::vector<DWORD> requests_;
    intptr_t nextHandle_ = 0x4000;
};
