/*
 * Simulates a network printer on an IPv4 address of its own. A TCP listener on 9100 feeds received
 * bytes to a PrinterEngine under lock_ and sends back its replies, while a UDP receiver answers
 * configuration-protocol requests with what ConfigAnswer builds. Start opens the sockets,
 * registers the printer in a process-wide address map and launches its threads; Stop clears
 * running_, unregisters, joins the serving threads and delayed work, and only then closes the
 * sockets. Printers may share one UDP receiver, so each ServeUdp routes a datagram by its
 * destination to the owning printer's Hear, and BroadcastListener hands broadcasts to every
 * printer's AnswerBroadcast.
 */
#include "sim/net_printer.h"

#include "sim/addressed_datagram.h"

#include <cstring>
#include <map>

namespace sim {

namespace {

// The printers serving unicast in this process, by address (network order).
std::map<uint32_t, NetPrinter*> runningPrinters;

// A function-local static, so the lock is constructed on first use whatever the order of static
// initialization; every access to runningPrinters in this file holds it.
std::mutex& RunningPrinters() {
    static std::mutex lock;
    return lock;
}

// Held with RunningPrinters(); null for an address no printer here has.
NetPrinter* RunningPrinter(uint32_t address) {
    auto it = runningPrinters.find(address);
    return it == runningPrinters.end() ? nullptr : it->second;
}

constexpr unsigned short kRawPort = 9100;
// Data length of the information answer; InfoBlock writes offsets up to 61.
constexpr int kInfoBlockLength = 62;
constexpr int kDetail1Length = 40;
// SplitDatagrams cuts answers here: the 10 bytes copied from the request, then status, length and
// data.
constexpr int kSplitAt = 10;
constexpr int kPollMs = 100; // how often the serving loops look at Stop
// The model reply's fixed bytes before its digit.
const std::string kModelReplyHead("\x37\x27\x31\x32\x37\x1F", 6);

// Waits at most kPollMs, so a loop that finds nothing to read rechecks running_ at that interval.
bool Readable(SOCKET s) {
    return Ready(s, false, kPollMs);
}

// The port is taken in host order and converted with htons; inet_addr gives INADDR_NONE for a
// string it cannot parse.
sockaddr_in At(const std::string& address, unsigned short port) {
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = inet_addr(address.c_str());
    return where;
}

bool Bind(SOCKET s, const sockaddr_in& where) {
    BOOL on = TRUE;
    // Lets several sockets in the process share a port, such as each printer's 3289 receiver and
    // the BroadcastListener's wildcard bind, and lets Listen rebind 9100 after a restart; the
    // option's result is not checked.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    return bind(s, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

// Zero-filled 62 bytes: the name in 0-31, cut at 32 bytes (the default "NQ-E7310" fills 0-7);
// Hardware at 36-37, Software at 38-39, Mac at 40-45, then the two extension bytes at 55 and 61;
// all other bytes stay zero.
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
    // Linger on with a zero timeout makes closesocket discard unsent data and send RST.
    linger abort = {1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof abort);
}

} // namespace

namespace {

// Big-endian: the bytes 0x00 0x20 give 32.
int Field16(const unsigned char* at) {
    return at[0] << 8 | at[1];
}

// A real interface answers only requests in the exact form: selector 0,
// status 0, and a data length that matches both the kind and the datagram.
bool WellFormedRequest(const unsigned char* request, int length) {
    // Header layout: "DRAXO" at 0-4, letter at 5, class at 6, the zero selector at 7, command at
    // 8-9, status at 10-11, data length at 12-13, data from 14; a 'C' request must therefore be
    // exactly 15 bytes.
    if (length < 14 || std::memcmp(request, "DRAXO", 5) != 0)
        return false;
    const int letter = request[5];
    const int dataLength = Field16(request + 12);
    if (request[7] != 0 || Field16(request + 10) != 0 || length != 14 + dataLength)
        return false;
    if (letter == 'P' || letter == 'Q')
        return dataLength == 0;
    return letter == 'C' && dataLength == 1;
}

} // namespace

// A ready query (Q, class 3, command 0x0020) with NotReady false yields the request's first 10
// bytes with 'q', status 00 00, length 00 01 and data 00: 15 bytes in all.
std::string ConfigAnswer(const NetPrinterOptions& o, const unsigned char* request, int length) {
    if (!WellFormedRequest(request, length))
        return "";
    const char letter = static_cast<char>(request[5]);
    const int requestClass = request[6];
    const int command = Field16(request + 8);
    int status = 0;
    std::string data;
    if ((letter == 'P' || letter == 'Q') && requestClass == 0 && command == 0) {
        // Only the information answer carries a configured status; every other answer has status
        // 0.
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
    } else if (letter == 'C' && requestClass == 3 && command == 0x0015) {
        // Echoes the request's one data byte, which WellFormedRequest guarantees is at index 14.
        data.assign(1, static_cast<char>(request[14]));
    } else {
        return "";
    }
    std::string answer(reinterpret_cast<const char*>(request), 10);
    // Lowercases the letter: 'P' becomes 'p', 'Q' 'q', 'C' 'c'.
    answer[5] = static_cast<char>(letter - 'A' + 'a');
    // Status and length are written big-endian, as Field16 reads them: InfoStatus 0xE000 gives E0
    // 00, the 62-byte block gives 00 3E.
    answer += static_cast<char>(status >> 8);
    answer += static_cast<char>(status);
    answer += static_cast<char>(data.size() >> 8);
    answer += static_cast<char>(data.size());
    return answer + data;
}

// The engine keeps its own copy of options.Engine, so a model changed by a restart shows in
// Model() but not in options_.Engine.
NetPrinter::NetPrinter(const NetPrinterOptions& options)
    : options_(options), engine_(options.Engine) {}

NetPrinter::~NetPrinter() {
    // Stop tolerates a printer that never started: nothing is joinable and every socket is
    // INVALID_SOCKET.
    Stop();
}

bool NetPrinter::Listen() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // Set on the listener so the accepted connections take over the small buffer.
    if (options_.ReadPauseMs > 0) {
        // Taken over by the accepted connections: a window of a few KB.
        int size = 4096;
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size),
                   sizeof size);
    }
    if (!Bind(listener_, At(options_.Address, kRawPort)) ||
        listen(listener_, options_.TcpDeaf ? 1 : 4) != 0) {
        closesocket(listener_);
        listener_ = INVALID_SOCKET;
        return false;
    }
    return true;
}

