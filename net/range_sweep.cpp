#include "net/range_sweep.h"

#include "net/config_protocol.h"
#include "net/discovery.h"
#include "net/discovery_socket.h"
#include "seam/clock.h"

#include <winsock2.h>

#include <cstring>
#include <set>
#include <utility>

namespace {

using discovery_socket::TakeResult;

// How long a send waits for room in a full send buffer before that address
// counts as not asked.
constexpr long kSendRoomWaitMs = 200;

class Sweep {
  public:
    Sweep(const SweepRequest& request, SOCKET s, std::vector<ONENIC>* found)
        : request_(request), socket_(s), found_(found), discovery_(DiscoveryRequest()) {}

    int Run();

  private:
    bool SendAll();
    bool SendTo(uint32_t address);
    bool WaitForRoom();
    // Takes what waits, then waits for more until the tick count reaches
    // until. False on a receive failure.
    bool CollectUntil(DWORD until);
    bool TakeWaiting();
    void Keep(const ONENIC& nic);
    void NoteDropped(const ONENIC& nic);
    bool Stopped() const { return request_.Stopped && request_.Stopped(); }

    const SweepRequest& request_;
    SOCKET socket_;
    std::vector<ONENIC>* found_;
    ConfigRequest discovery_;
    std::set<std::pair<uint32_t, uint64_t>> seen_;
    // By address alone: answers with a new MAC address each would grow it
    // without end, so it holds at most one entry per address asked.
    std::set<uint32_t> droppedFrom_;
    BYTE buffer_[1024];
    DWORD start_ = 0;
    uint64_t asked_ = 0;
    uint64_t sent_ = 0;
    bool receiveFailed_ = false;
};

uint64_t MacKey(const ONENIC& nic) {
    uint64_t key = 0;
    for (uint8_t byte : nic.MacAddress)
        key = key << 8 | byte;
    return key;
}

int Sweep::Run() {
    start_ = seam::TickCount();
    // A stop ends sending or collecting early; either way what was found
    // is the result.
    if (SendAll()) {
        if (asked_ > 0 && sent_ == 0)
            return kNicSendFailed;
        const int quietSeconds = request_.QuietSeconds == 0 ? 5 : request_.QuietSeconds;
        CollectUntil(seam::TickCount() + quietSeconds * 1000UL);
    }
    return receiveFailed_ ? kNicReceiveFailed : static_cast<int>(found_->size());
}

// Paced by a schedule, not by sleeps between sends: the request to the
// n-th address is due n / rate seconds after the start, and whatever is due
// goes out at once, so a coarse timer costs no rate.
bool Sweep::SendAll() {
    for (const AddressRange& range : request_.Ranges) {
        for (uint64_t address = range.FirstHost; address <= range.LastHost; ++address) {
            const DWORD due = start_ + static_cast<DWORD>(asked_ * 1000 / request_.Rate);
            if (static_cast<long>(due - seam::TickCount()) > 0 && !CollectUntil(due))
                return false;
            if (Stopped())
                return false;
            ++asked_;
            if (SendTo(static_cast<uint32_t>(address)))
                ++sent_;
        }
    }
    return true;
}

bool Sweep::SendTo(uint32_t address) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kConfigPort);
    to.sin_addr.s_addr = htonl(address);
    for (;;) {
        int sent = sendto(socket_, reinterpret_cast<const char*>(discovery_.Bytes),
                          discovery_.Length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent == discovery_.Length)
            return true;
        int error = WSAGetLastError();
        // A full send buffer empties; anything else (no route, an address
        // the system refuses) concerns this address alone.
        if (sent != SOCKET_ERROR || (error != WSAEWOULDBLOCK && error != WSAENOBUFS) ||
            !WaitForRoom())
            return false;
    }
}

bool Sweep::WaitForRoom() {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket_, &writable);
    timeval limit = {0, kSendRoomWaitMs * 1000};
    return select(0, nullptr, &writable, nullptr, &limit) == 1;
}

bool Sweep::CollectUntil(DWORD until) {
    for (;;) {
        if (!TakeWaiting())
            return false;
        const long left = static_cast<long>(until - seam::TickCount());
        if (left <= 0)
            return true;
        int ready = discovery_socket::WaitReadable(socket_, static_cast<unsigned long>(left),
                                                   [this] { return Stopped(); });
        if (ready == discovery_socket::kStopped)
            return false;
        if (ready == SOCKET_ERROR) {
            receiveFailed_ = true;
            return false;
        }
    }
}

bool Sweep::TakeWaiting() {
    for (;;) {
        ONENIC nic;
        NicVerdict verdict = NicVerdict::NotAnAnswer;
        TakeResult result = discovery_socket::TakeAnswer(socket_, discovery_.Bytes, buffer_,
                                                         sizeof buffer_, &nic, &verdict);
        if (result == discovery_socket::kNoneWaiting)
            return true;
        if (result == discovery_socket::kReceiveFailed) {
            receiveFailed_ = true;
            return false;
        }
        if (verdict == NicVerdict::Accepted)
            Keep(nic);
        else if (verdict == NicVerdict::Dropped)
            NoteDropped(nic);
    }
}

void Sweep::Keep(const ONENIC& nic) {
    if (!AmongHosts(request_.Ranges, ntohl(nic.Address)))
        return;
    if (found_->size() >= kSweepAddressLimit)
        return;
    if (seen_.insert({nic.Address, MacKey(nic)}).second)
        found_->push_back(nic);
}

// As with the answers kept: only those from host addresses of the ranges,
// and each address once, whatever MAC addresses it claims.
void Sweep::NoteDropped(const ONENIC& nic) {
    if (!request_.Dropped || !AmongHosts(request_.Ranges, ntohl(nic.Address)) ||
        droppedFrom_.size() >= kSweepAddressLimit)
        return;
    if (droppedFrom_.insert(nic.Address).second)
        request_.Dropped->Add(nic.Address);
}

} // namespace

int SweepRanges(const SweepRequest& request, std::vector<ONENIC>* found) {
    found->clear();
    if (request.Dropped)
        *request.Dropped = DroppedAnswers();
    if (request.Rate < 1 || AddressesCovered(request.Ranges) > kSweepAddressLimit)
        return kNicSendFailed;
    SOCKET s = discovery_socket::Open();
    if (s == INVALID_SOCKET)
        return kNicSocketFailed;
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    int result = Sweep(request, s, found).Run();
    closesocket(s);
    return result;
}
