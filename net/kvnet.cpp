#include "net/kvnet.h"

#include "port/failure_cause.h"
#include "port/flat_port.h"
#include "port/notify_windows.h"
#include "port/transport_makers.h"
#include "seam/clock.h"

#include <cstring>

namespace {

TClassWide<TWorkerQueues> queues;

// A printer that answers over UDP while its TCP port stays silent (a
// firewall, a printer still restarting) would hold a blocking connect for
// the system's whole SYN retry time. The limit leaves room for one lost SYN
// to be sent again.
constexpr long kConnectLimitSeconds = 5;

static_assert(kRawPrintPort == 9100 && kConnectLimitSeconds == 5, "the texts below say so");
const char kRefused[] = "TCP 9100 refused";
const char kNoTcpAnswer[] = "no TCP answer within 5 s";
const char kReset[] = "the connection was reset";

// What a failed connect or transfer tells about the printer's side.
void NoteSocketError(int error) {
    switch (error) {
    case WSAECONNREFUSED:
        NoteFailureCause(kRefused);
        break;
    case WSAECONNRESET:
        NoteFailureCause(kReset);
        break;
    default:
        break;
    }
}

bool ConnectWithin(SOCKET s, const sockaddr_in& to, long limitSeconds) {
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        const int refusal = WSAGetLastError();
        if (refusal != WSAEWOULDBLOCK) {
            NoteSocketError(refusal);
            return false;
        }
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        FD_ZERO(&failed);
        FD_SET(s, &failed);
        timeval limit = {limitSeconds, 0};
        const int ready = select(0, nullptr, &writable, &failed, &limit);
        int error = 0;
        int length = sizeof error;
        if (ready > 0)
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        if (ready == 0 || error == WSAETIMEDOUT)
            NoteFailureCause(kNoTcpAnswer);
        NoteSocketError(error);
        if (ready <= 0 || !FD_ISSET(s, &writable) || error != 0)
            return false;
    }
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    return true;
}

void SetText(TString& field, const std::string& text) {
    field.Assign(text.c_str());
}

TKVCCC* MakeEthernetTransport(int handle) {
    return new TKVNET(handle);
}

} // namespace

void InstallEthernetTransport() {
    SetTransportMaker(PORT_ETHERNET, MakeEthernetTransport);
}

int TTcpSendThread::WritePiece(const BYTE* data, int length) {
    int sent = send(Socket, reinterpret_cast<const char*>(data), length, 0);
    if (sent != SOCKET_ERROR)
        return sent;
    NoteSocketError(WSAGetLastError());
    return 0;
}

int TTcpRecvThread::ReadPiece(BYTE* buffer, int size) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Socket, &readable);
    timeval limit = {2, 0};
    if (select(0, &readable, nullptr, nullptr, &limit) == 0)
        return 0;
    int got = recv(Socket, reinterpret_cast<char*>(buffer), size, 0);
    // Only a reset is noted: an orderly end may be the
    // printer's restart after Set, or this side's own shutdown.
    if (got == SOCKET_ERROR)
        NoteSocketError(WSAGetLastError());
    // A closed or failed connection would read nothing at every turn: the
    // worker sleeps until Close stops it (or ResumeReceive wakes it).
    if (got <= 0)
        Suspend();
    return got;
}

TKVNET::TKVNET(int handle)
    : TWorkerTransport(handle, PORT_ETHERNET, queues, kDefaultSendBlockSize) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return;
    winsockStarted_ = true;
    if (data.wVersion != MAKEWORD(1, 1))
        return;
    Config = new TZOVA();
    Config->SetTarget(Address);
}

TKVNET::~TKVNET() {
    delete Config;
    Config = nullptr;
    Close();
    if (winsockStarted_)
        WSACleanup();
}

int TKVNET::Open() {
    if (OpenFlag)
        return 1;
    // Without a configuration client the printer cannot be asked whether it
    // is there, so no connection is tried.
    if (!Config || Config->QueryReady() == -1)
        return 0;
    Socket = socket(AF_INET, SOCK_STREAM, 0);
    if (Socket == INVALID_SOCKET)
        return 0;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kRawPrintPort);
    to.sin_addr.s_addr = Address.NetworkOrder();
    if (!ConnectWithin(Socket, to, kConnectLimitSeconds)) {
        closesocket(Socket);
        Socket = INVALID_SOCKET;
        return 0;
    }
    PostMessageA(PortTcpWindow(), kSocketNotifyMessage, static_cast<WPARAM>(Socket), FD_CONNECT);
    if (!StartWorkers(new TTcpSendThread(this, Socket, SendSide()),
                      new TTcpRecvThread(this, Socket, ReceiveSide()))) {
        closesocket(Socket);
        Socket = INVALID_SOCKET;
        return 0;
    }
    OpenFlag = 1;
    NotifyOpened();
    seam::SleepMs(100);
    return 1;
}

