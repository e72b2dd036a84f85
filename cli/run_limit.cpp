#include "cli/run_limit.h"

#include "cli/output.h"
#include "fleet/worker_pool.h"
#include "app/services_as_found.h"
#include "seam/clock.h"

#include <algorithm>
#include <cstdio>

const DWORD kRunGraceMs = 30000;

namespace {

// What starting the services the run stopped may take when the limit ends
// it in the middle of a local conversation.
constexpr DWORD kLimitServicesMs = 4000;
// How often the watcher looks at the clock, in real time.
constexpr DWORD kWatchPollMs = 100;
// What a target's turn may take beyond its deadline: the supervisor's look
// at the deadlines, a worker started or ended.
constexpr DWORD kTurnSlackMs = 5000;

} // namespace

RunLimit::RunLimit(DWORD limitMs, std::function<void()> expire)
    : expire_(std::move(expire)), disarm_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (disarm_)
        watcher_ = std::thread(&RunLimit::Watch, this, seam::TickCount(), limitMs);
}

RunLimit::~RunLimit() {
    if (!disarm_)
        return;
    SetEvent(disarm_);
    watcher_.join();
    CloseHandle(disarm_);
}

void RunLimit::Watch(DWORD start, DWORD limitMs) {
    while (WaitForSingleObject(disarm_, kWatchPollMs) == WAIT_TIMEOUT) {
        if (seam::TicksSince(start) >= limitMs) {
            expire_();
            return;
        }
    }
}

namespace {

// One target after another, each taking its deadline and the slack.
unsigned long long Rounds(CliCommand op, const std::vector<Target>& targets, size_t lanes) {
    if (targets.empty())
        return 0;
    unsigned long long longest = 0;
    for (const Target& t : targets)
        longest = std::max<unsigned long long>(longest, TargetDeadlineMs(op, t) + kTurnSlackMs);
    const size_t rounds = (targets.size() + lanes - 1) / lanes;
    return rounds * longest;
}

} // namespace

DWORD RunLimitMs(CliCommand op, const std::vector<Target>& network, int parallel,
                 const std::vector<Target>& local) {
    const size_t lanes = parallel > 0 ? static_cast<size_t>(parallel) : 1;
    const unsigned long long ms =
        std::max(Rounds(op, network, lanes), Rounds(op, local, 1)) + kRunGraceMs;
    // The tick count wraps after 49.7 days; no run of this tool comes near.
    return static_cast<DWORD>(std::min<unsigned long long>(ms, 0x7FFFFFFF));
}

void EndAtTheLimit(Output& output, const std::vector<std::string>& targets, CliCommand op,
                   bool localPorts) {
    std::fputs("didezir-cli: every target's deadline has passed; the run ends\n", stderr);
    std::fflush(stderr);
    output.FailUnreported(targets, op, kNoAnswerInTime);
    if (localPorts)
        services_as_found::StartStopped(kLimitServicesMs);
    std::fflush(stdout);
    // Not ExitProcess: its exit work waits for locks a stuck thread may hold.
    TerminateProcess(GetCurrentProcess(), kExitFailed);
    for (;;)
        Sleep(INFINITE);
}
