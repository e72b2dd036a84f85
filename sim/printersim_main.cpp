// printersim: simulated network printers for trying the utility without one.
#include "sim/net_printer.h"

#include "didezir_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Printed to stdout for --help and to stderr when any group ends up with no address. Each "--"
// opens a group that starts from default options, not from a copy of the group before it.
const char kHelp[] =
    "Usage: printersim [options] ADDRESS... [-- [options] ADDRESS...]...\n"
    "Simulates KV-X7310V printers, one per IPv4 ADDRESS (e.g. 127.0.0.2), each with\n"
    "raw printing on TCP port 9100 and the configuration protocol on UDP port 3289.\n"
    "Each group between \"--\" is a set of printers with options of its own (model,\n"
    "name, faults ...); --seconds and --broadcast count for all. MAC addresses count\n"
    "up from 02:00:5E:10:00:01 across all groups unless --mac says otherwise.\n"
    "\n"
    "  --model N          personality at start: 0 KV-X7310V, 1 KV-X7310III, 2 KV-X7310IV\n"
    "  --name TEXT        interface name reported (default NQ-E7310)\n"
    "  --name-hex HEX     the interface name as bytes, e.g. 4e5122e9 (quotes, controls,\n"
    "                     bytes from 0x80)\n"
    "  --printer-name-hex HEX  the name the printer itself answers, as bytes\n"
    "                     (default the personality's own name)\n"
    "  --extended         report the extended information form\n"
    "  --status HEX       status of the information answer (default 0000, E000 extended)\n"
    "  --marker N         interface-kind marker byte of the extended form (default 4)\n"
    "  --late-ms N        answer discovery requests N ms late\n"
    "  --restart-ms N     time a restarting printer stays deaf (default 3000)\n"
    "  --count N          N printers on consecutive addresses from the first ADDRESS\n"
    "  --mac XX:XX:XX:XX:XX:XX  the group's first MAC address; the others count up\n"
    "  --broadcast        also answer discovery broadcasts (listens on 0.0.0.0:3289)\n"
    "  --no-tcp           configuration protocol only\n"
    "  --seconds N        run N seconds, then print the log and end (default: until Enter)\n"
    "  --fault NAME       silent, no-udp, not-ready, xon-xoff, status-first, long-text,\n"
    "                     trickle, split, garbage, drop, refuse-model, wrong-identify,\n"
    "                     endless-status (after a restart: status blocks, without end),\n"
    "                     reset-after-identify (the identify reply, then a reset),\n"
    "                     endless-model-reply (the model reply begins, then one byte\n"
    "                     every 15 s, never its end)\n"
    "  --read-back HEX    after a restart, the model read-back carries this byte\n"
    "\n"
    "Hostile network:\n"
    "  --truncate-first N   the first N answers end after their command number\n"
    "  --short-data-first N the first N answers lack their last data byte\n"
    "  --answer-late-ms N   answer every unicast request N ms late\n"
    "  --impostor ADDR[:PORT] another sender answers every unicast request first\n"
    "  --noise              a non-pairing and a 13-byte datagram with every answer\n"
    "  --oversize           a 2000-byte datagram before every answer\n"
    "  --flood-ms N         non-pairing datagrams, one a millisecond, for N ms after\n"
    "                       every discovery request\n"
    "  --ignore-ready N     the first N ready queries go unanswered\n"
    "  --tcp-deaf           TCP 9100 takes no connection (SYNs go unanswered)\n"
    "  --tcp-flood          TCP 9100 sends bytes without end and reads nothing\n"
    "  --help               this text\n"
    "  --version            the version of this program\n"
    "\n"
    "At the end every byte each printer received is printed in hex, with what it printed.\n";

