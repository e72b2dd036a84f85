// The few socket, clock and sleep calls the simulator makes, for Winsock and
// for POSIX, so the same printers serve under Wine (printersim.exe) and
// natively on Linux, where one process can give each of many printers a UDP
// port of its own address (Wine binds every UDP socket of an interface to
// the wildcard address, so there the printers share one).
#pragma once

#ifdef _WIN32
#include <winsock2.h>

namespace sim {
using SockLen = int;
// True once s can be read (or written) without waiting, false after ms.
inline bool Ready(SOCKET s, bool write, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval limit = {ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores select's first argument.
    return select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &limit) > 0;
}
inline void SetNonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}
inline bool StartSockets() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
} // namespace sim

#else
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
using BOOL = int;
constexpr BOOL TRUE = 1;
using DWORD = uint32_t;
using LONG = int32_t;

inline int closesocket(SOCKET s) {
    return close(s);
}
inline DWORD GetTickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}
// In whole seconds and the rest: usleep's microseconds outgrow 32 bits past
// 71 minutes, and a day's run (--seconds 86400) ended after 8.
inline void Sleep(DWORD ms) {
    timespec left = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

namespace sim {
using SockLen = socklen_t;
// poll, not select: a simulator of many printers holds sockets numbered far
// beyond select's fixed set of 1024.
inline bool Ready(SOCKET s, bool write, int ms) {
    pollfd one = {s, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    return poll(&one, 1, ms) > 0;
}
inline void SetNonBlocking(SOCKET s) {
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
}
inline bool StartSockets() {
    // A client that hangs up while a printer still sends costs that
    // connection (send fails), not every printer of the process.
    signal(SIGPIPE, SIG_IGN);
    return true;
}
} // namespace sim
#endif
