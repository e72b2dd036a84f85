// A COM or LPT device as the serial and parallel transports see it through
// the seam: device files, line calls and DOS names, each call recorded.
// Overlapped writes and reads complete at the first poll unless scripted to
// stay pending (completed later by the test), to end with an error (which,
// as on Windows and Wine, every later poll of that operation reports
// again), to be refused, or never to complete even when cancelled. The receive worker's
// event wait reports arriving bytes until the event mask is cleared; it can
// also stay pending the way an overlapped WaitCommEvent does.
#pragma once

#include "seam/device_files.h"
#include "seam/dos_devices.h"
#include "seam/override.h"
#include "seam/serial_line.h"
#include "seam/services.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct DosDefine {
    DWORD Flags;
    std::string Name;
    std::string Target; // "<null>" for a null target
};

// How one overlapped operation ends.
enum class IoEnd {
    AtOnce,  // completes at the first poll
    Later,   // stays pending until CompletePending (or CancelIo)
    Error,   // completes at the first poll with Error, nothing moved
    Refused, // the call fails at once with Error
    Never,   // stays pending and ignores CancelIo: a driver that never lets go
    Stuck,   // a read that takes the bytes at hand, then stays pending past its
             // timeouts until CancelIo ends it with those bytes
};
struct IoScript {
    IoEnd End = IoEnd::AtOnce;
    DWORD Error = 0;
    // A read ending with Error first takes the bytes waiting in the device,
    // as a line that fails halfway through a reply does.
    bool BytesBeforeError = false;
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
    bool Wine = false; // what the Wine check answers
    // Paths that open a pipe, and the process serving each; a server of 0
    // is one the system cannot name (the query fails, as before Vista).
    std::map<std::string, ULONG> PipeServers;
    DWORD SpoolerProcess = 0; // the spooler service's process; 0 while stopped
    // Overlapped writes and reads: one script per call, then the default.
    std::deque<IoScript> WriteScript, ReadScript;
    IoScript WriteDefault, ReadDefault;
    // The event wait: AtOnce blocks in the call as a synchronous wait does;
    // Later pends until bytes arrive or the mask is cleared; Never pends
    // and ignores both the mask and CancelIo.
    IoEnd EventWait = IoEnd::AtOnce;
    // Reported (and cleared) by the next ClearCommError. While one is
    // pending on a line set to abort on errors, reads and writes fail with
    // ERROR_OPERATION_ABORTED, as the system's serial driver does.
    DWORD LineErrors = 0;
    // Real time each poll of an operation that never ends takes, as with a
    // driver slow to answer while it holds a cancelled request.
    DWORD NeverPollMs = 0;

    // What the transport did.
    std::vector<std::string> Calls; // names of the calls, in order
    std::vector<std::string> OpenedPaths;
    std::vector<DWORD> OpenFlags;
    std::vector<DosDefine> Defines;
    std::vector<DWORD> ServiceRights; // asked of the manager, then of each service
    std::vector<DCB> StatesSet;
    std::vector<COMMTIMEOUTS> TimeoutsSet;
    std::vector<DWORD> Purges;
    std::vector<DWORD> Escapes;
    std::string Written;
    DWORD Mask = 0;
    std::atomic<int> EventWaits{0};
    bool DeviceClosed = false;

    std::atomic<int> Cancels{0};
    std::atomic<bool> WaitedForever{false}; // a blocking wait on a Never operation
    std::atomic<int> UsedAfterClose{0};     // polls and cancels on the closed device
    std::vector<DWORD> LineErrorsSeen;      // error words ClearCommError reported

    // Completes every operation left pending with Later.
    void CompletePending();
    // The driver lets go, late, of every read it still holds (Later, Stuck
    // or Never): each completes, and one that has not yet taken bytes
    // takes those waiting now, into the buffer it was given.
    void LetGoOfReads();
    // Operations still in the device's hands.
    int Pending();
    // Bytes arriving while workers run.
    void Arrive(const std::string& bytes);
    size_t CallCount();
    int CallsOf(const std::string& name);
    size_t ReadScriptsLeft();
    std::string WrittenBytes();
    bool Called(const std::string& name);

  private:
    struct Operation {
        IoEnd State;
        DWORD Count;
        DWORD Error;
        BYTE* ReadBuffer; // reads: filled when the read completes
        DWORD ReadLength;
        LPDWORD Events; // event waits: the caller's event word
        bool BytesBeforeError;
    };
    void Record(const std::string& name);
    bool Fails(const std::string& name);
    // True (with the last error set) when a pending line error aborts a
    // transfer.
    bool AbortedByLineError();
    IoScript NextScript(std::deque<IoScript>& script, const IoScript& fallback);
    // Starts an overlapped operation as scripted; FALSE with the last error
    // set as the system would.
    BOOL Start(LPOVERLAPPED overlapped, const IoScript& script, Operation op);
    void FinishRead(Operation& op);
    BOOL Result(LPOVERLAPPED overlapped, LPDWORD count, BOOL wait);
    void EndEventWaits(DWORD events);

    seam::Override<seam::DeviceFiles> files_;
    seam::Override<seam::SerialLine> line_;
    seam::Override<seam::DosDevices> dos_;
    seam::Override<seam::Services> scm_;
    std::string openedPath_; // the path the device handle was opened by
    std::recursive_mutex lock_;
    DCB deviceState_ = {};
    std::map<LPOVERLAPPED, Operation> operations_;
};