// Each fault name sets one field, some on the shared Engine options and the rest on the network
// side, so repeated --fault options add up. The fixed values are 20 ms for trickle and 15000 ms
// for endless-model-reply. An unknown name returns false, and Parse then exits with status 2.
bool ApplyFault(sim::NetPrinterOptions& o, const std::string& fault) {
    if (fault == "silent")
        o.Engine.Silent = true;
    else if (fault == "no-udp")
        o.NoUdpAnswer = true;
    else if (fault == "not-ready")
        o.NotReady = true;
    else if (fault == "xon-xoff")
        o.Engine.XonXoffInReplies = true;
    else if (fault == "status-first")
        o.Engine.StatusBeforeReplies = true;
    else if (fault == "long-text")
        o.Engine.OverlongNameText = true;
    else if (fault == "trickle")
        o.TrickleMs = 20;
    else if (fault == "split")
        o.SplitDatagrams = true;
    else if (fault == "garbage")
        o.Engine.Garbage = true;
    else if (fault == "drop")
        o.DropMidReply = true;
    else if (fault == "refuse-model")
        o.Engine.RefuseNewModel = true;
    else if (fault == "wrong-identify")
        o.Engine.WrongIdentify = true;
    else if (fault == "endless-status")
        o.Engine.EndlessStatusAfterRestart = true;
    else if (fault == "reset-after-identify")
        o.ResetAfterIdentify = true;
    else if (fault == "endless-model-reply")
        o.EndlessModelReplyMs = 15000;
    else
        return false;
    return true;
}

void SetImpostor(sim::NetPrinterOptions& o, const std::string& where) {
    size_t colon = where.find(':');
    o.ImpostorAddress = where.substr(0, colon);
    if (colon != std::string::npos)
        o.ImpostorPort = static_cast<unsigned short>(std::atoi(where.c_str() + colon + 1));
}

// Each byte becomes two uppercase hex digits and a space, so "\x01\xAB" gives "01 AB " with a
// trailing space, and an empty string gives an empty one. part holds two digits, the space and the
// terminator.
std::string Hex(const std::string& bytes) {
    std::string text;
    char part[4];
    for (unsigned char b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        text += part;
    }
    return text;
}

// "4e51" -> "NQ"; false for an odd length or a character that is no digit.
bool Unhex(const std::string& hex, std::string* bytes) {
    // The input is checked before *bytes is touched, so on a rejection the earlier value, such as
    // the default interface name, stays.
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // The output already holds a default name, which has to go before the new bytes are appended.
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2)
        *bytes += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return true;
}

std::string NextAddress(const std::string& address, int step) {
    unsigned long value = ntohl(inet_addr(address.c_str())) + step;
    in_addr next;
    next.s_addr = htonl(value);
    // inet_ntoa returns a static buffer, which the returned std::string copies.
    return inet_ntoa(next);
}

// One group of printers: the options they share and their addresses.
struct Group {
    sim::NetPrinterOptions Options;
    std::vector<std::string> Addresses;
    // Set by --count. Above 1, main adds Count-1 addresses after those already listed, counting up
    // from the group's first address.
    int Count = 1;
    // Chooses where the group's MAC addresses come from: counting up from its own --mac, or from
    // the counter that runs across all groups.
    bool MacGiven = false;
};

struct CommandLine {
    // Starts with one group, so options given before any "--" apply to the first group.
    std::vector<Group> Groups{1};
    // -1 means run until Enter is pressed.
    int Seconds = -1;
    bool Broadcast = false;
};

bool ParseMac(const std::string& text, unsigned char mac[6]) {
    unsigned parts[6];
    // Each part takes up to two hex digits. Anything other than six parts fails, but text after
    // the sixth part is not checked.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &parts[0], &parts[1], &parts[2],
                    &parts[3], &parts[4], &parts[5]) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<unsigned char>(parts[i]);
    return true;
}

