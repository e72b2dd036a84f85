// How many of N interfaces that answer one search at the same moment end up
// listed, and how long after the last datagram the search ends. Run inside
// the private namespaces of tests/net/in_namespaces.sh, with N simulated
// interfaces answering there (tools/bench.sh does both).
#include "net/discovery.h"
#include "seam/clock.h"
#include "seam/override.h"

#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using BenchClock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    int expected = argc > 1 ? std::atoi(argv[1]) : 0;
    StartupNetwork();
    // The search looks at the clock once before each wait, so the last look
    // comes right after the last datagram was taken.
    BenchClock::time_point lastLook;
    seam::Override<seam::Clock> clock;
    clock->TickCount = [&] {
        lastLook = BenchClock::now();
        return GetTickCount();
    };
    auto start = BenchClock::now();
    int listed = SearchNics(INADDR_BROADCAST, 3);
    auto end = BenchClock::now();
    auto seconds = [](BenchClock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::printf("discovery burst: %d of %d interfaces listed (search %.2f s, quiet period 3 s, "
                "ended %.3f s after the last datagram)\n",
                listed, expected, seconds(end - start), seconds(end - lastLook));
    return 0;
}