// A port whose accept queue is full drops every new SYN, as a firewall
// would: the caller's connect neither succeeds nor is refused.
bool NetPrinter::FillBacklog() {
    const sockaddr_in port = At(options_.Address, kRawPort);
    // While the queue has room each connect completes within 300 ms; the first that does not shows
    // the queue is full. All sockets stay in backlog_ to keep it occupied until Stop, and false
    // means 64 connections all got through.
    for (int n = 0; n < 64; ++n) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        SetNonBlocking(s);
        connect(s, reinterpret_cast<const sockaddr*>(&port), sizeof port);
        backlog_.push_back(s);
        if (!Ready(s, true, 300))
            return true;
    }
    return false;
}

// An early false return leaves the sockets already opened and running_ false; Stop, also run by
// the destructor, closes them.
bool NetPrinter::Start() {
    udp_ = socket(AF_INET, SOCK_DGRAM, 0);
    // Without ServeUnicast the socket takes an ephemeral port and receives nothing; broadcast
    // answers then go out through the listener's socket.
    if (!Bind(udp_, At(options_.Address, options_.ServeUnicast ? kProtocolPort : 0)))
        return false;
    if (!options_.ImpostorAddress.empty()) {
        impostor_ = socket(AF_INET, SOCK_DGRAM, 0);
        if (!Bind(impostor_, At(options_.ImpostorAddress, options_.ImpostorPort)))
            return false;
    }
    if (options_.ServeTcp && !Listen())
        return false;
    if (options_.ServeTcp && options_.TcpDeaf && !FillBacklog())
        return false;
    // Set before the threads start, or their loops would exit at once; a deaf printer gets no TCP
    // thread, so nothing ever accepts.
    running_ = true;
    if (options_.ServeTcp && !options_.TcpDeaf)
        tcpThread_ = std::thread(&NetPrinter::ServeTcp, this);
    if (options_.ServeUnicast) {
        // Its result is ignored: where destinations are not reported, ServeUdp sees 0 and answers
        // as this printer.
        ReportDestinations(udp_);
        {
            std::lock_guard<std::mutex> hold(RunningPrinters());
            // Keyed by the network-order address; a second printer on the same address replaces
            // the entry, and Stop removes an entry only if it is this printer's.
            runningPrinters[inet_addr(options_.Address.c_str())] = this;
        }
        udpThread_ = std::thread(&NetPrinter::ServeUdp, this);
    }
    return true;
}

