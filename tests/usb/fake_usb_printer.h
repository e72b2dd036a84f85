// A printer on the USB printer class driver as a fake behind the
// device-file seam: overlapped reads and writes that complete at once,
// after some polls, never (until cancelled) or with an error, and the
// class driver's vendor-request pass-through.
#pragma once

#include "seam/device_files.h"
#include "seam/override.h"

#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

struct PrinterIo {
    std::string Bytes;    // read: what the printer sends
    DWORD Count = 0;      // write: what the driver reports as written
    int PendingPolls = 0; // unfinished polls before completion; INT_MAX: never
    DWORD Error = 0;      // the error it completes with, 0 for success
    // The driver ignores cancellation: with PendingPolls INT_MAX the
    // operation never ends, and a wait for it would never return.
    bool KeptWhenCancelled = false;
};

class FakeUsbPrinter {
  public:
    explicit FakeUsbPrinter(std::string path);

    std::deque<PrinterIo> Reads;  // none scripted: a read completes empty
    std::deque<PrinterIo> Writes; // none scripted: a write completes whole
    uint32_t TakenCount = 0;      // answer of vendor request 0x12
    std::set<uint8_t> FailingRequests;
    int FailEventNumber = 0; // the nth CreateEventA fails (1 = the first)

    // "read N", "write N", "set 11", "get 12", "cancel", in order; also
    // "OVERLAPPED reused while pending" and "endless wait" where the caller
    // would break a real driver or hang.
    std::vector<std::string> TakeLog();
    // The bytes of the writes the driver has carried out, read from the
    // writer's buffer when the driver gets to them.
    std::string Sent;
    // The driver gets round to the writes it kept after their cancellation:
    // it sends their bytes now, and they complete at the next poll.
    void FinishKeptWrites();
    DWORD OpenFlags = 0;
    DWORD OpenShare = 0xFFFF;
    int OpenHandles() const { return static_cast<int>(handles_.size()); }
    void Remove() { present_ = false; }

  private:
    struct Pending {
        BYTE* Buffer; // a write's is only read
        PrinterIo Io;
        bool IsRead;
        DWORD Length = 0;  // what the operation was given
        bool Sent = false; // a write's bytes are gone to the printer
    };

    seam::Override<seam::DeviceFiles> files_;
    std::string path_;
    bool present_ = true;
    std::set<HANDLE> handles_;
    std::map<LPOVERLAPPED, Pending> pending_;
    std::vector<std::string> log_;
    int events_ = 0;
};
