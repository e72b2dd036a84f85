#include "net/discovery.h"

#include "net/config_protocol.h"
#include "net/discovery_socket.h"
#include "net/nic_list.h"
#include "seam/clock.h"

#include <winsock2.h>

#include <cstring>

std::vector<ONENIC> NicList;

namespace {

constexpr int kReceiveBufferLength = 1024;
BYTE receiveBuffer[kReceiveBufferLength];

using discovery_socket::TakeResult;

// Reads one datagram and lists it when it is an accepted answer to the
// request, or notes its sender when the answer is dropped.
TakeResult TakeDatagram(SOCKET s, const BYTE* request, NicListing& listing,
                        DroppedAnswers* dropped) {
    ONENIC nic;
    NicVerdict verdict = NicVerdict::NotAnAnswer;
    TakeResult result = discovery_socket::TakeAnswer(s, request, receiveBuffer,
                                                     sizeof receiveBuffer, &nic, &verdict);
    if (verdict == NicVerdict::Accepted)
        listing.Add(nic);
    if (verdict == NicVerdict::Dropped && dropped)
        dropped->Add(nic.Address);
    return result;
}

bool TimeIsUp(DWORD start) {
    return seam::TickCount() - start >= kSearchLimitMs;
}

// Takes every datagram that waits, one wait for many: a burst is read as
// fast as it comes, so little of it has to wait in the socket's buffer.
// False on a receive failure that ends the search.
bool TakeWaitingDatagrams(SOCKET s, const BYTE* request, DWORD start, NicListing& listing,
                          DroppedAnswers* dropped) {
    while (!TimeIsUp(start)) {
        TakeResult result = TakeDatagram(s, request, listing, dropped);
        if (result == discovery_socket::kNoneWaiting)
            return true;
        if (result == discovery_socket::kReceiveFailed)
            return false;
    }
    return true;
}

} // namespace

int StartupNetwork() {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data);
}

int SearchNics(uint32_t address, int quietSeconds, const std::function<bool()>& stopped,
               DroppedAnswers* dropped) {
    SOCKET s = discovery_socket::Open();
    if (s == INVALID_SOCKET)
        return kNicSocketFailed;
    NicList.clear();
    NicListing listing(&NicList, kNicListLimit);
    if (dropped)
        *dropped = DroppedAnswers();

    ConfigRequest request = DiscoveryRequest();
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kConfigPort);
    to.sin_addr.s_addr = address;
    int sent = sendto(s, reinterpret_cast<const char*>(request.Bytes), request.Length, 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == SOCKET_ERROR || sent < kConfigHeaderLength) {
        closesocket(s);
        return kNicSendFailed;
    }

    // The full quiet time on every turn: the search ends only after a whole
    // quiet period with nothing arriving, or when its time limit is spent,
    // however much still arrives.
    const unsigned long quietMs = (quietSeconds == 0 ? 5 : quietSeconds) * 1000UL;
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    const DWORD start = seam::TickCount();
    for (;;) {
        unsigned long spent = seam::TickCount() - start;
        if (spent >= kSearchLimitMs)
            break;
        unsigned long left = kSearchLimitMs - spent;
        int ready = discovery_socket::WaitReadable(s, quietMs < left ? quietMs : left, stopped);
        if (ready == 0 || ready == discovery_socket::kStopped)
            break;
        if (ready == SOCKET_ERROR ||
            !TakeWaitingDatagrams(s, request.Bytes, start, listing, dropped)) {
            closesocket(s);
            return kNicReceiveFailed;
        }
    }
    closesocket(s);
    return static_cast<int>(NicList.size());
}

int GetFoundNic(unsigned index, FOUNDNIC* record) {
    if (!record)
        return kNicNoRecord;
    std::memset(record, 0, sizeof *record);
    if (index >= NicList.size())
        return kNicBadIndex;
    const ONENIC& nic = NicList[index];
    std::memcpy(record->MacAddress, nic.MacAddress, sizeof record->MacAddress);
    record->Address = nic.Address;
    record->HardwareVersion = nic.HardwareVersion;
    record->SoftwareVersion = nic.SoftwareVersion;
    record->Extended = nic.Extended;
    return 0;
}
