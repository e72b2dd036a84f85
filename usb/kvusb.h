// The transport for a printer on USB served by the maker's own USB driver:
// a numbered device with a KV and a DM channel, each a file of its own.
#pragma once

#include "port/devinfo.h"
#include "port/kvccc.h"
#include "usb/maker_driver.h"

#include <windows.h>

class TUsbSendThread;
class TUsbRecvThread;

class TKVUSB : public TKVCCC {
  public:
    explicit TKVUSB(int handle);
    ~TKVUSB() override;
    TKVUSB(const TKVUSB&) = delete;
    TKVUSB& operator=(const TKVUSB&) = delete;

    int Open() override;
    int Write(int tag, const BYTE* data, int length, int* written) override;
    int Read(BYTE* buffer, int length, int* got) override;
    int Close() override;
    int SendDeviceControl() override;
    int GetDeviceInfo(void* info) override; // info: DEVINFO*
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

    // Asked by the USB notification window after a device left: nonzero
    // when the device still answers a status request.
    int ProbeRemoval();

    enum ChannelMode { kBothChannels = 0, kKvOnly = 1, kDmOnly = 2 };

  private:
    void SelectChannel(int channel);
    bool OpenChannels(const char* kvPath, const char* dmPath, DWORD flags);
    bool SendTimeouts();
    void CloseChannels();
    void StopWorkers();
    int WriteDirect(int tag, const BYTE* data, int length, int* written);
    void FillDescriptorTexts(DEVINFO& info);
    void FillStatus(DEVINFO& info);

    int deviceNumber_ = 0;
    int dmActive_ = 0;
    HANDLE active_ = INVALID_HANDLE_VALUE;
    HANDLE kv_ = INVALID_HANDLE_VALUE;
    HANDLE dm_ = INVALID_HANDLE_VALUE;
    int sendBlockSize_ = kDefaultSendBlockSize;
    int receiveBlockSize_ = 256;
    int direct_ = 0;
    maker_driver::PortTimeouts timeouts_ = {5, 50, 5, 2000};
    TUsbSendThread* sendWorker_ = nullptr;
    TUsbRecvThread* recvWorker_ = nullptr;
    int channelMode_ = kBothChannels;
};

// Driver requests on one channel handle. A closed handle fails without a
// call. returned (may be null) gets the reply's length.
BOOL UsbDriverRequest(HANDLE channel, DWORD code, const void* in, DWORD inSize, void* out,
                      DWORD outSize, DWORD* returned = nullptr);
