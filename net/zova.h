// The Ethernet transport's client of the configuration protocol: one UDP
// socket, a worker that assembles answers, and blocking requests to the
// printer's address with a 3000 ms limit each.
#pragma once

#include "net/answer_parser.h"
#include "net/ipv4_address.h"
#include "port/comm_thread.h"

#include <winsock2.h>

#include <atomic>

class TZOVA;

class TUdpRecvThread : public TCommThread {
  public:
    // readable: signalled by the socket when a datagram waits, and by the
    // owner to wake the worker for its stop.
    TUdpRecvThread(TZOVA* owner, SOCKET socket, HANDLE readable)
        : TCommThread(owner, socket), readable_(readable) {}
    void Execute() override;
    // From the requester: the next datagram starts a fresh search for the
    // magic.
    void RestartParser() { restartParser_ = true; }

    TAnswerParser Parser;

  private:
    void ReadWaitingDatagrams();
    void Take(const BYTE* datagram, int length, const sockaddr_in& sender);
    void Deliver();
    void ListIfInterface(const sockaddr_in& sender);

    HANDLE readable_;
    std::atomic<bool> restartParser_{false};
};

class TZOVA {
  public:
    static constexpr DWORD kAnswerTimeLimitMs = 3000;

    TZOVA();
    ~TZOVA();
    TZOVA(const TZOVA&) = delete;
    TZOVA& operator=(const TZOVA&) = delete;

    void SetTarget(Ipv4Address address);
    // True for a datagram from the target's configuration port: only the
    // printer asked may answer a request.
    bool FromTarget(const sockaddr_in& sender) const;
    // From the worker: an answer came from another sender than the target.
    void StrangerAnswered() { strangerAnswered_ = true; }
    int SendToTarget(const BYTE* bytes, int length);
    int Broadcast(const BYTE* bytes, int length);
    void StoreAnswer(int kind, int status, int length, const BYTE* data);
    void TakeAnswer(int kind, int* status, int* length, BYTE* data);

    int QueryReady();
    int QueryInformation(BYTE* data, int* length);
    int QueryDetail0(BYTE* data, int* length);
    int QueryDetail1(BYTE* data, int* length);
    int SendControl12();
    int SendControl15(int on);
    int ListInterfaces();

    SOCKET Socket = INVALID_SOCKET;
    Ipv4Address Target;
    // The answer slot: the most recent answer delivered.
    int AnswerKind = -1;
    int AnswerStatus = 0;
    int AnswerLength = 0;
    BYTE AnswerData[kAnswerDataLimit] = {};
    TUdpRecvThread* Worker = nullptr;

    // Written by the requester, read by the worker.
    static volatile bool Listing;

  private:
    // Sends the request and waits for the answer of its event; false on
    // time-out, else the answer is in the out-values.
    bool Ask(int event, const ConfigRequest& request, int* status, int* length, BYTE* data);

    CRITICAL_SECTION slotLock_;
    HANDLE* events_ = nullptr; // the class's answer events, by kind
    HANDLE readable_ = nullptr;
    std::atomic<uint32_t> targetAddress_{0};      // Target, network byte order, for the worker
    std::atomic<bool> strangerAnswered_{false};   // since the request was sent
};

// Event numbers of the answer kinds.
enum ConfigAnswerEvent {
    kEventDetail0 = 1,
    kEventDetail1 = 2,
    kEventControl12 = 3,
    kEventControl15 = 4,
    kEventReady = 5,
    kEventInformation = 6,
};
