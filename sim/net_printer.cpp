#include "sim/net_printer.h"

#include <cstring>

namespace sim {

namespace {

constexpr unsigned short kRawPort = 9100;
constexpr unsigned short kConfigPort = 3289;
constexpr int kInfoBlockLength = 62;
constexpr int kDetail1Length = 40;
constexpr int kSplitAt = 10;
const timeval kPoll = {0, 100 * 1000}; // how often the serving loops look at Stop

bool Readable(SOCKET s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval limit = kPoll;
    return select(0, &set, nullptr, nullptr, &limit) > 0;
}

sockaddr_in At(const std::string& address, unsigned short port) {
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = inet_addr(address.c_str());
    return where;
}

bool Bind(SOCKET s, const sockaddr_in& where) {
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    return bind(s, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

std::string InfoBlock(const NetPrinterOptions& o) {
    std::string data(kInfoBlockLength, '\0');
    std::memcpy(&data[0], o.InterfaceName.data(),
                o.InterfaceName.size() < 32 ? o.InterfaceName.size() : 32);
    data[36] = o.Hardware[0];
    data[37] = o.Hardware[1];
    data[38] = o.Software[0];
    data[39] = o.Software[1];
    std::memcpy(&data[40], o.Mac, 6);
    data[55] = o.ExtensionByte1;
    data[61] = o.ExtensionMarker;
    return data;
}

// Makes the coming close a reset (RST) rather than an orderly end: what a
// printer that loses power, or a middlebox that drops the flow, does.
void ResetOnClose(SOCKET connection) {
    linger abort = {1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof abort);
}

} // namespace

std::string ConfigAnswer(const NetPrinterOptions& o, const unsigned char* request, int length) {
    if (length < 14 || std::memcmp(request, "DRAXO", 5) != 0 || request[5] < 'A' ||
        request[5] > 'Z')
        return "";
    const char letter = static_cast<char>(request[5]);
    const int requestClass = request[6];
    const int command = request[8] << 8 | request[9];
    int status = 0;
    std::string data;
    if ((letter == 'P' || letter == 'Q') && requestClass == 0 && command == 0) {
        status = o.InfoStatus;
        data = InfoBlock(o);
    } else if (letter == 'Q' && requestClass == 3 && command == 0x0000) {
        data = std::string("\0", 1) + static_cast<char>(o.DetailMarker);
    } else if (letter == 'Q' && requestClass == 3 && command == 0x0001) {
        data.assign(kDetail1Length, '\0');
        std::memcpy(&data[6], o.DetailKind.data(),
                    o.DetailKind.size() < 4 ? o.DetailKind.size() : 4);
        data[38] = static_cast<char>(o.DetailMarker);
    } else if (letter == 'Q' && requestClass == 3 && command == 0x0020) {
        data.assign(1, o.NotReady ? '\x01' : '\0');
    } else if (letter == 'C' && requestClass == 3 && command == 0x0012) {
        data.assign(1, '\0');
    } else if (letter == 'C' && requestClass == 3 && command == 0x0015 && length >= 15) {
        data.assign(1, static_cast<char>(request[14]));
    } else {
        return "";
    }
    std::string answer(reinterpret_cast<const char*>(request), 10);
    answer[5] = static_cast<char>(letter - 'A' + 'a');
    answer += static_cast<char>(status >> 8);
    answer += static_cast<char>(status);
    answer += static_cast<char>(data.size() >> 8);
    answer += static_cast<char>(data.size());
    return answer + data;
}

NetPrinter::NetPrinter(const NetPrinterOptions& options)
    : options_(options), engine_(options.Engine) {}

NetPrinter::~NetPrinter() {
    Stop();
}

bool NetPrinter::Listen() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    if (!Bind(listener_, At(options_.Address, kRawPort)) || listen(listener_, 4) != 0) {
        closesocket(listener_);
        listener_ = INVALID_SOCKET;
        return false;
    }
    return true;
}

bool NetPrinter::Start() {
    udp_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (!Bind(udp_, At(options_.Address, options_.ServeUnicast ? kConfigPort : 0)))
        return false;
    if (options_.ServeTcp && !Listen())
        return false;
    running_ = true;
    if (options_.ServeTcp)
        tcpThread_ = std::thread(&NetPrinter::ServeTcp, this);
    if (options_.ServeUnicast)
        udpThread_ = std::thread(&NetPrinter::ServeUdp, this);
    return true;
}

void NetPrinter::Stop() {
    running_ = false;
    if (tcpThread_.joinable())
        tcpThread_.join();
    if (udpThread_.joinable())
        udpThread_.join();
    for (std::thread& late : lateAnswers_)
        late.join();
    lateAnswers_.clear();
    if (listener_ != INVALID_SOCKET)
        closesocket(listener_);
    if (udp_ != INVALID_SOCKET)
        closesocket(udp_);
    listener_ = udp_ = INVALID_SOCKET;
}

bool NetPrinter::Deaf() const {
    return static_cast<LONG>(GetTickCount() - deafUntil_.load()) < 0;
}

void NetPrinter::ServeTcp() {
    while (running_) {
        if (listener_ == INVALID_SOCKET) {
            // Restarting: nothing listens until the deaf time is over.
            if (Deaf() || !Listen())
                Sleep(10);
            continue;
        }
        if (!Readable(listener_))
            continue;
        SOCKET connection = accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET)
            continue;
        ++connections_;
        ServeConnection(connection);
        closesocket(connection);
    }
}

void NetPrinter::ServeConnection(SOCKET connection) {
    char buffer[4096];
    while (running_) {
        if (!Readable(connection)) {
            std::string chatter;
            {
                std::lock_guard<std::mutex> hold(lock_);
                chatter = engine_.IdleOutput();
            }
            if (!chatter.empty() && send(connection, chatter.data(), (int)chatter.size(), 0) < 0)
                return;
            continue;
        }
        int got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        std::string reply;
        bool restarted;
        bool identified;
        {
            std::lock_guard<std::mutex> hold(lock_);
            int identifiesBefore = engine_.Identifies();
            reply = engine_.Feed(buffer, got);
            restarted = engine_.TakeRestart();
            identified = engine_.Identifies() > identifiesBefore;
        }
        if (identified && options_.ResetAfterIdentify) {
            SendReply(connection, reply);
            ResetOnClose(connection);
            return;
        }
        if (restarted) {
            ++restarts_;
            deafUntil_ = GetTickCount() + options_.RestartMs;
            closesocket(listener_);
            listener_ = INVALID_SOCKET;
            return;
        }
        if (reply.empty())
            continue;
        if (options_.DropMidReply) {
            send(connection, reply.data(), static_cast<int>(reply.size() / 2), 0);
            return;
        }
        SendReply(connection, reply);
    }
}

void NetPrinter::SendReply(SOCKET connection, const std::string& reply) {
    if (options_.TrickleMs <= 0) {
        send(connection, reply.data(), static_cast<int>(reply.size()), 0);
        return;
    }
    for (char byte : reply) {
        Sleep(options_.TrickleMs);
        send(connection, &byte, 1, 0);
    }
}

void NetPrinter::ServeUdp() {
    char buffer[2048];
    while (running_) {
        if (!Readable(udp_))
            continue;
        sockaddr_in from = {};
        int fromLength = sizeof from;
        int got = recvfrom(udp_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                           &fromLength);
        if (got <= 0)
            continue;
        {
            std::lock_guard<std::mutex> hold(lock_);
            datagrams_.emplace_back(buffer, got);
        }
        if (Deaf() || options_.NoUdpAnswer)
            continue;
        std::string answer =
            ConfigAnswer(options_, reinterpret_cast<const unsigned char*>(buffer), got);
        if (!answer.empty())
            SendAnswer(answer, from);
    }
}

void NetPrinter::SendAnswer(const std::string& answer, const sockaddr_in& to) {
    const sockaddr* target = reinterpret_cast<const sockaddr*>(&to);
    if (options_.SplitDatagrams && answer.size() > kSplitAt) {
        sendto(udp_, answer.data(), kSplitAt, 0, target, sizeof to);
        sendto(udp_, answer.data() + kSplitAt, static_cast<int>(answer.size() - kSplitAt), 0,
               target, sizeof to);
        return;
    }
    sendto(udp_, answer.data(), static_cast<int>(answer.size()), 0, target, sizeof to);
}

void NetPrinter::AnswerBroadcast(const std::string& request, const sockaddr_in& to) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        datagrams_.push_back(request);
    }
    if (Deaf() || options_.NoUdpAnswer)
        return;
    std::string answer = ConfigAnswer(
        options_, reinterpret_cast<const unsigned char*>(request.data()), (int)request.size());
    if (answer.empty())
        return;
    if (options_.DiscoveryDelayMs <= 0) {
        SendAnswer(answer, to);
        return;
    }
    lateAnswers_.emplace_back([this, answer, to] {
        Sleep(options_.DiscoveryDelayMs);
        SendAnswer(answer, to);
    });
}

std::string NetPrinter::TcpReceived() {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_.Received();
}

std::vector<std::string> NetPrinter::Datagrams() {
    std::lock_guard<std::mutex> hold(lock_);
    return datagrams_;
}

std::string NetPrinter::Printed() {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_.Printed();
}

int NetPrinter::Model() {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_.Model();
}

bool BroadcastListener::Start() {
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_port = htons(kConfigPort);
    any.sin_addr.s_addr = INADDR_ANY;
    if (!Bind(socket_, any))
        return false;
    running_ = true;
    thread_ = std::thread(&BroadcastListener::Serve, this);
    return true;
}

void BroadcastListener::Stop() {
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    if (socket_ != INVALID_SOCKET)
        closesocket(socket_);
    socket_ = INVALID_SOCKET;
}

void BroadcastListener::Serve() {
    char buffer[2048];
    while (running_) {
        if (!Readable(socket_))
            continue;
        sockaddr_in from = {};
        int fromLength = sizeof from;
        int got = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                           &fromLength);
        if (got <= 0)
            continue;
        ++requests_;
        std::string request(buffer, got);
        for (NetPrinter* printer : printers_)
            printer->AnswerBroadcast(request, from);
    }
}

} // namespace sim
