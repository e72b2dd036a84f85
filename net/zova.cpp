#include "net/zova.h"

#include "port/class_wide.h"
#include "port/failure_cause.h"
#include "port/locked.h"

#include "seam/clock.h"
#include "seam/threads.h"

#include <cstdio>
#include <cstring>

namespace {

// One event per answer kind, index 1 to 6; manual reset. Class-wide, made
// by the first client and closed by the last.
struct AnswerEvents {
    AnswerEvents() {
        for (int e = 1; e <= 6; ++e)
            Event[e] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~AnswerEvents() {
        for (int e = 1; e <= 6; ++e)
            if (Event[e])
                CloseHandle(Event[e]);
    }
    HANDLE Event[7] = {};
};
TClassWide<AnswerEvents> answerEvents;

struct Pairing {
    char Letter;
    int Class;
    int Selector;
    int Command;
    int Event;
};

const Pairing kPairings[] = {
    {'c', 3, 0, 0x0015, kEventControl15}, {'q', 3, 0, 0x0020, kEventReady},
    {'q', 3, 0, 0x0000, kEventDetail0},   {'q', 3, 0, 0x0001, kEventDetail1},
    {'c', 3, 0, 0x0012, kEventControl12}, {'q', 0, 0, 0x0000, kEventInformation},
};

// How long destruction waits for the worker to end, as a transport's Close
// waits for its workers.
constexpr DWORD kWorkerEndLimitMs = 5000;

static_assert(kConfigPort == 3289 && TZOVA::kAnswerTimeLimitMs == 3000, "the texts below say so");
const char kNoAnswer[] = "no answer on UDP 3289 within 3 s";
const char kStrangerAnswered[] = "an answer came from another address";

bool LooksLikeAnswer(const BYTE* datagram, int length) {
    return length >= 5 && std::memcmp(datagram, "DRAXO", 5) == 0;
}

bool AnsweredSingleByte(int status, int length, const BYTE* data, BYTE expected) {
    return status == kStatusBasic && length == 1 && data[0] == expected;
}

} // namespace

volatile bool TZOVA::Listing = false;

TZOVA::TZOVA() {
    InitializeCriticalSection(&slotLock_);
    Socket = socket(AF_INET, SOCK_DGRAM, 0);
    events_ = answerEvents.Acquire().Event;
    // The worker sleeps on this until a datagram waits, also before the
    // first request has bound the socket (when a receive would fail at once).
    readable_ = WSACreateEvent();
    WSAEventSelect(Socket, readable_, FD_READ);
    Worker = new TUdpRecvThread(this, Socket, readable_);
    Worker->Resume();
    Listing = false;
}

TZOVA::~TZOVA() {
    // The worker ends before the socket it reads goes away. It looks for the
    // stop between datagrams, so a flood cannot keep it; should it still not
    // end in time, it is left allocated rather than freed under itself: once
    // asked to stop it touches nothing but its own object.
    Worker->RequestStop();
    WSASetEvent(readable_);
    Worker->Resume();
    if (Worker->WaitFor(kWorkerEndLimitMs))
        delete Worker;
    Worker = nullptr;
    shutdown(Socket, SD_BOTH);
    closesocket(Socket);
    Socket = INVALID_SOCKET;
    WSACloseEvent(readable_);
    events_ = nullptr;
    answerEvents.Release();
    DeleteCriticalSection(&slotLock_);
}

void TZOVA::SetTarget(Ipv4Address address) {
    Target = address;
    targetAddress_ = address.NetworkOrder();
}

bool TZOVA::FromTarget(const sockaddr_in& sender) const {
    return sender.sin_addr.s_addr == targetAddress_ && sender.sin_port == htons(kConfigPort);
}

int TZOVA::SendToTarget(const BYTE* bytes, int length) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kConfigPort);
    to.sin_addr.s_addr = Target.NetworkOrder();
    int sent = sendto(Socket, reinterpret_cast<const char*>(bytes), length, 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == SOCKET_ERROR ? 0 : sent;
}

int TZOVA::Broadcast(const BYTE* bytes, int length) {
    BOOL on = TRUE;
    setsockopt(Socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kConfigPort);
    to.sin_addr.s_addr = INADDR_BROADCAST;
    int sent = sendto(Socket, reinterpret_cast<const char*>(bytes), length, 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == SOCKET_ERROR)
        return 0;
    BOOL off = FALSE;
    setsockopt(Socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&off), sizeof off);
    return sent;
}

void TZOVA::StoreAnswer(int kind, int status, int length, const BYTE* data) {
    {
        Locked hold(slotLock_);
        AnswerKind = kind;
        AnswerStatus = status;
        AnswerLength = length;
        if (length >= 0 && length <= kAnswerDataLimit)
            std::memcpy(AnswerData, data, length);
    }
    SetEvent(events_[kind]);
}

void TZOVA::TakeAnswer(int kind, int* status, int* length, BYTE* data) {
    Locked hold(slotLock_);
    if (AnswerKind != kind) {
        AnswerKind = -1;
        *status = -1;
        *length = -1;
        data[0] = 0;
        return;
    }
    *status = AnswerStatus;
    *length = AnswerLength;
    if (AnswerLength >= 0 && AnswerLength <= kAnswerDataLimit)
        std::memcpy(data, AnswerData, AnswerLength);
}

