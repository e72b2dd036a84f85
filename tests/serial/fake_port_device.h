// A COM or LPT device as the serial and parallel transports see it through
// the seam: device files, line calls and DOS names, each call recorded.
// Overlapped writes and reads complete at once; the receive worker's event
// wait reports arriving bytes until the event mask is cleared.
#pragma once

#include "seam/device_files.h"
#include "seam/dos_devices.h"
#include "seam/override.h"
#include "seam/serial_line.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct DosDefine {
    DWORD Flags;
    std::string Name;
    std::string Target; // "<null>" for a null target
};

class FakePortDevice {
  public:
    static HANDLE DeviceHandle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x4D0)); }

    FakePortDevice();

    // What the device does.
    bool OpenFails = false;
    std::map<std::string, bool> LineCallFails; // by call name, e.g. "SetCommState"
    int EventsBeforeFailure = -1;              // CreateEventA calls that succeed; -1 all

    // Makes one step of an open fail: "CreateFileA", a line call by name,
    // "first event" or "second event".
    void FailOn(const std::string& failure) {
        OpenFails = failure == "CreateFileA";
        LineCallFails[failure] = true;
        if (failure == "first event")
            EventsBeforeFailure = 0;
        if (failure == "second event")
            EventsBeforeFailure = 1;
    }
    int WriteLimit = -1;             // bytes a direct write takes; -1 all
    int OverlappedWriteFailures = 0; // overlapped writes refused before one goes
    std::string Input;               // bytes the device has for reads
    bool FDsrHold = false;
    std::map<DWORD, std::string> Requests; // driver request replies; absent ones fail
    // DOS names: the target list of each name, entries separated by '|'.
    std::map<std::string, std::string> DosTargets;
    std::map<std::string, DWORD> PathErrors; // paths that do not open, and the error given
    bool AliasDefineFails = false;           // the system refuses to define an alias
    OSVERSIONINFOA Version = {};

    // What the transport did.
    std::vector<std::string> Calls; // names of the calls, in order
    std::vector<std::string> OpenedPaths;
    std::vector<DWORD> OpenFlags;
    std::vector<DosDefine> Defines;
    std::vector<DCB> StatesSet;
    std::vector<COMMTIMEOUTS> TimeoutsSet;
    std::vector<DWORD> Purges;
    std::vector<DWORD> Escapes;
    std::string Written;
    DWORD Mask = 0;
    std::atomic<int> EventWaits{0};
    bool DeviceClosed = false;

    // Bytes arriving while workers run.
    void Arrive(const std::string& bytes);
    size_t CallCount();
    std::string WrittenBytes();
    bool Called(const std::string& name);

  private:
    void Record(const std::string& name);
    bool Fails(const std::string& name);

    seam::Override<seam::DeviceFiles> files_;
    seam::Override<seam::SerialLine> line_;
    seam::Override<seam::DosDevices> dos_;
    std::recursive_mutex lock_;
    DCB deviceState_ = {};
};