// Returns -1 to go on, else the exit status.
int Parse(int argc, char** argv, CommandLine& line) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The group is looked up again on every argument. "--" can add a group and reallocate the
        // vector, which would leave a reference taken earlier dangling.
        Group& group = line.Groups.back();
        sim::NetPrinterOptions& options = group.Options;
        // The lambda takes the next argument by advancing i, so the loop skips over it. An option
        // at the very end exits the process with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "printersim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--") {
            line.Groups.emplace_back();
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("printersim %s\n", DIDEZIR_VERSION);
            return 0;
        } else if (arg == "--model")
            options.Engine.Model = std::atoi(value().c_str());
        else if (arg == "--name")
            options.InterfaceName = value();
        else if (arg == "--name-hex") {
            std::string hex = value();
            if (!Unhex(hex, &options.InterfaceName)) {
                std::fprintf(stderr, "printersim: %s is no hex text\n", hex.c_str());
                return 2;
            }
        } else if (arg == "--printer-name-hex") {
            std::string hex = value();
            if (!Unhex(hex, &options.Engine.NameText)) {
                std::fprintf(stderr, "printersim: %s is no hex text\n", hex.c_str());
                return 2;
            }
        } else if (arg == "--extended") {
            // The extended form as a printer sends it: extension byte 1 is
            // 2 there, and readers take the form as extended only then.
            options.InfoStatus = 0xE000;
            options.ExtensionByte1 = 2;
        } else if (arg == "--status")
            options.InfoStatus = std::strtol(value().c_str(), nullptr, 16);
        else if (arg == "--marker")
            options.ExtensionMarker = (unsigned char)std::atoi(value().c_str());
        else if (arg == "--late-ms")
            options.DiscoveryDelayMs = std::atoi(value().c_str());
        else if (arg == "--read-back")
            options.Engine.ReadBackByte =
                static_cast<int>(std::strtol(value().c_str(), nullptr, 16) & 0xFF);
        else if (arg == "--restart-ms")
            options.RestartMs = std::atoi(value().c_str());
        else if (arg == "--count")
            group.Count = std::atoi(value().c_str());
        else if (arg == "--mac") {
            std::string mac = value();
            if (!ParseMac(mac, options.Mac)) {
                std::fprintf(stderr, "printersim: %s is no MAC address\n", mac.c_str());
                return 2;
            }
            group.MacGiven = true;
        } else if (arg == "--broadcast")
            line.Broadcast = true;
        else if (arg == "--no-tcp")
            options.ServeTcp = false;
        else if (arg == "--truncate-first")
            options.TruncateFirst = std::atoi(value().c_str());
        else if (arg == "--short-data-first")
            options.ShortDataFirst = std::atoi(value().c_str());
        else if (arg == "--answer-late-ms")
            options.AnswerDelayMs = std::atoi(value().c_str());
        else if (arg == "--impostor")
            SetImpostor(options, value());
        else if (arg == "--noise")
            options.Noise = true;
        else if (arg == "--oversize")
            options.Oversize = true;
        else if (arg == "--flood-ms")
            options.FloodMs = std::atoi(value().c_str());
        else if (arg == "--ignore-ready")
            options.IgnoreReadyFirst = std::atoi(value().c_str());
        else if (arg == "--tcp-deaf")
            options.TcpDeaf = true;
        else if (arg == "--tcp-flood")
            options.TcpFlood = true;
        else if (arg == "--seconds")
            line.Seconds = std::atoi(value().c_str());
        else if (arg == "--fault") {
            std::string fault = value();
            if (!ApplyFault(options, fault)) {
                std::fprintf(stderr, "printersim: unknown fault %s\n", fault.c_str());
                return 2;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "printersim: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        } else
            group.Addresses.push_back(arg);
    }
    // Every group needs an address, including one opened by a trailing "--".
    for (const Group& group : line.Groups) {
        if (group.Addresses.empty()) {
            std::fputs(kHelp, stderr);
            return 2;
        }
    }
    return -1;
}

// The MAC address n steps on from base.
void CountUp(const unsigned char base[6], int n, unsigned char mac[6]) {
    // Only the last three bytes count up, and the first three are copied unchanged. With base
    // ...10:FF:FF and n = 1, value becomes 0x110000, which gives ...11:00:00.
    unsigned value = (base[3] << 16 | base[4] << 8 | base[5]) + n;
    std::memcpy(mac, base, 3);
    mac[3] = static_cast<unsigned char>(value >> 16);
    mac[4] = static_cast<unsigned char>(value >> 8);
    mac[5] = static_cast<unsigned char>(value);
}

} // namespace

