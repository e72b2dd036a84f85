// How many of the printers in some ranges a sweep finds, and whether it ends
// within one quiet period plus the send time at its rate, plus 0.5 s. Run
// across the router of tests/net/in_routed_namespaces.sh, with the native
// simulator's printers on the far subnet (tools/bench.sh does both):
//   range_sweep_bench RANGES EXPECTED [RATE [QUIET_SECONDS]]
#include "net/discovery.h"
#include "net/range_sweep.h"

#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: range_sweep_bench RANGES EXPECTED [RATE [QUIET_SECONDS]]\n");
        return 2;
    }
    SweepRequest request;
    std::string error;
    if (!ParseAddressRanges(argv[1], &request.Ranges, &error)) {
        std::fprintf(stderr, "range_sweep_bench: %s\n", error.c_str());
        return 2;
    }
    const int expected = std::atoi(argv[2]);
    request.Rate = argc > 3 ? std::atoi(argv[3]) : kDefaultSweepRate;
    request.QuietSeconds = argc > 4 ? std::atoi(argv[4]) : 3;
    uint64_t hosts = 0;
    for (const AddressRange& range : request.Ranges)
        hosts += range.HostCount();
    StartupNetwork();
    std::vector<ONENIC> found;
    const auto start = std::chrono::steady_clock::now();
    const int count = SweepRanges(request, &found);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double sendSeconds = static_cast<double>(hosts) / request.Rate;
    const double bound = request.QuietSeconds + sendSeconds + 0.5;
    std::printf("range sweep: %d of %d printers found in %s (%llu hosts at %d/s: %.2f s of "
                "sending), sweep %.2f s, bound %.2f s (quiet %d s + sending + 0.5 s): %s\n",
                count, expected, argv[1], static_cast<unsigned long long>(hosts), request.Rate,
                sendSeconds, seconds, bound, request.QuietSeconds,
                seconds <= bound ? "within" : "OVER");
    return 0;
}
