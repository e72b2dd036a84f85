/*
 * Receives an IPv4 datagram together with the local address it was sent to. On Windows, IP_PKTINFO
 * is turned on and WSARecvMsg, fetched from the socket, reads the destination from the control
 * data. Without that function, and off Windows, recvfrom is used and the destination is 0.
 * ReportDestinations has to succeed on a socket first, since packet info arrives only once the
 * option is set.
 */
#include "sim/addressed_datagram.h"

#ifdef _WIN32
#include <mswsock.h>
#include <ws2tcpip.h>
#endif

#include <cstring>

namespace sim {

#ifdef _WIN32

namespace {

// WSARecvMsg is reached only through this ioctl, per socket. Failure yields null.
LPFN_WSARECVMSG RecvMsgOf(SOCKET s) {
    LPFN_WSARECVMSG recvMsg = nullptr;
    GUID id = WSAID_WSARECVMSG;
    DWORD got = 0;
    if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &recvMsg, sizeof recvMsg,
                 &got, nullptr, nullptr) != 0)
        return nullptr;
    return recvMsg;
}

} // namespace

// True only when the option took and WSARecvMsg is available.
bool ReportDestinations(SOCKET s) {
    DWORD on = 1;
    return setsockopt(s, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on) ==
               0 &&
           RecvMsgOf(s) != nullptr;
}

int ReceiveAddressed(SOCKET s, char* buffer, int size, sockaddr_in* from, uint32_t* destination) {
    *destination = 0;
    LPFN_WSARECVMSG recvMsg = RecvMsgOf(s);
    if (!recvMsg) {
        int fromLength = sizeof *from;
        return recvfrom(s, buffer, size, 0, reinterpret_cast<sockaddr*>(from), &fromLength);
    }
    // Sized for exactly one IN_PKTINFO entry with its header and padding.
    char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSABUF data = {static_cast<ULONG>(size), buffer};
    WSAMSG message = {};
    message.name = reinterpret_cast<sockaddr*>(from);
    message.namelen = sizeof *from;
    message.lpBuffers = &data;
    message.dwBufferCount = 1;
    message.Control.buf = control;
    message.Control.len = sizeof control;
    DWORD got = 0;
    if (recvMsg(s, &message, &got, nullptr, nullptr) != 0)
        return SOCKET_ERROR;
    for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c; c = WSA_CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            // The data is copied rather than cast, since control data need not be aligned for
            // IN_PKTINFO. If several entries match, the last one wins.
            IN_PKTINFO info;
            std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
            *destination = info.ipi_addr.s_addr;
        }
    }
    // The destination stays in network byte order, as s_addr holds it.
    return static_cast<int>(got);
}

#else

// Natively each printer has its own address's port: every datagram a
// socket gets is its own.
bool ReportDestinations(SOCKET) {
    return true;
}

int ReceiveAddressed(SOCKET s, char* buffer, int size, sockaddr_in* from, uint32_t* destination) {
    *destination = 0;
    SockLen fromLength = sizeof *from;
    return static_cast<int>(
        recvfrom(s, buffer, size, 0, reinterpret_cast<sockaddr*>(from), &fromLength));
}

#endif

} // namespace sim
