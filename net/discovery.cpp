#include "net/discovery.h"

#include "net/config_protocol.h"

#include <winsock2.h>

#include <cstring>

std::vector<ONENIC> NicList;

namespace {

constexpr int kReceiveBufferLength = 1024;
BYTE receiveBuffer[kReceiveBufferLength];

// Every answer of a burst arrives before the first is read when many
// interfaces answer at once; the system's default receive buffer holds only
// a few hundred, and a datagram that does not fit is lost for good.
constexpr int kAnswerBurstBuffer = 1 << 20;

uint32_t BigEndian32(const BYTE* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

uint16_t BigEndian16(const BYTE* at) {
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

ONENIC RecordFrom(const BYTE* answer, uint32_t sender) {
    const BYTE* data = answer + kConfigHeaderLength;
    ONENIC nic = {};
    nic.Address = sender;
    nic.Status = BigEndian16(answer + 10);
    std::memcpy(nic.Name, data, sizeof nic.Name);
    nic.Value1 = BigEndian32(data + 32);
    nic.HardwareVersion = BigEndian16(data + 36);
    nic.SoftwareVersion = BigEndian16(data + 38);
    std::memcpy(nic.MacAddress, data + 40, sizeof nic.MacAddress);
    nic.Value2 = BigEndian32(data + 46);
    nic.Value3 = BigEndian32(data + 50);
    if (nic.Status == kStatusExtended) {
        std::memcpy(nic.ExtensionBytes, data + 54, sizeof nic.ExtensionBytes);
        nic.ExtensionValue = BigEndian32(data + 58);
        nic.Extended = nic.ExtensionBytes[1] == 2 ? 1 : 0;
    }
    return nic;
}

bool Accepted(const ONENIC& nic) {
    if (nic.Status == kStatusBasic)
        return nic.Name[0] == 'N' && nic.Name[1] == 'Q';
    if (nic.Status == kStatusExtended)
        return (nic.ExtensionValue & 0x04) != 0;
    return false;
}

} // namespace

int StartupNetwork() {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data);
}

int SearchNics(uint32_t address, int quietSeconds) {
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

    const long quiet = quietSeconds == 0 ? 5 : quietSeconds;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        // The full quiet time on every turn: the search ends only after a
        // whole quiet period with nothing arriving.
        timeval limit = {quiet, 0};
        int ready = select(0, &readable, nullptr, nullptr, &limit);
        if (ready == 0)
            break;
        if (ready == SOCKET_ERROR) {
            closesocket(s);
            return kNicReceiveFailed;
        }
        if (!FD_ISSET(s, &readable))
            continue;
        // Positions past a short answer read as zero.
        std::memset(receiveBuffer, 0, sizeof receiveBuffer);
        sockaddr_in from = {};
        int fromLength = sizeof from;
        int got = recvfrom(s, reinterpret_cast<char*>(receiveBuffer), sizeof receiveBuffer, 0,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got == SOCKET_ERROR) {
            closesocket(s);
            return kNicReceiveFailed;
        }
        if (!PairsWithRequest(receiveBuffer, got, request.Bytes))
            continue;
        ONENIC nic = RecordFrom(receiveBuffer, from.sin_addr.s_addr);
        if (Accepted(nic))
            NicList.push_back(nic);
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
