// The parallel transport: a printer on an LPT port or on one of the maker's
// parallel port devices.
#pragma once

#include "port/kvccc.h"

#include <windows.h>

class TLptSendThread;
class TLptRecvThread;

// Writes shorter than this could give up on a printer that is still busy
// feeding paper, so Open never lets the write constant fall below it.
constexpr DWORD kLptWriteConstantFloor = 2000;
constexpr int kDefaultLptReceiveBlockSize = 256;

class TKVLPT : public TKVCCC {
  public:
    explicit TKVLPT(int handle);
    ~TKVLPT() override;
    TKVLPT(const TKVLPT&) = delete;
    TKVLPT& operator=(const TKVLPT&) = delete;

    int Open() override;
    int Write(int tag, const BYTE* data, int length, int* written) override;
    int Read(BYTE* buffer, int length, int* got) override;
    int Close() override;
    int SendDeviceControl() override { return 0; }
    int GetDeviceInfo(void*) override { return 0; }
    int IsOpen() override;
    int IsReady() override { return 1; }
    int GetHandle() override;
    int SetConfig(const PORTCONFIG* config) override;
    void SetDirectMode(int direct) override;
    int GetSendPending() override;
    void ClearSend() override;
    void ResumeSend() override;
    void SuspendSend() override;
    int GetSendBlockSize() override;
    int SetSendBlockSize(int size) override;
    int GetReceivedCount() override;
    void ClearReceive() override;
    void ResumeReceive() override;
    void SuspendReceive() override;
    int GetReceiveBlockSize() override;
    int SetReceiveBlockSize(int size) override;
    int SetFlowControlBypass(int) override { return 0; }

    int LptPort = 0; // parallel port code
    HANDLE Device = INVALID_HANDLE_VALUE;
    int DirectMode = 0;
    int SendBlockSize = kDefaultSendBlockSize;
    int ReceiveBlockSize = kDefaultLptReceiveBlockSize;
    OVERLAPPED SendOverlapped = {};
    OVERLAPPED RecvOverlapped = {};
    COMMTIMEOUTS Timeouts;
    TLptSendThread* SendWorker = nullptr;
    TLptRecvThread* RecvWorker = nullptr;

  private:
    bool PreparePort();
    void StartWorkers();
    void StopWorkers();
};
