// A transport for tests of the port core: it records which operations ran,
// counts its own destruction and keeps a send channel a test can drive.
#pragma once

#include "port/transport.h"

#include <functional>
#include <string>
#include <vector>

class RecordingTransport : public TKVCCC {
  public:
    // A negative portType, the default, makes the handle serve as the port type as well.
    RecordingTransport(int handle, int portType = -1)
        : TKVCCC(handle, portType < 0 ? handle : portType) {
        // Alive goes up here and down in the destructor, so a test can see whether the core
        // destroyed every transport it created.
        ++Alive;
    }
    ~RecordingTransport() override {
        --Alive;
        Calls.push_back("~");
    }

    int Open() override { return Log("Open", OpenResult); }
    // Write claims the whole length as written and succeeds without looking at the data.
    int Write(int tag, const BYTE*, int length, int* written) override {
        if (written)
            *written = length;
        return Log("Write", 1);
    }
    // Read always reports zero bytes and returns 0.
    int Read(BYTE*, int length, int* got) override {
        if (got)
            *got = 0;
        return Log("Read", 0);
    }
    int Close() override { return Log("Close", 1); }
    int SendDeviceControl() override { return 0; }
    int GetDeviceInfo(void*) override { return 0; }
    // IsOpen reports the Opened field, not whether Open ran; a test sets Opened and OpenResult to
    // steer the core.
    int IsOpen() override { return Opened; }
    int IsReady() override { return 1; }
    int GetHandle() override { return OsHandle; }
    int SetConfig(const PORTCONFIG*) override { return Log("SetConfig", 1); }
    void SetDirectMode(int) override {}
    int GetSendPending() override { return 0; }
    void ClearSend() override {}
    void ResumeSend() override {}
    void SuspendSend() override {}
    int GetSendBlockSize() override { return BlockSize; }
    int SetSendBlockSize(int size) override {
        BlockSize = size;
        return 1;
    }
    int GetReceivedCount() override { return 0; }
    void ClearReceive() override {}
    void ResumeReceive() override {}
    void SuspendReceive() override {}
    int GetReceiveBlockSize() override { return 0; }
    int SetReceiveBlockSize(int) override { return 0; }
    int SetFlowControlBypass(int) override { return 0; }

    // Inline, so the header defines the single counter shared by every test file that includes it.
    static inline int Alive = 0;
    std::vector<std::string> Calls;
    int OpenResult = 1;
    int Opened = 1;
    int OsHandle = 0;
    // The send-worker tests set this to choose the size of the pieces the worker writes.
    int BlockSize = kDefaultSendBlockSize;

  private:
    int Log(const char* name, int result) {
        Calls.push_back(name);
        return result;
    }
};
