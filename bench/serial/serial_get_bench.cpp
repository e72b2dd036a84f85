// The Get exchange over a real serial line (a pseudo-terminal pair served by
// the simulated printer, set up by tests/serial/with_pty.sh), through the
// flat port interface and the product's own reply reader: wall time per
// exchange beside the floor that the fixed waits on its path set, and the
// CPU time it used.
#include "app/printer_commands.h"
#include "app/reply_blocks.h"
#include "app/reply_reader.h"
#include "port/flat_port.h"
#include "serial/install.h"
#include "tests/serial/pty_printer.h"

#include <windows.h>

#include <cstdio>

namespace {

constexpr int kRounds = 20;
// Close pauses 100 ms so the last bytes leave the line, and the five drain
// reads find nothing and each waits out the 10 ms read timeout the main
// window configures for serial ports. Nothing else on the path waits for a
// fixed time (the reply reader sleeps 1 ms only while no byte is there).
constexpr double kClosePauseMs = 100.0;
constexpr double kDrainTimeoutsMs = 5 * 10.0;
constexpr double kFloorMs = kClosePauseMs + kDrainTimeoutsMs;

double NowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

// Wall time of each part of the exchanges, summed over the rounds.
struct Parts {
    double Open = 0;
    double Drain = 0;
    double Commands = 0;
    double Close = 0;
};

double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

// One command and its reply text, read by the reader the conversations use.
bool Exchange(const BYTE* command, int length) {
    int written = 0;
    if (PortWrite(PORT_SERIAL, 0, command, length, &written) != 1 || written != length)
        return false;
    BYTE reply[kReceiveBufferSize];
    int count = 0;
    return ReplyReader(PORT_SERIAL).ReadResponse(reply, &count) == kReplyText && count >= 2;
}

bool GetExchange(Parts& parts) {
    double t0 = NowMs();
    if (PortOpen(PORT_SERIAL) != 1)
        return false;
    double t1 = NowMs();
    BYTE drain[kReceiveBufferSize];
    for (int i = 0; i < 5; ++i) {
        int got = 0;
        PortRead(PORT_SERIAL, drain, sizeof drain, &got);
    }
    double t2 = NowMs();
    bool ok = Exchange(printer::kIdentify, sizeof printer::kIdentify) &&
              Exchange(printer::kReadModel, sizeof printer::kReadModel) &&
              Exchange(printer::kReadName, sizeof printer::kReadName);
    double t3 = NowMs();
    PortClose(PORT_SERIAL);
    double t4 = NowMs();
    parts.Open += t1 - t0;
    parts.Drain += t2 - t1;
    parts.Commands += t3 - t2;
    parts.Close += t4 - t3;
    return ok;
}

} // namespace

int main() {
    if (HostComNumber() == 0 || PrinterComNumber() == 0) {
        std::printf("serial_get_bench: no line; run it through tests/serial/with_pty.sh\n");
        return 1;
    }
    PtyPrinter printer(PrinterComNumber());
    InstallSerialTransports();
    PortInitialize(GetModuleHandleA(nullptr));
    PortCreate(PORT_SERIAL);
    PORTCONFIG config = {};
    config.PortType = PORT_SERIAL;
    config.DirectIo = 1;
    config.ComPort = HostComNumber() - 1;
    config.BaudRateCode = 4;
    config.ByteSize = 8;
    config.FlowControl = 1;
    config.ReadTotalConstant = 10;
    config.WriteTotalConstant = 2000;
    PortSetConfig(PORT_SERIAL, &config);

    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    double cpuBefore = ProcessCpuMs();
    QueryPerformanceCounter(&begin);
    int failed = 0;
    Parts parts;
    for (int i = 0; i < kRounds; ++i)
        failed += GetExchange(parts) ? 0 : 1;
    QueryPerformanceCounter(&end);
    double cpu = ProcessCpuMs() - cpuBefore;
    double wall = (end.QuadPart - begin.QuadPart) * 1000.0 / frequency.QuadPart / kRounds;
    PortDestroy(PORT_SERIAL);
    PortFinalize();

    std::printf("serial Get exchange over a pseudo-terminal, %d rounds, %d failed\n", kRounds,
                failed);
    std::printf("  wall time per exchange   %8.1f ms\n", wall);
    std::printf("  floor of fixed waits     %8.1f ms  (100 ms pause in Close, 5 drain reads)\n",
                kFloorMs);
    std::printf("  wall time / floor        %8.2f\n", wall / kFloorMs);
    std::printf("  above the floor          %8.1f ms\n", wall - kFloorMs);
    std::printf("  of which: open %.1f ms, drain reads %.1f ms, three commands %.1f ms, "
                "close %.1f ms\n",
                parts.Open / kRounds, parts.Drain / kRounds, parts.Commands / kRounds,
                parts.Close / kRounds);
    std::printf("  CPU time per exchange    %8.1f ms  (host and simulated printer together)\n",
                cpu / kRounds);
    return failed ? 1 : 0;
}
