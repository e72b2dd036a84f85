// The serial transport: a printer on a COM port.
#pragma once

#include "port/devinfo.h"
#include "port/kvccc.h"

#include <windows.h>

class TComSendThread;
class TComRecvThread;

class TKVCOM : public TKVCCC {
  public:
    explicit TKVCOM(int handle);
    ~TKVCOM() override;
    TKVCOM(const TKVCOM&) = delete;
    TKVCOM& operator=(const TKVCOM&) = delete;

    int Open() override;
    int Write(int tag, const BYTE* data, int length, int* written) override;
    int Read(BYTE* buffer, int length, int* got) override;
    int Close() override;
    int SendDeviceControl() override;
    // Fills a DEVINFO; always 0.
    int GetDeviceInfo(void* info) override;
    int IsOpen() override;
    int IsReady() override;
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
    int SetFlowControlBypass(int on) override;

    int ComPort = 0; // port number minus one
    HANDLE Device = INVALID_HANDLE_VALUE;
    int DirectMode = 0;
    int SendBlockSize = kDefaultSendBlockSize;
    DCB LineSettings;
    COMMTIMEOUTS Timeouts;
    OVERLAPPED SendOverlapped = {};
    OVERLAPPED RecvOverlapped = {};
    TComSendThread* SendWorker = nullptr;
    TComRecvThread* RecvWorker = nullptr;

  private:
    bool PreparePort();
    void StartWorkers();
    void StopWorkers();
    int WriteQueued(int tag, const BYTE* data, int length, int* written);
    int ReadOverlapped(BYTE* buffer, int length, int* got);
    void RaiseControlLines();
    void AcknowledgeLineErrors(COMSTAT* stat = nullptr);
    void FillDeviceInfo(DEVINFO& info);
};
