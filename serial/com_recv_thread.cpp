#include "serial/com_recv_thread.h"

#include "port/overlapped_io.h"
#include "port/worker_link.h"
#include "seam/clock.h"
#include "seam/device_files.h"
#include "seam/serial_line.h"
#include "seam/threads.h"

TComRecvThread::TComRecvThread(TKVCCC* owner, HANDLE device, const OVERLAPPED& overlapped)
    : TCommThread(owner, device, overlapped) {
    DWORD mask = 0;
    seam::Serial().GetCommMask(device, &mask);
    seam::Serial().SetCommMask(device, mask | EV_RXCHAR);
    waitEvent_ = seam::ThreadCalls().CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

TComRecvThread::~TComRecvThread() {
    if (waitEvent_)
        CloseHandle(waitEvent_);
}

DWORD TComRecvThread::WaitForEvent() {
    auto& files = seam::Files();
    wait_ = OVERLAPPED{};
    wait_.hEvent = waitEvent_;
    ResetEvent(waitEvent_);
    DWORD events = 0;
    if (seam::Serial().WaitCommEvent(Device, &events, &wait_))
        return events;
    if (GetLastError() != ERROR_IO_PENDING)
        return 0;
    for (;;) {
        DWORD ignored = 0;
        if (files.GetOverlappedResult(Device, &wait_, &ignored, FALSE))
            return events;
        if (GetLastError() != ERROR_IO_INCOMPLETE)
            return 0;
        // Clearing the mask ends the wait on Windows; should a driver not do
        // so, the stop request still ends it, after the wait is cancelled so
        // that nothing writes into this worker later.
        if (StopRequested) {
            SettleCancelled(*this, wait_);
            return 0;
        }
        WaitForSingleObject(waitEvent_, 20);
    }
}

void TComRecvThread::Execute() {
    while (!StopRequested) {
        ParkIfHeld(); // SuspendReceive
        DWORD events = WaitForEvent();
        if (!(events & EV_RXCHAR))
            return; // an empty event word: Close cleared the mask
        try {
            WithTransport(*this, [](TKVCCC& owner) { owner.NotifyReceived(); });
        } catch (...) {
        }
        seam::SleepMs(1);
    }
}
