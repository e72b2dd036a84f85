// The printer end of a real serial line: a thread that feeds what the host
// sends to the simulated printer engine and sends its replies back. A test
// can also put bytes of its own on the line.
#pragma once

#include "sim/printer_engine.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class PtyPrinter {
  public:
    PtyPrinter(int comNumber, const sim::PrinterOptions& options = sim::PrinterOptions());
    ~PtyPrinter();
    PtyPrinter(const PtyPrinter&) = delete;
    PtyPrinter& operator=(const PtyPrinter&) = delete;

    bool IsOpen() const { return device_ != INVALID_HANDLE_VALUE; }
    // Bytes the printer puts on the line next, ahead of any reply.
    void Send(const std::string& bytes);
    // Every byte that reached the printer so far.
    std::string Received();
    // Waits up to timeoutMs for at least count bytes to have reached it.
    bool WaitReceived(size_t count, DWORD timeoutMs);

  private:
    void Serve();

    HANDLE device_ = INVALID_HANDLE_VALUE;
    sim::PrinterEngine engine_;
    std::mutex lock_;
    std::string outgoing_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The port numbers the two lines' ends have in the Wine prefix, or 0 when
// the test runs without the lines: the serial line from COM HostComNumber to
// COM PrinterComNumber, the parallel line from LPT HostLptNumber to COM
// LptPrinterComNumber.
int HostComNumber();
int PrinterComNumber();
int HostLptNumber();
int LptPrinterComNumber();
