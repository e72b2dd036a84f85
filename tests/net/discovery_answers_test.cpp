// Which answers a broadcast search lists: the list's own rule over records,
// and, inside the private loopback of in_loopback_namespace.sh, a search
// that scripted senders on several ports answer.
#include "net/config_protocol.h"
#include "net/discovery.h"
#include "net/nic_list.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Each interface, told by its address and MAC address, is listed once:
// copies of one answer, however many, take one place and never fill the
// list's room. The same MAC address from another address, another subnet
// included, is another interface.
TEST(DiscoveryAnswers, EachInterfaceIsListedOnceBeforeTheListIsFull) {
    const size_t kRoom = 4;
    struct Row {
        const char* address;
        int mac; // the MAC address's last byte
        int copies;
        bool listed;
    } rows[] = {
        // sender, MAC, copies offered; listed
        {"10.232.1.1", 1, 1, true},   {"10.232.1.1", 1, 1, false}, {"10.232.1.2", 1, 1, true},
        {"10.232.1.1", 2, 100, true}, {"192.0.2.7", 3, 1, true}, // another subnet
        {"10.232.1.4", 4, 1, false},                             // the list is full
    };
    std::vector<ONENIC> list;
    NicListing listing(&list, kRoom);
    std::vector<std::pair<uint32_t, int>> expected;
    for (const Row& row : rows) {
        ONENIC nic = {};
        nic.Address = inet_addr(row.address);
        nic.MacAddress[5] = static_cast<uint8_t>(row.mac);
        int added = 0;
        for (int i = 0; i < row.copies; ++i)
            added += listing.Add(nic) ? 1 : 0;
        EXPECT_EQ(row.listed ? 1 : 0, added) << row.address << " MAC " << row.mac;
        if (row.listed)
            expected.push_back({nic.Address, row.mac});
    }
    std::vector<std::pair<uint32_t, int>> listed;
    for (const ONENIC& nic : list)
        listed.push_back({nic.Address, nic.MacAddress[5]});
    EXPECT_EQ(expected, listed);
}

SOCKET BoundSocket(unsigned short port) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = inet_addr("127.0.0.2");
    EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at)) << port;
    return s;
}

// The discovery answer of an interface with the given name and last MAC
// address byte.
std::string InterfaceAnswer(const std::string& name, int mac) {
    std::string data(62, '\0');
    data.replace(0, name.size(), name);
    const char macAddress[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, static_cast<char>(mac)};
    data.replace(40, 6, macAddress, 6);
    return nettest::Answer('p', 0, 0, 0, data);
}

// A search takes answers only from the protocol's port, lists each
// interface once, even when one answers more often than the list has room,
// and counts the answers the acceptance rule leaves out; a datagram from
// another port is no answer at all, not even one left out. (Under Wine
// every answer here carries the address asked as its source; the table
// above has the addresses.)
TEST(DiscoveryAnswers, ASearchListsOnlyThePortsAnswersEachInterfaceOnce) {
    nettest::Winsock winsock;
    struct Row {
        unsigned short port;
        const char* name;
        int mac;
        int copies;
        bool listed;
    } rows[] = {
        // sender's port, interface name, MAC's last byte, copies sent; listed
        {3289, "NQ-E7310", 1, 1, true},
        {3290, "NQ-E7310", 2, 1, false},
        {40000, "NQ-E7310", 3, 1, false},
        {3289, "NQ-E7310", 1, 1, false}, // the first again
        {3289, "NQ-E7310", 4, kNicListLimit + 100, true},
        {3289, "NQ-E7310", 5, 1, true},
        {3290, "XQ-E7310", 6, 1, false}, // not counted as left out
        {3289, "XQ-E7310", 7, 1, false}, // left out
    };
    SOCKET asked = BoundSocket(kConfigPort);
    DroppedAnswers dropped;
    int found = -100;
    std::thread search([&] { found = SearchNics(inet_addr("127.0.0.2"), 1, {}, &dropped); });

    sockaddr_in client = {};
    int clientLength = sizeof client;
    char request[64];
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(asked, &readable);
    timeval limit = {5, 0};
    const bool heard = select(0, &readable, nullptr, nullptr, &limit) == 1;
    if (heard)
        recvfrom(asked, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&client),
                 &clientLength);
    std::map<unsigned short, SOCKET> senders = {{kConfigPort, asked}};
    std::vector<int> expected;
    for (const Row& row : rows) {
        SOCKET& sender = senders[row.port];
        if (!sender)
            sender = BoundSocket(row.port);
        const std::string answer = InterfaceAnswer(row.name, row.mac);
        for (int i = 0; heard && i < row.copies; ++i)
            sendto(sender, answer.data(), static_cast<int>(answer.size()), 0,
                   reinterpret_cast<const sockaddr*>(&client), sizeof client);
        if (row.listed)
            expected.push_back(row.mac);
    }
    search.join();
    for (auto& sender : senders)
        closesocket(sender.second);
    ASSERT_TRUE(heard) << "no request came";

    std::vector<int> listed;
    for (const ONENIC& nic : NicList)
        listed.push_back(nic.MacAddress[5]);
    EXPECT_EQ(static_cast<int>(expected.size()), found);
    EXPECT_EQ(expected, listed);
    EXPECT_EQ(1u, dropped.Count);
}

} // namespace
