/*
 * Stands in for a COM or LPT port by installing lambdas into the seam overrides for device files,
 * serial line calls, the service manager and DOS device names, so the transports under test reach
 * this object instead of the system. Each lambda records its call name in Calls and keeps what it
 * was given for the test to inspect. Fields such as Input, LineErrors, scripts and failure flags
 * drive the answers, under one recursive mutex that worker threads and the test share. Overlapped
 * reads, writes and event waits live in operations_, keyed by the caller's OVERLAPPED: Start files
 * them, GetOverlappedResult resolves them through Result, and CompletePending, LetGoOfReads,
 * Arrive, SetCommMask and CancelIo move them between states.
 */
#include "tests/serial/fake_port_device.h"

#include <cstring>

FakePortDevice::FakePortDevice() {
    // GetVersionExA copies this whole record, so unless a test changes it the transport sees an NT
    // platform with major version 6.
    Version.dwOSVersionInfoSize = sizeof(Version);
    Version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    Version.dwMajorVersion = 6;
    // Filled so that a GetCommState before any accepted SetCommState still hands back a DCB whose
    // length field is right.
    deviceState_.DCBlength = sizeof(DCB);

    // Path and flags are kept even when the open fails. OpenFails is checked before PathErrors. A
    // successful open clears DeviceClosed and remembers the path, which GetFileType and the pipe
    // server query look up in PipeServers; every success returns the same handle.
    files_->CreateFileA = [this](LPCSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                 DWORD flags, HANDLE) {
        Record("CreateFileA");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        OpenedPaths.push_back(path);
        OpenFlags.push_back(flags);
        if (OpenFails) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        auto refusal = PathErrors.find(path);
        if (refusal != PathErrors.end()) {
            SetLastError(refusal->second);
            return INVALID_HANDLE_VALUE;
        }
        DeviceClosed = false;
        openedPath_ = path;
        return DeviceHandle();
    };
    // Other handles go to the real call. The device counts as a pipe whenever its opened path has
    // a PipeServers entry, even one whose server is 0.
    files_->GetFileType = [this](HANDLE h) -> DWORD {
        Record("GetFileType");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (h != DeviceHandle())
            return ::GetFileType(h);
        return PipeServers.count(openedPath_) ? FILE_TYPE_PIPE : FILE_TYPE_CHAR;
    };
    files_->GetNamedPipeServerProcessId = [this](HANDLE h, PULONG process) {
        Record("GetNamedPipeServerProcessId");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        auto server = PipeServers.find(openedPath_);
        // A server of 0 fails the query although GetFileType still answers FILE_TYPE_PIPE, so a
        // test can have a pipe whose server cannot be named.
        if (h != DeviceHandle() || server == PipeServers.end() || server->second == 0) {
            SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
            return FALSE;
        }
        *process = server->second;
        return TRUE;
    };
    // The handle is checked before Record, so closing the real event handles made by CreateEventA
    // never shows up in Calls.
    files_->CloseHandle = [this](HANDLE h) {
        if (h != DeviceHandle())
            return ::CloseHandle(h);
        Record("CloseHandle");
        DeviceClosed = true;
        return TRUE;
    };
    // EventsBeforeFailure counts down the successes left: with 1 the first call succeeds and
    // leaves 0, and the second returns a null handle without setting a last error. A negative
    // value never fails and is never decremented.
    files_->CreateEventA = [this](LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial, LPCSTR) {
        Record("CreateEventA");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (EventsBeforeFailure == 0)
            return HANDLE(nullptr);
        if (EventsBeforeFailure > 0)
            --EventsBeforeFailure;
        return ::CreateEventA(nullptr, manual, initial, nullptr);
    };
    // The count is zeroed first so every failure reports 0 moved. A pending line error aborts
    // before scripts or refusals are consumed. OverlappedWriteFailures is used up before
    // WriteScript. Direct writes use the default IoScript, which is AtOnce, so they never consume
    // a script.
    files_->WriteFile = [this](HANDLE, LPCVOID data, DWORD length, LPDWORD count,
                               LPOVERLAPPED overlapped) {
        Record("WriteFile");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        *count = 0;
        if (AbortedByLineError())
            return FALSE;
        if (overlapped && OverlappedWriteFailures > 0) {
            --OverlappedWriteFailures;
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        IoScript script = overlapped ? NextScript(WriteScript, WriteDefault) : IoScript{};
        if (script.End == IoEnd::Refused) {
            SetLastError(script.Error);
            return FALSE;
        }
        // Example: WriteLimit 3 and length 5 take 3; WriteLimit -1 or any limit of at least 5
        // takes all 5.
        DWORD take =
            WriteLimit >= 0 && static_cast<DWORD>(WriteLimit) < length ? WriteLimit : length;
        // Bytes are appended when the write starts, so a Later write shows in WrittenBytes before
        // the test completes it. Error, Never and Stuck writes move nothing.
        bool moves = script.End == IoEnd::AtOnce || script.End == IoEnd::Later;
        if (moves)
            Written.append(static_cast<const char*>(data), take);
        if (!overlapped) {
            *count = take;
            return TRUE;
        }
        // Even an AtOnce write is reported pending; its count is only handed over at the first
        // GetOverlappedResult.
        return Start(overlapped, script,
                     Operation{script.End, moves ? take : 0, 0, nullptr, 0, nullptr, false});
    };
    // AtOnce and Stuck reads take the waiting bytes now. Later, Never and Error reads keep the
    // caller's buffer and fill it when they complete. A direct read returns TRUE with whatever was
    // waiting, even fewer bytes than asked.
    files_->ReadFile = [this](HANDLE, LPVOID buffer, DWORD length, LPDWORD count,
                              LPOVERLAPPED overlapped) {
        Record("ReadFile");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        *count = 0;
        if (AbortedByLineError())
            return FALSE;
        IoScript script = overlapped ? NextScript(ReadScript, ReadDefault) : IoScript{};
        if (script.End == IoEnd::Refused) {
            SetLastError(script.Error);
            return FALSE;
        }
        Operation op{
            script.End, 0, 0, static_cast<BYTE*>(buffer), length, nullptr, script.BytesBeforeError};
        // FinishRead nulls ReadBuffer, so a Stuck read that later completes or is cancelled keeps
        // the bytes it took now and takes no more.
        if (script.End == IoEnd::AtOnce || script.End == IoEnd::Stuck)
            FinishRead(op);
        if (!overlapped) {
            *count = op.Count;
            return TRUE;
        }
        return Start(overlapped, script, op);
    };
    // UsedAfterClose is raised for polls after CloseHandle. For a non-waiting poll of a Never
    // operation, the NeverPollMs delay runs after the lock is released, so other threads can still
    // reach the device meanwhile.
    files_->GetOverlappedResult = [this](HANDLE, LPOVERLAPPED overlapped, LPDWORD count,
                                         BOOL wait) {
        Record("GetOverlappedResult");
        if (DeviceClosed)
            ++UsedAfterClose;
        if (NeverPollMs && !wait) {
            bool never;
            {
                std::lock_guard<std::recursive_mutex> hold(lock_);
                auto found = operations_.find(overlapped);
                never = found != operations_.end() && found->second.State == IoEnd::Never;
            }
            if (never)
                ::Sleep(NeverPollMs);
        }
        return Result(overlapped, count, wait);
    };
    // Affects every operation, whatever handle is passed. Later ends aborted with a count of 0,
    // even for a write whose bytes are already in Written. Stuck ends aborted but keeps the bytes
    // it took. Never and AtOnce records are left as they are.
    files_->CancelIo = [this](HANDLE) {
        Record("CancelIo");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (DeviceClosed)
            ++UsedAfterClose;
        ++Cancels;
        for (auto& entry : operations_) {
            if (entry.second.State == IoEnd::Later) {
                entry.second.State = IoEnd::Error;
                entry.second.Error = ERROR_OPERATION_ABORTED;
                entry.second.Count = 0;
            }
            if (entry.second.State == IoEnd::Stuck) {
                entry.second.State = IoEnd::Error;
                entry.second.Error = ERROR_OPERATION_ABORTED;
            }
        }
        return TRUE;
    };
    // A code with no reply fails without setting a last error. A reply longer than the caller's
    // buffer is cut to fit: an 18-byte reply into a 4-byte buffer copies 4 and returns 4.
    files_->DeviceIoControl = [this](HANDLE, DWORD code, LPVOID, DWORD, LPVOID out, DWORD size,
                                     LPDWORD returned, LPOVERLAPPED) {
        Record("DeviceIoControl");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        auto reply = Requests.find(code);
        if (reply == Requests.end())
            return FALSE;
        DWORD n = reply->second.size() < size ? reply->second.size() : size;
        std::memcpy(out, reply->second.data(), n);
        *returned = n;
        return TRUE;
    };

    // Every attempt goes into StatesSet, even a refused one. deviceState_ only takes accepted
    // states, so AbortedByLineError follows the last accepted fAbortOnError.
    line_->SetCommState = [this](HANDLE, LPDCB dcb) {
        Record("SetCommState");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        StatesSet.push_back(*dcb);
        if (Fails("SetCommState"))
            return FALSE;
        deviceState_ = *dcb;
        return TRUE;
    };
    // The stored state is copied out even when the call is made to fail.
    line_->GetCommState = [this](HANDLE, LPDCB dcb) {
        Record("GetCommState");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        *dcb = deviceState_;
        return Fails("GetCommState") ? FALSE : TRUE;
    };
    line_->SetCommTimeouts = [this](HANDLE, LPCOMMTIMEOUTS timeouts) {
        Record("SetCommTimeouts");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        TimeoutsSet.push_back(*timeouts);
        return Fails("SetCommTimeouts") ? FALSE : TRUE;
    };
    // Answers the last timeouts asked for, accepted or not, or all zeros before any.
    line_->GetCommTimeouts = [this](HANDLE, LPCOMMTIMEOUTS timeouts) {
        Record("GetCommTimeouts");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        *timeouts = TimeoutsSet.empty() ? COMMTIMEOUTS{} : TimeoutsSet.back();
        return TRUE;
    };
    line_->SetupComm = [this](HANDLE, DWORD, DWORD) {
        Record("SetupComm");
        return Fails("SetupComm") ? FALSE : TRUE;
    };
    line_->PurgeComm = [this](HANDLE, DWORD flags) {
        Record("PurgeComm");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        Purges.push_back(flags);
        return Fails("PurgeComm") ? FALSE : TRUE;
    };
    // Like a pseudo-terminal: no control lines.
    line_->EscapeCommFunction = [this](HANDLE, DWORD function) {
        Record("EscapeCommFunction");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        // Requests are kept in order, so tests can compare the sequence of line changes although
        // each one is refused.
        Escapes.push_back(function);
        return FALSE;
    };
    // Reading the error word clears it, and that ends the abort AbortedByLineError applies.
    // Nonzero words are logged once each in LineErrorsSeen. cbInQue is the count of bytes still in
    // Input.
    line_->ClearCommError = [this](HANDLE h, LPDWORD errors, LPCOMSTAT stat) {
        Record("ClearCommError");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (h != DeviceHandle() || DeviceClosed)
            return FALSE;
        *errors = LineErrors;
        if (LineErrors)
            LineErrorsSeen.push_back(LineErrors);
        LineErrors = 0;
        *stat = COMSTAT{};
        stat->fDsrHold = FDsrHold;
        stat->cbInQue = static_cast<DWORD>(Input.size());
        return TRUE;
    };
    line_->GetCommMask = [this](HANDLE, LPDWORD mask) {
        Record("GetCommMask");
        *mask = Mask;
        return TRUE;
    };
    line_->SetCommMask = [this](HANDLE, DWORD mask) {
        Record("SetCommMask");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        Mask = mask;
        // As on Windows, a new mask ends a pending wait with an empty word.
        EndEventWaits(0);
        return TRUE;
    };
    // EventWaits is counted but the call is not added to Calls. An overlapped wait that is not
    // AtOnce answers at once with 0 when the mask is clear. A Later wait answers EV_RXCHAR at once
    // when bytes already wait. Otherwise it files an operation holding the caller's event word,
    // for EndEventWaits to end; a Never wait is never ended that way.
    line_->WaitCommEvent = [this](HANDLE, LPDWORD events, LPOVERLAPPED overlapped) {
        ++EventWaits;
        if (EventWait != IoEnd::AtOnce && overlapped) {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            *events = 0;
            if (Mask == 0)
                return TRUE;
            if (!Input.empty() && EventWait == IoEnd::Later) {
                *events = EV_RXCHAR;
                return TRUE;
            }
            return Start(overlapped, IoScript{EventWait, 0},
                         Operation{EventWait, 0, 0, nullptr, 0, events, false});
        }
        // The synchronous wait polls every millisecond and has no time limit. It drops the lock
        // while sleeping so that Arrive or SetCommMask on another thread can end it.
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> hold(lock_);
                if (Mask == 0) {
                    *events = 0;
                    return TRUE;
                }
                if (!Input.empty()) {
                    *events = EV_RXCHAR;
                    return TRUE;
                }
            }
            ::Sleep(1);
        }
    };

    // The service manager knows one service, the spooler.
    const SC_HANDLE manager = reinterpret_cast<SC_HANDLE>(static_cast<intptr_t>(0x5C0));
    const SC_HANDLE spooler = reinterpret_cast<SC_HANDLE>(static_cast<intptr_t>(0x5C1));
    // Rights asked of the manager and of the service go into one vector, in call order.
    scm_->OpenSCManagerA = [this, manager](LPCSTR, LPCSTR, DWORD rights) {
        Record("OpenSCManagerA");
        ServiceRights.push_back(rights);
        return manager;
    };
    scm_->OpenServiceA = [this, spooler](SC_HANDLE, LPCSTR name, DWORD rights) {
        Record("OpenServiceA");
        ServiceRights.push_back(rights);
        // The name match ignores case; any other name yields null with no last error set.
        return _stricmp(name, "spooler") == 0 ? spooler : nullptr;
    };
    // The size needed is set before the checks, so a caller with a small buffer learns it. A
    // nonzero SpoolerProcess means running, with that process id.
    scm_->QueryServiceStatusEx = [this, spooler](SC_HANDLE service, SC_STATUS_TYPE, LPBYTE buffer,
                                                 DWORD size, LPDWORD needed) {
        Record("QueryServiceStatusEx");
        *needed = sizeof(SERVICE_STATUS_PROCESS);
        if (service != spooler || size < sizeof(SERVICE_STATUS_PROCESS))
            return FALSE;
        SERVICE_STATUS_PROCESS status = {};
        status.dwCurrentState = SpoolerProcess ? SERVICE_RUNNING : SERVICE_STOPPED;
        status.dwProcessId = SpoolerProcess;
        std::memcpy(buffer, &status, sizeof status);
        return TRUE;
    };
    scm_->CloseServiceHandle = [this](SC_HANDLE) {
        Record("CloseServiceHandle");
        return TRUE;
    };

    dos_->GetVersionExA = [this](LPOSVERSIONINFOA info) {
        Record("GetVersionExA");
        *info = Version;
        return TRUE;
    };
    // Not recorded in Calls.
    dos_->RunsUnderWine = [this] { return Wine; };
    dos_->QueryDosDeviceA = [this](LPCSTR name, LPSTR targets, DWORD size) -> DWORD {
        Record("QueryDosDeviceA");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        auto list = DosTargets.find(name);
        if (list == DosTargets.end()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        // Entries NUL-terminated, then an empty one; cut off at size as the
        // system would fill the buffer.
        std::string bytes = list->second;
        // Example: targets "a|b" become "a\0b", then two NULs, 5 bytes in all. With size 3 only
        // "a\0b" is copied and 3 is returned without a terminator or an error.
        for (char& c : bytes)
            if (c == '|')
                c = '\0';
        bytes += std::string(2, '\0');
        DWORD n = bytes.size() < size ? static_cast<DWORD>(bytes.size()) : size;
        std::memcpy(targets, bytes.data(), n);
        return n;
    };
    dos_->DefineDosDeviceA = [this](DWORD flags, LPCSTR name, LPCSTR target) {
        Record("DefineDosDeviceA");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        // Every call is kept, including refused ones.
        Defines.push_back({flags, name, target ? target : "<null>"});
        // Removals succeed even while AliasDefineFails is set; only new definitions are refused.
        if (AliasDefineFails && !(flags & DDD_REMOVE_DEFINITION)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return TRUE;
    };
}

// Locks on its own, since each lambda calls it before taking the lock.
void FakePortDevice::Record(const std::string& name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Calls.push_back(name);
}

// Callers hold the lock. A transfer aborts only while an unread error word exists and the last
// accepted DCB asks to abort on errors.
bool FakePortDevice::AbortedByLineError() {
    if (!LineErrors || !deviceState_.fAbortOnError)
        return false;
    SetLastError(ERROR_OPERATION_ABORTED);
    return true;
}

// A name absent from LineCallFails counts as not failing.
bool FakePortDevice::Fails(const std::string& name) {
    auto it = LineCallFails.find(name);
    return it != LineCallFails.end() && it->second;
}

// Ends pending Later event waits with EV_RXCHAR. Pending reads are not completed here;
// CompletePending or LetGoOfReads is needed for those.
void FakePortDevice::Arrive(const std::string& bytes) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Input += bytes;
    EndEventWaits(EV_RXCHAR);
}

