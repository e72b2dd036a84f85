// How many of N interfaces that answer one search at the same moment end up
// listed. Run inside the private namespaces of tests/net/in_namespaces.sh,
// with N simulated interfaces answering there.
#include "net/discovery.h"

#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int expected = argc > 1 ? std::atoi(argv[1]) : 0;
    StartupNetwork();
    auto start = std::chrono::steady_clock::now();
    int listed = SearchNics(INADDR_BROADCAST, 3);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("discovery burst: %d of %d interfaces listed (search %.2f s, quiet period 3 s)\n",
                listed, expected, seconds);
    return 0;
}
