// A simulated printer on the network: the printer engine behind TCP port
// 9100 and a network interface that answers the UDP configuration protocol
// on port 3289, both on one IPv4 address of its own.
#pragma once

#include "sim/printer_engine.h"

#include "sim/sockets.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

constexpr unsigned short kProtocolPort = 3289;

struct NetPrinterOptions {
    std::string Address = "127.0.0.2";
    PrinterOptions Engine;
    // What the interface reports about itself.
    std::string InterfaceName = "NQ-E7310";
    unsigned char Hardware[2] = {0x02, 0x10};
    unsigned char Software[2] = {0x01, 0x05};
    unsigned char Mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};
    int InfoStatus = 0x0000;           // 0xE000: the extended form
    unsigned char ExtensionByte1 = 0;  // data offset 55
    unsigned char ExtensionMarker = 4; // data offset 61
    unsigned char DetailMarker = 4;    // data byte 1 of Q 3/0, data byte 38 of Q 3/1
    std::string DetailKind = "NQ-R";   // data bytes 6-9 of Q 3/1
    int RestartMs = 3000;              // deaf time after Leave setup
    bool ServeTcp = true;
    bool ServeUnicast = true; // a receiver on the address's port 3289
    // Faults.
    bool NoUdpAnswer = false;
    bool NotReady = false;
    int IgnoreReadyFirst = 0;        // the first N ready queries go unanswered
    bool SplitDatagrams = false;     // each answer as two datagrams
    bool DropMidReply = false;       // half a reply, then the connection is closed
    bool ResetAfterIdentify = false; // the identify reply, then a connection reset
    int TrickleMs = 0;               // pause before every reply byte
    // The model reply begins, then one more byte of it every N ms, never its
    // end.
    int EndlessModelReplyMs = 0;
    int DiscoveryDelayMs = 0; // the answer to a discovery request comes late
    // Hostile network.
    int TruncateFirst = 0;       // the first N answers end after their command number
    int ShortDataFirst = 0;      // the first N answers lack their last data byte
    int AnswerDelayMs = 0;       // every answer to a unicast request comes late
    std::string ImpostorAddress; // another sender answers first, from here, always ready
    unsigned short ImpostorPort = kProtocolPort;
    bool Noise = false;    // a non-pairing and a 13-byte datagram with every answer
    bool Oversize = false; // an over-long datagram before every answer
    int FloodMs = 0;       // non-pairing datagrams for this long after a discovery request
    bool TcpDeaf = false;  // TCP 9100 takes no connection: its backlog is full
    bool TcpFlood = false; // sends bytes without end on every connection, reading nothing
    // A printer busy printing: after its first reply it reads nothing more
    // for this long, and its small input buffer makes the sender wait.
    int ReadPauseMs = 0;
};

// The configuration protocol answer to one request, or empty when the
// interface does not answer it.
std::string ConfigAnswer(const NetPrinterOptions& options, const unsigned char* request,
                         int length);

class NetPrinter {
  public:
    explicit NetPrinter(const NetPrinterOptions& options);
    ~NetPrinter();
    NetPrinter(const NetPrinter&) = delete;
    NetPrinter& operator=(const NetPrinter&) = delete;

    // Binds the address's ports and starts serving; false when a bind failed.
    bool Start();
    void Stop();

    // Answers a discovery request that came by broadcast to listener, from
    // the protocol's port as a printer does: this printer's own socket
    // where it has that port, else the listener's (under Wine, where every
    // printer's socket is on the wildcard address and only the listener
    // has the port).
    void AnswerBroadcast(const std::string& request, const sockaddr_in& to, SOCKET listener);

    std::string TcpReceived();
    std::vector<std::string> Datagrams();
    std::string Printed();
    int Model();
    int Connections() const { return connections_; }
    int Restarts() const { return restarts_; }
    const NetPrinterOptions& Options() const { return options_; }

  private:
    void ServeTcp();
    void ServeConnection(SOCKET connection);
    void ServeUdp();
    void SendReply(SOCKET connection, const std::string& reply);
    // The reply up to its model digit, then a byte every EndlessModelReplyMs
    // until the connection or the printer ends.
    void SendEndlessModelReply(SOCKET connection, const std::string& reply, size_t model);
    void FloodConnection(SOCKET connection);
    // A unicast request to this printer, whichever receiver took it.
    void Hear(const std::string& request, const sockaddr_in& from);
    void Answer(const std::string& request, const sockaddr_in& to, int delayMs, SOCKET via);
    bool IgnoresThisReadyQuery(const std::string& request);
    void SendAnswer(std::string answer, const sockaddr_in& to, SOCKET via);
    void SendDatagram(const std::string& bytes, const sockaddr_in& to, SOCKET via);
    void Flood(const sockaddr_in& to, SOCKET via);
    void Later(int delayMs, std::function<void()> work);
    bool Deaf() const;
    bool Listen();
    bool FillBacklog();

    NetPrinterOptions options_;
    PrinterEngine engine_;
    std::mutex lock_; // engine_ and datagrams_
    std::vector<std::string> datagrams_;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET udp_ = INVALID_SOCKET;
    SOCKET impostor_ = INVALID_SOCKET;
    std::vector<SOCKET> backlog_; // connections that fill a deaf port's queue
    std::thread tcpThread_, udpThread_;
    std::mutex laterLock_; // later_
    std::vector<std::thread> later_;
    std::atomic<bool> running_{false};
    std::atomic<DWORD> deafUntil_{0};
    std::atomic<int> connections_{0};
    std::atomic<int> restarts_{0};
    std::atomic<int> answered_{0};
    std::atomic<int> readyQueries_{0};
};

// One wildcard receiver on port 3289 that hands each broadcast discovery
// request to every printer, which answers from its own address.
class BroadcastListener {
  public:
    explicit BroadcastListener(std::vector<NetPrinter*> printers) : printers_(printers) {}
    ~BroadcastListener() { Stop(); }
    bool Start();
    void Stop();
    int Requests() const { return requests_; }

  private:
    void Serve();

    std::vector<NetPrinter*> printers_;
    SOCKET socket_ = INVALID_SOCKET;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> requests_{0};
};

} // namespace sim
