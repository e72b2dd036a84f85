// One Get conversation over loopback through the flat interface against the
// simulated printer: wall time beside the floor the transport's own fixed
// sleeps set (100 ms after connecting, 100 ms before closing), and CPU time.
#include "net/kvnet.h"
#include "net/policy.h"
#include "bench/port/reply_block.h"
#include "port/flat_port.h"
#include "sim/net_printer.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// The three commands a Get conversation sends, in this order.
const BYTE kIdentify[] = {0x10, 0x14, 0x12, 0x00, 0x03};
const BYTE kReadModel[] = {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x7F};
const BYTE kReadName[] = {0x1D, 0x49, 0x43};

bool Get(int handle) {
    if (PortOpen(handle) != 1)
        return false;
    // Five reads of up to 1024 bytes each discard whatever is already waiting after the open, so
    // it is not taken for a reply.
    BYTE drain[1024];
    int got, written;
    for (int i = 0; i < 5; ++i)
        PortRead(handle, drain, sizeof drain, &got);
    // Each command is written only after the reply to the one before it has ended. && stops at the
    // first failed write or read, and the port is closed below either way.
    bool ok =
        PortWrite(handle, 0, kIdentify, sizeof kIdentify, &written) && ReadReplyBlock(handle) &&
        PortWrite(handle, 0, kReadModel, sizeof kReadModel, &written) && ReadReplyBlock(handle) &&
        PortWrite(handle, 0, kReadName, sizeof kReadName, &written) && ReadReplyBlock(handle);
    PortClose(handle);
    return ok;
}

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // FILETIME counts 100 ns units, so 1e7 of them make one second.
    return (ticks(kernel) + ticks(user)) / 1e7;
}

} // namespace

int main() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    sim::NetPrinterOptions options;
    options.Address = "127.0.0.2";
    sim::NetPrinter printer(options);
    if (!printer.Start()) {
        std::printf("get conversation: cannot start the simulated printer on 127.0.0.2\n");
        return 1;
    }
    InstallEthernetTransport();
    RegisterEthernetPolicy();
    // The transport and its policy are installed before the library is initialised and the handle
    // is created.
    PortInitialize(GetModuleHandleA(nullptr));
    int handle = PortCreate(PORT_ETHERNET);
    PORTCONFIG config = {};
    config.PortType = PORT_ETHERNET;
    config.IpAddress[0] = 127, config.IpAddress[3] = 2;
    PortSetConfig(handle, &config);

    const int runs = 5;
    double best = 1e9, total = 0;
    int failures = 0;
    double cpuBefore = CpuSeconds();
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        failures += Get(handle) ? 0 : 1;
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // Failed runs are timed too, and they count in both best and mean.
        best = ms < best ? ms : best;
        total += ms;
    }
    // Seconds are turned into ms and averaged over the runs: for example, 0.1 s of CPU over 5 runs
    // gives 20 ms each.
    double cpu = (CpuSeconds() - cpuBefore) * 1000 / runs;
    std::printf("get conversation over loopback, %d runs (%d failed):\n", runs, failures);
    std::printf("  wall  best %.1f ms, mean %.1f ms; floor of the fixed sleeps 200 ms\n", best,
                total / runs);
    std::printf("  cpu   %.1f ms per conversation (process, simulated printer included)\n", cpu);
    // Torn down in the reverse order of set-up, with the handle before the library and the printer
    // last.
    PortDestroy(handle);
    PortFinalize();
    printer.Stop();
    return 0;
}
