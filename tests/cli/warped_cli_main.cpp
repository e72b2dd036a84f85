// The fleet tool with a clock that runs 10 times as fast, for the tests of
// the long waits: Set's 75 s wait takes 7.5 s and the 20 s byte wait 2 s,
// which still leaves a loaded machine time to answer within a byte wait.
// Sleeps stay real, so printers and sockets keep their own pace. Workers it
// starts are this same program.
#include "cli/fleet_tool.h"
#include "tests/app/warp_clock.h"

int main(int argc, char** argv) {
    WarpClock clock(10);
    return FleetToolMain(argc, argv);
}
