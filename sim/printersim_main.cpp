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

const char kHelp[] =
    "Usage: printersim [options] ADDRESS...\n"
    "Simulates KV-X7310V printers, one per IPv4 ADDRESS (e.g. 127.0.0.2), each with\n"
    "raw printing on TCP port 9100 and the configuration protocol on UDP port 3289.\n"
    "\n"
    "  --model N          personality at start: 0 KV-X7310V, 1 KV-X7310III, 2 KV-X7310IV\n"
    "  --name TEXT        interface name reported (default NQ-E7310)\n"
    "  --extended         report the extended information form\n"
    "  --status HEX       status of the information answer (default 0000, E000 extended)\n"
    "  --marker N         interface-kind marker byte of the extended form (default 4)\n"
    "  --late-ms N        answer discovery requests N ms late\n"
    "  --restart-ms N     time a restarting printer stays deaf (default 3000)\n"
    "  --count N          N printers on consecutive addresses from the first ADDRESS\n"
    "  --broadcast        also answer discovery broadcasts (listens on 0.0.0.0:3289)\n"
    "  --no-tcp           configuration protocol only\n"
    "  --seconds N        run N seconds, then print the log and end (default: until Enter)\n"
    "  --fault NAME       silent, no-udp, not-ready, xon-xoff, status-first, long-text,\n"
    "                     trickle, split, garbage, drop, refuse-model, wrong-identify,\n"
    "                     endless-status (after a restart: status blocks, without end),\n"
    "                     reset-after-identify (the identify reply, then a reset)\n"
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
    "  --tcp-deaf           TCP 9100 takes no connection (SYNs go unanswered)\n"
    "  --tcp-flood          TCP 9100 sends bytes without end and reads nothing\n"
    "  --help               this text\n"
    "  --version            the version of this program\n"
    "\n"
    "At the end every byte each printer received is printed in hex, with what it printed.\n";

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

std::string Hex(const std::string& bytes) {
    std::string text;
    char part[4];
    for (unsigned char b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        text += part;
    }
    return text;
}

std::string NextAddress(const std::string& address, int step) {
    unsigned long value = ntohl(inet_addr(address.c_str())) + step;
    in_addr next;
    next.s_addr = htonl(value);
    return inet_ntoa(next);
}

} // namespace

int main(int argc, char** argv) {
    sim::NetPrinterOptions options;
    std::vector<std::string> addresses;
    int count = 1, seconds = -1;
    bool broadcast = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "printersim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("printersim %s\n", DIDEZIR_VERSION);
            return 0;
        } else if (arg == "--model")
            options.Engine.Model = std::atoi(value().c_str());
        else if (arg == "--name")
            options.InterfaceName = value();
        else if (arg == "--extended")
            options.InfoStatus = 0xE000;
        else if (arg == "--status")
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
            count = std::atoi(value().c_str());
        else if (arg == "--broadcast")
            broadcast = true;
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
        else if (arg == "--tcp-deaf")
            options.TcpDeaf = true;
        else if (arg == "--tcp-flood")
            options.TcpFlood = true;
        else if (arg == "--seconds")
            seconds = std::atoi(value().c_str());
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
            addresses.push_back(arg);
    }
    if (addresses.empty()) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    if (count > 1) {
        std::string first = addresses[0];
        for (int step = 1; step < count; ++step)
            addresses.push_back(NextAddress(first, step));
    }
    std::vector<std::unique_ptr<sim::NetPrinter>> printers;
    std::vector<sim::NetPrinter*> all;
    // Broadcasts reach the one listener, which has every printer answer.
    if (broadcast)
        options.ServeUnicast = false;
    for (size_t n = 0; n < addresses.size(); ++n) {
        sim::NetPrinterOptions o = options;
        o.Address = addresses[n];
        o.Mac[5] = static_cast<unsigned char>(n + 1);
        o.Mac[4] = static_cast<unsigned char>((n + 1) >> 8);
        printers.push_back(std::make_unique<sim::NetPrinter>(o));
        if (!printers.back()->Start()) {
            std::fprintf(stderr, "printersim: cannot serve %s\n", o.Address.c_str());
            return 1;
        }
        all.push_back(printers.back().get());
    }
    sim::BroadcastListener listener(all);
    if (broadcast && !listener.Start()) {
        std::fprintf(stderr, "printersim: cannot listen for broadcasts on port 3289\n");
        return 1;
    }
    std::printf("printersim: %d printer(s) from %s ready\n", (int)all.size(), addresses[0].c_str());
    std::fflush(stdout);
    if (seconds >= 0)
        Sleep(seconds * 1000);
    else
        std::getchar();
    listener.Stop();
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
