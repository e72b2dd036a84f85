// Simulated printers sharing one process (as the tests run them under Wine,
// where their UDP sockets share the port): each hears only the requests
// sent to its own address, and answers with its own state from there.
#include "net/config_protocol.h"
#include "sim/net_printer.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The ready query to address from a socket of its own; the answer's sender
// and bytes, or empty ones when none came within a second.
struct Reply {
    std::string From;
    std::string Bytes;
};

Reply AskReady(const char* address) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kConfigPort);
    to.sin_addr.s_addr = inet_addr(address);
    const ConfigRequest ready = ReadyQuery();
    sendto(s, reinterpret_cast<const char*>(ready.Bytes), ready.Length, 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
    Reply reply;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit = {1, 0};
    if (select(0, &readable, nullptr, nullptr, &limit) == 1) {
        char buffer[512];
        sockaddr_in from = {};
        int length = sizeof from;
        int got =
            recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got > 0) {
            reply.From = inet_ntoa(from.sin_addr);
            reply.Bytes.assign(buffer, got);
        }
    }
    closesocket(s);
    return reply;
}

TEST(PrintersInOneProcess, EachHearsAndAnswersOnlyWhatWasSentToIt) {
    nettest::Winsock winsock;
    // The last one started is the one that would take every datagram: it
    // is silent, and not ready.
    const char* addresses[] = {"127.0.0.31", "127.0.0.32", "127.0.0.33"};
    std::vector<std::unique_ptr<sim::NetPrinter>> printers;
    for (const char* address : addresses) {
        sim::NetPrinterOptions options;
        options.Address = address;
        options.ServeTcp = false;
        options.NoUdpAnswer = printers.size() == 2;
        printers.push_back(std::make_unique<sim::NetPrinter>(options));
        ASSERT_TRUE(printers.back()->Start()) << address;
    }
    const std::string ready("DRAXOq\3\0\0\x20\0\0\0\1\0", 15);
    for (int i = 0; i < 2; ++i) {
        Reply reply = AskReady(addresses[i]);
        EXPECT_EQ(addresses[i], reply.From);
        EXPECT_EQ(ready, reply.Bytes) << addresses[i];
    }
    EXPECT_TRUE(AskReady(addresses[2]).Bytes.empty());
    for (auto& printer : printers)
        EXPECT_EQ(1u, printer->Datagrams().size()) << printer->Options().Address;
}

} // namespace
