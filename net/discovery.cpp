#include "net/discovery.h"

#include "net/config_protocol.h"
#include "net/nic_record.h"
#include "seam/clock.h"

#include <winsock2.h>

#include <cstring>

std::vector<ONENIC> NicList;

namespace {

constexpr int kReceiveBufferLength = 1024;
BYTE receiveBuffer[kReceiveBufferLength];

// Every answer of a burst arrives before the first is read when many
// interfaces answer at once; the system's default receive buffer holds only
// a few hundred, and a datagram that does not fit is lost for good. The
// system may grant less than asked.
constexpr int kAnswerBurstBuffer = 4 << 20;

enum TakeResult { kTaken, kNoneWaiting, kReceiveFailed };

// A receive error that concerns one datagram only: a port-unreachable
// notice for an earlier send, or a datagram longer than the buffer (whose
// cut-off bytes are no answer).
bool SkipsOneDatagram(int error) {
    return error == WSAECONNRESET || error == WSAEMSGSIZE;
}

// How often a search that may be stopped looks whether it is.
constexpr unsigned long kStopCheckMs = 100;
constexpr int kStopped = -2;

int SelectReadable(SOCKET s, unsigned long limitMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit = {static_cast<long>(limitMs / 1000), static_cast<long>(limitMs % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &limit);
}

// Waits until the socket is readable, at most limitMs: 1 readable, 0 time
// out, SOCKET_ERROR on failure, kStopped when stopped said so.
int WaitReadable(SOCKET s, unsigned long limitMs, const std::function<bool()>& stopped) {
    if (!stopped)
        return SelectReadable(s, limitMs);
    for (;;) {
        if (stopped())
            return kStopped;
        unsigned long slice = limitMs < kStopCheckMs ? limitMs : kStopCheckMs;
        int ready = SelectReadable(s, slice);
        limitMs -= slice;
        if (ready != 0 || limitMs == 0)
            return ready;
    }
}

// Reads one datagram and lists it when it is an accepted answer to the
// request.
TakeResult TakeDatagram(SOCKET s, const BYTE* request) {
    // Positions past a short answer read as zero.
    std::memset(receiveBuffer, 0, sizeof receiveBuffer);
    sockaddr_in from = {};
    int fromLength = sizeof from;
    int got = recvfrom(s, reinterpret_cast<char*>(receiveBuffer), sizeof receiveBuffer, 0,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got == SOCKET_ERROR) {
        int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            return kNoneWaiting;
        return SkipsOneDatagram(error) ? kTaken : kReceiveFailed;
    }
    if (!PairsWithRequest(receiveBuffer, got, request))
        return kTaken;
    ONENIC nic = NicRecordFrom(receiveBuffer, got, from.sin_addr.s_addr);
    if (NicAccepted(nic) && NicList.size() < static_cast<size_t>(kNicListLimit))
        NicList.push_back(nic);
    return kTaken;
}

bool TimeIsUp(DWORD start) {
    return seam::TickCount() - start >= kSearchLimitMs;
}

// Takes every datagram that waits, one wait for many: a burst is read as
// fast as it comes, so little of it has to wait in the socket's buffer.
// False on a receive failure that ends the search.
bool TakeWaitingDatagrams(SOCKET s, const BYTE* request, DWORD start) {
    while (!TimeIsUp(start)) {
        TakeResult result = TakeDatagram(s, request);
        if (result == kNoneWaiting)
            return true;
        if (result == kReceiveFailed)
            return false;
    }
    return true;
}

} // namespace

int StartupNetwork() {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data);
}

int SearchNics(uint32_t address, int quietSeconds, const std::function<bool()>& stopped) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return kNicSocketFailed;
    BOOL on = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) !=
        0) {
        closesocket(s);
        return kNicSocketFailed;
    }
    int burst = kAnswerBurstBuffer;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&burst), sizeof burst);
    NicList.clear();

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
        int ready = WaitReadable(s, quietMs < left ? quietMs : left, stopped);
        if (ready == 0 || ready == kStopped)
            break;
        if (ready == SOCKET_ERROR || !TakeWaitingDatagrams(s, request.Bytes, start)) {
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
