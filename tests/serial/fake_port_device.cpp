#include "tests/serial/fake_port_device.h"

#include <cstring>

FakePortDevice::FakePortDevice() {
    Version.dwOSVersionInfoSize = sizeof(Version);
    Version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    Version.dwMajorVersion = 6;
    deviceState_.DCBlength = sizeof(DCB);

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
        return DeviceHandle();
    };
    files_->CloseHandle = [this](HANDLE h) {
        if (h != DeviceHandle())
            return ::CloseHandle(h);
        Record("CloseHandle");
        DeviceClosed = true;
        return TRUE;
    };
    files_->CreateEventA = [this](LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial, LPCSTR) {
        Record("CreateEventA");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (EventsBeforeFailure == 0)
            return HANDLE(nullptr);
        if (EventsBeforeFailure > 0)
            --EventsBeforeFailure;
        return ::CreateEventA(nullptr, manual, initial, nullptr);
    };
    files_->WriteFile = [this](HANDLE, LPCVOID data, DWORD length, LPDWORD count,
                               LPOVERLAPPED overlapped) {
        Record("WriteFile");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        *count = 0;
        if (overlapped && OverlappedWriteFailures > 0) {
            --OverlappedWriteFailures;
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        DWORD take =
            WriteLimit >= 0 && static_cast<DWORD>(WriteLimit) < length ? WriteLimit : length;
        Written.append(static_cast<const char*>(data), take);
        if (overlapped) {
            // Pending first, then complete with the count at the next poll.
            overlapped->InternalHigh = take;
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        }
        *count = take;
        return TRUE;
    };
    files_->ReadFile = [this](HANDLE, LPVOID buffer, DWORD length, LPDWORD count,
                              LPOVERLAPPED overlapped) {
        Record("ReadFile");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        DWORD take = static_cast<DWORD>(Input.size()) < length ? Input.size() : length;
        std::memcpy(buffer, Input.data(), take);
        Input.erase(0, take);
        *count = take;
        if (overlapped) {
            overlapped->InternalHigh = take;
            *count = 0;
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        }
        return TRUE;
    };
    files_->GetOverlappedResult = [this](HANDLE, LPOVERLAPPED overlapped, LPDWORD count, BOOL) {
        Record("GetOverlappedResult");
        *count = static_cast<DWORD>(overlapped->InternalHigh);
        return TRUE;
    };
    files_->CancelIo = [this](HANDLE) {
        Record("CancelIo");
        return TRUE;
    };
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

    line_->SetCommState = [this](HANDLE, LPDCB dcb) {
        Record("SetCommState");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        StatesSet.push_back(*dcb);
        if (Fails("SetCommState"))
            return FALSE;
        deviceState_ = *dcb;
        return TRUE;
    };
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
        Escapes.push_back(function);
        return FALSE;
    };
    line_->ClearCommError = [this](HANDLE h, LPDWORD errors, LPCOMSTAT stat) {
        Record("ClearCommError");
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (h != DeviceHandle() || DeviceClosed)
            return FALSE;
        *errors = 0;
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
        Mask = mask;
        return TRUE;
    };
    line_->WaitCommEvent = [this](HANDLE, LPDWORD events, LPOVERLAPPED) {
        ++EventWaits;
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

    dos_->GetVersionExA = [this](LPOSVERSIONINFOA info) {
        Record("GetVersionExA");
        *info = Version;
        return TRUE;
    };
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
        Defines.push_back({flags, name, target ? target : "<null>"});
        if (AliasDefineFails && !(flags & DDD_REMOVE_DEFINITION)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return TRUE;
    };
}

void FakePortDevice::Record(const std::string& name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Calls.push_back(name);
}

bool FakePortDevice::Fails(const std::string& name) {
    auto it = LineCallFails.find(name);
    return it != LineCallFails.end() && it->second;
}

void FakePortDevice::Arrive(const std::string& bytes) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Input += bytes;
}

size_t FakePortDevice::CallCount() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return Calls.size();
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
