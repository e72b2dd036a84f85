// The parallel transport: a printer on an LPT port or on one of the maker's
// parallel port devices.
#pragma once

#include "port/worker_transport.h"

#include <windows.h>

// Writes shorter than this could give up on a printer that is still busy
// feeding paper, so Open never lets the write constant fall below it.
constexpr DWORD kLptWriteConstantFloor = 2000;
constexpr int kDefaultLptReceiveBlockSize = 256;

class TKVLPT : public TWorkerTransport {
  public:
    explicit TKVLPT(int handle);
    ~TKVLPT() override;

    int Open() override;
    int SendDeviceControl() override { return 0; }
    int GetDeviceInfo(void*) override { return 0; }
    int IsOpen() override;
    int IsReady() override { return 1; }
    int GetHandle() override;
    int SetConfig(const PORTCONFIG* config) override;
    int SetFlowControlBypass(int) override { return 0; }

    int LptPort = 0; // parallel port code
    HANDLE Device = INVALID_HANDLE_VALUE;
    OVERLAPPED SendOverlapped = {};
    OVERLAPPED RecvOverlapped = {};
    COMMTIMEOUTS Timeouts;

  protected:
    int WriteDirect(const BYTE* data, int length) override;
    int ReadDirect(BYTE* buffer, int length) override;
    void CloseDevice(bool workersSettled) override;
    void ForgetDevice() override { Device = INVALID_HANDLE_VALUE; }

  private:
    bool PreparePort();
};
