// The Ethernet transport: the printer's raw byte stream over TCP port 9100,
// after its network interface has answered a ready query over UDP.
#pragma once

#include "net/ipv4_address.h"
#include "net/zova.h"
#include "port/tstring.h"
#include "port/worker_transport.h"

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

class TTcpSendThread : public TSendThread {
  public:
    TTcpSendThread(TKVCCC* owner, SOCKET socket, const SendChannel& channel)
        : TSendThread(owner, socket, channel) {}

  protected:
    int WritePiece(const BYTE* data, int length) override;
};

class TTcpRecvThread : public TRecvThread {
  public:
    TTcpRecvThread(TKVCCC* owner, SOCKET socket, const ReceiveChannel& channel)
        : TRecvThread(owner, socket, channel) {}

  protected:
    int ReadPiece(BYTE* buffer, int size) override;
};

class TKVNET : public TWorkerTransport {
  public:
    explicit TKVNET(int handle);
    ~TKVNET() override;

    int Open() override;
    int SendDeviceControl() override;
    int GetDeviceInfo(void* info) override;
    int IsOpen() override { return OpenFlag; }
    int IsReady() override;
    int GetHandle() override { return static_cast<int>(static_cast<intptr_t>(Socket)); }
    int SetConfig(const PORTCONFIG* config) override;
    int SetFlowControlBypass(int on) override;

    SOCKET Socket = INVALID_SOCKET;
    // The printer's address, 192.168.192.168 until the port is configured.
    Ipv4Address Address{192, 168, 192, 168};
    volatile int OpenFlag = 0;
    TZOVA* Config = nullptr;
    // From the configuration: how long Close waits for queued bytes to
    // leave, a constant plus so much per byte. Both 0 mean no limit, as in
    // the port time-outs; Close then waits as long as by default.
    static constexpr DWORD kDefaultWriteTotalConstant = 2000;
    DWORD WriteTotalMultiplier = 0;
    DWORD WriteTotalConstant = kDefaultWriteTotalConstant;

  protected:
    // The connection always runs its two workers, whatever the mode flag.
    bool UsesWorkers() override { return true; }
    // Close, in the base's order: wait for the queued bytes, take the socket
    // off the notification window and shut it down, then close it once no
    // worker is inside send or recv.
    void PauseBeforeClose() override;
    void PrepareClose() override;
    void CloseDevice(bool) override;
    void ForgetDevice() override;

  private:
    int FillDeviceInfo(NETINFO* info);
    // Waits, bounded by the write time-out, until the send queue is empty.
    bool WaitUntilSent();
    bool winsockStarted_ = false;
};

// Installs the maker for port type 3.
void InstallEthernetTransport();
