// The serial transport: a printer on a COM port.
#pragma once

#include "port/devinfo.h"
#include "port/worker_transport.h"

#include <windows.h>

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
    // Waits for Read's pending overlapped read, which the read timeouts end.
    DWORD FinishRead(DWORD count);
};
