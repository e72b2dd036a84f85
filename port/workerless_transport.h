// The base of the two transports that run no workers of their own (the USB
// printer class and the port-handler library): each write goes straight to
// the device or library, so the send side has nothing to hold, stop or
// resume, and nothing to bypass. These slots answer the same way for both,
// once here.
#pragma once

#include "port/kvccc.h"

class TWorkerlessTransport : public TKVCCC {
  public:
    using TKVCCC::TKVCCC;

    int IsReady() override { return 1; }
    void SetDirectMode(int) override {}
    int GetSendPending() override { return 0; }
    void ClearSend() override {}
    void ResumeSend() override {}
    void SuspendSend() override {}
    void ResumeReceive() override {}
    void SuspendReceive() override {}
    int SetFlowControlBypass(int) override { return 0; }
};