// Scripts are used one per overlapped call in order; once the deque is empty every call gets the
// fallback.
IoScript FakePortDevice::NextScript(std::deque<IoScript>& script, const IoScript& fallback) {
    if (script.empty())
        return fallback;
    IoScript next = script.front();
    script.pop_front();
    return next;
}

// Replaces any earlier record for the same OVERLAPPED, which is how an Error record is dropped
// once its OVERLAPPED is reused. An AtOnce operation is also reported pending here.
BOOL FakePortDevice::Start(LPOVERLAPPED overlapped, const IoScript& script, Operation op) {
    op.State = script.End;
    op.Error = script.Error;
    operations_[overlapped] = op;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

// Takes the smaller of what waits and what was asked. Example: Input "ok" and length 3 take 2
// bytes and leave Input empty. ReadBuffer is nulled so the same read never takes bytes twice.
void FakePortDevice::FinishRead(Operation& op) {
    DWORD take = static_cast<DWORD>(Input.size()) < op.ReadLength ? static_cast<DWORD>(Input.size())
                                                                  : op.ReadLength;
    std::memcpy(op.ReadBuffer, Input.data(), take);
    Input.erase(0, take);
    op.Count = take;
    op.ReadBuffer = nullptr;
}

// With no record, it returns TRUE with the count held in InternalHigh; an AtOnce record is erased
// by its first poll, so later polls take this path. A waiting poll retries every millisecond, up
// to 3000 tries, before it gives up.
BOOL FakePortDevice::Result(LPOVERLAPPED overlapped, LPDWORD count, BOOL wait) {
    for (int waited = 0;; ++waited) {
        {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            auto found = operations_.find(overlapped);
            if (found == operations_.end()) {
                *count = static_cast<DWORD>(overlapped->InternalHigh);
                return TRUE;
            }
            Operation& op = found->second;
            if (op.State == IoEnd::AtOnce) {
                if (op.ReadBuffer)
                    FinishRead(op);
                *count = op.Count;
                operations_.erase(found);
                return TRUE;
            }
            if (op.State == IoEnd::Error) {
                // The record keeps its status until it is used for another
                // operation: every poll sees the same end, and what moved
                // before the end is reported, as the system does.
                if (op.ReadBuffer && op.BytesBeforeError)
                    FinishRead(op);
                // Cleared so that repeated polls of the same failed read do not drain more bytes
                // from Input.
                op.ReadBuffer = nullptr;
                *count = op.Count;
                overlapped->InternalHigh = op.Count;
                SetLastError(op.Error);
                return FALSE;
            }

            // Before sleeping, the lock is released at the end of the block, so the test or
            // another worker can complete the operation meanwhile.
            if (!wait) {
                *count = 0;
                SetLastError(ERROR_IO_INCOMPLETE);
                return FALSE;
            }
        }
        // A real blocking wait on an operation that never ends would hang;
        // the fake gives up and says so, for the test to fail on.
        if (waited >= 3000) {
            WaitedForever = true;
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        ::Sleep(1);
    }
}

// Callers hold the lock. Only event waits in Later are ended; Never waits and reads are left
// alone. AtOnce lets the next poll return TRUE and erase the record.
void FakePortDevice::EndEventWaits(DWORD events) {
    for (auto& entry : operations_) {
        Operation& op = entry.second;
        if (op.Events && op.State == IoEnd::Later) {
            *op.Events = events;
            op.State = IoEnd::AtOnce;
        }
    }
}

// Event waits are skipped; only Arrive or SetCommMask end them. A completed read that still holds
// its buffer is filled from Input at its next poll, not here.
void FakePortDevice::CompletePending() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (auto& entry : operations_)
        if (entry.second.State == IoEnd::Later && !entry.second.Events)
            entry.second.State = IoEnd::AtOnce;
}

// Writes and event waits are skipped, a read being told apart by its nonzero ReadLength. Stuck
// reads already took their bytes, so they keep that count. A read that CancelIo already turned
// into Error is not held and stays as it is.
void FakePortDevice::LetGoOfReads() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (auto& entry : operations_) {
        Operation& op = entry.second;
        bool held =
            op.State == IoEnd::Later || op.State == IoEnd::Stuck || op.State == IoEnd::Never;
        if (!held || op.Events || !op.ReadLength)
            continue;
        if (op.ReadBuffer)
            FinishRead(op);
        op.State = IoEnd::AtOnce;
    }
}

// Error records stay in operations_ but are not counted.
int FakePortDevice::Pending() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    int pending = 0;
    for (auto& entry : operations_)
        pending += entry.second.State == IoEnd::Later || entry.second.State == IoEnd::Never ||
                   entry.second.State == IoEnd::Stuck;
    return pending;
}

size_t FakePortDevice::CallCount() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return Calls.size();
}

// Counts every recorded call with exactly this name.
int FakePortDevice::CallsOf(const std::string& name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    int count = 0;
    for (const std::string& call : Calls)
        count += call == name;
    return count;
}

size_t FakePortDevice::ReadScriptsLeft() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return ReadScript.size();
}

std::string FakePortDevice::WrittenBytes() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return Written;
}

bool FakePortDevice::Called(const std::string& name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const std::string& call : Calls)
        if (call == name)
            return true;
    return false;
}
