// The Ethernet transport: the printer's raw byte stream over TCP port 9100,
// after its network interface has answered a ready query over UDP.
#pragma once

#include "net/zova.h"
#include "port/kvccc.h"
#include "port/send_worker.h"
#include "port/tstring.h"

#include <winsock2.h>

// What GetDeviceInfo tells about the printer's network interface.
struct NETINFO {
    TString Name;
    TString MacAddress;
    TString HardwareVersion;
    TString SoftwareVersion;
    int HardwareVersionNumber = 0;
    int SoftwareVersionNumber = 0;
    int DetailFlag = 0;
    int BasicInterface = 1;
    TString KindCode;
};

// Received bytes the receive worker queues before it stops reading and
// lets TCP flow control hold the rest back.
constexpr int kReceiveQueueBound = 1 << 20;

class TTcpSendThread : public TSendThread {
  public:
    TTcpSendThread(TKVCCC* owner, SOCKET socket, const SendChannel& channel)
        : TSendThread(owner, socket, channel) {}

  protected:
    int WritePiece(const BYTE* data, int length) override;
};

class TTcpRecvThread : public TCommThread {
  public:
    TTcpRecvThread(TKVCCC* owner, SOCKET socket) : TCommThread(owner, socket) {}
    void Execute() override;
};

class TKVNET : public TKVCCC {
  public:
    explicit TKVNET(int handle);
    ~TKVNET() override;

    int Open() override;
    int Write(int tag, const BYTE* data, int length, int* written) override;
    int Read(BYTE* buffer, int length, int* got) override;
    int Close() override;
    int SendDeviceControl() override;
    int GetDeviceInfo(void* info) override;
    int IsOpen() override { return OpenFlag; }
    int IsReady() override;
    int GetHandle() override { return static_cast<int>(static_cast<intptr_t>(Socket)); }
    int SetConfig(const PORTCONFIG* config) override;
    void SetDirectMode(int direct) override { DirectMode = direct; }
    int GetSendPending() override;
    void ClearSend() override;
    void ResumeSend() override;
    void SuspendSend() override;
    int GetSendBlockSize() override { return SendBlockSize; }
    int SetSendBlockSize(int size) override;
    int GetReceivedCount() override;
    void ClearReceive() override;
    void ResumeReceive() override;
    void SuspendReceive() override;
    int GetReceiveBlockSize() override;
    int SetReceiveBlockSize(int size) override;
    int SetFlowControlBypass(int on) override;

    // Appends what the receive worker got to the receive queue.
    void Received(const BYTE* data, int length);
    // From the receive worker while the queue is at its bound: returns when
    // a Read has made room, or after a short while.
    void WaitForRoom();

    SOCKET Socket = INVALID_SOCKET;
    char Address[16] = {};
    TTcpSendThread* SendWorker = nullptr;
    TTcpRecvThread* RecvWorker = nullptr;
    int SendBlockSize = kDefaultSendBlockSize;
    int ReceiveBlockSize = kDefaultSendBlockSize;
    int DirectMode = 0;
    volatile int OpenFlag = 0;
    TZOVA* Config = nullptr;
    // From the configuration: how long Close waits for queued bytes to
    // leave, a constant plus so much per byte.
    DWORD WriteTotalMultiplier = 0;
    DWORD WriteTotalConstant = 2000;

  private:
    int FillDeviceInfo(NETINFO* info);
    bool WaitUntilSent();
    void StopWorkers();
    bool winsockStarted_ = false;
    HANDLE roomForReceive_ = nullptr; // set when Read takes bytes
};

// Installs the maker for port type 3 and the hook through which the
// notification window marks the connection open.
void InstallEthernetTransport();