bool TKVNET::WaitUntilSent() {
    // A write only queues its bytes; they have reached the printer's
    // connection once the socket has taken them. A connection that was reset
    // takes nothing, so the wait is bounded by the write time-out.
    int pending = GetSendPending();
    const DWORD limit =
        WriteTotalConstant == 0 && WriteTotalMultiplier == 0
            ? kDefaultWriteTotalConstant
            : WriteTotalConstant + WriteTotalMultiplier * static_cast<DWORD>(pending);
    const DWORD start = seam::TickCount();
    while (pending > 0) {
        if (seam::TickCount() - start >= limit)
            return false;
        seam::SleepMs(1);
        pending = GetSendPending();
    }
    return true;
}

void TKVNET::PauseBeforeClose() {
    // Whatever is still queued after the write time-out is dropped with the
    // connection, and Close says so.
    WaitUntilSent();
    seam::SleepMs(100);
}

void TKVNET::PrepareClose() {
    WSAAsyncSelect(Socket, PortTcpWindow(), 0, 0);
    shutdown(Socket, SD_BOTH);
}

void TKVNET::CloseDevice(bool) {
    // A worker given up on may still be inside send or recv: the socket
    // stays its own until it ends.
    SOCKET socket = Socket;
    CloseWhenWorkersEnd([socket] { closesocket(socket); });
    Socket = INVALID_SOCKET;
    OpenFlag = 0;
}

void TKVNET::ForgetDevice() {
    if (Socket != INVALID_SOCKET)
        closesocket(Socket);
    Socket = INVALID_SOCKET;
}

int TKVNET::SendDeviceControl() {
    return Config ? Config->SendControl12() : 0;
}

int TKVNET::IsReady() {
    return Config && Config->QueryReady() == 1 ? 1 : 0;
}

int TKVNET::SetFlowControlBypass(int on) {
    return Config ? Config->SendControl15(on) : 0;
}

int TKVNET::SetConfig(const PORTCONFIG* config) {
    if (!config)
        return 0;
    Address = Ipv4Address::FromOctets(config->IpAddress);
    WriteTotalMultiplier = config->WriteTotalMultiplier;
    WriteTotalConstant = config->WriteTotalConstant;
    if (Config)
        Config->SetTarget(Address);
    if (!OpenFlag)
        SetDirectMode(config->DirectIo);
    return 1;
}

int TKVNET::GetDeviceInfo(void* record) {
    if (!Config)
        return 0;
    if (!record)
        return Config->ListInterfaces();
    return FillDeviceInfo(static_cast<NETINFO*>(record));
}

int TKVNET::FillDeviceInfo(NETINFO* info) {
    using namespace deviceinfo;
    SetText(info->Name, "");
    SetText(info->MacAddress, "");
    SetText(info->HardwareVersion, "");
    SetText(info->SoftwareVersion, "");
    info->HardwareVersionNumber = info->SoftwareVersionNumber = info->DetailFlag = 0;
    info->BasicInterface = 1;

    BYTE data[kAnswerDataLimit] = {};
    int length = 0;
    int form = Config->QueryInformation(data, &length);
    if (form == -1)
        return 0;
    auto fillIdentity = [&] {
        SetText(info->Name, Name(data));
        SetText(info->HardwareVersion, VersionText(data, kHardwareVersion));
        SetText(info->SoftwareVersion, VersionText(data, kSoftwareVersion));
        info->HardwareVersionNumber = VersionNumber(data, kHardwareVersion);
        info->SoftwareVersionNumber = VersionNumber(data, kSoftwareVersion);
        SetText(info->MacAddress, MacText(data));
    };
    if (form == 1 && data[kExtensionMarker] == 4) {
        info->BasicInterface = 0;
        fillIdentity();
    } else if (form == 0 && std::memcmp(data, "NQ-E", 4) == 0) {
        info->BasicInterface = 1;
        fillIdentity();
        int major = data[kHardwareVersion];
        SetText(info->KindCode, major == 1 ? "K11" : major == 2 ? "K12" : "K1X");
    }
    BYTE detail[kAnswerDataLimit] = {};
    if (info->BasicInterface == 1) {
        if (!Config->QueryDetail0(detail, &length))
            return 0;
        info->DetailFlag = detail[1] == 4 || detail[1] == 5 ? 1 : 0;
        return 1;
    }
    if (!Config->QueryDetail1(detail, &length))
        return 0;
    info->DetailFlag = detail[38] == 4 || detail[38] == 5 ? 1 : 0;
    const char* kind = std::memcmp(detail + 6, "NQ-R", 4) == 0   ? "K22"
                       : std::memcmp(detail + 6, "RIDB", 4) == 0 ? "K31"
                                                                 : "K2X";
    SetText(info->KindCode, kind);
    return 1;
}