bool TZOVA::Ask(int event, const ConfigRequest& request, int* status, int* length, BYTE* data) {
    ResetEvent(events_[event]);
    Worker->RestartParser();
    strangerAnswered_ = false;
    // A failed send is noticed only as the wait running out.
    SendToTarget(request.Bytes, request.Length);
    if (WaitForSingleObject(events_[event], kAnswerTimeLimitMs) != WAIT_OBJECT_0) {
        // An answer from elsewhere (a stale address, a second interface
        // on the printer, a device that took the address) says more than
        // the silence.
        NoteFailureCause(strangerAnswered_ ? kStrangerAnswered : kNoAnswer);
        return false;
    }
    TakeAnswer(event, status, length, data);
    return true;
}

int TZOVA::QueryReady() {
    int status, length;
    BYTE data[kAnswerDataLimit];
    if (!Ask(kEventReady, ReadyQuery(), &status, &length, data))
        return -1;
    return AnsweredSingleByte(status, length, data, 0) ? 1 : 0;
}

int TZOVA::QueryInformation(BYTE* data, int* length) {
    int status;
    if (!Ask(kEventInformation, InformationQuery(), &status, length, data))
        return -1;
    if (status == kStatusBasic)
        return 0;
    if (status == kStatusExtended)
        return 1;
    return -1;
}

int TZOVA::QueryDetail0(BYTE* data, int* length) {
    int status;
    if (!Ask(kEventDetail0, DetailQuery0(), &status, length, data))
        return 0;
    return status == kStatusBasic ? 1 : 0;
}

int TZOVA::QueryDetail1(BYTE* data, int* length) {
    int status;
    if (!Ask(kEventDetail1, DetailQuery1(), &status, length, data))
        return 0;
    return status == kStatusBasic ? 1 : 0;
}

int TZOVA::SendControl12() {
    int status, length;
    BYTE data[kAnswerDataLimit];
    if (!Ask(kEventControl12, Control12(), &status, &length, data))
        return 0;
    return AnsweredSingleByte(status, length, data, 0) ? 1 : 0;
}

int TZOVA::SendControl15(int on) {
    BYTE sent = on ? 1 : 0;
    int status, length;
    BYTE data[kAnswerDataLimit];
    if (!Ask(kEventControl15, Control15(sent), &status, &length, data))
        return 0;
    return AnsweredSingleByte(status, length, data, sent) ? 1 : 0;
}

int TZOVA::ListInterfaces() {
    Listing = true;
    ConfigRequest request = DiscoveryRequest();
    Broadcast(request.Bytes, request.Length);
    seam::SleepMs(kAnswerTimeLimitMs);
    Listing = false;
    return 1;
}

void TUdpRecvThread::Execute() {
    while (!StopRequested) {
        seam::ThreadCalls().WaitForSingleObject(readable_, INFINITE);
        if (StopRequested)
            break;
        // Reset before reading: a datagram that comes after the last read
        // signals again.
        WSAResetEvent(readable_);
        ReadWaitingDatagrams();
    }
}

void TUdpRecvThread::ReadWaitingDatagrams() {
    BYTE datagram[kAnswerDataLimit];
    // A sender that keeps the socket full must not keep the worker from its
    // stop.
    while (!StopRequested) {
        sockaddr_in sender = {};
        int senderLength = sizeof sender;
        int got = recvfrom(Socket, reinterpret_cast<char*>(datagram), sizeof datagram, 0,
                           reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (got > 0) {
            Take(datagram, got, sender);
            continue;
        }
        if (got == 0)
            continue;
        // An over-long datagram, or a port-unreachable notice for an earlier
        // request, concerns that one datagram only; anything else (nothing
        // left to read included) waits for the next signal.
        int error = WSAGetLastError();
        if (error != WSAEMSGSIZE && error != WSAECONNRESET)
            return;
    }
}

void TUdpRecvThread::Take(const BYTE* datagram, int length, const sockaddr_in& sender) {
    auto* client = static_cast<TZOVA*>(Owner);
    // A listing hears every interface; a request only the printer it asked.
    bool listing = TZOVA::Listing;
    if (!listing && !client->FromTarget(sender)) {
        if (LooksLikeAnswer(datagram, length))
            client->StrangerAnswered();
        return;
    }
    if (restartParser_.exchange(false))
        Parser.Restart();
    for (int i = 0; i < length; ++i) {
        if (Parser.Feed(datagram[i]) && !StopRequested)
            Deliver();
    }
    if (listing)
        ListIfInterface(sender);
}

void TUdpRecvThread::Deliver() {
    for (const Pairing& row : kPairings) {
        if (Parser.Kind == row.Letter && Parser.Class == row.Class &&
            Parser.Selector == row.Selector && Parser.Command == row.Command) {
            static_cast<TZOVA*>(Owner)->StoreAnswer(row.Event, Parser.Status, Parser.Length,
                                                    Parser.Data);
            return;
        }
    }
}

void TUdpRecvThread::ListIfInterface(const sockaddr_in& sender) {
    const TAnswerParser& p = Parser;
    if (p.Kind != 'p' || p.Class != 0 || p.Selector != 0 || p.Command != 0)
        return;
    bool basic = p.Status == kStatusBasic && std::memcmp(p.Data, "NQ-E", 4) == 0;
    bool extended = p.Status == kStatusExtended && p.Data[deviceinfo::kExtensionMarker] == 4;
    if (!basic && !extended)
        return;
    std::printf("  Ethernet Port     %s   %s   Hard:%s Soft:%s\n",
                Ipv4Address::FromNetworkOrder(sender.sin_addr.s_addr).Dotted().c_str(),
                deviceinfo::MacText(p.Data).c_str(),
                deviceinfo::VersionText(p.Data, deviceinfo::kHardwareVersion).c_str(),
                deviceinfo::VersionText(p.Data, deviceinfo::kSoftwareVersion).c_str());
    std::fflush(stdout);
}
