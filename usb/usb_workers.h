// The two workers of the USB driver transport in worker mode. The channels
// are opened for synchronous I/O, so both block in the driver, which ends
// every call within the port timeouts.
#pragma once

#include "port/recv_worker.h"
#include "port/send_worker.h"

class TUsbSendThread : public TSendThread {
  public:
    TUsbSendThread(TKVCCC* owner, HANDLE device, const SendChannel& channel);

  protected:
    // Retries a failed write every 10 ms for as long as the driver's own
    // write timeouts would have allowed the piece.
    int WritePiece(const BYTE* data, int length) override;
};

class TUsbRecvThread : public TRecvThread {
  public:
    TUsbRecvThread(TKVCCC* owner, HANDLE device, const ReceiveChannel& channel);

  protected:
    int ReadPiece(BYTE* buffer, int size) override;
};