void NetPrinter::Stop() {
    // Cleared first, so each serving loop ends within about kPollMs and pending Later waits stop
    // short.
    running_ = false;
    {
        // No other printer's receiver hands it a datagram from now on.
        std::lock_guard<std::mutex> hold(RunningPrinters());
        auto it = runningPrinters.find(inet_addr(options_.Address.c_str()));
        if (it != runningPrinters.end() && it->second == this)
            runningPrinters.erase(it);
    }
    // Sockets are closed only after every thread is joined, so no loop uses a closed handle.
    if (tcpThread_.joinable())
        tcpThread_.join();
    if (udpThread_.joinable())
        udpThread_.join();
    std::vector<std::thread> later;
    {
        std::lock_guard<std::mutex> hold(laterLock_);
        // Swapped out under laterLock_ so the joins run without holding it.
        later.swap(later_);
    }
    for (std::thread& work : later)
        work.join();
    for (SOCKET s : backlog_)
        closesocket(s);
    backlog_.clear();
    // Resetting each handle makes a second Stop, for example from the destructor, close nothing
    // twice.
    for (SOCKET* s : {&listener_, &udp_, &impostor_}) {
        if (*s != INVALID_SOCKET)
            closesocket(*s);
        *s = INVALID_SOCKET;
    }
}

bool NetPrinter::Deaf() const {
    // Compares through a signed difference so the tick counter's wraparound does no harm: with
    // deafUntil_ 1000 and the tick 400, 400 - 1000 is -600 and the printer is deaf.
    return static_cast<LONG>(GetTickCount() - deafUntil_.load()) < 0;
}

// Serves one connection at a time: the next accept waits until ServeConnection returns.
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

// Sends as fast as the peer takes, until it goes away or the printer stops.
void NetPrinter::FloodConnection(SOCKET connection) {
    // Writes 64 KiB pieces; polling for writability with kPollMs lets the loop notice Stop.
    const std::string piece(64 * 1024, 'F');
    while (running_) {
        if (!Ready(connection, true, kPollMs))
            continue;
        if (send(connection, piece.data(), static_cast<int>(piece.size()), 0) <= 0)
            return;
    }
}

void NetPrinter::ServeConnection(SOCKET connection) {
    if (options_.TcpFlood) {
        FloodConnection(connection);
        return;
    }
    char buffer[4096];
    bool paused = false;
    while (running_) {
        // While the host is quiet the engine may chatter; a failed send ends the connection.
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
            // The engine and datagrams_ are shared with the accessor methods on other threads,
            // hence lock_; comparing Identifies before and after tells whether this input held an
            // identify command.
            std::lock_guard<std::mutex> hold(lock_);
            int identifiesBefore = engine_.Identifies();
            reply = engine_.Feed(buffer, got);
            restarted = engine_.TakeRestart();
            identified = engine_.Identifies() > identifiesBefore;
        }
        // Checked before the restart, so an identify reply still goes out and the connection ends
        // in a reset.
        if (identified && options_.ResetAfterIdentify) {
            SendReply(connection, reply);
            ResetOnClose(connection);
            return;
        }
        if (restarted) {
            ++restarts_;
            // With RestartMs 3000, ServeTcp does not listen again for three seconds, and Answer
            // ignores UDP requests for that long too. Closing listener_ here is safe because
            // ServeConnection runs on the TCP thread that uses it.
            deafUntil_ = GetTickCount() + options_.RestartMs;
            closesocket(listener_);
            listener_ = INVALID_SOCKET;
            return;
        }
        if (reply.empty())
            continue;
        // Only the first reply is followed by the pause; with the 4096-byte buffer from Listen,
        // the host's writes stall meanwhile. Later replies take the normal path.
        if (options_.ReadPauseMs > 0 && !paused) {
            SendReply(connection, reply);
            paused = true;
            Sleep(options_.ReadPauseMs);
            continue;
        }
        if (options_.DropMidReply) {
            // Sends the first half rounded down: 4 bytes of a 9-byte reply.
            send(connection, reply.data(), static_cast<int>(reply.size() / 2), 0);
            return;
        }
        // Searched anywhere in the reply, so a status block sent first does not hide the model
        // reply.
        size_t model = reply.find(kModelReplyHead);
        if (options_.EndlessModelReplyMs > 0 && model != std::string::npos) {
            SendEndlessModelReply(connection, reply, model);
            return;
        }
        SendReply(connection, reply);
    }
}

