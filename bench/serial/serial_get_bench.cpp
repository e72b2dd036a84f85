// The Get exchange over a real serial line (a pseudo-terminal pair served by
// the simulated printer, set up by tests/serial/with_pty.sh): wall time per
// exchange beside the floor that the fixed sleeps on its path set, and the
// CPU time it used.
#include "serial/kvcom.h"
#include "tests/serial/pty_printer.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kRounds = 20;
// Close pauses 100 ms so the last bytes leave the line; nothing else on the
// path sleeps for a fixed time (the reply wait sleeps 1 ms only while no
// byte is there).
constexpr double kFixedSleepMs = 100.0;
// The five drain reads find nothing and each waits out the 10 ms read
// timeout the main window configures for serial ports.
constexpr double kDrainTimeoutsMs = 5 * 10.0;

double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

bool Send(TKVCOM& com, const std::string& bytes) {
    int written = 0;
    return com.Write(0, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()),
                     &written) == 1;
}

// One reply text, read as the reply reader does: one byte at a time, 1 ms
// between empty polls, XON and XOFF dropped.
bool ReadReply(TKVCOM& com) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 20000) {
        BYTE b = 0;
        int got = 0;
        if (com.Read(&b, 1, &got) != 1 || got != 1) {
            Sleep(1);
            continue;
        }
        if (b == 0)
            return true;
    }
    return false;
}

bool GetExchange(TKVCOM& com) {
    if (!com.Open())
        return false;
    BYTE drain[1024];
    for (int i = 0; i < 5; ++i)
        com.Read(drain, sizeof(drain), nullptr);
    bool ok = Send(com, std::string("\x10\x14\x12\x00\x03", 5)) && ReadReply(com) &&
              Send(com, std::string("\x1D\x28\x45\x02\x00\x06\x7F", 7)) && ReadReply(com) &&
              Send(com, "\x1D\x49\x43") && ReadReply(com);
    com.Close();
    return ok;
}

} // namespace

int main() {
    if (HostComNumber() == 0 || PrinterComNumber() == 0) {
        std::printf("serial_get_bench: no line; run it through tests/serial/with_pty.sh\n");
        return 1;
    }
    PtyPrinter printer(PrinterComNumber());
    TKVCOM com(0);
    PORTCONFIG config = {};
    config.DirectIo = 1;
    config.ComPort = HostComNumber() - 1;
    config.BaudRateCode = 4;
    config.ByteSize = 8;
    config.FlowControl = 1;
    config.ReadTotalConstant = 10;
    config.WriteTotalConstant = 2000;
    com.SetConfig(&config);

    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    double cpuBefore = ProcessCpuMs();
    QueryPerformanceCounter(&begin);
    int failed = 0;
    for (int i = 0; i < kRounds; ++i)
        failed += GetExchange(com) ? 0 : 1;
    QueryPerformanceCounter(&end);
    double cpu = ProcessCpuMs() - cpuBefore;
    double wall = (end.QuadPart - begin.QuadPart) * 1000.0 / frequency.QuadPart;

    std::printf("serial Get exchange over a pseudo-terminal, %d rounds, %d failed\n", kRounds,
                failed);
    std::printf("  wall time per exchange   %8.1f ms\n", wall / kRounds);
    std::printf("  floor of fixed sleeps    %8.1f ms  (the 100 ms pause in Close)\n",
                kFixedSleepMs);
    std::printf("  drain reads' timeouts    %8.1f ms\n", kDrainTimeoutsMs);
    std::printf("  above both               %8.1f ms  (the three command exchanges)\n",
                wall / kRounds - kFixedSleepMs - kDrainTimeoutsMs);
    std::printf("  CPU time per exchange    %8.1f ms  (host and simulated printer together)\n",
                cpu / kRounds);
    return failed ? 1 : 0;
}
