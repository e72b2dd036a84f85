/*
 * Makes a fake printer out of lambdas installed in the overridden DeviceFiles seam, so that
 * opening, events, overlapped reads and writes, completion polls, cancellation and the vendor
 * pass-through all act on this object's state. A read or write either completes inside its call or
 * is parked in pending_ under its OVERLAPPED. GetOverlappedResult counts down PendingPolls on
 * non-waiting polls, then completes the operation and erases it. CancelIo aborts parked operations
 * unless they are KeptWhenCancelled, and FinishKeptWrites later sends those kept writes. Reads,
 * writes, vendor requests, cancels and caller misuse append to log_, which TakeLog hands out and
 * empties.
 */
#include "tests/usb/fake_usb_printer.h"

#include <cstring>

namespace {

// The one device handle, a fixed value apart from the event handles (0x7000 plus the event
// number); its presence in handles_ means the device is open.
const HANDLE kDevice = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x6000));

// Two uppercase hex digits for log entries such as "set 11"; the buffer holds the two digits and
// the terminator.
std::string Hex(BYTE value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

} // namespace

// The lambdas capture this, and files_ is a member, so the seam stays overridden only while this
// printer exists.
FakeUsbPrinter::FakeUsbPrinter(std::string path) : path_(std::move(path)) {
    files_->CreateFileA = [this](LPCSTR path, DWORD, DWORD share, LPSECURITY_ATTRIBUTES, DWORD,
                                 DWORD flags, HANDLE) -> HANDLE {
        // The open fails for any other path, after Remove, and while the device handle is still
        // open, so a second open without a close is refused.
        if (path_ != path || !present_ || handles_.count(kDevice)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        // Only the last successful open's flags and share mode are kept, for tests to check.
        OpenFlags = flags;
        OpenShare = share;
        handles_.insert(kDevice);
        return kDevice;
    };
    files_->CreateEventA = [this](LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial,
                                  LPCSTR) -> HANDLE {
        // events_ counts every call, failed ones too, so FailEventNumber 2 fails the second call;
        // 0 never matches because events_ is at least 1 after the increment. Only manual-reset
        // events that start unsignalled are granted.
        if (++events_ == FailEventNumber || !manual || initial)
            return nullptr;
        HANDLE event = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7000 + events_));
        handles_.insert(event);
        return event;
    };
    // Closing an unknown or already closed handle returns FALSE; OpenHandles counts the event
    // handles as well as the device.
    files_->CloseHandle = [this](HANDLE handle) -> BOOL {
        return handles_.erase(handle) ? TRUE : FALSE;
    };
    files_->ReadFile = [this](HANDLE handle, LPVOID buffer, DWORD length, LPDWORD count,
                              LPOVERLAPPED overlapped) -> BOOL {
        // Logged before any check, so rejected reads also show in the log.
        log_.push_back("read " + std::to_string(length));
        *count = 0;
        // Only overlapped reads on the device handle go on; after Remove the error is
        // ERROR_DEVICE_NOT_CONNECTED, otherwise ERROR_INVALID_HANDLE.
        if (handle != kDevice || !overlapped || !present_) {
            SetLastError(present_ ? ERROR_INVALID_HANDLE : ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        // Returns FALSE without setting a last error; the log entry is what a test looks for.
        if (pending_.count(overlapped)) {
            log_.push_back("OVERLAPPED reused while pending");
            return FALSE;
        }
        PrinterIo io;
        // With nothing scripted the default PrinterIo is used: no bytes, so the read completes at
        // once with count 0.
        if (!Reads.empty()) {
            io = Reads.front();
            Reads.pop_front();
        }
        // Scripted bytes beyond the caller's length are dropped, not kept for the next read:
        // "12345" read with length 2 gives "12".
        if (io.Bytes.size() > length)
            io.Bytes.resize(length);
        // Only an immediate completion copies into the buffer now; a parked read keeps the pointer
        // and is filled at completion.
        if (io.PendingPolls == 0 && io.Error == 0) {
            std::memcpy(buffer, io.Bytes.data(), io.Bytes.size());
            *count = static_cast<DWORD>(io.Bytes.size());
            return TRUE;
        }
        pending_[overlapped] = {static_cast<BYTE*>(buffer), io, true, length};
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    };
    files_->WriteFile = [this](HANDLE handle, LPCVOID data, DWORD length, LPDWORD count,
                               LPOVERLAPPED overlapped) -> BOOL {
        log_.push_back("write " + std::to_string(length));
        *count = 0;
        // Only overlapped writes on the device handle are accepted.
        if (handle != kDevice || !overlapped) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (pending_.count(overlapped)) {
            log_.push_back("OVERLAPPED reused while pending");
            return FALSE;
        }
        PrinterIo io;
        // An unscripted write reports its whole length; a scripted one replaces the whole
        // PrinterIo, so its Count is what gets reported and sent.
        io.Count = length;
        if (!Writes.empty()) {
            io = Writes.front();
            Writes.pop_front();
        }
        if (io.PendingPolls == 0 && io.Error == 0) {
            // Only the first io.Count bytes go to Sent.
            Sent.append(static_cast<const char*>(data), io.Count);
            *count = io.Count;
            return TRUE;
        }
        // The driver reads the bytes when it sends them, not now.
        pending_[overlapped] = {static_cast<BYTE*>(const_cast<void*>(data)), io, false, length};
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    };
    files_->GetOverlappedResult = [this](HANDLE, LPOVERLAPPED overlapped, LPDWORD count,
                                         BOOL wait) -> BOOL {
        // An OVERLAPPED that was never started, or whose operation has already completed and been
        // erased, gives ERROR_INVALID_PARAMETER.
        auto found = pending_.find(overlapped);
        if (found == pending_.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        Pending& op = found->second;
        // A kept operation that never ends would hang a waiting caller, so the wait is logged and
        // answered as incomplete instead.
        if (op.Io.KeptWhenCancelled && op.Io.PendingPolls == INT_MAX && wait) {
            log_.push_back("endless wait");
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // Each non-waiting poll uses up one PendingPolls, except INT_MAX, which never counts down;
        // a waiting call skips the countdown. With PendingPolls 2, two polls return
        // ERROR_IO_INCOMPLETE and the third completes.
        if (op.Io.PendingPolls > 0 && !wait) {
            if (op.Io.PendingPolls != INT_MAX)
                --op.Io.PendingPolls;
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // Copied out before erase, which invalidates op.
        Pending done = op;
        pending_.erase(found);
        // An error completion, including the ERROR_OPERATION_ABORTED that CancelIo sets, reports 0
        // bytes and adds nothing to Sent.
        if (done.Io.Error) {
            *count = 0;
            SetLastError(done.Io.Error);
            return FALSE;
        }
        if (done.IsRead) {
            // A parked read's bytes reach the caller's buffer only here, so that buffer has to
            // stay valid until completion.
            std::memcpy(done.Buffer, done.Io.Bytes.data(), done.Io.Bytes.size());
            *count = static_cast<DWORD>(done.Io.Bytes.size());
        } else {
            *count = done.Io.Count;
            // A write that FinishKeptWrites has already sent is not appended a second time.
            if (!done.Sent)
                Sent.append(reinterpret_cast<const char*>(done.Buffer), done.Io.Count);
        }
        return TRUE;
    };
    files_->CancelIo = [this](HANDLE) -> BOOL {
        log_.push_back("cancel");
        // The handle is ignored and every pending operation is affected; a cancelled one stays in
        // pending_ and completes with the abort error at its next poll, waiting or not.
        for (auto& [overlapped, op] : pending_) {
            if (op.Io.KeptWhenCancelled)
                continue;
            op.Io.PendingPolls = 0;
            op.Io.Error = ERROR_OPERATION_ABORTED;
        }
        return TRUE;
    };
    files_->DeviceIoControl = [this](HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                     DWORD outSize, LPDWORD returned,
                                     LPOVERLAPPED overlapped) -> BOOL {
        const BYTE* request = static_cast<const BYTE*>(in);
        // Only codes 0x220038 and 0x22003C pass the check below; the first is logged as a set, any
        // other code as a get.
        bool set = code == 0x220038;
        log_.push_back((set ? "set " : "get ") + Hex(request ? request[0] : 0));
        // The input must be exactly three bytes with the last two zero; the first byte selects the
        // vendor request, and requests in FailingRequests fail. Overlapped calls are refused.
        if (handle != kDevice || overlapped || inSize != 3 || request[1] || request[2] ||
            (code != 0x220038 && code != 0x22003C) || FailingRequests.count(request[0])) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        // A get must have a 4-byte output, which receives TakenCount; any other size fails without
        // setting a last error. A set returns nothing.
        if (!set) {
            if (outSize != 4)
                return FALSE;
            std::memcpy(out, &TakenCount, 4);
            *returned = 4;
        }
        return TRUE;
    };
}

// Each pending write that is KeptWhenCancelled sends its whole given Length from the writer's
// buffer now, and is reset to a plain operation with Count equal to Length. Its next poll then
// succeeds without appending again. Reads are left untouched.
void FakeUsbPrinter::FinishKeptWrites() {
    for (auto& [overlapped, op] : pending_) {
        if (op.IsRead || !op.Io.KeptWhenCancelled)
            continue;
        Sent.append(reinterpret_cast<const char*>(op.Buffer), op.Length);
        op.Sent = true;
        op.Io = PrinterIo{};
        op.Io.Count = op.Length;
    }
}

// The swap leaves log_ empty, so each call returns only the entries since the previous one.
std::vector<std::string> FakeUsbPrinter::TakeLog() {
    std::vector<std::string> log;
    log.swap(log_);
    return log;
}
