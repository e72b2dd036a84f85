// Small helpers of the network tests: Winsock for the test's life, and a
// UDP peer on a loopback address that records requests and answers with
// whatever bytes a test scripts.
#pragma once

#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

namespace nettest {

class Winsock {
  public:
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

class UdpPeer {
  public:
    explicit UdpPeer(const char* address, unsigned short port = 3289) {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = inet_addr(address);
        bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~UdpPeer() { closesocket(socket_); }
    bool Bound() const { return bound_; }

    // The next datagram within the limit, or empty.
    std::string Receive(int limitMs = 2000) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket_, &set);
        timeval limit = {limitMs / 1000, (limitMs % 1000) * 1000};
        if (select(0, &set, nullptr, nullptr, &limit) <= 0)
            return "";
        char buffer[2048];
        int length = sizeof last_;
        int got = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&last_),
                           &length);
        return got > 0 ? std::string(buffer, got) : "";
    }
    // Sends to whoever sent the last datagram.
    void Reply(const std::string& bytes) {
        sendto(socket_, bytes.data(), static_cast<int>(bytes.size()), 0,
               reinterpret_cast<sockaddr*>(&last_), sizeof last_);
    }

  private:
    SOCKET socket_;
    sockaddr_in last_ = {};
    bool bound_ = false;
};

// An answer of the configuration protocol.
inline std::string Answer(char letter, int cls, int command, int status, const std::string& data) {
    std::string a = "DRAXO";
    a += letter;
    a += static_cast<char>(cls);
    a += '\0';
    a += static_cast<char>(command >> 8);
    a += static_cast<char>(command);
    a += static_cast<char>(status >> 8);
    a += static_cast<char>(status);
    a += static_cast<char>(data.size() >> 8);
    a += static_cast<char>(data.size());
    return a + data;
}

inline std::string B(const char* bytes, size_t n) {
    return std::string(bytes, n);
}

} // namespace nettest
