// The transport for a printer on USB served by the maker's own USB driver:
// a numbered device with a KV and a DM channel, each a file of its own.
#pragma once

#include "port/devinfo.h"
#include "port/worker_transport.h"
#include "seam/device_files.h"
#include "usb/maker_driver.h"

#include <windows.h>

class TKVUSB : public TWorkerTransport {
  public:
    explicit TKVUSB(int handle);
    ~TKVUSB() override;

    int Open() override;
    int SendDeviceControl() override;
    int GetDeviceInfo(void* info) override; // info: DEVINFO*
    int IsOpen() override;
    int IsReady() override;
    int GetHandle() override;
    int SetConfig(const PORTCONFIG* config) override;
    int SetFlowControlBypass(int on) override;

    // Asked by the USB notification window after a device left: nonzero
    // when the device still answers a status request.
    int ProbeRemoval();

    enum ChannelMode { kBothChannels = 0, kKvOnly = 1, kDmOnly = 2 };

  protected:
    int WriteDirect(const BYTE* data, int length) override;
    int ReadDirect(BYTE* buffer, int length) override;
    // A worker left in a synchronous driver call keeps both channels (it may
    // have been moved to either) until it returns.
    void CloseDevice(bool) override {
        HANDLE kv = kv_;
        HANDLE dm = dm_;
        kv_ = dm_ = active_ = INVALID_HANDLE_VALUE;
        CloseWhenWorkersEnd([kv, dm] {
            for (HANDLE channel : {kv, dm})
                if (channel != INVALID_HANDLE_VALUE)
                    seam::Files().CloseHandle(channel);
        });
    }
    // Both channels, whatever the mode: a SetConfig made while open may
    // have changed the mode since the channels were opened.
    void ForgetDevice() override { CloseChannels(); }

  private:
    void SelectChannel(int channel);
    bool OpenChannels(const char* kvPath, const char* dmPath, DWORD flags);
    bool SendTimeouts();
    void CloseChannels();

    int deviceNumber_ = 0;
    int dmActive_ = 0;
    HANDLE active_ = INVALID_HANDLE_VALUE;
    HANDLE kv_ = INVALID_HANDLE_VALUE;
    HANDLE dm_ = INVALID_HANDLE_VALUE;
    maker_driver::PortTimeouts timeouts_ = {5, 50, 5, 2000};
    int channelMode_ = kBothChannels;
};
