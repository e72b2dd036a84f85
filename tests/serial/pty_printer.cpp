#include "tests/serial/pty_printer.h"

#include <cstdio>
#include <cstdlib>

namespace {

int EnvNumber(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

} // namespace

int HostComNumber() {
    return EnvNumber("DIDEZIR_PTY_HOST");
}
int PrinterComNumber() {
    return EnvNumber("DIDEZIR_PTY_PRINTER");
}
int HostLptNumber() {
    return EnvNumber("DIDEZIR_LPT_HOST");
}
int LptPrinterComNumber() {
    return EnvNumber("DIDEZIR_LPT_PRINTER");
}

PtyPrinter::PtyPrinter(int comNumber, const sim::PrinterOptions& options) : engine_(options) {
    char path[32];
    std::snprintf(path, sizeof(path), "\\\\.\\COM%d", comNumber);
    device_ =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device_ == INVALID_HANDLE_VALUE)
        return;
    // A plain line without handshakes, so that XON and XOFF are data here.
    DCB dcb = {};
    dcb.DCBlength = sizeof(dcb);
    GetCommState(device_, &dcb);
    dcb.BaudRate = 19200;
    dcb.fBinary = 1;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    SetCommState(device_, &dcb);
    // The printer reads one byte at a time, so a read ends the moment a
    // byte is in and a command is answered as soon as its last byte
    // arrives; on a quiet line a read gives up after 20 ms, so that bytes a
    // test queues with Send still go out.
    COMMTIMEOUTS timeouts = {0, 0, 20, 0, 2000};
    SetCommTimeouts(device_, &timeouts);
    PurgeComm(device_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    thread_ = std::thread([this] { Serve(); });
}

PtyPrinter::~PtyPrinter() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (device_ != INVALID_HANDLE_VALUE)
        CloseHandle(device_);
}

void PtyPrinter::Send(const std::string& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    outgoing_ += bytes;
}

std::string PtyPrinter::Received() {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_.Received();
}

bool PtyPrinter::WaitReceived(size_t count, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (Received().size() < count) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

void PtyPrinter::Serve() {
    char buffer[1];
    while (!stop_) {
        std::string out;
        {
            std::lock_guard<std::mutex> hold(lock_);
            out.swap(outgoing_);
        }
        if (!out.empty()) {
            DWORD written = 0;
            WriteFile(device_, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
        }
        DWORD got = 0;
        if (!ReadFile(device_, buffer, sizeof(buffer), &got, nullptr) || got == 0)
            continue;
        std::string reply;
        {
            std::lock_guard<std::mutex> hold(lock_);
            reply = engine_.Feed(buffer, got);
        }
        if (!reply.empty()) {
            DWORD written = 0;
            WriteFile(device_, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
        }
    }
}