void NetPrinter::SendEndlessModelReply(SOCKET connection, const std::string& reply, size_t model) {
    // Head plus digit: with the head at offset 4, behind a four-byte status block, the first 11
    // bytes go out, then one 'A' each interval.
    std::string begun = reply.substr(0, model + kModelReplyHead.size() + 1); // head and digit
    if (send(connection, begun.data(), static_cast<int>(begun.size()), 0) < 0)
        return;
    while (running_) {
        Sleep(options_.EndlessModelReplyMs);
        if (send(connection, "A", 1, 0) < 0)
            return;
    }
}

void NetPrinter::SendReply(SOCKET connection, const std::string& reply) {
    // Send results are ignored; with TrickleMs 50 a 10-byte reply takes about 500 ms.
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
        uint32_t destination = 0;
        // The destination is 0 where the system does not report it.
        int got = ReceiveAddressed(udp_, buffer, sizeof buffer, &from, &destination);
        if (got <= 0)
            continue;
        // The printer the datagram was sent to hears it, whichever of the
        // shared receivers took it; one sent where no printer is goes
        // unanswered, as on a network.
        std::lock_guard<std::mutex> hold(RunningPrinters());
        NetPrinter* owner = RunningPrinter(destination);
        if (!owner && destination != 0 && destination != inet_addr(options_.Address.c_str()))
            continue;
        (owner ? owner : this)->Hear(std::string(buffer, got), from);
    }
}

