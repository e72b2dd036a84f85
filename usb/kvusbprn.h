// The transport for a printer on USB served by the USB printer class driver
// of Windows. All device work is in KV_USBPrinterClass; this only adapts it
// to the transport operations. No workers, no queues.
#pragma once

#include "port/workerless_transport.h"
#include "usb/usb_printer_class.h"

class TKVUSBPRN : public TWorkerlessTransport {
  public:
    explicit TKVUSBPRN(int handle);
    ~TKVUSBPRN() override;
    TKVUSBPRN(const TKVUSBPRN&) = delete;
    TKVUSBPRN& operator=(const TKVUSBPRN&) = delete;

    int Open() override;
    int Write(int tag, const BYTE* data, int length, int* written) override;
    int Read(BYTE* buffer, int length, int* got) override;
    int Close() override;
    int SendDeviceControl() override;
    int GetDeviceInfo(void* info) override; // writes the port listing
    int IsOpen() override { return 0; }
    int GetHandle() override { return 0; }
    int SetConfig(const PORTCONFIG* config) override;
    int GetSendBlockSize() override { return 0; }
    int SetSendBlockSize(int) override { return 1; }
    int GetReceivedCount() override { return 0; }
    void ClearReceive() override {}
    int GetReceiveBlockSize() override { return 0; }
    int SetReceiveBlockSize(int) override { return 1; }

    KV_USBPrinterClass& Device() { return *device_; }

  private:
    KV_USBPrinterClass* device_;
};
