// How much of one core Set's wait costs: a whole Set against a scripted
// printer, with time running 5 times faster so the 35 s wait takes 7 s while
// every 1 ms poll still sleeps for real. Reports; never fails on the figure.
#include "app/conversations.h"

#include "app/port_list.h"
#include "app/printer_commands.h"
#include "tests/app/scripted_printer.h"
#include "tests/app/warp_clock.h"

#include <cstdio>

namespace {

// The window's part of the wait: taking its messages as the toolkit does.
class PumpingView : public ProgressView {
  public:
    void ProcessMessages() override {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    void SetProgress(int position) override { Last = position; }
    int Last = 0;
};

long long CpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return ((static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}

} // namespace

int main() {
    constexpr long long kWarp = 5;
    PrinterPorts printers;
    PumpingView view;
    PORTCONFIG port = PortList::DefaultPort();
    Conversations conversations{view};

    WarpClock clock{kWarp};
    long long cpuBefore = CpuMs();
    DWORD wallBefore = GetTickCount();
    const Outcome outcome = conversations.Set(port, printer::kModelV);
    long long cpu = CpuMs() - cpuBefore;
    long long wall = GetTickCount() - wallBefore;

    std::printf("Set over a serial entry: %s\n", outcome.Message);
    std::printf("wait of 35 s run in %lld ms of real time (time x%lld)\n", wall, kWarp);
    std::printf("CPU used: %lld ms = %.1f%% of one core\n", cpu,
                wall > 0 ? 100.0 * cpu / wall : 0.0);
    return 0;
}
