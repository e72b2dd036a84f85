// The serial transport: a printer on a COM port.
#pragma once

#include "port/devinfo.h"
#include "port/worker_transport.h"

#include <windows.h>

#include <memory>
#include <vector>

class TKVCOM : public TWorkerTransport {
  public:
    explicit TKVCOM(int handle);
    ~TKVCOM() override;

    int Open() override;
    int SendDeviceControl() override;
    // Fills a DEVINFO; always 0.
    int GetDeviceInfo(void* info) override;
    int IsOpen() override;
    int IsReady() override;
    int GetHandle() override;
    int SetConfig(const PORTCONFIG* config) override;
    // The driver's own input buffer is what a read draws on: there is no
    // receive queue.
    int GetReceivedCount() override;
    void ClearReceive() override;
    int GetReceiveBlockSize() override;
    int SetReceiveBlockSize(int size) override;
    int SetFlowControlBypass(int on) override;

    int ComPort = 0; // port number minus one
    HANDLE Device = INVALID_HANDLE_VALUE;
    DCB LineSettings;
    COMMTIMEOUTS Timeouts;
    OVERLAPPED SendOverlapped = {};
    OVERLAPPED RecvOverlapped = {};

  protected:
    int WriteDirect(const BYTE* data, int length) override;
    int ReadDirect(BYTE* buffer, int length) override;
    int ReadQueued(BYTE* buffer, int length) override;
    void PrepareClose() override;
    void CloseDevice(bool workersSettled) override;
    void ForgetDevice() override { Device = INVALID_HANDLE_VALUE; }
    void WakeForStop(TCommThread& worker) override;

  private:
    bool PreparePort();
    void RaiseControlLines();
    void AcknowledgeLineErrors(COMSTAT* stat = nullptr);

    // What a worker-mode Read hands the driver. The transport owns it, not
    // the caller: a read the driver keeps even after its cancellation can
    // only ever write into this, which is then let go of for good.
    struct ReadSlot {
        OVERLAPPED Overlapped = {};
        std::vector<BYTE> Buffer;
    };
    // Waits, bounded, for Read's pending overlapped read; past the bound it
    // is cancelled. Returns the bytes it moved.
    DWORD FinishRead(ReadSlot& slot, DWORD limitMs);

    std::unique_ptr<ReadSlot> readSlot_;
    // A cancelled read the driver never let go of: nothing more is read
    // until Close.
    bool readAbandoned_ = false;
};
