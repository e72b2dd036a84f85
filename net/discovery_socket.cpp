#include "net/discovery_socket.h"

#include "net/nic_record.h"
#include "seam/clock.h"

#include <cstring>

namespace discovery_socket {

namespace {

// Every answer of a burst arrives before the first is read when many
// interfaces answer at once; the system's default receive buffer holds only
// a few hundred, and a datagram that does not fit is lost for good. The
// system may grant less than asked.
constexpr int kAnswerBurstBuffer = 4 << 20;

// How often a wait looks at the clock and whether it is stopped.
constexpr unsigned long kStopCheckMs = 100;

// A receive error that concerns one datagram only: a port-unreachable
// notice for an earlier send, or a datagram longer than the buffer (whose
// cut-off bytes are no answer).
bool SkipsOneDatagram(int error) {
    return error == WSAECONNRESET || error == WSAEMSGSIZE;
}

int SelectReadable(SOCKET s, unsigned long limitMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit = {static_cast<long>(limitMs / 1000), static_cast<long>(limitMs % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &limit);
}

} // namespace

SOCKET Open() {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    BOOL on = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) !=
        0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    int burst = kAnswerBurstBuffer;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&burst), sizeof burst);
    return s;
}

int WaitReadable(SOCKET s, unsigned long limitMs, const std::function<bool()>& stopped) {
    // The limit runs on the clock seam, a slice at a time, so that a test's
    // clock can pass a quiet period of seconds in an instant.
    const DWORD start = seam::TickCount();
    for (;;) {
        if (stopped && stopped())
            return kStopped;
        unsigned long spent = seam::TicksSince(start);
        if (spent >= limitMs)
            return 0;
        unsigned long left = limitMs - spent;
        int ready = SelectReadable(s, left < kStopCheckMs ? left : kStopCheckMs);
        if (ready != 0)
            return ready;
    }
}

TakeResult TakeAnswer(SOCKET s, const BYTE* request, BYTE* buffer, int size, ONENIC* nic,
                      NicVerdict* verdict) {
    *verdict = NicVerdict::NotAnAnswer;
    std::memset(buffer, 0, size);
    sockaddr_in from = {};
    int fromLength = sizeof from;
    int got = recvfrom(s, reinterpret_cast<char*>(buffer), size, 0,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got == SOCKET_ERROR) {
        int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            return kNoneWaiting;
        return SkipsOneDatagram(error) ? kTaken : kReceiveFailed;
    }
    *verdict =
        JudgeNicAnswer(buffer, got, request, from.sin_addr.s_addr, ntohs(from.sin_port), nic);
    return kTaken;
}

} // namespace discovery_socket