void NetPrinter::Hear(const std::string& request, const sockaddr_in& from) {
    const int got = static_cast<int>(request.size());
    {
        std::lock_guard<std::mutex> hold(lock_);
        datagrams_.push_back(request);
    }
    // Sent at once from the impostor socket, before the real Answer, which may be delayed; it
    // bypasses Deaf, NoUdpAnswer, IgnoreReadyFirst and the answer faults.
    if (impostor_ != INVALID_SOCKET) {
        // The impostor always claims a ready printer.
        NetPrinterOptions healthy = options_;
        healthy.NotReady = false;
        std::string answer =
            ConfigAnswer(healthy, reinterpret_cast<const unsigned char*>(request.data()), got);
        if (!answer.empty())
            sendto(impostor_, answer.data(), static_cast<int>(answer.size()), 0,
                   reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
    Answer(request, from, options_.AnswerDelayMs, udp_);
}

// A printer still starting up, or one whose answers a lossy link eats,
// the same way every run.
bool NetPrinter::IgnoresThisReadyQuery(const std::string& request) {
    // Matches the header of the ready query answered by ConfigAnswer: Q, class 3, selector 0,
    // command 0x0020.
    const std::string ready("DRAXOQ\3\0\0\x20", 10);
    return request.compare(0, ready.size(), ready) == 0 &&
           ++readyQueries_ <= options_.IgnoreReadyFirst;
}

void NetPrinter::Answer(const std::string& request, const sockaddr_in& to, int delayMs,
                        SOCKET via) {
    // Deaf is checked first, so ready queries during a restart do not use up the IgnoreReadyFirst
    // count.
    if (Deaf() || options_.NoUdpAnswer || IgnoresThisReadyQuery(request))
        return;
    std::string answer = ConfigAnswer(
        options_, reinterpret_cast<const unsigned char*>(request.data()), (int)request.size());
    if (answer.empty())
        return;
    if (delayMs <= 0)
        SendAnswer(answer, to, via);
    else
        Later(delayMs, [this, answer, to, via] { SendAnswer(answer, to, via); });
}

void NetPrinter::SendAnswer(std::string answer, const sockaddr_in& to, SOCKET via) {
    // Counts every answer sent: with TruncateFirst 1 and ShortDataFirst 2, answer 1 is cut to 10
    // bytes, answers 2 and 3 lose their last byte, answer 4 is whole. The answer is taken by
    // value, so this does not touch the caller's.
    int n = ++answered_;
    if (n <= options_.TruncateFirst)
        answer.resize(10);
    else if (n <= options_.TruncateFirst + options_.ShortDataFirst && answer.size() > 14)
        answer.pop_back();
    if (options_.Oversize)
        SendDatagram(answer + std::string(2000, '\0'), to, via);
    if (options_.Noise) {
        // Pairs with no request: an information-answer letter, or a
        // command no request carries.
        std::string otherLetter = answer;
        otherLetter[5] = 'i';
        std::string otherCommand = answer;
        otherCommand[8] = otherCommand[9] = '\xFF';
        // Odd answers get the stray letter, even ones command 0xFFFF; the 13-byte piece stops just
        // short of the 14-byte header.
        SendDatagram(n % 2 ? otherLetter : otherCommand, to, via);
        SendDatagram(answer.substr(0, 13), to, via);
    }
    // A 10-byte truncated answer is not split.
    if (options_.SplitDatagrams && answer.size() > kSplitAt) {
        SendDatagram(answer.substr(0, kSplitAt), to, via);
        SendDatagram(answer.substr(kSplitAt), to, via);
        return;
    }
    SendDatagram(answer, to, via);
}

void NetPrinter::SendDatagram(const std::string& bytes, const sockaddr_in& to, SOCKET via) {
    sendto(via, bytes.data(), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Runs work after the delay on a thread of its own; Stop cuts the wait short
// and waits for it.
void NetPrinter::Later(int delayMs, std::function<void()> work) {
    std::lock_guard<std::mutex> hold(laterLock_);
    // Each call adds a thread, and these are joined only in Stop; with delay 0 the work starts at
    // once, and the unsigned tick difference stays right across wraparound.
    later_.emplace_back([this, delayMs, work] {
        DWORD start = GetTickCount();
        while (running_ && GetTickCount() - start < static_cast<DWORD>(delayMs))
            Sleep(5);
        if (running_)
            work();
    });
}

// A datagram a millisecond that looks like an answer but pairs with no
// request: the letter of a query answer, class 3, command 0xFFFF.
void NetPrinter::Flood(const sockaddr_in& to, SOCKET via) {
    const std::string noise = std::string("DRAXOq\3\0\xFF\xFF\0\0\0\0", 14);
    DWORD start = GetTickCount();
    // Runs on a Later thread, so it ends early once running_ is cleared.
    while (running_ && GetTickCount() - start < static_cast<DWORD>(options_.FloodMs)) {
        SendDatagram(noise, to, via);
        Sleep(1);
    }
}

// Runs on the BroadcastListener's thread, once per printer in turn, so an undelayed answer goes
// out before the next printer hears the request; the flood runs beside it on its own thread.
void NetPrinter::AnswerBroadcast(const std::string& request, const sockaddr_in& to,
                                 SOCKET listener) {
    const SOCKET via = options_.ServeUnicast ? udp_ : listener;
    {
        std::lock_guard<std::mutex> hold(lock_);
        datagrams_.push_back(request);
    }
    if (options_.FloodMs > 0)
        Later(0, [this, to, via] { Flood(to, via); });
    Answer(request, to, options_.DiscoveryDelayMs, via);
}

// The accessors take lock_ because the TCP thread feeds the engine, and they return copies.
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

// The engine's model, which changes on a restart.
int NetPrinter::Model() {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_.Model();
}

bool BroadcastListener::Start() {
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_port = htons(kProtocolPort);
    any.sin_addr.s_addr = INADDR_ANY;
    // Coexists with the printers' per-address binds on 3289 because Bind sets SO_REUSEADDR; on
    // failure socket_ stays open until Stop.
    if (!Bind(socket_, any))
        return false;
    running_ = true;
    thread_ = std::thread(&BroadcastListener::Serve, this);
    return true;
}

void BroadcastListener::Stop() {
    running_ = false;
    // Joined before the socket is closed, so Serve never reads a closed handle.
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
        SockLen fromLength = sizeof from;
        int got = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                           &fromLength);
        if (got <= 0)
            continue;
        ++requests_;
        std::string request(buffer, got);
        // Every datagram is counted and passed on unparsed, in vector order; each printer's
        // ConfigAnswer decides whether to answer.
        for (NetPrinter* printer : printers_)
            printer->AnswerBroadcast(request, from, socket_);
    }
}

} // namespace sim