int main(int argc, char** argv) {
    CommandLine line;
    // Parse returns 0 after help or version and 2 after an error. Only -1 goes on to start
    // printers.
    int status = Parse(argc, argv, line);
    if (status >= 0)
        return status;
    // Comes before any printer opens a socket. Under Winsock, sockets need WSAStartup first.
    sim::StartSockets();
    std::vector<std::unique_ptr<sim::NetPrinter>> printers;
    std::vector<sim::NetPrinter*> all;
    // Ends in 00 because the counter is increased before use, so the first printer without --mac
    // gets ...:01. The count then continues across groups.
    const unsigned char firstMac[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x00};
    int macs = 0; // given out so far, counting from 02:00:5E:10:00:01
    for (Group& group : line.Groups) {
        // The extra addresses count up from the first listed address and are appended after every
        // listed address.
        if (group.Count > 1) {
            std::string first = group.Addresses[0];
            for (int step = 1; step < group.Count; ++step)
                group.Addresses.push_back(NextAddress(first, step));
        }
#ifdef _WIN32
        // Under Wine every UDP socket of an interface is bound to the
        // wildcard address, so the broadcast listener would take the
        // printers' unicast requests anyway: it answers them all.
        if (line.Broadcast)
            group.Options.ServeUnicast = false;
#endif
        // This is the group's --mac address, or the options' default when --mac was not given.
        unsigned char base[6];
        std::memcpy(base, group.Options.Mac, 6);
        // n restarts at 0 in each group, so with --mac the first printer gets exactly the given
        // address.
        for (size_t n = 0; n < group.Addresses.size(); ++n) {
            // Every printer gets its own copy of the group's options, with its own address and MAC
            // filled in.
            sim::NetPrinterOptions o = group.Options;
            o.Address = group.Addresses[n];
            if (group.MacGiven)
                CountUp(base, static_cast<int>(n), o.Mac);
            else
                CountUp(firstMac, ++macs, o.Mac);
            printers.push_back(std::make_unique<sim::NetPrinter>(o));
            // One printer that cannot start ends the whole program with status 1.
            if (!printers.back()->Start()) {
                std::fprintf(stderr, "printersim: cannot serve %s\n", o.Address.c_str());
                return 1;
            }
            // printers owns the objects and lives until main returns, so the raw pointers handed
            // to the listener stay valid while it runs.
            all.push_back(printers.back().get());
        }
    }
    // The listener is built in every case but started only with --broadcast.
    sim::BroadcastListener listener(all);
    if (line.Broadcast && !listener.Start()) {
        std::fprintf(stderr, "printersim: cannot listen for broadcasts on port 3289\n");
        return 1;
    }
    const int seconds = line.Seconds;
    // Parse guarantees the first group at least one address, so addresses[0] exists.
    const std::vector<std::string>& addresses = line.Groups[0].Addresses;
    std::printf("printersim: %d printer(s) from %s ready\n", (int)all.size(), addresses[0].c_str());
    std::fflush(stdout);
    // With --seconds the program sleeps for that time. Otherwise getchar waits for a line, or for
    // the end of input.
    if (seconds >= 0)
        Sleep(seconds * 1000);
    else
        std::getchar();
    listener.Stop();
    // Each printer is stopped before its log is read. Its TCP bytes go on one line and each
    // datagram on its own line. Printed text appears only when there is some, and no newline is
    // added after it.
    for (sim::NetPrinter* printer : all) {
        printer->Stop();
        std::printf("%s: model %d, %d connection(s), received: %s\n",
                    printer->Options().Address.c_str(), printer->Model(), printer->Connections(),
                    Hex(printer->TcpReceived()).c_str());
        for (const std::string& datagram : printer->Datagrams())
            std::printf("%s: datagram: %s\n", printer->Options().Address.c_str(),
                        Hex(datagram).c_str());
        if (!printer->Printed().empty())
            std::printf("%s: printed: %s", printer->Options().Address.c_str(),
                        printer->Printed().c_str());
    }
    return 0;
}
